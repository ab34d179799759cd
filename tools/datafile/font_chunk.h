// FONT records as the writer lays them out (the newer layout with the
// ascender offset, or the older one without), with their glyphs and
// kerning pairs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/data_file_writer.h"

namespace datafile {

struct FontGlyphRecord {
  uint16_t code_point = 0;
  int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
  // {other code point, amount}
  std::vector<std::pair<int16_t, int16_t>> kerning;
};

struct FontRecord {
  std::string name;
  std::string font_name;
  uint32_t size_word = 12;  // an integer, or a float with the sign bit set
  bool bold = false;
  bool italic = false;
  uint32_t range_word = 32;
  int32_t last = 127;
  Label page_entry;
  float x_scale = 1.0f;
  float y_scale = 1.0f;
  bool with_ascender = true;  // data version 17 and later
  int32_t ascender_offset = 0;
  std::vector<FontGlyphRecord> glyphs;
};

// The font chunk; an empty slot is written as offset 0.
Body& WriteFont(DataFileWriter& writer, const std::vector<std::optional<FontRecord>>& fonts);

}  // namespace datafile
