// The fixture of the font and text tests: games of one texture page (a
// 32 x 16 font page, then sprite frames) with writer-built font records.
#pragma once

#include <optional>
#include <vector>

#include "tests/support/graphics_test_support.h"
#include "tools/datafile/font_chunk.h"

namespace font_test {

inline datafile::FontGlyphRecord Glyph(uint16_t code, int16_t shift, int16_t h, int16_t x = 1,
                                       int16_t y = 1, int16_t w = 0, int16_t offset = 0) {
  datafile::FontGlyphRecord glyph;
  glyph.code_point = code;
  glyph.shift = shift;
  glyph.h = h;
  glyph.x = x;
  glyph.y = y;
  glyph.w = w != 0 ? w : shift;
  glyph.offset = offset;
  return glyph;
}

inline datafile::FontRecord Record(const char* name) {
  datafile::FontRecord record;
  record.name = name;
  record.font_name = name;
  return record;
}

class FontTest : public graphics_test::GraphicsTest {
 protected:
  // The font page is image 0; sprite 0 (when frames are asked for) has 8 x 8
  // frames, the first an opaque block 6 wide at x 1, the others solid.
  // Records without a page entry get the font page's.
  bool LoadFonts(const std::vector<std::optional<datafile::FontRecord>>& fonts,
                 int32_t sprite_frames = 0) {
    std::vector<datafile::PackerImage> images = {graphics_test::Solid(32, 16, 0xFFFFFFFF)};
    if (sprite_frames > 0) {
      images.push_back(graphics_test::Image(8, 8, 0xFF0000FF, 1, 0, 7, 8));
      for (int32_t i = 1; i < sprite_frames; ++i) {
        images.push_back(graphics_test::Solid(8, 8, 0xFF00FF00 + uint32_t(i)));
      }
    }
    page = datafile::PackTexturePage(images, 0);
    datafile::DataFileWriter writer;
    writer.SetFormatVersion(header.format_version);
    writer.Gen8(header);
    const std::vector<datafile::Label> entries = writer.Tpag(page.entries);
    writer.Txtr({{0, 0, page.png}});
    if (sprite_frames > 0) {
      datafile::SpriteRecord sprite;
      sprite.name = "spr_font";
      sprite.width = sprite.height = 8;
      for (int32_t i = 0; i < sprite_frames; ++i) sprite.frames.push_back(entries[size_t(i) + 1]);
      datafile::WriteSprt(writer, {sprite});
    }
    std::vector<std::optional<datafile::FontRecord>> records = fonts;
    for (auto& record : records) {
      if (record.has_value() && record->page_entry.body < 0) record->page_entry = entries[0];
    }
    if (!records.empty()) datafile::WriteFont(writer, records);
    if (!Load(writer)) return false;
    Sprite_InitTextures();
    return true;
  }

  uint64_t ChunkBody() { return data_test::ChunkBody(image, "FONT"); }
  // The image offset of font record i.
  uint64_t RecordAt(int32_t i) { return data_test::WordAt(image, ChunkBody() + 4 + 4 * uint64_t(i)); }

  datafile::Header header;
};

}  // namespace font_test
