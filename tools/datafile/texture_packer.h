// A small texture packer for test fixtures and the game's images: RGBA
// images trimmed to their opaque pixels, placed on shelves of one page,
// and the page written as PNG with one texture-page entry per image.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datafile/data_file_writer.h"

namespace datafile {

struct PackerImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // rows top first, R, G, B, A per pixel
};

struct PackedPage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // the page as placed
  std::vector<uint8_t> png;   // the same, encoded
  // One per image, in order; their texture field is the page's number.
  std::vector<TexturePageEntry> entries;
};

// Images wider than the page get shelves of their own width. With trim, a
// transparent margin is left out of the page and kept in the entry's
// offsets (an image with no opaque pixel keeps its top-left one).
PackedPage PackTexturePage(const std::vector<PackerImage>& images, int16_t texture_number,
                           int32_t page_width = 256, bool trim = true);

// RGBA pixels as an 8-bit RGBA PNG file.
std::vector<uint8_t> EncodePng(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

}  // namespace datafile
