// Texture objects without a device: sizes, "RAW " and PNG blocks, the CPU
// copy and its border, the mip chain's levels and contents, the built-in
// image table and the render-target stack.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/render/builtin_images.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_mips.h"
#include "tests/render/render_test_support.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::RecordingConsole;

// Keep records each non-null texture so that TearDown frees it before the back end is reset;
// textures freed inside a test, such as the built-in ones, are never kept.
class TextureTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (D3DTexture* texture : made_) GR_D3D_FreeTexture(texture);
    render_test::ResetBackEnd();
  }
  D3DTexture* Keep(D3DTexture* texture) {
    if (texture != nullptr) made_.push_back(texture);
    return texture;
  }
  std::vector<D3DTexture*> made_;
};

// A "RAW " block in its own tracked block (the texture owns it).
uint8_t* RawBlock(int32_t width, int32_t height, int32_t kind, int32_t size) {
  // Writes a 16-byte header of tag, width, height and kind as raw 32-bit copies; the pixel bytes
  // after it are left as allocated, and callers pass a size of at least 16.
  uint8_t* block = static_cast<uint8_t*>(MM_Alloc(uint64_t(size)));
  std::memcpy(block, "RAW ", 4);
  std::memcpy(block + 4, &width, 4);
  std::memcpy(block + 8, &height, 4);
  std::memcpy(block + 12, &kind, 4);
  return block;
}

// Rows: 100 x 60 rounds up to 128 x 64; 3000 x 10 stops at a width of 2048 with the height rounded
// to 16; TEXTURE_REQUEST_EXACT keeps 3000 x 10 but gives no mip cap and no CPU copy; a zero width
// gives 0 x 0 with no copy. The depth, mips and keep request bits map to the flags shown.
TEST_F(TextureTest, BlankSizesRoundUpWithinTheDeviceLimit) {
  struct Row {
    int32_t width, height, request;
    int32_t expected_width, expected_height, mip_cap;
    bool cpu_copy;
    uint32_t flags;
  };
  const Row rows[] = {
      {100, 60, 0, 128, 64, 3, true, 0},
      {3000, 10, 0, 2048, 16, 3, true, 0},
      {3000, 10, TEXTURE_REQUEST_EXACT, 3000, 10, 0, false, 0},
      {30, 10, TEXTURE_REQUEST_EXACT | TEXTURE_REQUEST_DEPTH, 30, 10, 0, false, TEXTURE_HAS_DEPTH},
      {1, 1, TEXTURE_REQUEST_MIPS | TEXTURE_REQUEST_KEEP, 1, 1, 3, true,
       TEXTURE_MIP_MARKED | TEXTURE_KEEP_ON_FLUSH},
      {0, 5, TEXTURE_REQUEST_MIPS, 0, 0, 0, false, 0},
  };
  for (const Row& row : rows) {
    const D3DTexture* texture =
        Keep(GR_D3D_CreateTexture(row.width, row.height, 3, row.request, TEXTURE_FORMAT_RGBA8));
    EXPECT_EQ(row.expected_width, texture->width) << row.width << "x" << row.height;
    EXPECT_EQ(row.expected_height, texture->height);
    EXPECT_EQ(row.mip_cap, texture->mip_cap);
    EXPECT_EQ(row.cpu_copy, texture->pixels != nullptr);
    EXPECT_EQ(row.flags, texture->flags);
    // Each new texture starts unregistered, with id -1 and no objects.
    EXPECT_EQ(-1, texture->texture_id);
    EXPECT_EQ(nullptr, texture->objects);
  }
}

// Kind 1 is stored as B5G6R5 at 16 bits per pixel, so 3 x 2 needs 12 bytes after the 16-byte
// header, 28 in all; kind 2 is RGBA8, 100 x 60 x 4 = 24000 bytes, and a raw block keeps its size
// unrounded.
TEST_F(TextureTest, RawBlocksKeepTheirSizeAndMustHoldTheirPixels) {
  TextureDescription description = {};
  const D3DTexture* wide =
      Keep(GR_D3D_CreateTextureFromData(RawBlock(3, 2, 1, 16 + 12), 28, &description, true));
  ASSERT_NE(nullptr, wide);
  EXPECT_EQ(TEXTURE_FORMAT_B5G6R5, wide->format);
  EXPECT_EQ(3, description.width);
  EXPECT_EQ(16, description.bits_per_pixel);
  const D3DTexture* full =
      Keep(GR_D3D_CreateTextureFromData(RawBlock(100, 60, 2, 16 + 24000), 16 + 24000,
                                        &description, true));
  ASSERT_NE(nullptr, full);
  EXPECT_EQ(TEXTURE_FORMAT_RGBA8, full->format);
  EXPECT_EQ(100, full->width);  // not rounded
  EXPECT_EQ(32, description.bits_per_pixel);

  // Untrusted sizes: the pixels must fit the block (products in 64 bits).
  struct Bad {
    int32_t width, height, kind, size;
  };
  // Each row is refused: 27 bytes is one short of 28; 2 x 2 of kind 0 needs 32 and gets 31; zero
  // and negative widths; 65536 x 65536 is 2^32, which wraps to 0 in 32-bit arithmetic; and 12
  // bytes cannot even hold the header.
  const Bad bad[] = {{3, 2, 1, 27}, {2, 2, 0, 31}, {0, 5, 0, 64}, {-4, 4, 0, 64},
                     {65536, 65536, 0, 64}, {1, 1, 0, 12}};
  for (const Bad& row : bad) {
    RecordingConsole debug(DebugOutputConsole);
    // At least 16 bytes are allocated so that the header write fits, while the size passed on is
    // the row's own.
    uint8_t* block = RawBlock(row.width, row.height, row.kind, row.size < 16 ? 16 : row.size);
    EXPECT_EQ(nullptr, GR_D3D_CreateTextureFromData(block, row.size, nullptr, true))
        << row.width << "x" << row.height << " in " << row.size;
    EXPECT_NE(std::string::npos, debug.text.find("does not fit")) << debug.text;
    // No texture takes a refused block, so the test frees it.
    MM_Free(block);
  }
  // An unknown tag returns null; this array lives on the stack and is never taken.
  uint8_t other[8] = {'G', 'I', 'F', '8', 0, 0, 0, 0};
  EXPECT_EQ(nullptr, GR_D3D_CreateTextureFromData(other, 8, nullptr, true));
}

