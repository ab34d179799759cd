// The draw state: colour, alpha, circle tables, the quad-colour cache and
// the clears.
#include "runner/graphics/drawing/draw_state.h"

#include <cmath>

#include "runner/data/options.h"
#include "runner/render/draw_states.h"
#include "runner/render/vertex_batch.h"

// The one draw state every drawing call reads; DrawState_Reset puts it back to its defaults.
DrawState g_DrawState;

namespace {

constexpr float kPi = 3.1415927f;

// The alpha word of Draw_GetQuadColours: truncation, 256 and above giving
// 0xFF000000 and negatives 0.
uint32_t AlphaWord(float alpha) { return Draw_AlphaByte(alpha) << 24; }

}  // namespace

// Scaled by 255, then truncated. For example, 0.5 gives 127.5 and so 127, and 1.2 gives 306 and so
// 255. The negated test also sends NaN to 0.
uint32_t Draw_AlphaByte(float alpha) {
  const float scaled = alpha * 255.0f;
  if (!(scaled > 0.0f)) return 0;  // negatives and NaN
  if (scaled >= 255.0f) return 255;
  return uint32_t(scaled);
}

void Draw_SetColour(uint32_t colour) { g_GameOptions.draw_colour = Draw_WithAlpha(colour); }

uint32_t Draw_GetColour() { return g_GameOptions.draw_colour; }

// The negated test makes NaN 0. The draw colour is rebuilt straight away, so its top byte always
// matches the new alpha. For example, 0.5 stores 127.
void Draw_SetAlpha(float alpha) {
  if (!(alpha >= 0.0f)) alpha = 0.0f;
  if (alpha > 1.0f) alpha = 1.0f;
  g_DrawState.alpha = int32_t(alpha * 255.0f);
  g_GameOptions.draw_colour = Draw_WithAlpha(g_GameOptions.draw_colour);
}

// The byte is divided back by 255, so values do not round-trip exactly: setting 0.5 reads back
// 127/255, about 0.498.
float Draw_GetAlpha() { return float(g_DrawState.alpha) / 255.0f; }

void Draw_SetCirclePrecision(int32_t precision) {
  if (precision < 4) precision = 4;
  if (precision > 64) precision = 64;
  // For example, 30 becomes 28. The largest precision, 64, uses entries 0..64, which fits the
  // 68-entry tables.
  precision &= ~3;
  DrawState& state = g_DrawState;
  state.circle_precision = precision;
  // Entry i is the angle i/precision of a full turn.
  for (int32_t i = 0; i < precision; ++i) {
    const float angle = 2.0f * kPi * float(i) / float(precision);
    state.circle_cos[i] = std::cos(angle);
    state.circle_sin[i] = std::sin(angle);
  }
  // The closing entry is the first one exactly, so outlines close.
  state.circle_cos[precision] = state.circle_cos[0];
  state.circle_sin[precision] = state.circle_sin[0];
}

int32_t Draw_GetCirclePrecision() { return g_DrawState.circle_precision; }

void Draw_InitCirclePrecision() { Draw_SetCirclePrecision(24); }

// Red goes in the low byte and alpha is 0. Each part keeps only its low 8 bits, so 256 becomes 0
// and -1 becomes 255.
uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue) {
  return uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
}

// White colours return shared arrays that are rebuilt only when alpha moves more than 0.0001 from
// the cached one. Other colours are rebuilt into result on every call. With corner ids on, bit 0
// and bit 16 carry the corner number: 0 neither, 1 bit 0, 2 bit 16, 3 both. For example, 0x336699
// at alpha 1 gives 0xFF326698, 0xFF326699, 0xFF336698, 0xFF336699.
const uint32_t* Draw_GetQuadColours(uint32_t colour, float alpha) {
  DrawState& state = g_DrawState;
  const uint32_t a = AlphaWord(alpha);
  if ((colour & 0xFFFFFF) == 0xFFFFFF) {
    if (std::fabs(alpha - state.cached_alpha) > 0.0001f) {
      state.cached_alpha = alpha;
      const uint32_t white = a | 0xFFFFFF;
      // Clearing both tag bits leaves white's low red and blue bits at zero, so corners 0..2 can
      // be tagged.
      const uint32_t c = white & ~0x10001u;
      for (uint32_t& corner : state.white_plain) corner = white;
      state.white_tagged[0] = c;
      state.white_tagged[1] = c | 1;
      state.white_tagged[2] = c | 0x10000;
      state.white_tagged[3] = white;
    }
    return state.corner_id ? state.white_tagged : state.white_plain;
  }
  const uint32_t v = a | (colour & 0xFFFFFF);
  if (state.corner_id) {
    const uint32_t c = v & ~0x10001u;
    state.result[0] = c;
    state.result[1] = c + 1;
    state.result[2] = c + 0x10000;
    state.result[3] = v | 0x10001;
  } else {
    for (uint32_t& corner : state.result) corner = v;
  }
  return state.result;
}

void Draw_Clear(uint32_t colour) {
  // Queued vertices are drawn first, so they land before the clear and not on the cleared target.
  GR_D3D_FlushVerts();
  GR_D3D_Clear(colour, 1.0f, 0, CLEAR_COLOUR | CLEAR_DEPTH_STENCIL);
}

void Draw_ClearAlpha(uint32_t colour, float alpha) {
  if (!(alpha >= 0.0f)) alpha = 0.0f;
  if (alpha > 1.0f) alpha = 1.0f;
  // Clamped like Draw_SetAlpha, then ORed into the top byte. For example, 0.5 puts 127 there.
  Draw_Clear(colour | uint32_t(alpha * 255.0f) << 24);
}

float Draw_GetDepth() { return g_DrawStates.draw_depth; }

void DrawState_Reset() {
  g_DrawState = DrawState{};
  // The draw colour lives in the game options, not in DrawState, so it is reset separately. The
  // reset state has circle precision 0 until Draw_InitCirclePrecision refills the tables.
  g_GameOptions.draw_colour = GameOptions{}.draw_colour;
}
