// Text in the debug font, written straight into the vertex batch: one
// reservation per text, six vertices per glyph, the unused ones returned.
#include "runner/debugger/debug_font.h"

#include <cmath>
#include <cstring>

#include "runner/render/builtin_images.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

constexpr float kImageWidth = 256.0f;
constexpr float kImageHeight = 128.0f;
constexpr int32_t kLastDrawn = kDebugFontFirstCode + kDebugFontGlyphCount - 1;
constexpr float kDepth = 0.7f;

// The texture table owns the font's texture; the id is kept with the
// texture it named, so a table emptied since is noticed.
int32_t g_texture_id = -1;
D3DTexture* g_texture = nullptr;
float g_line_height = 0.0f;

const uint8_t* Glyph(int32_t code) { return g_DebugFontGlyphs[code - kDebugFontFirstCode]; }

// The advance of a character that is not drawn: a space's for a space and
// codes past the table, none for control codes.
float BlankWidth(int32_t code) {
  return code == ' ' || code > kLastDrawn ? float(Glyph(' ')[2]) : 0.0f;
}

int32_t Width(int32_t code) {
  if (code > ' ' && code <= kLastDrawn) return Glyph(code)[2];
  return int32_t(BlankWidth(code));
}

}  // namespace

void DebugFont_Init() {
  if (DebugFont_Texture() == nullptr) {
    g_texture = GR_D3D_TextureFromTable(DEBUG_FONT_IMAGE);
    g_texture_id = g_texture != nullptr ? GR_Texture_Register(g_texture, 256, 128) : -1;
  }
  g_line_height = float(Glyph('@')[3]) + 2.0f;
}

D3DTexture* DebugFont_Texture() {
  return GR_Texture_GetD3DTexture(g_texture_id) == g_texture ? g_texture : nullptr;
}

float DebugFont_LineHeight() { return g_line_height; }

float DebugFont_TabStop(float x) { return std::ceil(x / DEBUG_FONT_TAB) * DEBUG_FONT_TAB; }

int32_t DebugFont_DrawText(float x, float y, float sx, float sy, uint32_t colour,
                           const char* text, int32_t max) {
  if (text == nullptr || max <= 0) return 0;
  const int32_t length = int32_t(strnlen(text, size_t(max)));
  if (length == 0) return 0;
  Vertex24* v = static_cast<Vertex24*>(
      GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, DebugFont_Texture(), 24, length * 6));
  const float start = std::trunc(x);
  float pen = start;
  const float top = std::trunc(y);
  int32_t drawn = 0;
  for (int32_t i = 0; i < length; ++i) {
    const int32_t code = static_cast<unsigned char>(text[i]);
    if (code == '\t') {
      pen = DebugFont_TabStop(pen);
      continue;
    }
    if (code <= ' ' || code > kLastDrawn) {
      pen += BlankWidth(code) * sx;
      continue;
    }
    const uint8_t* g = Glyph(code);
    const float right = pen + float(g[2]) * sx;
    const float bottom = top + float(g[3]) * sy;
    const float u0 = float(g[0]) / kImageWidth;
    const float u1 = float(g[0] + g[2]) / kImageWidth;
    const float v0 = float(g[1]) / kImageHeight;
    const float v1 = float(g[1] + g[3]) / kImageHeight;
    Vertex24* q = v + drawn * 6;
    q[0] = {u0, v0, colour, pen, top, kDepth};
    q[1] = {u1, v0, colour, right, top, kDepth};
    q[2] = {u0, v1, colour, pen, bottom, kDepth};
    q[3] = {u1, v0, colour, right, top, kDepth};
    q[4] = {u1, v1, colour, right, bottom, kDepth};
    q[5] = {u0, v1, colour, pen, bottom, kDepth};
    ++drawn;
    pen = right;
  }
  GR_D3D_ReturnVerts((length - drawn) * 6);
  return int32_t(pen - start);
}

int32_t DebugFont_TextWidth(const char* text, int32_t n) {
  int32_t width = 0;
  for (int32_t i = 0; text != nullptr && i < n && text[i] != '\0'; ++i) {
    width += Width(static_cast<unsigned char>(text[i]));
  }
  return width;
}

void DebugFont_Reset() {
  g_texture_id = -1;
  g_texture = nullptr;
  g_line_height = 0.0f;
}
