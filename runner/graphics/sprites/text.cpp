// The text state, the default font, measuring and the four ways of drawing
// a text line by line.
#include "runner/graphics/sprites/text.h"

#include <cmath>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/data/options.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/font.h"
#include "runner/graphics/sprites/font_table.h"
#include "runner/graphics/sprites/text_state.h"
#include "runner/render/builtin_images.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/render/texture_table.h"

// The one shared text state: the current font id, both alignments, the default font made on demand
// and the font the last operation picked.
TextState g_TextState;

namespace {

// The font the operation uses: the current one, else the default font.
CFontBL* PickFont() {
  CFontBL* font = Font_Get(g_TextState.font);
  if (font == nullptr) {
    GR_Text_EnsureDefaultFont();
    font = g_TextState.default_font;
  }
  // The line splitter measures characters through font_in_use, so PickFont must run before
  // GR_Text_SplitLines in every operation.
  g_TextState.font_in_use = font;
  return font;
}

// A negative separation means the font's line height. Zero and above are used as given, so 0 draws
// every line at the same y.
int32_t Separation(CFontBL* font, int32_t separation) {
  return separation < 0 ? font->LineHeight() : separation;
}

// Only the RGB part of the draw colour is taken; the draws fetch alpha on its own through
// Draw_GetAlpha.
uint32_t DrawColour() { return Draw_GetColour() & 0xFFFFFF; }

// Describes the default font used when the header's newer-runtime flag is set. It covers
// kDefaultFontGlyphCount codes from kDefaultFontFirstCode, at unit scale and with no kerning
// pairs.
const BuiltinFontDescription kDefaultFont = {
    .name = "Roboto Mono",
    .size = 11,
    .bold = true,
    .italic = false,
    .range_word = kDefaultFontFirstCode,
    .last = kDefaultFontFirstCode + kDefaultFontGlyphCount - 1,
    .x_scale = 1.0f,
    .y_scale = 1.0f,
    .glyph_count = kDefaultFontGlyphCount,
    .glyphs = g_DefaultFontGlyphs,
    .kerning_pair_count = 0,
    .kerning_pairs = nullptr,
    .png = g_DefaultFontPng,
    .png_size = g_DefaultFontPngSize,
};

// The debug font's image in the built-in table.
constexpr int32_t kDebugFontImage = 15;

}  // namespace

// An id that does not exist still makes sure the default font exists, then stores -1. Later text
// then uses that font.
void GR_Text_SetFont(int32_t font) {
  if (Font_Exists(font)) {
    g_TextState.font = font;
    return;
  }
  GR_Text_EnsureDefaultFont();
  g_TextState.font = -1;
}

int32_t GR_Text_GetFont() { return g_TextState.font; }

// Values 1 and 2 are stored as given; anything else, such as 3 or -1, becomes 0 (left or top).
void GR_Text_SetHAlign(int32_t align) { g_TextState.halign = align == 1 || align == 2 ? align : 0; }
void GR_Text_SetVAlign(int32_t align) { g_TextState.valign = align == 1 || align == 2 ? align : 0; }
int32_t GR_Text_GetHAlign() { return g_TextState.halign; }
int32_t GR_Text_GetVAlign() { return g_TextState.valign; }

// Made once and kept until GR_Text_Shutdown. The header flag chooses between the image-based
// description and the debug glyph table drawn from the built-in image table.
void GR_Text_EnsureDefaultFont() {
  if (g_TextState.default_font != nullptr) return;
  auto* font = new CFontBL();
  if (g_GameHeaderFlags.newer_runtime) {
    font->InitBuiltinFromImage(kDefaultFont);
  } else {
    // Registering the built-in texture gives the glyph table a texture id to draw from.
    const int32_t id = GR_Texture_Register(GR_D3D_TextureFromTable(kDebugFontImage), 256, 128);
    font->InitBuiltin(g_DebugFontGlyphs, kDebugFontFirstCode,
                      kDebugFontFirstCode + kDebugFontGlyphCount - 1, id);
  }
  g_TextState.default_font = font;
}

CFontBL* Text_DefaultFont() { return g_TextState.default_font; }

// Returns the pixel width of the widest split line, measured with the picked font. A text with no
// lines gives 0.
int32_t GR_Text_Width(const char* text, int32_t, int32_t width) {
  CFontBL* font = PickFont();
  TStringList list;
  GR_Text_SplitLines(text, width, &list);
  int32_t widest = 0;
  for (TStringNode* node = list.head; node != nullptr; node = node->next) {
    const int32_t w = font->StringWidth(node->line);
    if (w > widest) widest = w;
  }
  return widest;
}

// Only the last line counts its full height. With line height 16, separation -1 and three lines
// the result is 16 + 16 * 2 = 48.
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width) {
  CFontBL* font = PickFont();
  TStringList list;
  GR_Text_SplitLines(text, width, &list);
  if (list.count == 0) return 0;
  return font->LineHeight() + Separation(font, separation) * (list.count - 1);
}

