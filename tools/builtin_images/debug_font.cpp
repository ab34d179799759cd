// The debug overlay's font: codes 32 to 136 in 16 x 16 cells (16 to a row)
// of a 256 x 128 image, white with the glyph coverage as alpha. Codes 128
// to 136 are the Windows-1252 characters; 127 and 129 stay blank.
#include <algorithm>

#include "tools/builtin_images/builtin_images.h"
#include "tools/builtin_images/font_face.h"

namespace builtin_images {
namespace {

constexpr int kCell = 16;
constexpr int kPixelSize = 12;

// The character a code shows, 0 for none.
unsigned CodePoint(int code) {
  static const unsigned kHigh[] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6};
  if (code < 127) return unsigned(code);
  if (code == 127) return 0;
  return kHigh[code - 128];
}

}  // namespace

DebugFont MakeDebugFont(const std::string& mono_font) {
  DebugFont font{Canvas(256, 128, {255, 255, 255}, 0), {}};
  FontFace face(mono_font, kPixelSize);
  const int baseline = face.Ascent();
  const int height = std::min(kCell, face.Ascent() + face.Descent());
  const int advance = face.Advance('M');
  for (int i = 0; i < kDebugFontGlyphs; ++i) {
    const int x = (i % 16) * kCell;
    const int y = (i / 16) * kCell;
    const unsigned code_point = CodePoint(kDebugFontFirst + i);
    if (code_point != 0 && code_point != ' ') {
      face.Draw(&font.image, code_point, x, y + baseline, {255, 255, 255}, x, y, x + kCell,
                y + kCell);
    }
    font.glyphs[i][0] = uint8_t(x);
    font.glyphs[i][1] = uint8_t(y);
    font.glyphs[i][2] = uint8_t(advance);
    font.glyphs[i][3] = uint8_t(height);
  }
  return font;
}

}  // namespace builtin_images
