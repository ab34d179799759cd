// The sprite-drawing builtins. A negative sub-image stands for the calling
// instance's image index rounded down (draw_sprite_pos passes it on); the
// part, general and four-corner draws take plain frames only.
#include <cmath>
#include <cstdint>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/builtins_sprite_draw.h"
#include "runner/graphics/sprites/draw_sprites.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/room.h"

namespace {

constexpr char kNoSprite[] = "Trying to draw non-existing sprite.";
constexpr uint32_t kWhite = 0xFFFFFF;

// F reads a float argument. C reads an int32 argument as unsigned colour bits, so -1 becomes
// 0xFFFFFFFF.
float F(RValue* args, int32_t i) { return Arg_GetFloat(args, i); }
uint32_t C(RValue* args, int32_t i) { return uint32_t(Arg_GetInt32(args, i)); }

// A non-negative sub-image is used as given. For example, -1 with image_index 2.7 gives 2. Without
// an instance a negative value passes through unchanged.
int32_t SubImage(const CInstance* self, RValue* args) {
  const int32_t sub_image = Arg_GetInt32(args, 1);
  if (sub_image >= 0 || self == nullptr) return sub_image;
  const double index = std::floor(double(self->image_index));
  // A floor outside the int32 range becomes 0. NaN fails both comparisons, so it becomes 0 too.
  return index >= -2147483648.0 && index <= 2147483647.0 ? int32_t(index) : 0;
}

// For an unknown index it reports a script error and returns null, and the caller then draws
// nothing.
CSprite* SpriteArg(RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  if (!Sprite_Exists(index)) {
    VM_ReportError("%s", kNoSprite);
    return nullptr;
  }
  return Sprite_Get(index);
}

// Vector and skeleton sprites have no plain frames to cut from.
bool PlainFrames(const CSprite* sprite, const char* name) {
  if (sprite->kind == SPRITE_KIND_VECTOR) {
    VM_ReportError("%s: not supported for vector sprites", name);
    return false;
  }
  if (sprite->kind == SPRITE_KIND_SKELETON) {
    VM_ReportError("%s: not supported for skeleton based sprites", name);
    return false;
  }
  return true;
}

// draw_self does nothing without a calling instance.
void F_DrawSelf(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
  if (self != nullptr) Draw_Self(self);
}

void F_DrawSprite(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  if (CSprite* sprite = SpriteArg(args)) sprite->Draw(SubImage(self, args), F(args, 2), F(args, 3));
}

// DrawExt takes the sub-image as a float, so the rounded-down integer is converted back. Arguments
// 2 to 8 are forwarded in order.
void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  if (CSprite* sprite = SpriteArg(args)) {
    sprite->DrawExt(float(SubImage(self, args)), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                    F(args, 6), C(args, 7), F(args, 8));
  }
}

// The plain form fixes the colour at white and takes alpha from the current draw alpha. The ext
// form reads both from arguments 6 and 7.
void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  if (CSprite* sprite = SpriteArg(args)) {
    sprite->DrawStretched(SubImage(self, args), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                          kWhite, Draw_GetAlpha());
  }
}

void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  if (CSprite* sprite = SpriteArg(args)) {
    sprite->DrawStretched(SubImage(self, args), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                          C(args, 6), F(args, 7));
  }
}

// The sprite is checked first, then its frame kind. The plain form passes scale 1,1, white and the
// current draw alpha.
void F_DrawSpritePart(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSprite* sprite = SpriteArg(args);
  if (sprite == nullptr || !PlainFrames(sprite, "draw_sprite_part")) return;
  sprite->DrawPart(SubImage(self, args), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                   F(args, 6), F(args, 7), 1.0f, 1.0f, kWhite, Draw_GetAlpha());
}

void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSprite* sprite = SpriteArg(args);
  if (sprite == nullptr || !PlainFrames(sprite, "draw_sprite_part_ext")) return;
  sprite->DrawPart(SubImage(self, args), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                   F(args, 6), F(args, 7), F(args, 8), F(args, 9), C(args, 10), F(args, 11));
}

void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  CSprite* sprite = SpriteArg(args);
  if (sprite == nullptr || !PlainFrames(sprite, "draw_sprite_general")) return;
  sprite->DrawGeneral(SubImage(self, args), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                      F(args, 6), F(args, 7), F(args, 8), F(args, 9), F(args, 10), C(args, 11),
                      C(args, 12), C(args, 13), C(args, 14), F(args, 15));
}

// Uses Sprite_Get directly and passes argument 1 unchanged, so a negative sub-image is not
// resolved here. The colour is fixed at 0xFFFFFFFF, with alpha from argument 10.
void F_DrawSpritePos(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  CSprite* sprite = Sprite_Get(Arg_GetInt32(args, 0));
  if (sprite == nullptr) {
    VM_ReportError("%s", kNoSprite);
    return;
  }
  if (!PlainFrames(sprite, "draw_sprite_pos")) return;
  sprite->DrawPos(Arg_GetInt32(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                  F(args, 6), F(args, 7), F(args, 8), F(args, 9), 0xFFFFFFFFu, F(args, 10));
}

// Covers the room from 0,0 to its width and height with both tiling flags set. Only scale, colour
// and alpha differ between the two tiled rows.
void DrawTiled(CInstance* self, RValue* args, float xscale, float yscale, uint32_t colour,
               float alpha) {
  // Silent without a room: there is no area to tile.
  if (g_CurrentRoom == nullptr) return;
  // Because the room check comes first, a missing sprite is reported only when a room exists.
  if (CSprite* sprite = SpriteArg(args)) {
    sprite->DrawTiled(SubImage(self, args), F(args, 2), F(args, 3), xscale, yscale, true, true,
                      0.0f, 0.0f, float(g_CurrentRoom->width), float(g_CurrentRoom->height),
                      colour, alpha);
  }
}

void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  DrawTiled(self, args, 1.0f, 1.0f, kWhite, Draw_GetAlpha());
}

void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  DrawTiled(self, args, F(args, 4), F(args, 5), C(args, 6), F(args, 7));
}

}  // namespace

// Each row fixes its argument count. For example, draw_sprite_general takes 16, matching the
// arguments 0 to 15 read by its handler.
void Draw_RegisterSpriteFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"draw_self", F_DrawSelf, 0},
      {"draw_sprite", F_DrawSprite, 4},
      {"draw_sprite_ext", F_DrawSpriteExt, 9},
      {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
      {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
      {"draw_sprite_part", F_DrawSpritePart, 8},
      {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
      {"draw_sprite_general", F_DrawSpriteGeneral, 16},
      {"draw_sprite_pos", F_DrawSpritePos, 11},
      {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
      {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
  };
  BuiltinRows_Register(kRows);
}
