// Texture groups and embedded images: "TGIN" with skeleton atlas pages and
// the remap after "TXTR", look-ups by name and texture, "EMBI" by name or
// substring, and records that do not lie in the file.
#include "runner/graphics/sprites/texture_group.h"

#include <gtest/gtest.h>

#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/data/texture_chunks.h"
#include "runner/graphics/sprites/embedded_image.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_table.h"
#include "tests/support/graphics_test_support.h"
#include "tools/datafile/texture_group_chunk.h"

namespace {

// Sprite 2 carries a skeleton whose atlas is one page, texture id 12.
int32_t OnePageForSprite2(int32_t sprite) { return sprite == 2 ? 1 : 0; }
int32_t Page12(int32_t, int32_t) { return 12; }

std::vector<int32_t> Textures(const TextureGroup* group) {
  return std::vector<int32_t>(group->textures, group->textures + group->texture_count);
}

class TextureGroupTest : public graphics_test::GraphicsTest {
 protected:
  void TearDown() override {
    g_SkeletonSpriteServices = saved_;
    GraphicsTest::TearDown();
  }

  // The groups, then (when with_textures) one page with the two images,
  // whose page entries the embedded images name.
  std::vector<uint8_t> Write(const std::vector<datafile::TextureGroupRecord>& groups,
                             const std::vector<datafile::EmbeddedImageRecord>& images,
                             bool with_textures) {
    datafile::DataFileWriter writer;
    writer.Gen8(datafile::Header{});
    page = datafile::PackTexturePage(
        {graphics_test::Solid(4, 4, 0xFF0000FF), graphics_test::Solid(4, 4, 0xFF00FF00)}, 0);
    entries_ = writer.Tpag(page.entries);
    datafile::WriteTgin(writer, groups);
    std::vector<datafile::EmbeddedImageRecord> named = images;
    for (size_t i = 0; i < named.size(); ++i) named[i].page_entry = entries_[i % entries_.size()];
    datafile::WriteEmbi(writer, named);
    if (with_textures) writer.Txtr({{0, 0, page.png}});
    return writer.Finish();
  }
  bool LoadWritten(const std::vector<datafile::TextureGroupRecord>& groups,
                   const std::vector<datafile::EmbeddedImageRecord>& images, bool with_textures) {
    image = Write(groups, images, with_textures);
    return LoadImage();
  }

