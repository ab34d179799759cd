// The writer's TGIN and EMBI chunks.
#include "tools/datafile/texture_group_chunk.h"

namespace datafile {

// Version 1, a count and a slot table. Each group then writes its name text and five reserved
// offsets. Those offsets point to the count-prefixed lists that follow immediately, in the order
// textures, sprites, skeletons, fonts, tilesets.
Body& WriteTgin(DataFileWriter& writer, const std::vector<TextureGroupRecord>& groups) {
  Body& b = writer.Chunk("TGIN");
  b.U32(1);
  b.U32(uint32_t(groups.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < groups.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < groups.size(); ++i) {
    const TextureGroupRecord& g = groups[i];
    b.Point(slots[i], b.Here());
    b.Text(g.name);
    const std::vector<int32_t>* lists[] = {&g.textures, &g.sprites, &g.skeletons, &g.fonts,
                                           &g.tilesets};
    std::vector<uint32_t> list_slots;
    for (size_t l = 0; l < 5; ++l) list_slots.push_back(b.Reserve());
    for (size_t l = 0; l < 5; ++l) {
      b.Point(list_slots[l], b.Here());
      b.U32(uint32_t(lists[l]->size()));
      for (int32_t v : *lists[l]) b.I32(v);
    }
  }
  return b;
}

// Version 1 and a count, then name and page-entry pairs inline, with no offset table.
Body& WriteEmbi(DataFileWriter& writer, const std::vector<EmbeddedImageRecord>& images) {
  Body& b = writer.Chunk("EMBI");
  b.U32(1);
  b.U32(uint32_t(images.size()));
  for (const EmbeddedImageRecord& image : images) {
    b.Text(image.name);
    b.Offset(image.page_entry);
  }
  return b;
}

}  // namespace datafile
