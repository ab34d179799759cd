// TBitmap and BitmapLoader: sizes, pitch and change counter, the block that
// Lock makes, copies, and bitmap files read from a memory stream.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <memory>
#include <vector>

#include "runner/base/memory_stream.h"
#include "runner/render/bitmap.h"
#include "runner/render/bitmap_loader.h"
#include "tests/support/image_fixtures.h"

namespace {

using test_support::Bytes;

TEST(TBitmapTest, SettersRecomputeThePitchAndCountChanges) {
  TBitmap bitmap;
  EXPECT_EQ(bitmap.GetFormat(), kBitmap32);
  // A new bitmap starts at 32-bit with a change count of -1.
  EXPECT_EQ(bitmap.ChangeCount(), -1);
  bitmap.SetFormat(kBitmap24);
  bitmap.SetWidth(10);
  EXPECT_EQ(bitmap.Pitch(), 30);
  // Each of the two setters adds one, and the 24-bit pitch of 30 is 10 * 3 with no rounding up.
  EXPECT_EQ(bitmap.ChangeCount(), 1);
  // The table is indexed by format number. Format 1 needs 1 byte for ten pixels, format 4 needs 20
  // and format 7 needs 40.
  const int32_t pitches[] = {0, 1, 5, 10, 20, 20, 30, 40};  // formats 1..7 at width 10
  for (int32_t format = 1; format <= 7; ++format) {
    bitmap.SetFormat(format);
    EXPECT_EQ(bitmap.Pitch(), pitches[format]) << "format " << format;
  }
}

TEST(TBitmapTest, LockMakesAZeroBlockBehindTheHeader) {
  TBitmap bitmap;
  bitmap.SetWidth(4);
  bitmap.SetHeight(3);
  uint8_t* row = nullptr;
  int32_t pitch = 0;
  // Lock returns the first row, while the out-pointer gets row 2 of the 4-pixel, 16-byte rows, at
  // 52 + 2 * 16.
  uint8_t* first = bitmap.Lock(2, &row, &pitch);
  // The block is a 52-byte header followed by 3 rows of 16 bytes, for 100 bytes in all.
  EXPECT_EQ(bitmap.BlockSize(), 100);
  EXPECT_EQ(first, bitmap.Block() + 52);
  EXPECT_EQ(row, bitmap.Block() + 52 + 32);
  EXPECT_EQ(pitch, 16);
  int32_t offset = 0;
  // Header bytes 8-11 hold the offset of the pixels from the start of the block.
  std::memcpy(&offset, bitmap.Block() + 8, 4);
  EXPECT_EQ(offset, 52);
  EXPECT_EQ(std::vector<uint8_t>(first, first + 48), std::vector<uint8_t>(48, 0));
}

// A copy of a block that Lock made keeps its size and rows, though that
// block's header holds only the pixel offset.
TEST(TBitmapTest, AssignCopiesBlockSizeAndFormat) {
  TBitmap source;
  source.SetFormat(kBitmap24);
  source.SetWidth(2);
  source.SetHeight(2);
  // A 24-bit 2 x 2 bitmap has rows of 6 bytes, so the 12 bytes numbered 1-12 fill both rows.
  uint8_t* rows = source.Lock(0, nullptr, nullptr);
  for (int i = 0; i < 12; ++i) rows[i] = uint8_t(i + 1);
  TBitmap copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.GetWidth(), 2);
  EXPECT_EQ(copy.GetHeight(), 2);
  EXPECT_EQ(copy.GetFormat(), kBitmap24);
  uint8_t* row1 = nullptr;
  int32_t pitch = 0;
  copy.Lock(1, &row1, &pitch);
  EXPECT_EQ(pitch, 6);
  // Row 1 of the copy holds bytes 7-12, so the copy keeps its rows apart with the same pitch.
  EXPECT_EQ(Bytes(row1, row1 + 6), Bytes({7, 8, 9, 10, 11, 12}));
  // The copy owns a separate block.
  EXPECT_NE(copy.Block(), source.Block());
}

bool Load(TBitmap* bitmap, const Bytes& file) {
  MemoryStream stream;
  stream.Write(file.data(), int64_t(file.size()));
  // The stream is rewound after writing; otherwise loading would start reading at its end.
  stream.Seek(0, 0);
  return bitmap->LoadFromStream(&stream);
}

