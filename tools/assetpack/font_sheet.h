// A font rasterised for the data file: its glyphs in white on one sheet,
// each glyph a cell of the line's height, and the glyph records that place
// them.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datafile/font_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace assetpack {

class Typeface;

struct FontSheet {
  datafile::PackerImage sheet;
  std::vector<datafile::FontGlyphRecord> glyphs;
  int32_t ascent = 0;
};

FontSheet FontSheet_Build(const Typeface& face, int32_t pixels, int32_t first, int32_t last);

}  // namespace assetpack
