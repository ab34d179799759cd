// The built-in image table compiled into the runner: its layout, the kind
// and size of each of the 18 entries, and that the PNG entries decode.
#include <gtest/gtest.h>

#include <cstring>

#include "runner/render/builtin_images.h"
#include "runner/render/image_codec.h"

namespace {

int32_t ReadI32(const uint8_t* p) {
  int32_t v;
  // Copying avoids an unaligned read, and the bytes are taken in native order.
  std::memcpy(&v, p, 4);
  return v;
}

struct Entry {
  const uint8_t* data;
  int32_t size;
};

// Entry i keeps its size at 4 + 8i and its offset at 8 + 8i. Offsets count from the start of the
// table.
Entry EntryAt(int32_t i) {
  return {g_BuiltinImageTable + ReadI32(g_BuiltinImageTable + 8 + 8 * i),
          ReadI32(g_BuiltinImageTable + 4 + 8 * i)};
}

TEST(BuiltinImagesTest, TableHoldsEighteenEntriesFromOffset256) {
  // The first int32 holds the entry count.
  ASSERT_EQ(ReadI32(g_BuiltinImageTable), 18);
  int32_t previous_end = 256;
  for (int32_t i = 0; i < 18; ++i) {
    const int32_t size = ReadI32(g_BuiltinImageTable + 4 + 8 * i);
    const int32_t offset = ReadI32(g_BuiltinImageTable + 8 + 8 * i);
    // Each entry must start at or after the end of the previous one, so entries never overlap, and
    // the first may not begin before byte 256.
    EXPECT_GE(offset, previous_end) << "entry " << i;
    EXPECT_GT(size, 0);
    // The sum is widened so that a large offset plus size cannot wrap.
    EXPECT_LE(int64_t(offset) + size, g_BuiltinImageTableSize);
    previous_end = offset + size;
  }
  EXPECT_EQ(ReadI32(g_BuiltinImageTable + 8), 256);
}

TEST(BuiltinImagesTest, EntriesHaveTheirKindsAndSizes) {
  struct Row {
    int32_t first, last;
    bool raw;
    int32_t width, height;
  };
  // Entries 0-14 are raw 64 x 64 images, entry 15 is the raw 256 x 128 font image, and entries 16
  // and 17 are PNGs.
  const Row rows[] = {{0, 14, true, 64, 64}, {15, 15, true, 256, 128}, {16, 16, false, 64, 64},
                      {17, 17, false, 1920, 1080}};
  for (const Row& r : rows) {
    for (int32_t i = r.first; i <= r.last; ++i) {
      SCOPED_TRACE(testing::Message() << "entry " << i);
      const Entry e = EntryAt(i);
      int32_t w = 0, h = 0;
      if (r.raw) {
        // A raw entry is the 4-byte tag, then the width at 4, the height at 8 and a field at 12,
        // followed by pixels from byte 16.
        ASSERT_EQ(std::memcmp(e.data, "RAW ", 4), 0);
        w = ReadI32(e.data + 4);
        h = ReadI32(e.data + 8);
        EXPECT_NE(ReadI32(e.data + 12), 1);  // 32-bit pixels
        // For a 64 x 64 entry this is 16 + 16384, or 16400 bytes.
        EXPECT_EQ(e.size, 16 + w * h * 4);
      } else {
        // Only the size is read here; decoding is left to PngEntriesDecode.
        ASSERT_TRUE(PNG_ReadSize(e.data, e.size, &w, &h));
      }
      EXPECT_EQ(w, r.width);
      EXPECT_EQ(h, r.height);
    }
  }
}

// White pixels throughout; entry 0 opaque, each shape drawn in its alpha.
TEST(BuiltinImagesTest, WhiteImageAndShapesAreWhiteWithAlpha) {
  for (int32_t i = 0; i <= 15; ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    const Entry e = EntryAt(i);
    int32_t opaque = 0, clear = 0;
    // Each 4-byte pixel holds three colour bytes and then its alpha at p + 3.
    for (int32_t p = 16; p < e.size; p += 4) {
      // The AND of the three bytes is 255 only when all three are 255.
      ASSERT_EQ(e.data[p] & e.data[p + 1] & e.data[p + 2], 255);
      opaque += e.data[p + 3] == 255;
      clear += e.data[p + 3] == 0;
    }
    if (i == 0) {
      EXPECT_EQ(opaque, 64 * 64);
    } else {
      EXPECT_GT(opaque + clear, 0);
      EXPECT_GT(clear, 0);
    }
  }
}

TEST(BuiltinImagesTest, PngEntriesDecode) {
  const Entry glow = EntryAt(16);
  int32_t w = 0, h = 0;
  uint8_t* pixels = PNG_DecodeToBuffer(glow.data, glow.size, &w, &h, false);
  ASSERT_NE(pixels, nullptr);
  // (32 * 64 + 32) * 4 + 3 is the alpha byte of pixel (32, 32) in the 64-wide decode.
  EXPECT_GT(pixels[(32 * 64 + 32) * 4 + 3], 200);  // bright in the middle
  EXPECT_EQ(pixels[3], 0);                          // clear in the corner
  // Decoded buffers are released through PNG_FreeReader.
  PNG_FreeReader(pixels);
  const Entry splash = EntryAt(17);
  pixels = PNG_DecodeToBuffer(splash.data, splash.size, &w, &h, false);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  PNG_FreeReader(pixels);
}

// Every glyph of the debug font lies inside its 256 x 128 image, and the
// drawn characters have some coverage in their box.
TEST(BuiltinImagesTest, DebugFontGlyphsLieInsideTheImage) {
  const Entry font = EntryAt(15);
  for (int32_t i = 0; i < kDebugFontGlyphCount; ++i) {
    // Judging by its use, a glyph record holds its x, y, width and height in the font image.
    const uint8_t* g = g_DebugFontGlyphs[i];
    SCOPED_TRACE(testing::Message() << "code " << kDebugFontFirstCode + i);
    EXPECT_LE(g[0] + g[2], 256);
    EXPECT_LE(g[1] + g[3], 128);
    EXPECT_GT(g[2], 0);
    int32_t coverage = 0;
    for (int32_t y = g[1]; y < g[1] + g[3]; ++y) {
      // The alpha of pixel (x, y) sits 16 header bytes plus (y * 256 + x) * 4 + 3 into the entry.
      for (int32_t x = g[0]; x < g[0] + g[2]; ++x) coverage += font.data[16 + (y * 256 + x) * 4 + 3];
    }
    const int32_t code = kDebugFontFirstCode + i;
    if (code == 'A' || code == '@') {
      EXPECT_GT(coverage, 0);
    }
    if (code == ' ') {
      EXPECT_EQ(coverage, 0);
    }
  }
}

}  // namespace
