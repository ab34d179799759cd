// Backgrounds: "BGND" records with and without tileset fields and their
// checks, the table's slots, the page entry of a bitmap background, and the
// draw wrappers over the quads.
#include "runner/graphics/sprites/background.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/render/bitmap32.h"
#include "tests/support/graphics_test_support.h"
#include "tools/datafile/background_chunk.h"

namespace {

// Fixture that writes a data file around a BGND chunk; `header` is the GEN8 header each load
// writes, so a test can set its fields before calling LoadBackgrounds.
class BackgroundTest : public graphics_test::GraphicsTest {
 protected:
  // Writes GEN8, then one 16 x 8 solid page as TPAG and TXTR, then the BGND records, and loads the
  // result. TPAG comes before BGND so its labels exist when the records refer to them.
  bool LoadBackgrounds(const std::vector<std::optional<datafile::BackgroundRecord>>& records) {
    page = datafile::PackTexturePage({graphics_test::Solid(16, 8, 0xFF0000FF)}, 0);
    datafile::DataFileWriter writer;
    writer.Gen8(header);
    const std::vector<datafile::Label> entries = writer.Tpag(page.entries);
    writer.Txtr({{0, 0, page.png}});
    // The records arrive const, so a copy is patched before writing.
    std::vector<std::optional<datafile::BackgroundRecord>> list = records;
    for (auto& r : list) {
      // Any record whose page-entry label has a negative body is pointed at the page's only entry;
      // empty slots are written as they are.
      if (r.has_value() && r->page_entry.body < 0) r->page_entry = entries[0];
    }
    datafile::WriteBgnd(writer, list);
    return Load(writer);
  }
  // A record of the given tileset version with every tileset field set: 2 frames per tile times 3
  // tiles gives the 6 entries of tile_frames.
  static datafile::BackgroundRecord Tileset(const char* name, int32_t version) {
    datafile::BackgroundRecord r;
    r.name = name;
    r.transparent = true;
    r.tileset_version = version;
    r.tile_width = 4;
    r.tile_height = 8;
    r.border_x = 1;
    r.columns = 4;
    r.frames_per_tile = 2;
    r.tile_count = 3;
    // Both 32-bit halves are non-zero (high 1, low 2), so a read of only one half would not match
    // the expected value.
    r.frame_time = 0x100000002ull;
    r.tile_frames = {0, 1, 2, 3, 4, 5};
    return r;
  }
  // Word i of the BGND offset table is the file offset of record i: skip the 4-byte count, then 4
  // bytes per slot. For i = 0 that is body + 4.
  uint64_t RecordAt(int32_t i) {
    return data_test::WordAt(image, data_test::ChunkBody(image, "BGND") + 4 + 4 * uint64_t(i));
  }

