// Colour merging, HSV conversion and byte packing.
#include "runner/graphics/drawing/colour.h"

#include <algorithm>
#include <cmath>

namespace {

float Clamp255(float x) { return std::clamp(x, 0.0f, 255.0f); }

// The integer part of channel * 255 + 0.5, clamped to a byte.
uint8_t ChannelByte(float channel) {
  const float x = channel * 255.0f + 0.5f;
  if (!(x > 0.0f)) return 0;
  return x >= 255.0f ? 255 : uint8_t(int32_t(x));
}

// The low 8 bits of a whole number in two's complement; 0 for a value that
// is no finite number (a t of NaN or infinity), whose bits mean nothing.
uint32_t LowByte(float whole) {
  if (!std::isfinite(whole)) return 0;
  double rest = std::fmod(double(whole), 256.0);
  if (rest < 0.0) rest += 256.0;
  return uint32_t(rest);
}

// LowByte(nearbyint(x)). From 0 to 2^23 adding 2^23 leaves no fraction in
// a float, so the sum is rounded as nearbyint rounds (halves to even)
// without the library calls a channel would otherwise cost.
uint32_t RoundedLowByte(float x) {
  constexpr float kNoFraction = 8388608.0f;
  if (x >= 0.0f && x < kNoFraction) return uint32_t((x + kNoFraction) - kNoFraction) & 0xFFu;
  return LowByte(std::nearbyint(x));
}

}  // namespace

uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float t) {
  uint32_t out = 0;
  for (int32_t shift = 0; shift <= 16; shift += 8) {
    const float a = float((c1 >> shift) & 0xFF);
    const float b = float((c2 >> shift) & 0xFF);
    out |= RoundedLowByte(a * (1.0f - t) + b * t) << shift;
  }
  return out;
}

ColourRGBBytes Colour_RGBBytes(int32_t red, int32_t green, int32_t blue) {
  return {uint8_t(blue), uint8_t(green), uint8_t(red)};
}

uint32_t Colour_FromRGBBytes(ColourRGBBytes bytes) {
  return uint32_t(bytes.blue) << 16 | uint32_t(bytes.green) << 8 | bytes.red;
}

ColourHSV Colour_ClampHSV(float h, float s, float v) {
  return {Clamp255(h), Clamp255(s), Clamp255(v)};
}

ColourRGBBytes Colour_HSVToRGBBytes(float h, float s, float v) {
  float hue = h * 360.0f / 255.0f;
  if (hue == 360.0f) hue = 0.0f;
  const float sat = s / 255.0f;
  const float val = v / 255.0f;
  float r = val;
  float g = val;
  float b = val;
  if (sat != 0.0f) {
    hue /= 60.0f;
    const auto i = int32_t(hue);
    const float f = hue - float(i);
    const float p = (1.0f - sat) * val;
    const float q = (1.0f - f * sat) * val;
    const float u = (1.0f - (1.0f - f) * sat) * val;
    switch (i) {
      case 0: r = val, g = u, b = p; break;
      case 1: r = q, g = val, b = p; break;
      case 2: r = p, g = val, b = u; break;
      case 3: r = p, g = q, b = val; break;
      case 4: r = u, g = p, b = val; break;
      default: r = val, g = p, b = q; break;
    }
  }
  return {ChannelByte(b), ChannelByte(g), ChannelByte(r)};
}

ColourHSV Colour_RGBToHSV(uint32_t colour) {
  const float r = float(colour & 0xFF) / 255.0f;
  const float g = float((colour >> 8) & 0xFF) / 255.0f;
  const float b = float((colour >> 16) & 0xFF) / 255.0f;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float d = max - min;
  float hue = 0.0f;
  float sat = 0.0f;
  if (max != 0.0f) {
    sat = d / max;
    if (sat != 0.0f) {
      if (r == max) {
        hue = (g - b) * 60.0f / d;
      } else if (g == max) {
        hue = (b - r) * 60.0f / d + 120.0f;
      } else {
        hue = (r - g) * 60.0f / d + 240.0f;
      }
      if (hue < 0.0f) hue += 360.0f;
    }
  }
  return Colour_ClampHSV(hue * 255.0f / 360.0f, sat * 255.0f, max * 255.0f);
}

uint32_t Colour_FromHSV(ColourHSV hsv) {
  return Colour_FromRGBBytes(Colour_HSVToRGBBytes(hsv.hue, hsv.saturation, hsv.value));
}

ColourHSV Colour_GetHSV(uint32_t colour) { return Colour_RGBToHSV(colour); }

int32_t Colour_FloatToByte(float x) {
  if (!(x > 0.0f)) return 0;
  return int32_t(std::min(x, 1.0f) * 255.0f);
}

uint32_t Colour_SetAlpha(uint32_t colour, uint32_t alpha) {
  return alpha << 24 | (colour & 0xFFFFFF);
}
