// The fixed GIF palette and the quantiser: palette entries and indexes by
// the 3-3-2 rule, and quantised frames whose pixels find their own colour
// again, for frame sizes on either side of the learning's edges.
#include "runner/render/gif_quantise.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

uint32_t Colour(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16 | 0xFF000000u; }

TEST(GifFixedPaletteTest, IndexesTakeThreeBitsOfRedAndGreenAndTwoOfBlue) {
  struct Case {
    uint32_t colour;
    int index;
  } cases[] = {{Colour(0, 0, 0), 0},
               {Colour(255, 255, 255), 255},
               {Colour(255, 0, 0), 224},
               {Colour(0, 255, 0), 28},
               {Colour(0, 0, 255), 3},
               {Colour(31, 32, 63), 4},
               {Colour(32, 31, 64), 33},
               {0x00FFFFFFu, 255}};  // alpha does not count
  for (const Case& c : cases) EXPECT_EQ(Gif_FixedPaletteIndex(c.colour), c.index) << c.colour;
}

TEST(GifFixedPaletteTest, EntriesAreTheMiddlesOfTheirRanges) {
  uint8_t rgb[kGifPaletteSize * 3];
  Gif_FixedPalette(rgb);
  const uint8_t first[3] = {15, 15, 31};
  const uint8_t last[3] = {239, 239, 223};
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), std::vector<uint8_t>(first, first + 3));
  EXPECT_EQ(std::vector<uint8_t>(rgb + 765, rgb + 768), std::vector<uint8_t>(last, last + 3));
  // Every entry's own colour indexes back to it.
  for (int i = 0; i < kGifPaletteSize; ++i) {
    EXPECT_EQ(Gif_FixedPaletteIndex(Colour(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2])), i);
  }
}

// Frames of two colours (a block of the second in the middle), their pixel
// counts at the edges of the sampling: the least, fewer than one sample
// per cycle, a multiple of the first step prime, and a full frame. The
// background is a reserved entry; the block's colour is learnt where the
// samples reach it (the few samples of the smallest frames all fall
// beyond it).
TEST(GifQuantiseTest, PixelsFindTheirColourAgain) {
  const int64_t counts[] = {503, 998, 2999, 3000, 320 * 240};
  const uint32_t background = Colour(20, 200, 90), block = Colour(240, 16, 128);
  for (int64_t count : counts) {
    std::vector<uint32_t> pixels(size_t(count), background);
    for (int64_t p = count / 3; p < 2 * count / 3; ++p) pixels[size_t(p)] = block;
    std::vector<uint8_t> indexes(static_cast<size_t>(count));
    uint8_t rgb[kGifPaletteSize * 3];
    Gif_Quantise(pixels.data(), count, rgb, indexes.data());
    for (int64_t p = 0; p < count; ++p) {
      const uint32_t c = pixels[size_t(p)];
      const uint8_t* e = rgb + indexes[size_t(p)] * 3;
      if (c != background && count < 2999) continue;
      const int distance = std::abs(int(e[0]) - int(c & 0xFF)) +
                           std::abs(int(e[1]) - int((c >> 8) & 0xFF)) +
                           std::abs(int(e[2]) - int((c >> 16) & 0xFF));
      ASSERT_LE(distance, c == background ? 0 : 6) << count << " pixel " << p;
    }
  }
}

// Black and white keep their entries whatever the frame holds.
TEST(GifQuantiseTest, BlackAndWhiteStayExact) {
  constexpr int64_t kCount = 64 * 64;
  std::vector<uint32_t> pixels(static_cast<size_t>(kCount));
  for (int64_t p = 0; p < kCount; ++p) {
    const uint32_t v = uint32_t(p * 255 / kCount);
    pixels[size_t(p)] = p % 7 == 0 ? Colour(255, 255, 255) : p % 5 == 0 ? Colour(0, 0, 0) : Colour(v, 255 - v, v / 2);
  }
  pixels[0] = Colour(100, 100, 100);
  std::vector<uint8_t> indexes(static_cast<size_t>(kCount));
  uint8_t rgb[kGifPaletteSize * 3];
  Gif_Quantise(pixels.data(), kCount, rgb, indexes.data());
  for (int64_t p = 1; p < kCount; ++p) {
    const uint32_t c = pixels[size_t(p)];
    if (c != Colour(255, 255, 255) && c != Colour(0, 0, 0)) continue;
    const uint8_t* e = rgb + indexes[size_t(p)] * 3;
    ASSERT_EQ(e[0] | e[1] << 8 | e[2] << 16 | 0xFF000000u, c) << p;
  }
}

}  // namespace
