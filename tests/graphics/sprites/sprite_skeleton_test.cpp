// Skeletal SPRT records read by the sprite loader: the body's versions,
// lengths and textures bounded by the file, and a skeleton that does not
// load (no skeletal runtime here) refused with the loader's notice while
// the sprite stays a skeletal sprite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "tests/support/graphics_test_support.h"

namespace {

using graphics_test::GraphicsTest;

// One frame line of the loader's notice, 77 exclamation marks and a newline; the expected notice
// has two of these above its message and two below.
const std::string kBanner = std::string(77, '!') + "\n";

// Builds a layout-2 record of skeleton kind whose body carries the given version, a small JSON
// text, one atlas line and two textures (4 x 4 with four bytes, 8 x 8 with three), so every length
// and count the loader reads has a real value to patch.
datafile::SpriteRecord Skeletal(uint32_t version) {
  datafile::SpriteRecord record;
  record.name = "spr_bones";
  record.width = record.height = 16;
  record.layout_version = 2;
  record.kind = SPRITE_KIND_SKELETON;
  datafile::SkeletonBodyRecord body;
  body.version = version;
  body.json = "{\"bones\":[]}";
  body.atlas = "page.png\n";
  body.textures = {{4, 4, {0x89, 'P', 'N', 'G'}}, {8, 8, {1, 2, 3}}};
  record.skeleton = body;
  return record;
}

class SpriteSkeletonTest : public GraphicsTest {
 protected:
  bool LoadRecord(const datafile::SpriteRecord& record, int64_t patch_at = -1,
                  uint32_t value = 0) {
    datafile::DataFileWriter writer;
    writer.Gen8(datafile::Header{});
    datafile::WriteSprt(writer, {record});
    image = writer.Finish();
    // With patch_at at zero or more, one 32-bit word of the skeleton body is overwritten before
    // loading; the word 12 bytes past the SPRT tag is read as the offset of the only record.
    if (patch_at >= 0) {
      const std::string all(image.begin(), image.end());
      const uint64_t chunk = all.find("SPRT");
      const uint64_t at = data_test::WordAt(image, chunk + 12);
      // The body follows the 80 bytes of a layout-2 record.
      data_test::SetWordAt(image, at + 80 + uint64_t(patch_at), value);
    }
    return LoadImage();
  }
};

TEST_F(SpriteSkeletonTest, ASkeletonThatDoesNotLoadIsRefusedWithTheNoticeAndTheSpriteStays) {
  // Each version loads into a fresh game: the debug text is cleared first so the search below sees
  // only this load's notice, and FreeGame empties the table for the next pass.
  for (uint32_t version : {0u, 2u, 3u}) {
    SCOPED_TRACE(version);
    debug_output.text.clear();
    ASSERT_TRUE(LoadRecord(Skeletal(version))) << output.text;
    const CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(SPRITE_KIND_SKELETON, sprite->kind);
    EXPECT_EQ(SKELETON_FRAME_COUNT, sprite->frame_count);
    EXPECT_EQ(nullptr, sprite->skeleton);
    EXPECT_NE(std::string::npos,
              debug_output.text.find(kBanner + kBanner +
                                     "Spine Error Detected: spr_bones - no skeletal animation "
                                     "runtime on this platform\n" +
                                     kBanner + kBanner))
        << debug_output.text;
    FreeGame();
  }
}

TEST_F(SpriteSkeletonTest, LengthsCountsAndSizesReachingPastTheFileRefuseTheChunk) {
  const struct {
    const char* what;
    uint32_t version;
    int64_t at;
    uint32_t value;
  } cases[] = {
      {"JSON length", 2, 4, 0x7FFFFFF0},
      {"atlas length", 2, 8, 0xFFFFFFFF},
      {"texture count", 2, 12, 0x40000000},
      {"texture size", 2, 16 + 12 + 9 + 8, 0x7FFFFFFF},
      {"single texture size", 0, 12, 0xFFFFFF00},
      {"single JSON length", 1, 4, 5000},
  };
  // Each case writes one oversized word at its offset in the body; the load must fail and its
  // error must name the SPRT chunk.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    output.text.clear();
    EXPECT_FALSE(LoadRecord(Skeletal(c.version), c.at, c.value));
    EXPECT_NE(std::string::npos, output.text.find("SPRT")) << output.text;
    FreeGame();
  }
}

}  // namespace
