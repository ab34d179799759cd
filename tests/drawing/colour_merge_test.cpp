// Blending colours: halves round to even, t is not clamped and each channel
// keeps its low 8 bits.
#include "runner/drawing/colour_merge.h"

#include <gtest/gtest.h>

namespace {

TEST(ColourMerge, ChannelsRoundHalvesToEvenAndExtrapolate) {
  struct Case {
    uint32_t c1, c2;
    float t;
    uint32_t merged;
  };
  const Case cases[] = {
      {0x000000, 0x0000FF, 0.5f, 0x000080},
      {0x000000, 0x000001, 0.5f, 0x000000},
      {0x0000FF, 0xFF0000, 0.5f, 0x800080},
      {0x102030, 0x102030, 0.3f, 0x102030},
      {0x000000, 0x0000FF, 2.0f, 0x0000FE},  // 510 keeps its low byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Colour_Merge(c.c1, c.c2, c.t), c.merged) << std::hex << c.c1 << " " << c.c2;
  }
}

}  // namespace
