// Halving a decoded image for the global texture scale: 16.16 fixed-point
// steps through the source, each output byte the floor of the mean of a
// 2 x 2 square.
#include <cstddef>

#include "runner/render/image_codec.h"

void PNG_HalveImage(uint8_t* pixels, int32_t width, int32_t height) {
  const int32_t w = width / 2;
  const int32_t h = height / 2;
  if (w < 1 || h < 1) return;
  const int64_t x_step = (int64_t(width) << 16) / w;
  const int64_t y_step = (int64_t(height) << 16) / h;
  const size_t pitch = size_t(width) * 4;
  // The steps are at least 2.0, so the source square of output pixel (x, y)
  // lies inside the image and at or after that pixel's own place: writing in
  // order never overwrites a pixel still to be read.
  uint8_t* out = pixels;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = pixels + size_t((y_step * y) >> 16) * pitch;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + size_t((x_step * x) >> 16) * 4;
      uint8_t mean[4];
      for (int c = 0; c < 4; ++c) {
        mean[c] = uint8_t((p[c] + p[4 + c] + p[pitch + c] + p[pitch + 4 + c]) >> 2);
      }
      for (int c = 0; c < 4; ++c) out[c] = mean[c];
      out += 4;
    }
  }
}
