// Half-precision conversions of buffer_f16.
#include "runner/io/half_float.h"

#include <cstring>

uint16_t Half_FromFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const auto sign = uint16_t((bits >> 16) & 0x8000);
  const int32_t e = int32_t((bits >> 23) & 0xFF);
  const uint32_t m = bits & 0x7FFFFF;
  if (e == 0xFF && m != 0) return sign | 0x7e00;
  if (e >= 143) return sign | 0x7c00;
  // Bit 12 is the first one dropped: adding 0x2000 rounds ties away from zero.
  const uint32_t rounded = (m & 0x1000) != 0 ? m + 0x2000 : m;
  if (e >= 113) {
    // A carry out of the significand moves up one binade (to infinity from 142).
    if ((rounded & 0x800000) != 0) return sign | uint16_t((e - 111) << 10);
    return sign | uint16_t((e - 112) << 10) | uint16_t(rounded >> 13);
  }
  const int32_t shift = 126 - e;
  if (shift >= 24) return sign;
  return sign | uint16_t((rounded | 0x800000) >> shift);
}

float Half_ToFloat(uint16_t half) {
  const uint32_t sign = uint32_t(half & 0x8000) << 16;
  int32_t e = (half >> 10) & 0x1F;
  uint32_t m = half & 0x3FF;
  uint32_t bits;
  if (e == 0x1F) {
    bits = sign | 0x7F800000 | (m << 13);
  } else if (e != 0) {
    bits = sign | uint32_t(e + 112) << 23 | (m << 13);
  } else if (m == 0) {
    bits = sign;
  } else {
    // Subnormal: shift the leading one up into the implicit bit.
    e = 113;
    while ((m & 0x400) == 0) {
      m <<= 1;
      --e;
    }
    bits = sign | uint32_t(e) << 23 | ((m & 0x3FF) << 13);
  }
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
