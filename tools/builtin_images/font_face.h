// A font file opened with FreeType at one pixel size, and glyphs drawn from
// it onto a canvas with their anti-aliased coverage.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "tools/builtin_images/canvas.h"

namespace builtin_images {

class FontFace {
 public:
  // Exits the generator with a message when the file cannot be used.
  FontFace(const std::string& path, int pixel_size);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // Whole pixels above and below the baseline.
  int Ascent() const;
  int Descent() const;
  int Advance(unsigned code_point);
  // Draws a glyph with its origin at (x, baseline), clipped to the box
  // [left, right) x [top, bottom); returns its advance.
  int Draw(Canvas* canvas, unsigned code_point, int x, int baseline, Colour colour, int left,
           int top, int right, int bottom);
  // The advance of a UTF-32 text.
  int Width(const std::u32string& text);

 private:
  void Load(unsigned code_point, bool render);

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace builtin_images