namespace {

// Lines of the text, each at its horizontal alignment, moved down by the
// separation; the vertical alignment moves the block up first.
template <typename DrawLine>
void DrawLines(float x, float y, const char* text, int32_t separation, int32_t width,
               DrawLine draw) {
  CFontBL* font = PickFont();
  TStringList list;
  GR_Text_SplitLines(text, width, &list);
  separation = Separation(font, separation);
  // The block height is count times separation, halved with integer division for middle alignment.
  // For example, 3 lines of 15 give 45, so y moves up 22.
  const int32_t block = list.count * separation;
  if (g_TextState.valign == 1) y -= float(block / 2);
  if (g_TextState.valign == 2) y -= float(block);
  for (TStringNode* node = list.head; node != nullptr; node = node->next) {
    // An empty line draws nothing but still moves y down, so blank lines keep their space.
    if (node->line[0] != 0) {
      int32_t dx = 0;
      // A centred line moves left by half its width, with integer division rounding toward zero. A
      // right-aligned line moves left by its whole width.
      if (g_TextState.halign == 1) dx = -(font->StringWidth(node->line) / 2);
      if (g_TextState.halign == 2) dx = -font->StringWidth(node->line);
      draw(font, x + float(dx), y, node->line);
    }
    y += float(separation);
  }
}

// The same layout as DrawLines in rotated space, with the angle in degrees. Each line steps by a
// down vector of separation times yscale, and horizontal alignment moves along the rotated
// baseline.
template <typename DrawLine>
void DrawLinesTransformed(float x, float y, const char* text, int32_t separation, int32_t width,
                          float xscale, float yscale, float angle, DrawLine draw) {
  CFontBL* font = PickFont();
  TStringList list;
  GR_Text_SplitLines(text, width, &list);
  // Converts degrees to radians. At 90, s is 1 and c is 0, so down_x is separation * yscale and
  // down_y is 0.
  const float a = angle * 3.1415927f / 180.0f;
  const float s = std::sin(a);
  const float c = std::cos(a);
  separation = Separation(font, separation);
  const float down_x = s * yscale * float(separation);
  const float down_y = c * yscale * float(separation);
  const auto lines = float(list.count);
  if (g_TextState.valign == 1) {
    x -= lines * down_x * 0.5f;
    y -= lines * down_y * 0.5f;
  } else if (g_TextState.valign == 2) {
    x -= lines * down_x;
    y -= lines * down_y;
  }
  // The glyph scales passed to each run combine the call's scales with the font's own x_scale and
  // y_scale.
  const float gx = xscale * font->x_scale;
  const float gy = yscale * font->y_scale;
  for (TStringNode* node = list.head; node != nullptr; node = node->next) {
    if (node->line[0] != 0) {
      float d = 0.0f;
      if (g_TextState.halign == 1) d = float(font->StringWidth(node->line)) * xscale * -0.5f;
      if (g_TextState.halign == 2) d = -(float(font->StringWidth(node->line)) * xscale);
      // An offset d along the baseline becomes (d*c, -d*s) on screen, perpendicular to the down
      // vector (s, c).
      draw(font, x + d * c, y - d * s, node->line, gx, gy);
    }
    x += down_x;
    y += down_y;
  }
}

}  // namespace

// Uses the draw state's colour and alpha, read once for the whole text, and is timed under the
// text debug bar.
void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width) {
  DebugTimingScope bar(DEBUG_BAR_TEXT, "Text");
  const uint32_t colour = DrawColour();
  const float alpha = Draw_GetAlpha();
  DrawLines(x, y, text, separation, width,
            [&](CFontBL* font, float lx, float ly, const uint32_t* line) {
              font->DrawRun(lx, ly, line, colour, alpha);
            });
}

// The four corner colours and the given alpha replace the draw state's colour and alpha. This path
// is not timed on the debug bar.
void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width,
                        uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  DrawLines(x, y, text, separation, width,
            [&](CFontBL* font, float lx, float ly, const uint32_t* line) {
              font->DrawRunColour(lx, ly, line, c1, c2, c3, c4, alpha);
            });
}

// The angle is passed on to each run, so glyphs turn with the rotated line layout.
void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation,
                             int32_t width, float xscale, float yscale, float angle) {
  DebugTimingScope bar(DEBUG_BAR_TEXT, "Text");
  const uint32_t colour = DrawColour();
  const float alpha = Draw_GetAlpha();
  DrawLinesTransformed(x, y, text, separation, width, xscale, yscale, angle,
                       [&](CFontBL* font, float lx, float ly, const uint32_t* line, float gx,
                           float gy) {
                         font->DrawRunTransformed(lx, ly, line, gx, gy, angle, colour, alpha);
                       });
}

// Rotated layout as in GR_Text_DrawTransformed, but with the four corner colours and the given
// alpha.
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation,
                                   int32_t width, float xscale, float yscale, float angle,
                                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha) {
  DrawLinesTransformed(x, y, text, separation, width, xscale, yscale, angle,
                       [&](CFontBL* font, float lx, float ly, const uint32_t* line, float gx,
                           float gy) {
                         font->DrawRunTransformedColour(lx, ly, line, gx, gy, angle, c1, c2, c3,
                                                        c4, alpha);
                       });
}

// Returns to the default font (-1) and left, top alignment, and clears font_in_use. It then
// restores full alpha and the game's starting draw colour, but keeps the default font object.
void GR_Text_Reset() {
  g_TextState.font = -1;
  g_TextState.halign = 0;
  g_TextState.valign = 0;
  g_TextState.font_in_use = nullptr;
  Draw_SetAlpha(1.0f);
  Draw_SetColour(g_GameOptions.draw_colour_start);
}

// Deletes the default font before resetting. A later text operation would make a new one through
// GR_Text_EnsureDefaultFont.
void GR_Text_Shutdown() {
  delete g_TextState.default_font;
  g_TextState.default_font = nullptr;
  GR_Text_Reset();
}
