// The texture table: id reuse, entries and extents, the creators, and the
// check of texture values that scripts hand back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/data/data_file.h"
#include "runner/data/texture_chunks.h"
#include "runner/render/bitmap32.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_table.h"
#include "tests/render/render_test_support.h"

namespace {

// TearDown calls render_test::ResetBackEnd after every test; the exact ids expected below (0, 1
// and 2 in the first test) assume each test starts with an empty table.
class TextureTableTest : public ::testing::Test {
 protected:
  void TearDown() override { render_test::ResetBackEnd(); }
};

// Ids come out as 0, 1 and 2; after 1 is freed the next create gets 1 back instead of 3, and the
// count stays 3 because the freed slot is refilled rather than a fourth one appended.
TEST_F(TextureTableTest, FreedIdsAreHandedOutFirst) {
  const uint32_t pixel = 0xFF0000FF;
  const int32_t a = GR_Texture_CreateFromPixels(1, 1, &pixel, 4);
  const int32_t b = GR_Texture_CreateFromPixels(1, 1, &pixel, 4);
  const int32_t c = GR_Texture_CreateFromPixels(1, 1, &pixel, 4);
  EXPECT_EQ(0, a);
  EXPECT_EQ(1, b);
  EXPECT_EQ(2, c);
  // The entry pointer is taken before the free so that the later comparison can show the reused
  // slot sits at the same address.
  const TextureEntry* entry = GR_Texture_GetEntry(b);
  GR_Texture_Free(b);
  EXPECT_FALSE(GR_Texture_Exists(b));
  EXPECT_EQ(nullptr, GR_Texture_GetEntry(b));
  GR_Texture_Free(b);  // twice: nothing
  EXPECT_EQ(b, GR_Texture_CreateFromPixels(1, 1, &pixel, 4));
  EXPECT_EQ(3, g_TextureTable.count);
  EXPECT_EQ(entry, GR_Texture_GetEntry(b));  // entries never move
  // The device texture in the reused slot carries the id it was given, here 1.
  EXPECT_EQ(b, GR_Texture_GetD3DTexture(b)->texture_id);
}

// A 100 x 60 image gets a power-of-two backing of 128 x 64, so the texel width is 1/128 and the
// extents are the used fractions: 100/128 = 0.78125 across and 60/64 = 0.9375 down.
TEST_F(TextureTableTest, ExtentsAndTexelSizes) {
  std::vector<uint32_t> pixels(100 * 60, 0xFFFFFFFF);
  const int32_t id = GR_Texture_CreateFromPixels(100, 60, pixels.data(), 100 * 60 * 4);
  const TextureEntry* entry = GR_Texture_GetEntry(id);
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(100, entry->width);
  EXPECT_EQ(60, entry->height);
  EXPECT_EQ(1.0f / 128.0f, entry->texel_width);
  EXPECT_FLOAT_EQ(0.78125f, GR_Texture_GetUExtent(id));
  EXPECT_FLOAT_EQ(0.9375f, GR_Texture_GetVExtent(id));
  // An id with no texture, whether above or below the table, reads as a full extent of 1.0 and has
  // no device texture.
  EXPECT_EQ(1.0f, GR_Texture_GetUExtent(id + 1));
  EXPECT_EQ(1.0f, GR_Texture_GetVExtent(-1));
  EXPECT_EQ(nullptr, GR_Texture_GetD3DTexture(-1));
}

// At four bytes per pixel a 2 x 2 image would be 16 bytes; 32 arrive instead, so the data is taken
// as an encoded block that the texture keeps as its source, with no CPU pixel copy.
TEST_F(TextureTableTest, PixelsOfAnotherSizeAreAnEncodedBlock) {
  // A 2 x 2 "RAW " block handed in as the data of a 2 x 2 image.
  const int32_t size = 16 + 16;
  // Allocated with MM_Alloc and never freed here, since the texture holds it as its source.
  uint8_t* block = static_cast<uint8_t*>(MM_Alloc(size));
  const int32_t header[4] = {0x20574152, 2, 2, 0};
  std::memcpy(block, header, 16);
  const int32_t id = GR_Texture_CreateFromPixels(2, 2, block, size);
  const D3DTexture* texture = GR_Texture_GetD3DTexture(id);
  ASSERT_NE(nullptr, texture);
  EXPECT_EQ(block, texture->source);
  EXPECT_EQ(nullptr, texture->pixels);

  // The 3-pixel-wide bitmap lands in a 4-wide texture, and its pixel 0x00FF00 is stored with a
  // full alpha byte as 0xFF00FF00.
  CBitmap32 bitmap(3, 2, 0x00FF00);
  const int32_t from_bitmap = GR_Texture_CreateFromBitmap(&bitmap);
  const D3DTexture* copy = GR_Texture_GetD3DTexture(from_bitmap);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(4, copy->width);
  EXPECT_EQ(0xFF00FF00u, copy->pixels[0]);
  EXPECT_EQ(-1, GR_Texture_CreateFromBitmap(nullptr));

  // Each coverage byte becomes the alpha of a white pixel: 0x00 gives 0x00FFFFFF and 0x80 gives
  // 0x80FFFFFF.
  const uint8_t alpha[2] = {0x00, 0x80};
  const int32_t coverage = GR_Texture_CreateFromAlpha(2, 1, alpha);
  const D3DTexture* glyphs = GR_Texture_GetD3DTexture(coverage);
  ASSERT_NE(nullptr, glyphs);
  EXPECT_EQ(0x00FFFFFFu, glyphs->pixels[0]);
  EXPECT_EQ(0x80FFFFFFu, glyphs->pixels[1]);
}

TEST_F(TextureTableTest, BlankTexturesForSurfaces) {
  // With the third argument true the 100 x 60 size is kept exactly, so the texel width is 1/100,
  // and the texture is flagged as having depth.
  const int32_t surface = GR_Texture_CreateBlank(100, 60, true, false, 0);
  const D3DTexture* target = GR_Texture_GetD3DTexture(surface);
  EXPECT_EQ(100, target->width);
  EXPECT_EQ(TEXTURE_HAS_DEPTH, target->flags);
  EXPECT_EQ(1.0f / 100.0f, GR_Texture_GetEntry(surface)->texel_width);
  // With g_SurfaceDepthEnabled cleared, no depth flag is set even though both flags are passed as
  // true; the global is set back at once because later calls and tests read it.
  g_SurfaceDepthEnabled = false;
  EXPECT_EQ(0u, GR_Texture_GetD3DTexture(GR_Texture_CreateBlank(8, 8, true, true, 0))->flags);
  g_SurfaceDepthEnabled = true;
  // With the third argument false the width is rounded up to 128, as it is for pixel textures.
  const int32_t page = GR_Texture_CreateBlank(100, 60, false, false, 0);
  EXPECT_EQ(128, GR_Texture_GetD3DTexture(page)->width);
  EXPECT_EQ(12, GR_Texture_GetD3DTexture(GR_Texture_CreateBlank(4, 4, true, false, 1))->format);
}

// GR_Texture_CheckValue accepts an int64 only if it is a live texture id or the address of a page
// entry known either from the loaded data's list or from GR_Texture_AddPageEntry.
TEST_F(TextureTableTest, TextureValuesAreLiveIdsOrKnownPageEntries) {
  const uint32_t pixel = 0;
  const int32_t live = GR_Texture_CreateFromPixels(1, 1, &pixel, 4);
  const int32_t freed = GR_Texture_CreateFromPixels(1, 1, &pixel, 4);
  GR_Texture_Free(freed);

  // A loaded image whose "TPAG" list names two entries.
  std::vector<uint8_t> image(128, 0);
  // Three 32-bit words are copied to byte 8: the count 2, then the offsets 40 and 70, which the
  // rows expect as image.data() + 40 and + 70.
  const uint32_t list[3] = {2, 40, 70};
  std::memcpy(image.data() + 8, list, sizeof list);
  g_LoadedGameData.image = image.data();
  g_LoadedGameData.size = int32_t(image.size());
  ASSERT_TRUE(TPAG_Load(DataImage{image.data(), image.size()}, 8, 12));

  TexturePageEntry made = {};
  GR_Texture_AddPageEntry(&made);
  // Same type and contents as made but never registered, so only its address tells the two apart.
  TexturePageEntry unregistered = {};

  struct Row {
    const char* name;
    int64_t value;
    TextureValueKind kind;
  };
  // Id 2 fails because only ids 0 and 1 were made; bytes 41 and 0 lie inside the data but are not
  // listed offsets.
  const Row rows[] = {
      {"live id", live, TEXTURE_VALUE_ID},
      {"freed id", freed, TEXTURE_VALUE_NONE},
      {"id past the table", 2, TEXTURE_VALUE_NONE},
      {"negative", -5, TEXTURE_VALUE_NONE},
      {"data entry", int64_t(reinterpret_cast<uintptr_t>(image.data() + 40)), TEXTURE_VALUE_PAGE},
      {"second data entry", int64_t(reinterpret_cast<uintptr_t>(image.data() + 70)),
       TEXTURE_VALUE_PAGE},
      {"inside the data, no entry", int64_t(reinterpret_cast<uintptr_t>(image.data() + 41)),
       TEXTURE_VALUE_NONE},
      {"the image's start", int64_t(reinterpret_cast<uintptr_t>(image.data())),
       TEXTURE_VALUE_NONE},
      {"registered entry", int64_t(reinterpret_cast<uintptr_t>(&made)), TEXTURE_VALUE_PAGE},
      {"forged pointer", int64_t(reinterpret_cast<uintptr_t>(&unregistered)), TEXTURE_VALUE_NONE},
  };
  for (const Row& row : rows) EXPECT_EQ(row.kind, GR_Texture_CheckValue(row.value)) << row.name;

  // Once the entry is removed, or once the loaded data and its chunks are cleared, the same
  // addresses check as nothing.
  GR_Texture_RemovePageEntry(&made);
  EXPECT_EQ(TEXTURE_VALUE_NONE, GR_Texture_CheckValue(int64_t(reinterpret_cast<uintptr_t>(&made))));
  g_LoadedGameData = LoadedGameData{};
  TextureChunks_Free();
  EXPECT_EQ(TEXTURE_VALUE_NONE,
            GR_Texture_CheckValue(int64_t(reinterpret_cast<uintptr_t>(image.data() + 40))));
}

}  // namespace
