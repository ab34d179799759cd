// CBitmap32: making images, cutting regions, and the editing steps of
// sprite creation (background removal, bleeding, smoothing, alpha masks,
// resizing, opaque bounds).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runner/render/bitmap.h"
#include "runner/render/bitmap32.h"

namespace {

using Pixels = std::vector<uint32_t>;

// A valid w x h image holding the given pixels.
std::unique_ptr<CBitmap32> Image(int32_t w, int32_t h, const Pixels& pixels) {
  // The image is made with script colour 0 and then overwritten from the top-left, row after row,
  // so the vector must hold no more than w * h values.
  auto image = std::make_unique<CBitmap32>(w, h, 0);
  std::copy(pixels.begin(), pixels.end(), image->Pixels());
  return image;
}

Pixels Contents(const CBitmap32& image) {
  // The product is taken in 64 bits so that width times height cannot overflow int32 before it is
  // added to the pointer.
  return Pixels(image.Pixels(), image.Pixels() + int64_t(image.GetWidth()) * image.GetHeight());
}

TEST(CBitmap32Test, ColourConstructorMakesOpaqueImagesOfAtLeastOnePixel) {
  // A zero width and height are raised to one pixel, and the 4-byte size matches that single
  // 32-bit pixel.
  CBitmap32 black(0, 0, 0xFF000000);
  ASSERT_TRUE(black.IsValid());
  EXPECT_EQ(black.GetWidth(), 1);
  EXPECT_EQ(black.GetHeight(), 1);
  EXPECT_EQ(Contents(black), Pixels({0xFF000000}));
  EXPECT_EQ(black.GetData()->byte_size, 4);
  // A script colour is 0xBBGGRR; pixels hold red in bits 16-23.
  CBitmap32 colour(2, 1, 0x332211);
  // Tracing 0x332211 gives blue 0x33, green 0x22 and red 0x11, and the alpha is set to 0xFF, so
  // each pixel is 0xFF112233.
  EXPECT_EQ(Contents(colour), Pixels({0xFF112233, 0xFF112233}));
}

TEST(CBitmap32Test, OpaqueBoundsCoverEveryPixelWithAlpha) {
  Pixels pixels(20, 0x00FFFFFF);
  // Index 1 * 5 + 2 is column 2 of row 1 in the 5-wide image. An alpha of 1 is enough for it to
  // count, so the bounds shrink to that single pixel.
  pixels[1 * 5 + 2] = 0x01000000;
  auto image = Image(5, 4, pixels);
  std::unique_ptr<BitmapRect> one(image->GetOpaqueBounds());
  EXPECT_EQ((std::vector<int32_t>{one->left, one->top, one->right, one->bottom}),
            (std::vector<int32_t>{2, 1, 2, 1}));
  // With no alpha anywhere, the result is still a rectangle, but an empty one whose left lies past
  // its right.
  auto clear = Image(5, 4, Pixels(20, 0x00FFFFFF));
  std::unique_ptr<BitmapRect> none(clear->GetOpaqueBounds());
  EXPECT_GT(none->left, none->right);
  // A default-built image is not valid, and it gives an all-zero rectangle instead of an empty
  // one.
  CBitmap32 invalid;
  std::unique_ptr<BitmapRect> zero(invalid.GetOpaqueBounds());
  EXPECT_EQ((std::vector<int32_t>{zero->left, zero->top, zero->right, zero->bottom}),
            (std::vector<int32_t>{0, 0, 0, 0}));
}

// The bottom-left pixel's colour becomes transparent everywhere, then each
// transparent pixel takes its left, right, upper or lower neighbour's colour.
TEST(CBitmap32Test, RemoveBackgroundClearsTheCornerColourAndBleeds) {
  const uint32_t green = 0xFF00FF00, red = 0xFFFF0000, blue = 0xFF0000FF;
  auto image = Image(3, 3, {red, green, blue,
                            green, green, green,
                            green, blue, green});
  // Only the alpha drops to zero, and the RGB is replaced from a neighbour that kept its alpha. In
  // the expected values, the top-middle pixel, with red on its left and blue on its right, takes
  // red. The centre pixel, whose only such neighbour is below it, takes blue.
  image->RemoveBackground();
  EXPECT_EQ(Contents(*image), Pixels({red, 0x00FF0000, blue,
                                      0x00FF0000, 0x000000FF, 0x000000FF,
                                      0x000000FF, blue, 0x000000FF}));
}

TEST(CBitmap32Test, BleedLeavesIsolatedPixelsAlone) {
  auto image = Image(2, 2, {0x00123456, 0x00ABCDEF, 0x00000001, 0x00000002});
  // All four pixels are transparent, so no pixel has a neighbour to take a colour from, and each
  // keeps its own RGB.
  image->BleedTransparentColours();
  EXPECT_EQ(Contents(*image), Pixels({0x00123456, 0x00ABCDEF, 0x00000001, 0x00000002}));
}

TEST(CBitmap32Test, SmoothEdgesTakesAlphaFromOpaqueNeighbours) {
  // The middle column loses 0x20 for each transparent pixel around it.
  auto image = Image(3, 2, {0x00000000, 0xFF112233, 0xFF112233,
                            0x00000000, 0x30112233, 0xFF112233});
  // Only the middle column has both transparent and opaque neighbours. The right column stays at
  // 0xFF, and the zero-alpha left column is unchanged.
  image->SmoothEdges();
  EXPECT_EQ(Contents(*image), Pixels({0x00000000, 0xBF112233, 0xFF112233,
                                      0x00000000, 0x10112233, 0xFF112233}));
}

TEST(CBitmap32Test, AlphaFromMaskIsTheSmallerOfBoth) {
  auto image = Image(2, 1, {0xFF010203, 0x40010203});
  auto mask = Image(3, 1, {0xFF303030, 0xFFFFFFFF, 0xFF000000});
  // The mask is wider than the image, and only the mask's first two pixels are used. The first
  // pixel takes the mask's grey level of 0x30 over its own 0xFF, while the second keeps its 0x40
  // under white. The RGB is never touched.
  image->SetAlphaFromBitmap(*mask);
  EXPECT_EQ(Contents(*image), Pixels({0x30010203, 0x40010203}));
}

TEST(CBitmap32Test, ResizeTakesTheNearestPixels) {
  Pixels pixels(16);
  for (uint32_t i = 0; i < 16; ++i) pixels[i] = 0xFF000000 | i;
  auto image = Image(4, 4, pixels);
  // Halving 4 x 4 picks the source pixels at (0,0), (2,0), (0,2) and (2,2), whose values are 0, 2,
  // 8 and 10. The block shrinks to 2 * 2 * 4 = 16 bytes.
  image->Resize(2, 2);
  EXPECT_EQ(image->GetWidth(), 2);
  EXPECT_EQ(image->GetData()->byte_size, 16);
  EXPECT_EQ(Contents(*image), Pixels({0xFF000000, 0xFF000002, 0xFF000008, 0xFF00000A}));
  image->Resize(0, 3);  // no such size: unchanged
  EXPECT_EQ(image->GetWidth(), 2);
}

TEST(CBitmap32Test, RegionsMustLieInsideTheSource) {
  Pixels pixels(12);
  for (uint32_t i = 0; i < 12; ++i) pixels[i] = i;
  auto source = Image(4, 3, pixels);
  CBitmap32 region;
  // The arguments are x, y, width and height, so this takes columns 1-3 of rows 1-2, giving the
  // values 5-7 and 9-11.
  region.InitFromRegion(*source, 1, 1, 3, 2);
  ASSERT_TRUE(region.IsValid());
  EXPECT_EQ(Contents(region), Pixels({5, 6, 7, 9, 10, 11}));
  // The case {2,0,3,1} would reach column 4, {0,2,1,2} would reach row 3, and {-1,...} starts left
  // of the image. Each case leaves the earlier valid region invalid.
  const int32_t outside[][4] = {{2, 0, 3, 1}, {0, 2, 1, 2}, {-1, 0, 1, 1}};
  for (const auto& r : outside) {
    region.InitFromRegion(*source, r[0], r[1], r[2], r[3]);
    EXPECT_FALSE(region.IsValid());
  }
}

// 32-bit TBitmap pixels with alpha 0x80: forced opaque by the general
// initialiser, kept by the 32-bit one; 24-bit rows step three bytes.
TEST(CBitmap32Test, InitialisersFromTBitmaps) {
  TBitmap bitmap;
  bitmap.SetWidth(2);
  bitmap.SetHeight(1);
  // The pitch is 8 bytes for two 32-bit pixels. Bytes are read little-endian, so 1, 2, 3, 0x80
  // forms 0x80030201.
  uint8_t* row = bitmap.Lock(0, nullptr, nullptr);
  const uint8_t bytes[] = {1, 2, 3, 0x80, 4, 5, 6, 0x80};
  std::copy(bytes, bytes + 8, row);
  struct Case {
    bool only_32bit;
    Pixels want;
  };
  const Case cases[] = {{false, {0xFF030201, 0xFF060504}}, {true, {0x80030201, 0x80060504}}};
  for (const Case& c : cases) {
    CBitmap32 image;
    image.InitFromBitmap(&bitmap, false, false, c.only_32bit);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(Contents(image), c.want);
  }
  // The same bytes are now read three to a pixel, so the second pixel is built from 0x80, 4 and 5,
  // giving 0xFF050480.
  bitmap.SetFormat(kBitmap24);
  CBitmap32 from24;
  from24.InitFromTBitmap(&bitmap, false, false);
  EXPECT_EQ(Contents(from24), Pixels({0xFF030201, 0xFF050480}));
  CBitmap32 refused;
  // This initialiser takes only 32-bit bitmaps, and InitFromAnyBitmap refuses 16-bit ones. An
  // invalid image then yields no TBitmap.
  refused.InitFromBitmap32(&bitmap, false, false);
  EXPECT_FALSE(refused.IsValid());
  bitmap.SetFormat(kBitmap16);
  refused.InitFromAnyBitmap(&bitmap, false, false);
  EXPECT_FALSE(refused.IsValid());
  EXPECT_EQ(refused.CreateTBitmap(), nullptr);
}

TEST(CBitmap32Test, CreateTBitmapRoundTrips) {
  // The alphas vary and one blue channel is zero, so equality after the round trip shows every
  // channel survives.
  auto image = Image(2, 2, {0x10203040, 0x50607080, 0x90A0B0C0, 0xD0E0F000});
  std::unique_ptr<TBitmap> bitmap(image->CreateTBitmap());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetFormat(), kBitmap32);
  CBitmap32 back;
  back.InitFromBitmap32(bitmap.get(), false, false);
  EXPECT_EQ(Contents(back), Contents(*image));
}

}  // namespace