  datafile::Header header;
};

TEST_F(BackgroundTest, RecordsSlotsAndTilesetFields) {
  ASSERT_TRUE(LoadBackgrounds({Tileset("bg_tiles", 2), std::nullopt, Tileset("bg_old", 1)}))
      << output.text;
  // The empty middle slot still counts, so there are 3 slots; it does not exist and its name is
  // "<undefined>".
  EXPECT_EQ(Background_Count(), 3);
  EXPECT_FALSE(Background_Exists(1));
  EXPECT_STREQ(Background_GetName(1), "<undefined>");
  EXPECT_EQ(Background_Find("bg_old"), 2);
  EXPECT_EQ(Background_Find("bg_none"), -1);
  const CBackground* tiles = Background_Get(0);
  // The size comes from the 16 x 8 page entry, not from the 4 x 8 tile fields.
  EXPECT_EQ(tiles->GetWidth(), 16);
  EXPECT_EQ(tiles->GetHeight(), 8);
  EXPECT_TRUE(tiles->transparent);
  // A data-file background's texture value is its page-entry pointer as an integer.
  EXPECT_EQ(tiles->GetTexture(), int64_t(reinterpret_cast<intptr_t>(tiles->page_entry)));
  EXPECT_EQ(tiles->tile_width, 4);
  EXPECT_EQ(tiles->columns, 4);
  EXPECT_EQ(tiles->tile_count, 3);
  EXPECT_EQ(tiles->frame_time, int64_t(0x100000002ll));
  ASSERT_NE(tiles->tile_frames, nullptr);
  EXPECT_EQ(tiles->tile_frames[4 * 5], 5);
  // Version 1 leaves the tileset fields at 0 even in newer games.
  const CBackground* old = Background_Get(2);
  EXPECT_EQ(old->tile_width, 0);
  EXPECT_EQ(old->tile_count, 0);
  EXPECT_EQ(old->tile_frames, nullptr);
  // Data-file backgrounds keep their entries.
  Background_InitTextures();
  // After InitTextures, a background loaded from the data file still has owns_page_entry at 0.
  EXPECT_EQ(Background_Get(0)->owns_page_entry, 0);
}

// Each case overwrites one 32-bit word of an otherwise good image: the tile count, the frame
// count, the page-entry offset, or the record's own offset moved to 12 bytes before the end. Each
// must fail to load with a message naming BGND.
TEST_F(BackgroundTest, MalformedRecordsAreRefusedNamingTheChunk) {
  ASSERT_TRUE(LoadBackgrounds({Tileset("bg_tiles", 2)})) << output.text;
  const uint64_t at = RecordAt(0);
  const std::vector<uint8_t> good = image;
  // The first load is freed before the loop so that each case loads from no game.
  FreeGame();
  struct Case {
    const char* what;
    uint64_t offset;
    uint32_t value;
  };
  const Case cases[] = {
      {"tile count", at + 48, 0x20000000u},
      {"negative frames", at + 44, 0xFFFFFFFFu},
      {"page entry", at + 16, uint32_t(good.size()) - 4},
      {"record", data_test::ChunkBody(good, "BGND") + 4, uint32_t(good.size()) - 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the good image, so only one word differs.
    image = good;
    data_test::SetWordAt(image, c.offset, c.value);
    // Cleared so the search below sees only this case's output.
    output.text.clear();
    EXPECT_FALSE(LoadImage());
    EXPECT_NE(output.text.find("chunk BGND"), std::string::npos) << output.text;
    FreeGame();
  }
}

// A 100 x 50 bitmap background gets an entry covering the whole bitmap as source, target and
// frame, with the texture that CreateTexture made; it owns that entry.
TEST_F(BackgroundTest, ABitmapBackgroundGetsATextureAndAnEntryOfItsOwn) {
  CBackground background;
  background.bitmap = new CBitmap32(100, 50, 0xFFFFFFFF);
  background.CreateTexture();
  // Called after CreateTexture because the entry is expected to carry that texture's id.
  background.MakePageEntry();
  ASSERT_GE(background.texture_id, 0);
  ASSERT_NE(background.page_entry, nullptr);
  const TexturePageEntry& e = *background.page_entry;
  const int16_t expected[11] = {0, 0, 100, 50, 0, 0, 100, 50, 100, 50,
                                int16_t(background.texture_id)};
  const int16_t actual[11] = {e.source_x,     e.source_y,     e.source_width, e.source_height,
                              e.target_x,     e.target_y,     e.target_width, e.target_height,
                              e.frame_width,  e.frame_height, e.texture_id};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(actual[i], expected[i]) << i;
  EXPECT_EQ(background.owns_page_entry, 1);
  EXPECT_EQ(GR_Texture_CheckValue(background.GetTexture()), TEXTURE_VALUE_PAGE);
}

TEST_F(BackgroundTest, PartTiledAndGeneralDrawThroughTheQuads) {
  ASSERT_TRUE(LoadBackgrounds({Tileset("bg", 2)})) << output.text;
  CBackground* background = Background_Get(0);
  // A 4-wide part from x = 2 gives one quad of 6 vertices that is 4 units wide.
  EXPECT_TRUE(background->DrawPart(2, 0, 4, 8, 10, 10, 1, 1, 0xFFFFFF, 1));
  std::vector<Vertex24> v = Vertices<Vertex24>();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[1].x - v[0].x, 4.0f);
  EXPECT_TRUE(background->DrawTiled(0, 0, 1, 1, true, false, 0, 0, 64, 48, 0xFFFFFF, 1));
  EXPECT_FALSE(Vertices<Vertex24>().empty());
  // Top-left at (20, 20) and 16 wide: a quarter turn takes the top-right corner from (36, 20) to
  // (20, 4), so v[1].y is 4.
  EXPECT_TRUE(background->DrawGeneral(0, 0, 16, 8, 20, 20, 1, 1, 90, 0xFF, 0xFF, 0xFF, 0xFF, 1));
  v = Vertices<Vertex24>();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[1].y, 4.0f, 1e-3);  // the top edge turned a quarter, upward
  // Without a page entry or texture nothing draws.
  CBackground empty;
  // A default background has neither a page entry nor a texture, so DrawPart reports false.
  EXPECT_FALSE(empty.DrawPart(0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFF, 1));
}

}  // namespace
