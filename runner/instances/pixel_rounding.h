// How collision code turns room coordinates into whole pixels.
#pragma once

#include <cmath>
#include <cstdint>

// To the nearest integer, halves to even; 0 for a NaN or a value outside
// the 32-bit range.
inline int32_t Pixel_Nearest(double v) {
  const double r = std::nearbyint(v);
  return r >= -2147483648.0 && r <= 2147483647.0 ? int32_t(r) : 0;
}

// Toward zero; 0 for a NaN or a value outside the 32-bit range.
inline int32_t Pixel_Truncate(double v) {
  const double r = std::trunc(v);
  return r >= -2147483648.0 && r <= 2147483647.0 ? int32_t(r) : 0;
}
