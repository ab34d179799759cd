// How collision code and the rooms turn room coordinates into whole
// pixels.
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

// Truncation toward zero as the processor does it: NaN and values out of
// range give the smallest integer.
inline int32_t Room_TruncToInt32(float x) {
  return x > -2147483649.0f && x < 2147483648.0f ? int32_t(x) : INT32_MIN;
}
