// Texture and texture-group rows: whether a group's or a texture's device
// objects exist, prefetching and flushing them, the group's asset lists,
// and the level of the texture debug lines.
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/graphics/sprites/builtins_resource.h"
#include "runner/graphics/sprites/texture_group.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

// The texture's object, made on the device or not; null without one.
D3DTexture* TextureOf(int32_t id) {
  const TextureEntry* entry = GR_Texture_GetEntry(id);
  // An id with no table entry and an entry with no texture both give null.
  return entry != nullptr ? entry->texture : nullptr;
}

bool Ready(int32_t id) {
  const D3DTexture* texture = TextureOf(id);
  // Ready needs both a texture and its device objects.
  return texture != nullptr && texture->objects != nullptr;
}

// The group a string argument names; null (with the row's notice) when
// there is none.
const TextureGroup* NamedGroup(const RValue* args, const char* row) {
  const char* name = Arg_GetString(args, 0);
  const TextureGroup* group = GR_TextureGroup_FindByName(name);
  if (group == nullptr) {
    DebugOutputConsole->Output("%s(): Texture group %s not found\n", row,
                               name != nullptr ? name : "");
  }
  return group;
}

void F_TextureIsReady(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, 0);
  // A non-string argument is a single texture id; a string names a group.
  if (RValue_Kind(&args[0]) != KIND_STRING) {
    RValue_SetReal(&result, Ready(Arg_GetInt32(args, 0)) ? 1 : 0);
    return;
  }
  const TextureGroup* group = NamedGroup(args, "texture_is_ready");
  if (group == nullptr) return;
  for (int32_t i = 0; i < group->texture_count; ++i) {
    // Any texture that is not ready makes the result 0. A group with no textures gives 1.
    if (!Ready(group->textures[i])) return;
  }
  RValue_SetReal(&result, 1);
}

// A group's textures that have an object, or the one texture of an id.
void EachTexture(RValue& result, const RValue* args, const char* row,
                 void (*action)(D3DTexture*)) {
  // The result is always -1, whatever the action does.
  RValue_SetReal(&result, -1);
  if (RValue_Kind(&args[0]) != KIND_STRING) {
    if (D3DTexture* texture = TextureOf(Arg_GetInt32(args, 0))) action(texture);
    return;
  }
  const TextureGroup* group = NamedGroup(args, row);
  if (group == nullptr) return;
  for (int32_t i = 0; i < group->texture_count; ++i) {
    // Textures with no object are skipped without a notice.
    if (D3DTexture* texture = TextureOf(group->textures[i])) action(texture);
  }
}

void F_TexturePrefetch(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  EachTexture(result, args, "texture_prefetch", GR_D3D_PrefetchTexture);
}

// Quads already batched with a texture draw before it goes, as for
// sprite_flush.
void F_TextureFlush(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Batched vertices are flushed first, so quads queued with a texture draw before that texture is
  // flushed.
  GR_D3D_FlushVerts();
  EachTexture(result, args, "texture_flush", GR_D3D_FlushTexture);
}

// One of the group's lists as an array of reals; empty for an unknown group.
template <typename Pick>
void GroupList(RValue& result, int32_t argc, const RValue* args, const char* row, Pick pick) {
  // A wrong count reports an error and leaves the result as it came in.
  if (argc != 1) {
    VM_ReportError("%s() - needs the name of the texture group", row);
    return;
  }
  const TextureGroup* group = GR_TextureGroup_FindByName(Arg_GetString(args, 0));
  int32_t count = 0;
  // An unknown group gives a null pointer and a count of 0, which yields an empty array without a
  // notice.
  const int32_t* items = group != nullptr ? pick(*group, &count) : nullptr;
  // The integer ids are widened to doubles, because RValue_SetRealArray takes reals.
  const std::vector<double> values(items, items + count);
  RValue_SetRealArray(&result, count, values.data());
}

void F_TextureGroupGetTextures(RValue& result, CInstance*, CInstance*, int32_t argc,
                               RValue* args) {
  GroupList(result, argc, args, "texturegroup_get_textures",
            [](const TextureGroup& g, int32_t* n) -> const int32_t* {
              *n = g.texture_count;
              return g.textures;
            });
}

void F_TextureGroupGetSprites(RValue& result, CInstance*, CInstance*, int32_t argc,
                              RValue* args) {
  GroupList(result, argc, args, "texturegroup_get_sprites",
            [](const TextureGroup& g, int32_t* n) {
              *n = g.sprite_count;
              return g.sprites;
            });
}

void F_TextureGroupGetFonts(RValue& result, CInstance*, CInstance*, int32_t argc,
                            RValue* args) {
  GroupList(result, argc, args, "texturegroup_get_fonts",
            [](const TextureGroup& g, int32_t* n) {
              *n = g.font_count;
              return g.fonts;
            });
}

void F_TextureGroupGetTilesets(RValue& result, CInstance*, CInstance*, int32_t argc,
                               RValue* args) {
  GroupList(result, argc, args, "texturegroup_get_tilesets",
            [](const TextureGroup& g, int32_t* n) {
              *n = g.tileset_count;
              return g.tilesets;
            });
}

void F_TextureDebugMessages(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // This sets the shared debug level for later texture messages; the row always returns -1.
  g_TextureDebugMessages = Arg_GetInt32(args, 0);
  RValue_SetReal(&result, -1);
}

}  // namespace

void Function_TextureGroup_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"texture_is_ready", F_TextureIsReady, 1},
      {"texture_prefetch", F_TexturePrefetch, 1},
      {"texture_flush", F_TextureFlush, 1},
      {"texturegroup_get_textures", F_TextureGroupGetTextures, 1},
      {"texturegroup_get_sprites", F_TextureGroupGetSprites, 1},
      {"texturegroup_get_fonts", F_TextureGroupGetFonts, 1},
      {"texturegroup_get_tilesets", F_TextureGroupGetTilesets, 1},
      {"texture_debug_messages", F_TextureDebugMessages, 1},
  };
  BuiltinRows_Register(kRows);
}
