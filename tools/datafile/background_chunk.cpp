// The writer's BGND chunk.
#include "tools/datafile/background_chunk.h"

namespace datafile {

// Writes the BGND chunk: a record count, one reserved offset per slot, then each present record in
// order with its slot pointed at it; absent slots keep offset 0. Booleans go out as 32-bit 0 or 1,
// a zero word sits before the frame time, and tile_frames follows with no count of its own.
Body& WriteBgnd(DataFileWriter& writer,
                const std::vector<std::optional<BackgroundRecord>>& backgrounds) {
  Body& b = writer.Chunk("BGND");
  b.U32(uint32_t(backgrounds.size()));
  std::vector<uint32_t> slots;
  for (size_t i = 0; i < backgrounds.size(); ++i) slots.push_back(b.Reserve());
  for (size_t i = 0; i < backgrounds.size(); ++i) {
    if (!backgrounds[i].has_value()) continue;
    const BackgroundRecord& r = *backgrounds[i];
    b.Point(slots[i], b.Here());
    b.Text(r.name);
    b.U32(r.transparent ? 1 : 0);
    b.U32(r.smooth ? 1 : 0);
    b.U32(r.preload ? 1 : 0);
    b.Offset(r.page_entry);
    b.I32(r.tileset_version);
    for (int32_t v : {r.tile_width, r.tile_height, r.border_x, r.border_y, r.columns,
                      r.frames_per_tile, r.tile_count}) {
      b.I32(v);
    }
    b.U32(0);
    b.U64(r.frame_time);
    for (int32_t frame : r.tile_frames) b.I32(frame);
  }
  return b;
}

}  // namespace datafile
