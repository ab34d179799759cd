// Sprite rows that take their pixels from surfaces (read back through the
// views) and from other sprites: frames, whole sprites, merges and alpha.
#include "runner/base/hook_tables.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/graphics/sprites/builtins_sprite_rows.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_surface.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/bitmap.h"

// Stays null until something assigns a reader. While it is null every surface read yields null,
// and the rows that need a surface stop there.
SpriteSurfaceReader g_SpriteSurfaceRead = nullptr;
const Hook kSpriteSurfaceReadHook("g_SpriteSurfaceRead", g_SpriteSurfaceRead, nullptr);

// Returns the reader to null, so later surface reads fail until it is set again.
void SpriteSurface_Reset() { g_SpriteSurfaceRead = nullptr; }

namespace {

bool Flag(const RValue* args, int32_t index) { return Arg_GetReal(args, index) > 0; }

// The surface's rectangle from argument `at` on (surface, x, y, w, h).
TBitmap* ReadSurface(const RValue* args, int32_t at) {
  // The five arguments are surface, x, y, width and height, read from `at` to at+4.
  if (g_SpriteSurfaceRead == nullptr) return nullptr;
  return g_SpriteSurfaceRead(Arg_GetInt32(args, at), Arg_GetInt32(args, at + 1),
                             Arg_GetInt32(args, at + 2), Arg_GetInt32(args, at + 3),
                             Arg_GetInt32(args, at + 4));
}

}  // namespace

void F_SpriteCreateFromSurface(RValue& result, CInstance*, CInstance*, int32_t argc,
                               RValue* args) {
  // The empty sprite is added, and its index returned, before the surface is read. A failed read
  // therefore still leaves a new, empty sprite.
  const int32_t index = Sprite_AddEmpty();
  RValue_SetReal(&result, index);
  // The long form adds the precise and preload flags.
  const bool longer = argc == 11;
  const bool precise = longer ? Flag(args, 5) : true;
  const bool remove_background = Flag(args, longer ? 6 : 5);
  const bool smooth = Flag(args, longer ? 7 : 6);
  const bool preload = longer && Flag(args, 8);
  const int32_t x_origin = Arg_GetInt32(args, longer ? 9 : 7);
  const int32_t y_origin = Arg_GetInt32(args, longer ? 10 : 8);
  TBitmap* image = ReadSurface(args, 0);
  if (image == nullptr) return;
  Sprite_Get(index)->CreateFromBitmap(image, precise, remove_background, smooth, preload,
                                      x_origin, y_origin, true);
  // The bitmap from the reader belongs to this function; it is deleted once the sprite has been
  // built from it.
  delete image;
}

void F_SpriteAddFromSurface(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CSprite* sprite = Sprite_Get(Arg_GetInt32(args, 0));
  if (sprite == nullptr) return;
  if (sprite->kind == SPRITE_KIND_VECTOR) {
    VM_ReportErrorText("sprite_add_from_surface: not supported with vector sprites");
    return;
  }
  // Frames are added only to a sprite that holds its own frames. The message tells the caller to
  // duplicate it first.
  if (!sprite->HasOwnFrames()) {
    VM_ReportErrorText(
        "sprite_add_from_surface() requires the destination sprite to have been duplicated");
    return;
  }
  TBitmap* image = ReadSurface(args, 1);
  if (image == nullptr) return;
  // The surface rectangle fills arguments 1 to 5, so the two flags follow at 6 and 7.
  sprite->AddFrameFromBitmap(image, Flag(args, 6), Flag(args, 7), true);
  delete image;
}

void F_SpriteSetAlphaFromSprite(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CSprite* target = Sprite_Get(Arg_GetInt32(args, 0));
  const CSprite* source = Sprite_Get(Arg_GetInt32(args, 1));
  // A missing target or source returns with no message.
  if (target == nullptr || source == nullptr) return;
  if (target->kind == SPRITE_KIND_VECTOR) {
    VM_ReportErrorText("sprite_set_alpha_from_sprite: not supported with vector sprites - "
                       "sprite to change is a vector sprite");
    return;
  }
  if (source->kind == SPRITE_KIND_VECTOR) {
    VM_ReportErrorText("sprite_set_alpha_from_sprite: not supported with vector sprites - "
                       "sprite to derive transparency from is a vector sprite");
    return;
  }
  target->SetAlphaFromSprite(source);
}
