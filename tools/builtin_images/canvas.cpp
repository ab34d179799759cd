// Canvas operations: blending with coverage, alpha images.
#include "tools/builtin_images/canvas.h"

#include <algorithm>
#include <cmath>

namespace builtin_images {

// Each pixel holds four bytes in R, G, B, A order, and all of them start at the same colour and
// alpha.
Canvas::Canvas(int w, int h, Colour colour, uint8_t alpha)
    : width(w), height(h), rgba(size_t(w) * h * 4) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = colour.r;
    rgba[i + 1] = colour.g;
    rgba[i + 2] = colour.b;
    rgba[i + 3] = alpha;
  }
}

// Points off the canvas and coverage of zero or less change nothing, and coverage above 1 counts
// as 1. Each channel moves toward the source by the coverage fraction, and alpha moves toward 255
// the same way: alpha 0 at coverage 0.5 becomes 128 (127.5 rounded).
void Canvas::Blend(int x, int y, Colour colour, float coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
  const float a = std::min(coverage, 1.0f);
  uint8_t* p = At(x, y);
  const uint8_t source[3] = {colour.r, colour.g, colour.b};
  for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::lround(p[c] + (source[c] - p[c]) * a));
  p[3] = uint8_t(std::lround(p[3] + (255 - p[3]) * a));
}

// The shape function is sampled at pixel centres and clamped to [0, 1], so shape formulas may
// overshoot or go negative; only alpha is written, and the colour stays white.
Canvas AlphaImage(const std::function<float(float, float)>& alpha) {
  Canvas canvas(64, 64, {255, 255, 255}, 0);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float a = std::clamp(alpha(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
      canvas.At(x, y)[3] = uint8_t(std::lround(a * 255));
    }
  }
  return canvas;
}

}  // namespace builtin_images
