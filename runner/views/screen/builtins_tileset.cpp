// The tileset queries registered with the layer builtins: a tileset's
// texture value, the texture coordinates of its image and its name.
#include <cstdint>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/graphics/sprites/background.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/render/texture_table.h"
#include "runner/views/screen/builtins_layer.h"
#include "runner/views/screen/layer_builtin_args.h"

namespace {

// Each builtin below stores -1 through this first, so every early return leaves -1 as the result.
void Real(RValue& result, double value) { LayerBuiltin_SetReal(result, value); }

// The tileset of argument 0; reported when there is none.
CBackground* TilesetArg(int32_t argc, RValue* args, const char* name) {
  // A wrong argument count makes this return nullptr, which leaves the caller's -1 in place.
  if (!LayerBuiltin_CheckCount(argc, 1, name)) return nullptr;
  const int32_t index = Arg_GetInt32(args, 0);
  // Tilesets are looked up in the background table, so an index with no entry reports an error and
  // yields nullptr.
  if (!Background_Exists(index)) {
    VM_ReportError("Trying to get texture from non-existing background.");
    return nullptr;
  }
  return Background_Get(index);
}

void F_TilesetGetTexture(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  const CBackground* tileset = TilesetArg(argc, args, "tileset_get_texture");
  if (tileset == nullptr) return;
  RValue_Free(&result);
  // The 64-bit texture value goes back as a pointer-typed result, not a number; the -1 real is
  // freed first.
  RValue_SetPtr(&result, reinterpret_cast<void*>(static_cast<intptr_t>(tileset->GetTexture())));
}

void F_TilesetGetUvs(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  const CBackground* tileset = TilesetArg(argc, args, "tileset_get_uvs");
  if (tileset == nullptr) return;
  // A whole texture (or anything but a page entry of a live texture) gives
  // the whole texture's coordinates.
  double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  // The value is either a plain texture handle or, when GR_Texture_CheckValue says page, the
  // address of a TexturePageEntry.
  const int64_t value = tileset->GetTexture();
  if (GR_Texture_CheckValue(value) == TEXTURE_VALUE_PAGE) {
    const auto* page = reinterpret_cast<const TexturePageEntry*>(static_cast<intptr_t>(value));
    if (const TextureEntry* entry = GR_Texture_GetEntry(page->texture_id)) {
      const float tw = entry->texel_width;
      const float th = entry->texel_height;
      // Pixel positions times texel size give 0..1 coordinates; with texel_width 1/256, a source_x
      // of 64 gives 0.25.
      uvs[0] = float(page->source_x) * tw;
      uvs[1] = float(page->source_y) * th;
      // The right and bottom edges add the target size to the source position.
      uvs[2] = float(page->source_x + page->target_width) * tw;
      uvs[3] = float(page->source_y + page->target_height) * th;
      // Entries 4 and 5 are the target offset in pixels, not normalised.
      uvs[4] = page->target_x;
      uvs[5] = page->target_y;
      // Entries 6 and 7 are source-to-frame ratios, with 1 for a zero frame size to avoid dividing
      // by zero; source_width 30 in frame_width 60 gives 0.5.
      uvs[6] = page->frame_width != 0 ? double(page->source_width) / page->frame_width : 1.0;
      uvs[7] = page->frame_height != 0 ? double(page->source_height) / page->frame_height : 1.0;
    }
  }
  // The result is always an eight-real array once the tileset exists; only a failed lookup leaves
  // -1.
  LayerBuiltin_SetRealArray(result, uvs, 8);
}

void F_TilesetGetName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "tileset_get_name")) return;
  // There is no existence check here: the raw index goes to Background_GetName and its return
  // becomes the string result.
  const char* name = Background_GetName(Arg_GetInt32(args, 0));
  RValue_Free(&result);
  RValue_SetString(&result, name);
}

}  // namespace

void Tileset_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"tileset_get_texture", F_TilesetGetTexture, 1},
      {"tileset_get_uvs", F_TilesetGetUvs, 1},
      {"tileset_get_name", F_TilesetGetName, 1},
  };
  // Each row gives the script name, its handler and an argument count of 1.
  BuiltinRows_Register(kRows);
}
