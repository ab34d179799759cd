// Where every sprite frame lies on the texture page, as a plain text file
// beside the page: one line a frame, "sprite frame x y width height
// x_origin y_origin", sprites by index, frames in order. Programs that
// draw the game's pictures from the plain page read it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"

namespace assetpack {

// `entries` holds the page entries of the sprites' frames in the same order.
std::vector<uint8_t> SpriteLayout_Text(
    const std::vector<std::optional<datafile::SpriteRecord>>& sprites,
    const std::vector<datafile::TexturePageEntry>& entries);

}  // namespace assetpack
