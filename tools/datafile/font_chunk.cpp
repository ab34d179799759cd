// The writer's FONT chunk.
#include "tools/datafile/font_chunk.h"

namespace datafile {

Body& WriteFont(DataFileWriter& writer, const std::vector<std::optional<FontRecord>>& fonts) {
  Body& b = writer.Chunk("FONT");
  b.U32(uint32_t(fonts.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < fonts.size(); ++i) slots.push_back(b.Reserve());
  // Each present font's record follows the whole slot list. Within a record, its own glyph slot
  // list comes right before its glyphs, so glyph offsets land inside the record.
  for (size_t i = 0; i < fonts.size(); ++i) {
    if (!fonts[i].has_value()) continue;
    const FontRecord& f = *fonts[i];
    b.Point(slots[i], b.Here());
    b.Text(f.name);
    b.Text(f.font_name);
    b.U32(f.size_word);
    b.U32(f.bold ? 1 : 0);
    b.U32(f.italic ? 1 : 0);
    b.U32(f.range_word);
    b.I32(f.last);
    // A default Label has body -1 and is stored as offset 0.
    b.Offset(f.page_entry);
    b.F32(f.x_scale);
    b.F32(f.y_scale);
    // Without with_ascender the record is one word shorter, and the glyph count follows the y
    // scale directly.
    if (f.with_ascender) b.I32(f.ascender_offset);
    b.U32(uint32_t(f.glyphs.size()));
    std::vector<uint32_t> glyph_slots;
    for (size_t g = 0; g < f.glyphs.size(); ++g) glyph_slots.push_back(b.Reserve());
    for (size_t g = 0; g < f.glyphs.size(); ++g) {
      const FontGlyphRecord& r = f.glyphs[g];
      b.Point(glyph_slots[g], b.Here());
      b.U16(r.code_point);
      // The six glyph fields are written as i16 in this fixed order, after the code point.
      for (int16_t v : {r.x, r.y, r.w, r.h, r.shift, r.offset}) b.I16(v);
      b.I16(int16_t(r.kerning.size()));
      for (const auto& [other, amount] : r.kerning) {
        b.I16(other);
        b.I16(amount);
      }
    }
  }
  return b;
}

}  // namespace datafile
