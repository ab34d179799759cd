// The asset tool's cairo surface and its conversion to straight RGBA.
#include "tools/assetpack/canvas.h"

#include <cairo.h>

#include <cstring>

namespace assetpack {

Canvas::Canvas(int32_t width, int32_t height) : width_(width), height_(height) {
  // CAIRO_FORMAT_ARGB32 stores each pixel as one premultiplied, native-endian 32-bit word. The
  // canvas owns both the surface and the context.
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cr_ = cairo_create(surface_);
}

Canvas::~Canvas() {
  // The context draws on the surface, so it is destroyed first.
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void Canvas_Unpremultiply(uint32_t argb, uint8_t out[4]) {
  const uint32_t a = argb >> 24;
  // A fully transparent pixel has no recoverable colour, so all four bytes become zero; this also
  // keeps the division below from dividing by zero.
  if (a == 0) {
    std::memset(out, 0, 4);
    return;
  }
  for (int32_t i = 0; i < 3; ++i) {
    // Pass 0 reads bits 16-23 (red), pass 1 bits 8-15 (green) and pass 2 bits 0-7 (blue), which
    // puts them in R, G, B order in out.
    const uint32_t c = (argb >> (16 - 8 * i)) & 0xFF;
    // Adding a / 2 rounds to the nearest value: for c = 64 and a = 128, (16320 + 64) / 128 = 128.
    const uint32_t straight = (c * 255 + a / 2) / a;
    out[i] = uint8_t(straight > 255 ? 255 : straight);
  }
  out[3] = uint8_t(a);
}

std::vector<uint8_t> Canvas::Rgba() const {
  // The flush makes cairo finish any pending drawing before the pixel data is read.
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  // A row can be longer than width * 4 bytes, so rows are stepped by the stride.
  const int32_t stride = cairo_image_surface_get_stride(surface_);
  std::vector<uint8_t> rgba(size_t(width_) * height_ * 4);
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0; x < width_; ++x) {
      // Cairo's word is native-endian: read it as a word, not as bytes.
      uint32_t word;
      std::memcpy(&word, data + size_t(y) * stride + size_t(x) * 4, 4);
      Canvas_Unpremultiply(word, &rgba[(size_t(y) * width_ + x) * 4]);
    }
  }
  return rgba;
}

}  // namespace assetpack
