// FreeType faces for the generator: loading, metrics and glyph drawing.
#include "tools/builtin_images/font_face.h"

#include <cstdio>
#include <cstdlib>

namespace builtin_images {
namespace {

// Prints what failed with the font path and ends the process with status 1, without running
// destructors.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "builtin_images: %s: %s\n", what.c_str(), path.c_str());
  std::exit(1);
}

}  // namespace

// Fail never returns, so a FontFace that finishes construction has its face open at the requested
// pixel height; width 0 asks for the same as the height.
FontFace::FontFace(const std::string& path, int pixel_size) {
  if (FT_Init_FreeType(&library_) != 0) Fail("cannot start FreeType", path);
  if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) Fail("cannot open the font", path);
  if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixel_size)) != 0) Fail("cannot size the font", path);
}

FontFace::~FontFace() {
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

// Metrics are 26.6 fixed point, rounded up to whole pixels; the descender is negative, so it is
// negated first.
int FontFace::Ascent() const { return int((face_->size->metrics.ascender + 63) >> 6); }
int FontFace::Descent() const { return int((-face_->size->metrics.descender + 63) >> 6); }

// Loads into the face's single glyph slot, replacing the last glyph loaded, so Advance and Draw
// read the slot right after this call. A missing glyph ends the generator.
void FontFace::Load(unsigned code_point, bool render) {
  const FT_Int32 flags = render ? FT_LOAD_RENDER : FT_LOAD_DEFAULT;
  if (FT_Load_Char(face_, code_point, flags) != 0) {
    std::fprintf(stderr, "builtin_images: no glyph for U+%04X\n", code_point);
    std::exit(1);
  }
}

// Loads without rendering, since only the advance is needed, and rounds it to the nearest pixel.
int FontFace::Advance(unsigned code_point) {
  Load(code_point, false);
  return int((face_->glyph->advance.x + 32) >> 6);
}

int FontFace::Draw(Canvas* canvas, unsigned code_point, int x, int baseline, Colour colour,
                   int left, int top, int right, int bottom) {
  Load(code_point, true);
  const FT_GlyphSlot glyph = face_->glyph;
  const FT_Bitmap& bitmap = glyph->bitmap;
  // bitmap_top is the height of the top row above the baseline, so bitmap row r lands at baseline
  // - bitmap_top + r. Rows and columns outside the box are skipped, and Blend also drops any that
  // fall off the canvas.
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const int y = baseline - glyph->bitmap_top + int(row);
    if (y < top || y >= bottom) continue;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const int px = x + glyph->bitmap_left + int(column);
      if (px < left || px >= right) continue;
      // Coverage bytes 0 to 255 are scaled to [0, 1]; each row starts at a multiple of the pitch,
      // not of the width.
      const float coverage = bitmap.buffer[row * unsigned(bitmap.pitch) + column] / 255.0f;
      canvas->Blend(px, y, colour, coverage);
    }
  }
  return int((glyph->advance.x + 32) >> 6);
}

// Sums advances already rounded one by one, with no kerning, so the result can differ from
// rounding the exact total: three advances of 7.5 px give 24, not 23.
int FontFace::Width(const std::u32string& text) {
  int width = 0;
  for (char32_t c : text) width += Advance(unsigned(c));
  return width;
}

}  // namespace builtin_images
