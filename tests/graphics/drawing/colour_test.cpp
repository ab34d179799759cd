// Colour merging (rounding and extrapolation), HSV conversion both ways and
// byte packing.
#include "runner/graphics/drawing/colour.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ColourTest, MergeRoundsHalvesToEvenAndKeepsLowBytes) {
  const struct {
    uint32_t c1, c2;
    float t;
    uint32_t expected;
  } cases[] = {
      {0x000000, 0x0000FF, 0.5f, 0x000080},  // 127.5 -> 128
      {0x000000, 0x000001, 0.5f, 0x000000},  // 0.5 -> 0
      {0x000000, 0x000003, 0.5f, 0x000002},  // 1.5 -> 2
      {0x102030, 0x102030, 0.3f, 0x102030},
      {0x0000FF, 0xFF0000, 0.0f, 0x0000FF},
      {0x0000FF, 0xFF0000, 1.0f, 0xFF0000},
      {0x0000FF, 0xFF0000, 0.5f, 0x800080},
      // t = 2 extrapolates: red 0 - 255 = -255 -> low byte 0x01, blue
      // 2 * 255 = 510 -> 0xFE.
      {0x0000FF, 0xFF0000, 2.0f, 0xFE0001},
      {0xFF000000, 0x00000000, 0.0f, 0x000000},  // top byte ignored, never set
      // 255e6 is 0xF32FDC0: its low byte is kept.
      {0x000000, 0x0000FF, 1e6f, 0x0000C0},
      // Channels that are no number, or beyond any integer type, keep
      // nothing.
      {0x0000FF, 0xFF0000, std::numeric_limits<float>::quiet_NaN(), 0x000000},
      {0x000000, 0x0000FF, 1e30f, 0x000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Colour_Merge(c.c1, c.c2, c.t), c.expected)
        << std::hex << c.c1 << " " << c.c2 << " " << c.t;
  }
}

TEST(ColourTest, HSVToColour) {
  const struct {
    float h, s, v;
    uint32_t expected;
  } cases[] = {
      {255, 255, 255, 0x0000FF},  // hue 255 is a full turn: red
      {0, 255, 255, 0x0000FF},
      {85, 255, 255, 0x00FF00},
      {170, 255, 255, 0xFF0000},
      {0, 0, 128, 0x808080},  // no saturation: grey of the value
      {123, 200, 0, 0x000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Colour_FromHSV({c.h, c.s, c.v}), c.expected) << c.h << " " << c.s << " " << c.v;
  }
}

TEST(ColourTest, ColourToHSV) {
  const struct {
    uint32_t colour;
    float h, s, v;
  } cases[] = {
      {0x808080, 0, 0, 128},  // grey: hue and saturation 0
      {0x000000, 0, 0, 0},
      {0x0000FF, 0, 255, 255},
      {0x00FF00, 85, 255, 255},
      {0xFF0000, 170, 255, 255},
      {0xFF00FF, 212.5f, 255, 255},  // magenta: 300 degrees, not rounded
  };
  for (const auto& c : cases) {
    const ColourHSV hsv = Colour_GetHSV(c.colour);
    EXPECT_FLOAT_EQ(hsv.hue, c.h) << std::hex << c.colour;
    EXPECT_FLOAT_EQ(hsv.saturation, c.s) << std::hex << c.colour;
    EXPECT_FLOAT_EQ(hsv.value, c.v) << std::hex << c.colour;
  }
}

TEST(ColourTest, PackingClampingAndAlpha) {
  const ColourRGBBytes bytes = Colour_RGBBytes(0x1FF, 0x22, 0x333);
  EXPECT_EQ(bytes.red, 0xFF);
  EXPECT_EQ(bytes.blue, 0x33);
  EXPECT_EQ(Colour_FromRGBBytes(bytes), 0x3322FFu);
  const ColourHSV clamped = Colour_ClampHSV(-5.0f, 300.0f, 100.0f);
  EXPECT_EQ(clamped.hue, 0.0f);
  EXPECT_EQ(clamped.saturation, 255.0f);
  EXPECT_EQ(clamped.value, 100.0f);
  EXPECT_EQ(Colour_FloatToByte(0.5f), 127);
  EXPECT_EQ(Colour_FloatToByte(2.0f), 255);
  EXPECT_EQ(Colour_FloatToByte(-1.0f), 0);
  EXPECT_EQ(Colour_SetAlpha(0xFF123456u, 0x80), 0x80123456u);
}

}  // namespace
