// The font sheet: glyphs in code-point order on rows of cells one pixel
// apart, so no glyph bleeds into its neighbour when filtered.
#include "tools/assetpack/font_sheet.h"

#include <algorithm>

#include "tools/assetpack/typeface.h"

namespace assetpack {

namespace {
constexpr int32_t kSheetWidth = 256;
}

// A first pass lays out the cells left to right and wraps them into rows. The sheet's height is
// known only after that, so the bitmaps are kept and copied onto the sheet in a second pass.
FontSheet FontSheet_Build(const Typeface& face, int32_t pixels, int32_t first, int32_t last) {
  FontSheet out;
  out.ascent = face.Ascent(pixels);
  const int32_t line = out.ascent + face.Descent(pixels);
  std::vector<GlyphBitmap> bitmaps;
  int32_t x = 1, y = 1;
  for (int32_t c = first; c <= last; ++c) {
    GlyphBitmap g = face.Glyph(uint32_t(c), pixels);
    // A glyph with no pixels, such as a space, still gets a cell 1 px wide.
    const int32_t w = std::max(g.width, 1);
    // A row wraps when the cell plus its 1-px gap would pass 256: at x = 240 a 15-px glyph still
    // fits, because 240 + 15 + 1 = 256.
    if (x + w + 1 > kSheetWidth) {
      x = 1;
      y += line + 1;
    }
    datafile::FontGlyphRecord r;
    r.code_point = uint16_t(c);
    r.x = int16_t(x);
    r.y = int16_t(y);
    r.w = int16_t(w);
    // Every cell is one line tall, ascent plus descent, whatever the glyph's own height.
    r.h = int16_t(line);
    r.shift = int16_t(g.advance);
    r.offset = int16_t(g.left);
    out.glyphs.push_back(r);
    bitmaps.push_back(std::move(g));
    x += w + 1;
  }
  out.sheet.width = kSheetWidth;
  // The height covers the last row's cells plus a 1-px gap under them.
  out.sheet.height = y + line + 1;
  out.sheet.rgba.assign(size_t(out.sheet.width) * out.sheet.height * 4, 0);
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const GlyphBitmap& g = bitmaps[i];
    const datafile::FontGlyphRecord& r = out.glyphs[i];
    for (int32_t gy = 0; gy < g.rows; ++gy) {
      // The glyph's baseline is placed ascent pixels below the cell's top, where g.top is its rise
      // above the baseline. Rows that would fall outside the cell are dropped.
      const int32_t py = r.y + out.ascent - g.top + gy;
      if (py < r.y || py >= r.y + r.h) continue;
      for (int32_t gx = 0; gx < g.width; ++gx) {
        uint8_t* p = &out.sheet.rgba[(size_t(py) * out.sheet.width + r.x + gx) * 4];
        // The glyphs are white, and their coverage becomes the alpha.
        p[0] = p[1] = p[2] = 255;
        p[3] = g.coverage[size_t(gy) * g.width + gx];
      }
    }
  }
  return out;
}

}  // namespace assetpack
