// The global draw state: draw colour and alpha, the circle precision with
// its unit-circle tables, the corner-colour cache of textured quads and the
// corner-id switch; the clears; and the draw depth every vertex takes.
#pragma once

#include <cstdint>

struct D3DTexture;

constexpr int32_t CIRCLE_TABLE_SIZE = 68;

// The draw colour itself (its alpha byte the draw alpha) and the default a
// game start restores are the game options' draw colours, which the options
// chunk sets from "@@DrawColour".
struct DrawState {
  int32_t alpha = 255;
  int32_t circle_precision = 0;
  // Entry i for i = 0..precision; entry precision repeats entry 0.
  float circle_cos[CIRCLE_TABLE_SIZE];
  float circle_sin[CIRCLE_TABLE_SIZE];
  // Added to shape coordinates where each shape says; nothing changes them.
  float pixel_offset_x = 1.0f;
  float pixel_offset_y = 1.0f;
  // Textured quads carry their corner number in the low colour bits.
  bool corner_id = false;
  // Read by vector-sprite and skeleton drawing: the vector edges'
  // anti-aliasing with its level (0..1), the skeleton slots' blend modes.
  bool vector_antialias = false;
  float vector_antialias_level = 1.0f;
  bool skeleton_blend_modes = false;
  // White corner colours are cached per alpha.
  float cached_alpha = 1.0f;
  uint32_t white_plain[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  uint32_t white_tagged[4] = {0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
  uint32_t result[4];
};
extern DrawState g_DrawState;

void Draw_SetColour(uint32_t colour);
uint32_t Draw_GetColour();
// Clamped to 0..1; the alpha byte is alpha x 255 truncated.
void Draw_SetAlpha(float alpha);
float Draw_GetAlpha();
// Clamped to 4..64 and rounded down to a multiple of 4; fills the tables.
void Draw_SetCirclePrecision(int32_t precision);
int32_t Draw_GetCirclePrecision();
void Draw_InitCirclePrecision();
uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);
// The four corner colours (top-left, top-right, bottom-right, bottom-left)
// of a textured quad; valid until the next call.
const uint32_t* Draw_GetQuadColours(uint32_t colour, float alpha);

// Flushes the batch, then clears the target's colour, depth (1) and stencil.
void Draw_Clear(uint32_t colour);
void Draw_ClearAlpha(uint32_t colour, float alpha);

// The alpha byte of a float alpha, truncated toward zero into 0..255.
uint32_t Draw_AlphaByte(float alpha);
// The colour with the draw alpha in its top byte.
inline uint32_t Draw_WithAlpha(uint32_t colour) {
  return (uint32_t(g_DrawState.alpha) << 24) | (colour & 0xFFFFFF);
}
// The z of every vertex drawn now.
float Draw_GetDepth();

// The draw state back to its start (tests).
void DrawState_Reset();
