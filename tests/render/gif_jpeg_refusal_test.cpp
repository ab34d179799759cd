// What the GIF and JPEG decoders refuse: GIFs whose first image does not
// cover the screen, uses indices outside its colour table, has no table, or
// claims rasters far larger than its data; JPEG errors raised only after
// everything the decode made is released, and skips past the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runner/core/foundation/runtime_error.h"

#include "runner/base/memory_manager.h"
#include "runner/render/image_codec.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::Bytes;
using test_support::GifImage;

const Bytes kFourColours = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

// A GIF's global colour table cut to its first `keep` entries (0: no table);
// the image's pixel data stays as it was.
Bytes CutGlobalTable(Bytes gif, int keep) {
  const int entries = 2 << (gif[10] & 7);
  gif.erase(gif.begin() + 13 + 3 * keep, gif.begin() + 13 + 3 * entries);
  if (keep == 0) {
    gif[10] &= 0x7F;
  } else {
    int bits = 0;
    while ((2 << bits) < keep) ++bits;
    gif[10] = uint8_t((gif[10] & 0xF8) | bits);
  }
  return gif;
}

TEST(GifRefusalTest, RefusesWhatTheFirstImageCannotFill) {
  const Bytes eight_colours(24, 7);
  struct Row {
    const char* name;
    Bytes gif;
  };
  const Row rows[] = {
      {"raster narrower than the screen",
       test_support::MakeGif({3, 2, {0, 1, 2, 3}, kFourColours, false, -1, true, 2, 2})},
      {"raster shorter than the screen",
       test_support::MakeGif({2, 2, {0, 1}, kFourColours, false, -1, true, 2, 1})},
      {"index outside the colour table",
       CutGlobalTable(test_support::MakeGif({2, 1, {1, 4}, eight_colours}), 4)},
      {"no colour table", CutGlobalTable(test_support::MakeGif({2, 1, {0, 1}, kFourColours}), 0)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int32_t w = 0, h = 0;
    EXPECT_EQ(GIF_DecodeFromMemory(r.gif.data(), int32_t(r.gif.size()), &w, &h), nullptr);
  }
  // The same files with their tables whole decode.
  const Bytes whole = test_support::MakeGif({2, 1, {1, 4}, eight_colours});
  int32_t w = 0, h = 0;
  uint8_t* pixels = GIF_DecodeFromMemory(whole.data(), int32_t(whole.size()), &w, &h);
  EXPECT_NE(pixels, nullptr);
  MM_Free(pixels);
}

// A raster wider than the screen is read row by row at its own width.
TEST(GifRefusalTest, WiderRasterIsCroppedToTheScreen) {
  const Bytes gif = test_support::MakeGif({2, 2, {0, 1, 2, 3, 0, 1}, kFourColours, false, -1, true, 3, 2});
  int32_t w = 0, h = 0;
  uint8_t* pixels = GIF_DecodeFromMemory(gif.data(), int32_t(gif.size()), &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  // Row 1 starts at raster index 3 (colour 3, blue), then index 0 (black).
  EXPECT_EQ(Bytes(pixels + 8, pixels + 16), Bytes({0, 0, 255, 255, 0, 0, 0, 255}));
  EXPECT_EQ(Bytes(pixels + 4, pixels + 8), Bytes({255, 0, 0, 255}));
  MM_Free(pixels);
}

// Image descriptors claiming 65535 x 65535 rasters with no pixel data
// behind them: refused before giflib sizes any raster.
TEST(GifRefusalTest, ClaimedRastersBeyondOneImageBlockAreRefused) {
  Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  for (int i = 0; i < 3; ++i) {
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0});
  }
  gif.push_back(0x3B);
  int32_t w = 0, h = 0;
  EXPECT_EQ(GIF_DecodeFromMemory(gif.data(), int32_t(gif.size()), &w, &h), nullptr);
}

Bytes SmallJpeg() {
  return test_support::MakeJpeg(8, 8, 1, Bytes(64, 128), 90);
}

// A fatal library error becomes the runtime error with the library's
// message; the decoder and its blocks are gone by then (LeakSanitizer).
TEST(JpegRefusalTest, FatalErrorRaisesTheLibraryMessage) {
  Bytes jpeg = SmallJpeg();
  const std::string text(jpeg.begin(), jpeg.end());
  jpeg[text.find("\xFF\xC0") + 4] = 12;  // the frame's sample precision
  int32_t w = 0, h = 0;
  const std::string message = test_support::RaisedMessage(
      [&] { JPEG_DecodeFromMemory(jpeg.data(), int32_t(jpeg.size()), &w, &h); });
  EXPECT_EQ(message, "Unsupported JPEG data precision 12");

  ErrorSuppressScope quiet;
  EXPECT_EQ(JPEG_DecodeFromMemory(jpeg.data(), int32_t(jpeg.size()), &w, &h), nullptr);
  EXPECT_TRUE(quiet.Pending());
}

// A progressive frame header claiming 65500 x 65500 pixels: refused before
// the library would size its whole-image buffers for it.
TEST(JpegRefusalTest, FrameTooLargeForOneBlockIsRefusedQuietly) {
  Bytes jpeg = test_support::MakeJpeg(8, 8, 3, Bytes(192, 60), 90, true);
  const std::string text(jpeg.begin(), jpeg.end());
  const size_t frame = text.find("\xFF\xC2");
  ASSERT_NE(frame, std::string::npos);
  const uint8_t sides[] = {0xFF, 0xDC, 0xFF, 0xDC};  // height, width: 65500 each
  std::copy(sides, sides + 4, jpeg.begin() + std::ptrdiff_t(frame) + 5);
  ErrorSuppressScope quiet;
  int32_t w = 0, h = 0;
  EXPECT_EQ(JPEG_DecodeFromMemory(jpeg.data(), int32_t(jpeg.size()), &w, &h), nullptr);
  EXPECT_FALSE(quiet.Pending());
}

// An application segment claiming more bytes than are left: the skip drops
// what is left and the decode ends at once (it neither loops nor reads past
// the block).
TEST(JpegRefusalTest, SkipPastTheEndEndsTheStream) {
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 'E', 'x', 'i', 'f'};
  test_support::RecordingConsole debug(DebugOutputConsole);
  ErrorSuppressScope quiet;
  int32_t w = 0, h = 0;
  EXPECT_EQ(JPEG_DecodeFromMemory(jpeg.data(), int32_t(jpeg.size()), &w, &h), nullptr);
  EXPECT_TRUE(quiet.Pending());
}

// Cut just before its end-of-image marker, the stream still decodes: the
// source supplies the marker.
TEST(JpegRefusalTest, MissingEndMarkerIsSupplied) {
  Bytes jpeg = SmallJpeg();
  jpeg.resize(jpeg.size() - 2);
  test_support::RecordingConsole debug(DebugOutputConsole);
  int32_t w = 0, h = 0;
  uint8_t* pixels = JPEG_DecodeFromMemory(jpeg.data(), int32_t(jpeg.size()), &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 8);
  EXPECT_NEAR(pixels[0], 128, 2);
  EXPECT_NE(debug.text.find("Premature end of JPEG file"), std::string::npos);
  MM_Free(pixels);
}

}  // namespace
