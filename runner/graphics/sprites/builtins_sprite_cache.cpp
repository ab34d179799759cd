// Sprite rows that move a sprite's frame textures to the graphics device
// (prefetch) and drop them from it (flush), one sprite or an array of them.
#include "runner/base/console.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/graphics/sprites/builtins_sprite_rows.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

// Vector and skeleton sprites end an array walk.
enum class Outcome { kMissing, kDone, kEnds };

// A frame without a texture (-1) or naming no table entry is passed over.
void ForEachFrameTexture(const CSprite* sprite, void (*action)(D3DTexture*)) {
  // Page entries are used when present, with a null entry giving -1. Otherwise frame_textures is
  // read up to frame_texture_count. For example, frame_count 4 with frame_texture_count 2 acts on
  // frames 0 and 1 only.
  for (int32_t i = 0; i < sprite->frame_count; ++i) {
    int32_t id = -1;
    if (sprite->entries != nullptr) {
      if (sprite->entries[i] != nullptr) id = sprite->entries[i]->texture_id;
    } else if (i < sprite->frame_texture_count) {
      id = sprite->frame_textures[i];
    }
    if (D3DTexture* texture = GR_Texture_GetD3DTexture(id)) action(texture);
  }
}

// The skeleton sprites of this runner carry no skeleton: only the notice.
Outcome OneSprite(int32_t index, const char* row, void (*action)(D3DTexture*)) {
  // A missing sprite is kMissing, which does not stop an array walk. Vector and skeleton sprites
  // are kEnds.
  const CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) {
    DebugOutputConsole->Output("%s: Sprite id %d not found\n", row, index);
    return Outcome::kMissing;
  }
  if (sprite->kind == SPRITE_KIND_VECTOR) {
    DebugOutputConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", row,
                               index);
    return Outcome::kEnds;
  }
  if (sprite->kind == SPRITE_KIND_SKELETON) {
    DebugOutputConsole->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", row,
                               index);
    return Outcome::kEnds;
  }
  ForEachFrameTexture(sprite, action);
  return Outcome::kDone;
}

// Answers -1 only for kEnds. A missing sprite answers 0, the same as success.
void Single(RValue& result, const RValue* args, const char* row, void (*action)(D3DTexture*)) {
  RValue_SetReal(&result, OneSprite(Arg_GetInt32(args, 0), row, action) == Outcome::kEnds ? -1
                                                                                            : 0);
}

// The result stays -1 unless every element is walked. A non-array, a null array, or null items
// with a positive length print a notice and stop.
void Multi(RValue& result, RValue* args, const char* row, void (*action)(D3DTexture*)) {
  RValue_SetReal(&result, -1);
  if (RValue_Kind(&args[0]) != KIND_ARRAY) {
    DebugOutputConsole->Output("%s: parameter should be array of sprite indices\n", row);
    return;
  }
  RefDynamicArrayOfRValue* array = args[0].arr;
  if (array == nullptr || (array->items == nullptr && array->length > 0)) {
    DebugOutputConsole->Output("%s: array parameter invalid\n", row);
    return;
  }
  for (int32_t i = 0; i < array->length; ++i) {
    // Each element is converted to an integer index. A missing index prints a notice and the walk
    // goes on. The first vector or skeleton sprite ends it, and sprites before it have already
    // been acted on.
    const int32_t index = RValue_ToInt32(array->GetItem(i));
    if (OneSprite(index, row, action) == Outcome::kEnds) return;
  }
  RValue_SetReal(&result, 0);
}

}  // namespace

void F_SpritePrefetch(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Single(result, args, "sprite_prefetch", GR_D3D_PrefetchTexture);
}

void F_SpritePrefetchMulti(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Multi(result, args, "sprite_prefetch_multi", GR_D3D_PrefetchTexture);
}

// Queued vertices are flushed before any texture is dropped. Both flush rows do this, even when
// the sprite turns out to be missing.
void F_SpriteFlush(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  GR_D3D_FlushVerts();
  Single(result, args, "sprite_flush", GR_D3D_FlushTexture);
}

void F_SpriteFlushMulti(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  GR_D3D_FlushVerts();
  Multi(result, args, "sprite_flush_multi", GR_D3D_FlushTexture);
}