  std::vector<datafile::Label> entries_;
  SkeletonSpriteServices saved_ = g_SkeletonSpriteServices;
};

TEST_F(TextureGroupTest, SkeletonPagesAppendAndFileNumbersRemap) {
  g_SkeletonSpriteServices.atlas_page_count = OnePageForSprite2;
  g_SkeletonSpriteServices.atlas_page_texture = Page12;
  datafile::TextureGroupRecord group{"tg_level", {0, 3}, {7}, {2}, {1}, {4}};
  ASSERT_TRUE(LoadWritten({{"tg_menu", {1}, {}, {}, {}, {}}, group}, {}, false)) << output.text;
  ASSERT_EQ(g_TextureGroups.count, 2);
  TextureGroup* level = GR_TextureGroup_FindByName("tg_level");
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(Textures(level), (std::vector<int32_t>{0, 3, 12}));
  EXPECT_EQ(level->sprite_count, 1);
  EXPECT_EQ(level->sprites[0], 7);
  EXPECT_EQ(level->skeletons[0], 2);
  EXPECT_EQ(level->fonts[0], 1);
  EXPECT_EQ(level->tilesets[0], 4);

  // Data textures 0..3 given ids 5..8: the file numbers map, the atlas
  // page's id stays.
  int32_t ids[] = {5, 6, 7, 8};
  g_TextureChunks.texture_count = 4;
  g_TextureChunks.texture_ids = static_cast<int32_t*>(MM_Alloc(sizeof(ids)));
  std::memcpy(g_TextureChunks.texture_ids, ids, sizeof(ids));
  GR_TextureGroup_RemapTextures();
  EXPECT_EQ(Textures(level), (std::vector<int32_t>{5, 8, 12}));
  EXPECT_EQ(Textures(GR_TextureGroup_FindByName("tg_menu")), (std::vector<int32_t>{6}));

  EXPECT_EQ(GR_TextureGroup_FindByTexture(12), level);
  EXPECT_EQ(GR_TextureGroup_FindByTexture(3), nullptr);
  EXPECT_EQ(GR_TextureGroup_FindByName(nullptr), nullptr);
  EXPECT_EQ(GR_TextureGroup_FindByName("TG_LEVEL"), nullptr);
}

TEST_F(TextureGroupTest, DataTexturesRemapAndNameTheirGroup) {
  // Number 9 names no data texture and stays; -1 is not an index.
  ASSERT_TRUE(LoadWritten({{"tg_page", {0, 9, -1}, {}, {}, {}, {}}}, {}, true)) << output.text;
  ASSERT_NE(g_TextureChunks.texture_ids, nullptr);
  const int32_t id = g_TextureChunks.texture_ids[0];
  EXPECT_EQ(Textures(&g_TextureGroups.groups[0]), (std::vector<int32_t>{id, 9, -1}));
  ASSERT_NE(g_TextureGroupName, nullptr);
  EXPECT_STREQ(g_TextureGroupName(id), "tg_page");
  EXPECT_EQ(g_TextureGroupName(id + 100), nullptr);
}

TEST_F(TextureGroupTest, EmbeddedImagesByNameOrSubstring) {
  ASSERT_TRUE(LoadWritten({}, {{"", {}}, {"img_pt_shape_disk_big", {}}, {"pt_shape_disk", {}}},
                          true))
      << output.text;
  ASSERT_EQ(g_EmbeddedImages.count, 3);
  EmbeddedImage* inside = GR_EmbeddedImage_Find("pt_shape_disk", true);
  ASSERT_NE(inside, nullptr);
  EXPECT_STREQ(inside->name, "img_pt_shape_disk_big");
  EXPECT_EQ(reinterpret_cast<uint8_t*>(inside->page_entry),
            g_LoadedGameData.image + data_test::OffsetOf(image, entries_[1]));
  EXPECT_STREQ(GR_EmbeddedImage_Find("pt_shape_disk", false)->name, "pt_shape_disk");
  EXPECT_EQ(GR_EmbeddedImage_Find("pt_shape_ring", true), nullptr);
  EXPECT_EQ(GR_EmbeddedImage_Find(nullptr, true), nullptr);
}

// The chunks are untrusted: each fault is refused naming its chunk and
// leaves its table empty.
TEST_F(TextureGroupTest, MalformedChunksAreRefused) {
  struct Case {
    const char* tag;
    uint64_t at;  // offset in the body of the word to overwrite
    uint32_t value;
    const char* message;
  };
  const Case cases[] = {
      {"TGIN", 0, 2, "version 2"},
      {"TGIN", 4, 1000, "count larger"},
      {"TGIN", 8, 0xFFFFFF00, "record lies outside"},
      {"TGIN", 12, 0xFFFFFF00, "name lies outside"},
      {"EMBI", 0, 0, "version 0"},
      {"EMBI", 8, 0xFFFFFF00, "name lies outside"},
      {"EMBI", 12, 0xFFFFFF00, "page entry lies outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    image = Write({{"tg", {0}, {}, {}, {}, {}}}, {{"pt", {}}}, false);
    const uint64_t body = data_test::ChunkBody(image, c.tag);
    // The TGIN name field is the first word of the group's record.
    const uint64_t at = c.at == 12 && c.tag[0] == 'T' ? data_test::WordAt(image, body + 8) : body + c.at;
    data_test::SetWordAt(image, at, c.value);
    output.text.clear();
    EXPECT_FALSE(LoadImage());
    EXPECT_NE(output.text.find(c.tag), std::string::npos) << output.text;
    EXPECT_NE(output.text.find(c.message), std::string::npos) << output.text;
    EXPECT_EQ(std::string(c.tag) == "TGIN" ? g_TextureGroups.count : g_EmbeddedImages.count, 0);
    FreeGame();
  }
}

TEST_F(TextureGroupTest, ListOutsideTheFileIsRefused) {
  image = Write({{"tg", {0}, {}, {}, {}, {}}}, {}, false);
  const uint64_t record = data_test::WordAt(image, data_test::ChunkBody(image, "TGIN") + 8);
  // The sprite list's count runs past the end of the file.
  data_test::SetWordAt(image, data_test::WordAt(image, record + 8), 0x40000000);
  EXPECT_FALSE(LoadImage());
  EXPECT_NE(output.text.find("TGIN"), std::string::npos) << output.text;
  EXPECT_EQ(g_TextureGroups.count, 0);
}

}  // namespace