// Only the PNG header is read, so the texture reports the image's own 100 x 60 and is flagged
// TEXTURE_UNSCALED instead of being rounded.
TEST_F(TextureTest, PngBlocksReadTheirHeaderOnly) {
  test_support::PngImage layout = {100, 60, test_support::kPngRgba, 8, {}, {}, {}};
  layout.rows.assign(size_t(100 * 4 + 0) * 60, 0x80);
  const test_support::Bytes png = test_support::MakePng(layout);
  uint8_t* block = static_cast<uint8_t*>(MM_Alloc(png.size()));
  std::memcpy(block, png.data(), png.size());
  TextureDescription description = {};
  const D3DTexture* texture =
      Keep(GR_D3D_CreateTextureFromData(block, int32_t(png.size()), &description, false));
  ASSERT_NE(nullptr, texture);
  EXPECT_EQ(100, texture->width);
  EXPECT_EQ(60, texture->height);
  EXPECT_EQ(TEXTURE_UNSCALED, texture->flags);

  // A header that cannot be read leaves a 1 x 1 texture without a format.
  RecordingConsole debug(DebugOutputConsole);
  // Sixteen bytes of the PNG are too few for its header; the failure is logged, and a texture
  // still comes back instead of null.
  uint8_t* broken = static_cast<uint8_t*>(MM_Alloc(16));
  std::memcpy(broken, png.data(), 16);
  const D3DTexture* unreadable = Keep(GR_D3D_CreateTextureFromData(broken, 16, nullptr, true));
  ASSERT_NE(nullptr, unreadable);
  EXPECT_NE(std::string::npos, debug.text.find("an error occured"));
  EXPECT_EQ(1, unreadable->width);
  EXPECT_EQ(0, unreadable->format);
}

