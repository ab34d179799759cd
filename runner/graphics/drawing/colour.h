// Pure helpers on 24-bit colours (red in bits 0-7, green 8-15, blue
// 16-23; bits 24-31 ignored and never set): merging, hue/saturation/value
// on a 0..255 scale, packing red, green and blue bytes, and the alpha byte
// of vertex colours.
#pragma once

#include <cstdint>

struct ColourHSV {
  float hue;
  float saturation;
  float value;
};

// Bytes stored blue, green, red.
struct ColourRGBBytes {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
};

// Per channel c1 * (1 - t) + c2 * t rounded half to even, low 8 bits kept
// (0 for a channel that is no finite number); t is not clamped.
uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float t);
ColourRGBBytes Colour_RGBBytes(int32_t red, int32_t green, int32_t blue);
uint32_t Colour_FromRGBBytes(ColourRGBBytes bytes);
ColourHSV Colour_ClampHSV(float h, float s, float v);
ColourRGBBytes Colour_HSVToRGBBytes(float h, float s, float v);
ColourHSV Colour_RGBToHSV(uint32_t colour);
uint32_t Colour_FromHSV(ColourHSV hsv);
ColourHSV Colour_GetHSV(uint32_t colour);
// truncate(clamp(x, 0, 1) * 255).
int32_t Colour_FloatToByte(float x);
uint32_t Colour_SetAlpha(uint32_t colour, uint32_t alpha);
