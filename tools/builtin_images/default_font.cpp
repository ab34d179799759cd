// The default font of newer games: codes 32 to 127, fixed pitch (advance
// 9, line height 20), in 16 x 24 cells of a 256 x 256 image, white with
// the coverage as alpha. Each glyph box is 12 x 20 with the pen one pixel
// in from its left edge (offset -1), so bold strokes that overhang the
// advance stay in the box.
#include "tools/builtin_images/builtin_images.h"
#include "tools/builtin_images/font_face.h"

namespace builtin_images {
namespace {

constexpr int kCellWidth = 16;
constexpr int kCellHeight = 24;
constexpr int kBoxWidth = 12;
constexpr int kBoxHeight = 20;
// 11 points at 96 dots per inch.
constexpr int kPixelSize = 15;

}  // namespace

DefaultFont MakeDefaultFont(const std::string& mono_bold_font) {
  DefaultFont font{Canvas(256, 256, {255, 255, 255}, 0), {}};
  FontFace face(mono_bold_font, kPixelSize);
  const int baseline = face.Ascent();
  for (int i = 0; i < kDefaultFontGlyphs; ++i) {
    const int code = kDefaultFontFirst + i;
    const int x = (i % 16) * kCellWidth + 2;
    const int y = (i / 16) * kCellHeight + 2;
    if (code != ' ' && code != 127) {
      face.Draw(&font.image, unsigned(code), x + 1, y + baseline, {255, 255, 255}, x, y,
                x + kBoxWidth, y + kBoxHeight);
    }
    const int16_t glyph[8] = {int16_t(code), int16_t(x), int16_t(y), kBoxWidth, kBoxHeight,
                              kDefaultFontAdvance, -1, 0};
    for (int k = 0; k < 8; ++k) font.glyphs[i][k] = glyph[k];
  }
  return font;
}

}  // namespace builtin_images