// The 3 x 3 request becomes 4 x 4. The 3 x 2 image fills the top left, then its last column and
// last row are copied once more, giving rows 1 2 3 3, 4 5 6 6 and 4 5 6 6 again; the fourth row
// stays 0 because the border is one pixel.
TEST_F(TextureTest, PixelsCopyWithAOnePixelBorder) {
  D3DTexture* texture = Keep(GR_D3D_CreateTexture(3, 3, 0, 0, TEXTURE_FORMAT_RGBA8));
  ASSERT_EQ(4, texture->width);
  const uint32_t image[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
  std::fill(texture->pixels, texture->pixels + 16, 0u);
  EXPECT_TRUE(GR_D3D_SetTexturePixels(texture, 3, 2, image));
  const uint32_t expected[16] = {1, 2, 3, 3, 4, 5, 6, 6, 4, 5, 6, 6, 0, 0, 0, 0};
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(expected[i], texture->pixels[i]) << i;

  // A larger image is cut to the texture.
  const D3DTexture* small = Keep(GR_D3D_CreateTextureFromPixels(image, 2, 2, nullptr));
  const uint32_t big[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The source is read with its own width of 3 as the stride, so texel (1, 1) of the 2 x 2 texture
  // is big[4] = 5.
  D3DTexture* cut = Keep(GR_D3D_CreateTexture(2, 2, 0, 0, TEXTURE_FORMAT_RGBA8));
  GR_D3D_SetTexturePixels(cut, 3, 3, big);
  EXPECT_EQ(1u, cut->pixels[0]);
  EXPECT_EQ(5u, cut->pixels[3]);
  EXPECT_EQ(3u, small->pixels[2]);
  // A render target has no copy to write; false without a texture or copy.
  D3DTexture* target = Keep(GR_D3D_CreateTexture(4, 4, 0, TEXTURE_REQUEST_EXACT, 6));
  EXPECT_TRUE(GR_D3D_SetTexturePixels(target, 3, 2, image));
  EXPECT_FALSE(GR_D3D_UpdateTextureRect(target, 0, 0, 1, 1));
  EXPECT_FALSE(GR_D3D_UpdateTextureRect(nullptr, 0, 0, 1, 1));
  EXPECT_TRUE(GR_D3D_UpdateTextureRect(texture, -5, -5, 10, 10));  // packed: nothing to upload
}

TEST(TextureMipsTest, LevelCounts) {
  struct Row {
    int32_t width, height, cap, levels;
  };
  // The count follows the larger side down to 1: 256 gives 9 levels and 5 gives 3 (5, 2, 1); cap 0
  // sets no limit, and cap 1 gives 2 levels.
  const Row rows[] = {{256, 64, 0, 9}, {256, 64, 1, 2}, {1, 1, 0, 1}, {3, 5, 0, 3}, {2, 1, 0, 2}};
  for (const Row& row : rows) {
    EXPECT_EQ(row.levels, Texture_MipLevelCount(row.width, row.height, row.cap))
        << row.width << "x" << row.height << " cap " << row.cap;
  }
}

TEST(TextureMipsTest, LevelsAreFloorsOfMeans) {
  // 2 x 2 squares: 1, 1, 1, 2 in a channel give 1; opaque stays opaque.
  const uint8_t square[16] = {1, 10, 200, 255, 1, 20, 201, 255, 1, 30, 202, 255, 2, 41, 203, 255};
  uint8_t out[4];
  Texture_BuildMipLevel(square, 2, 2, out);
  const uint8_t expected[4] = {1, 25, 201, 255};
  EXPECT_EQ(0, std::memcmp(expected, out, 4));

  // A one-pixel-high level: pairs along the line.
  const uint8_t line[16] = {0, 0, 0, 0, 10, 10, 10, 10, 20, 20, 20, 20, 31, 31, 31, 31};
  uint8_t pairs[8];
  Texture_BuildMipLevel(line, 4, 1, pairs);
  EXPECT_EQ(5, pairs[0]);
  EXPECT_EQ(25, pairs[4]);
  // One pixel wide works the same down the column.
  Texture_BuildMipLevel(line, 1, 4, pairs);
  EXPECT_EQ(5, pairs[1]);
  EXPECT_EQ(25, pairs[5]);
}

TEST_F(TextureTest, BuiltinTableEntriesAndBounds) {
  // Indices 0 to 17 exist, so 18 and -1 both return null.
  GR_D3D_SetBuiltinTextureTable(g_BuiltinImageTable, g_BuiltinImageTableSize);
  EXPECT_EQ(nullptr, GR_D3D_TextureFromTable(18));
  EXPECT_EQ(nullptr, GR_D3D_TextureFromTable(-1));
  D3DTexture* font = GR_D3D_TextureFromTable(15);
  ASSERT_NE(nullptr, font);
  EXPECT_EQ(256, font->width);
  EXPECT_EQ(128, font->height);
  D3DTexture* splash = GR_D3D_TextureFromTable(17);
  ASSERT_NE(nullptr, splash);
  EXPECT_EQ(1920, splash->width);
  // The last entry ends inside the table's bytes, though past the sum of
  // the entry sizes from its start.
  EXPECT_TRUE(GR_D3D_IsInBuiltinTextureTable(splash->source + splash->source_size - 1));
  EXPECT_TRUE(GR_D3D_IsInBuiltinTextureTable(g_BuiltinImageTable));
  // The table's range is half open: its first byte is inside, and the byte just past its end is
  // not.
  EXPECT_FALSE(GR_D3D_IsInBuiltinTextureTable(g_BuiltinImageTable + g_BuiltinImageTableSize));
  // Their blocks stay: they belong to the table.
  GR_D3D_FreeTexture(font);
  GR_D3D_FreeTexture(splash);
  // Clears the table so that later tests do not see it.
  GR_D3D_SetBuiltinTextureTable(nullptr, 0);
}

// Eight pushes succeed and the ninth fails at level 8; popping more times than pushed still
// returns true, and the level stops at 0. Slots 4 and -1 are refused as render targets.
TEST_F(TextureTest, RenderTargetStackHasNineLevels) {
  for (int32_t push = 1; push <= 8; ++push) EXPECT_TRUE(GR_D3D_PushRenderTargets()) << push;
  EXPECT_EQ(8, g_RenderTargetLevel);
  EXPECT_FALSE(GR_D3D_PushRenderTargets());
  for (int32_t pop = 0; pop < 10; ++pop) EXPECT_TRUE(GR_D3D_PopRenderTargets());
  EXPECT_EQ(0, g_RenderTargetLevel);
  EXPECT_FALSE(GR_D3D_SetRenderTarget(4, nullptr));
  EXPECT_FALSE(GR_D3D_SetRenderTarget(-1, nullptr));
}

}  // namespace
