// Blending two colours channel by channel.
#include "runner/drawing/colour_merge.h"

#include <cmath>

// Only the three low bytes are blended and the result's top byte is always 0; channels 0 and 255
// at t = 0.5 give 127.5, rounded to 128.
uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float t) {
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 24; shift += 8) {
    const float a = float((c1 >> shift) & 0xFF);
    const float b = float((c2 >> shift) & 0xFF);
    const auto channel = int64_t(std::nearbyint(a * (1.0f - t) + b * t));
    out |= (uint32_t(channel) & 0xFF) << shift;
  }
  return out;
}