// Rows come out top first without padding, whatever the file's row order
// and padding.
TEST(TBitmapTest, BitmapFilesLoadTopFirstWithoutPadding) {
  struct Row {
    int bits;
    bool top_down;
    int32_t format;
  };
  const Row rows[] = {{24, false, kBitmap24}, {24, true, kBitmap24}, {32, false, kBitmap32},
                      {16, true, kBitmap16}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.bits << (r.top_down ? " top-down" : " bottom-up"));
    const int width = 3, height = 2;  // 24-bit rows of 9 bytes, padded to 12
    // The pixel bytes come to 18 for 24-bit, 24 for 32-bit and 12 for 16-bit, with no padding.
    // MakeBmp adds the padding to the file.
    Bytes pixels(size_t(width * height * r.bits / 8));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i + 1);
    TBitmap bitmap;
    ASSERT_TRUE(Load(&bitmap, test_support::MakeBmp(width, height, r.bits, pixels, r.top_down)));
    EXPECT_EQ(bitmap.GetWidth(), width);
    EXPECT_EQ(bitmap.GetHeight(), height);
    EXPECT_EQ(bitmap.GetFormat(), r.format);
    int32_t pitch = 0;
    uint8_t* first = bitmap.Lock(0, nullptr, &pitch);
    // The pitch is the unpadded row size, for example 9 for 24-bit at width 3.
    EXPECT_EQ(pitch, width * r.bits / 8);
    // The numbering 1, 2, 3 coming back in order shows the rows are top-first and unpadded, even
    // when the file stores them bottom-up.
    EXPECT_EQ(Bytes(first, first + pixels.size()), pixels);
  }
}

TEST(TBitmapTest, RefusedStreamsLeaveNoPixels) {
  const Bytes good = test_support::MakeBmp(3, 2, 24, Bytes(18, 9), false);
  Bytes palette = test_support::MakeBmp(4, 1, 8, Bytes(4, 1), false);
  Bytes compressed = good;
  // Bytes 30-33 of a bitmap file hold the compression field.
  compressed[30] = 1;  // run-length coded
  Bytes past_end = good;
  past_end[10] = 200;  // pixel offset beyond the file
  // Width and height near 2^31: their product must not overflow the check.
  Bytes huge = good;
  const uint8_t big[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F};
  // Bytes 18-25 hold the width and the height, each set to 0x7FFFFFFF.
  std::copy(big, big + 8, huge.begin() + 18);
  struct Row {
    const char* name;
    Bytes file;
  };
  const Row rows[] = {
      {"empty", {}},
      {"not a bitmap", {'P', 'K', 3, 4}},
      {"8-bit palette file", palette},
      {"compressed", compressed},
      {"pixels past the end", past_end},
      {"last row cut short", Bytes(good.begin(), good.end() - 4)},
      {"header cut short", Bytes(good.begin(), good.begin() + 40)},
      {"huge width and height", huge},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TBitmap bitmap;
    EXPECT_FALSE(Load(&bitmap, r.file));
    // A refused load keeps no block at all.
    EXPECT_EQ(bitmap.Block(), nullptr);
  }
  // A 24-bit file's last row may lack its padding.
  TBitmap bitmap;
  EXPECT_TRUE(Load(&bitmap, Bytes(good.begin(), good.end() - 3)));
}

TEST(BitmapLoaderTest, HandsOutCopiesOfItsOneFrame) {
  const uint32_t pixels[] = {0xFF0000FF, 0x8000FF00, 0x00FF0000, 0xFFFFFFFF, 1, 2};
  std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(pixels, 3, 2));
  ASSERT_NE(loader, nullptr);
  EXPECT_FALSE(loader->HasOwnFrames());
  EXPECT_EQ(loader->GetFrameCount(), 1);
  // Only index 0 exists; indexes on either side give null.
  EXPECT_EQ(loader->GetFrame(1), nullptr);
  EXPECT_EQ(loader->GetFrame(-1), nullptr);
  std::unique_ptr<TBitmap> frame(loader->GetFrame(0));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 3);
  EXPECT_EQ(frame->GetHeight(), 2);
  EXPECT_EQ(frame->GetFormat(), kBitmap32);
  int32_t pitch = 0;
  // The pitch of 12 is 3 pixels * 4 bytes, and the frame's pixel bytes are identical to the array
  // passed in.
  uint8_t* first = frame->Lock(0, nullptr, &pitch);
  EXPECT_EQ(pitch, 12);
  EXPECT_EQ(std::memcmp(first, pixels, sizeof pixels), 0);
  // A zero width gives no loader.
  EXPECT_EQ(BitmapLoader_Create(pixels, 0, 2), nullptr);
}

}  // namespace
