// The generator's drawing surface: 8-bit RGBA pixels, rows top first, and
// the few operations the built-in images are drawn with.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace builtin_images {

struct Colour {
  uint8_t r, g, b;
};

struct Canvas {
  Canvas(int w, int h, Colour colour, uint8_t alpha);
  uint8_t* At(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
  // Source-over blend of an opaque colour at a coverage in [0, 1].
  void Blend(int x, int y, Colour colour, float coverage);

  int width;
  int height;
  std::vector<uint8_t> rgba;
};

// A 64 x 64 white image whose alpha is alpha(x, y) in [0, 1], taken at the
// pixel centres.
Canvas AlphaImage(const std::function<float(float, float)>& alpha);

}  // namespace builtin_images
