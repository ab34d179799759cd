// A tileset of the test's own in background slot 0 (the table is emptied
// by the graphics reset): tile size, columns, tile count and a frame table
// of frames per tile entries per tile.
#pragma once

#include <cstring>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/graphics/sprites/background.h"
#include "runner/graphics/sprites/background_table.h"

namespace tileset_test {

struct TilesetShape {
  int32_t tile_width = 16, tile_height = 16;
  int32_t columns = 4, tile_count = 10, frames_per_tile = 1;
  int32_t border_x = 0, border_y = 0;
};

// Keeps the frame table alive for the background that points into it.
class Tileset {
 public:
  Tileset(const TilesetShape& shape, std::vector<int32_t> frames = {}) : frames_(std::move(frames)) {
    if (frames_.empty()) {
      // Every tile shows itself in every frame.
      for (int32_t i = 0; i < shape.tile_count; ++i) {
        for (int32_t f = 0; f < shape.frames_per_tile; ++f) frames_.push_back(i);
      }
    }
    BackgroundTable& t = g_BackgroundTable;
    t.items = static_cast<CBackground**>(MM_Alloc(sizeof(CBackground*)));
    t.names = static_cast<char**>(MM_Alloc(sizeof(char*)));
    t.count = t.capacity = 1;
    background = new CBackground();
    background->tile_width = shape.tile_width;
    background->tile_height = shape.tile_height;
    background->columns = shape.columns;
    background->tile_count = shape.tile_count;
    background->frames_per_tile = shape.frames_per_tile;
    background->border_x = shape.border_x;
    background->border_y = shape.border_y;
    background->tile_frames = reinterpret_cast<const uint8_t*>(frames_.data());
    t.items[0] = background;
  }
  CBackground* background = nullptr;

 private:
  std::vector<int32_t> frames_;
};

}  // namespace tileset_test
