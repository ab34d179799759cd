// Trimming, shelf placement and the PNG encoding of a texture page.
#include "tools/datafile/texture_packer.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace datafile {

namespace {

// One empty pixel separates neighbours both across a shelf and between shelves.
constexpr int32_t kGap = 1;

struct Trimmed {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// Finds the box of pixels with nonzero alpha. In a 4x4 image opaque only at (1,2) and (2,3), it
// gives left 1, top 2, width 2, height 2. A fully transparent image becomes a 1x1 box at the
// origin, or 0 in an empty dimension.
Trimmed OpaqueBounds(const PackerImage& image, bool trim) {
  if (!trim) return {0, 0, image.width, image.height};
  int32_t left = image.width, top = image.height, right = -1, bottom = -1;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      if (image.rgba[(size_t(y) * image.width + x) * 4 + 3] == 0) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {0, 0, std::min(image.width, 1), std::min(image.height, 1)};
  return {left, top, right - left + 1, bottom - top + 1};
}

// The libpng write callback appends each chunk of output to the vector registered as the I/O
// pointer.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

}  // namespace

// Expects rgba to hold width * height * 4 bytes and writes rows top down. libpng reports errors by
// jumping back to the setjmp, where the structs are destroyed and an exception is thrown.
std::vector<uint8_t> EncodePng(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG encoding failed");
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * width * 4));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Checks each image's pixel count and trims it. The page is widened to the widest trimmed part, so
// every part fits on a shelf. Parts are then placed in input order without sorting, and the page
// is encoded as PNG.
PackedPage PackTexturePage(const std::vector<PackerImage>& images, int16_t texture_number,
                           int32_t page_width, bool trim) {
  PackedPage page;
  std::vector<Trimmed> parts;
  int32_t width = page_width;
  for (const PackerImage& image : images) {
    if (image.rgba.size() != size_t(image.width) * image.height * 4) {
      throw std::invalid_argument("PackTexturePage: pixel count does not match the size");
    }
    parts.push_back(OpaqueBounds(image, trim));
    width = std::max(width, parts.back().width);
  }
  // Shelves: left to right, a new one when the next image does not fit.
  std::vector<std::pair<int32_t, int32_t>> places;
  int32_t x = 0, y = 0, shelf = 0;
  for (const Trimmed& part : parts) {
    // The x > 0 test keeps a part at the start of a shelf rather than opening a new one. With
    // width 10 and parts 6 and 5 wide, the first goes at (0,0) and x becomes 7; 7 + 5 > 10, so the
    // second drops to y = 6's height + 1.
    if (x > 0 && x + part.width > width) {
      x = 0;
      y += shelf + kGap;
      shelf = 0;
    }
    places.emplace_back(x, y);
    x += part.width + kGap;
    shelf = std::max(shelf, part.height);
  }
  page.width = width;
  // With no images the page is still one pixel tall.
  page.height = std::max(y + shelf, 1);
  page.rgba.assign(size_t(page.width) * page.height * 4, 0);
  for (size_t i = 0; i < images.size(); ++i) {
    const PackerImage& image = images[i];
    const Trimmed& part = parts[i];
    const auto [px, py] = places[i];
    // Copies the trimmed rectangle row by row from the source into its place on the page.
    for (int32_t row = 0; row < part.height; ++row) {
      std::memcpy(&page.rgba[(size_t(py + row) * page.width + px) * 4],
                  &image.rgba[(size_t(part.top + row) * image.width + part.left) * 4],
                  size_t(part.width) * 4);
    }
    TexturePageEntry entry;
    entry.x = int16_t(px);
    entry.y = int16_t(py);
    entry.width = entry.crop_width = int16_t(part.width);
    entry.height = entry.crop_height = int16_t(part.height);
    // The offsets record where the trimmed rectangle sat inside the original image, whose full
    // size is kept alongside.
    entry.x_offset = int16_t(part.left);
    entry.y_offset = int16_t(part.top);
    entry.original_width = int16_t(image.width);
    entry.original_height = int16_t(image.height);
    entry.texture = texture_number;
    page.entries.push_back(entry);
  }
  page.png = EncodePng(page.width, page.height, page.rgba);
  return page;
}

}  // namespace datafile
