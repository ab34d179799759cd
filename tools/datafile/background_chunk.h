// BGND records as the writer lays them out: the plain fields and, for
// tileset version 2, the tile fields and the tile frame table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datafile/data_file_writer.h"

namespace datafile {

struct BackgroundRecord {
  std::string name;
  bool transparent = false;
  bool smooth = false;
  bool preload = false;
  Label page_entry;
  int32_t tileset_version = 2;
  int32_t tile_width = 0, tile_height = 0, border_x = 0, border_y = 0, columns = 0;
  int32_t frames_per_tile = 0, tile_count = 0;
  uint64_t frame_time = 0;
  std::vector<int32_t> tile_frames;  // tile count x frames per tile
};

// The background chunk; an empty slot is written as offset 0.
Body& WriteBgnd(DataFileWriter& writer,
                const std::vector<std::optional<BackgroundRecord>>& backgrounds);

}  // namespace datafile
