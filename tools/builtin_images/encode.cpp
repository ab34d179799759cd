// The two entry formats: PNG files and "RAW " blocks (magic, width, height,
// pixel kind 0 for 32-bit, then R, G, B, A rows top first).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/builtin_images/builtin_images.h"

namespace builtin_images {
namespace {

// Appends v as four bytes, least significant first; negative values come out in two's complement
// through the unsigned cast.
void PutI32(std::vector<uint8_t>* out, int32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

}  // namespace

// Uses libpng's simplified write API, which needs the zeroed struct with its version set. A row
// stride of 0 means rows packed at width times 4 bytes. If either call fails, libpng's message is
// printed and the generator exits.
std::vector<uint8_t> EncodePng(const Canvas& canvas) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(canvas.width);
  image.height = png_uint_32(canvas.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // This first call only measures the encoded size, which sizes the buffer for the real write.
  if (!png_image_write_get_memory_size(image, size, 0, canvas.rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "builtin_images: PNG encoding failed: %s\n", image.message);
    std::exit(1);
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, canvas.rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "builtin_images: PNG encoding failed: %s\n", image.message);
    std::exit(1);
  }
  // The write sets `size` to the bytes actually written, so the buffer is trimmed to that.
  bytes.resize(size);
  return bytes;
}

// Three little-endian int32 fields follow the four magic bytes, so pixels start at byte 16 and are
// the canvas bytes unchanged.
std::vector<uint8_t> EncodeRaw(const Canvas& canvas) {
  std::vector<uint8_t> bytes = {'R', 'A', 'W', ' '};
  PutI32(&bytes, canvas.width);
  PutI32(&bytes, canvas.height);
  PutI32(&bytes, 0);
  bytes.insert(bytes.end(), canvas.rgba.begin(), canvas.rgba.end());
  return bytes;
}

}  // namespace builtin_images
