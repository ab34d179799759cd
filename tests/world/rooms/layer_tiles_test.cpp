// Tilemap grids (resizing keeps the shared cells, a grid always holds its
// width x height words, stored words are never masked), legacy tile blocks
// of 32 entries, and sprite frames driven by a sequence's keyframes.
#include "runner/world/rooms/layer_tiles.h"

#include <gtest/gtest.h>

#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/world/rooms/layer_services.h"
#include "tests/world/rooms/layer_fixture.h"

namespace {

using namespace layer_test;

// Reads width x height words from the start of the grid; the product is taken in 64 bits so large
// sizes cannot overflow.
std::vector<uint32_t> Cells(const CLayerTilemapElement* map) {
  return std::vector<uint32_t>(map->cells, map->cells + int64_t(map->width) * map->height);
}

// Copies the given words into a fresh MM_Alloc buffer without checking their count, so each caller
// passes exactly width x height words.
CLayerTilemapElement* Tilemap(int32_t width, int32_t height, std::vector<uint32_t> cells) {
  auto* map = static_cast<CLayerTilemapElement*>(LayerManager_NewElement(LAYER_ELEMENT_TILEMAP));
  map->width = width;
  map->height = height;
  map->cells = static_cast<uint32_t*>(MM_Alloc(cells.size() * sizeof(uint32_t)));
  for (size_t k = 0; k < cells.size(); ++k) map->cells[k] = cells[k];
  return map;
}

TEST_F(LayerTest, ResizingATilemapKeepsTheCellsBothGridsShare) {
  // Bits 19-27 and the mirror bit are stored as they are.
  const uint32_t odd = 0x0FF80000u | TILE_MIRROR | 5;
  struct Case {
    int32_t width, height;
    int32_t new_width, new_height;
    std::vector<uint32_t> expected;
  };
  // Each case starts from the 3 x 2 grid {odd, 2, 3 / 4, 5, 6}. For 2 x 3 each old row keeps its
  // first two words, {odd, 2} and {4, 5}, and the new third row is zeros; for 4 x 2 each row gains
  // a zero column; sizes of zero or less become 1, so 0 x 5 keeps odd and 4, and -4 x -1 keeps odd
  // alone.
  const Case cases[] = {
      {3, 2, 2, 3, {odd, 2, 4, 5, 0, 0}},
      {3, 2, 0, 5, {odd, 4, 0, 0, 0}},
      {3, 2, -4, -1, {odd}},
      {3, 2, 4, 2, {odd, 2, 3, 0, 4, 5, 6, 0}},
      {3, 2, 3, 2, {odd, 2, 3, 4, 5, 6}},
  };
  CLayer* layer = LayerManager_CreateLayer(&room, 0, "ground");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.new_width << " x " << c.new_height);
    CLayerTilemapElement* map = Tilemap(c.width, c.height, {odd, 2, 3, 4, 5, 6});
    LayerManager_AddElement(&room, layer, map, false);
    EXPECT_TRUE(LayerTilemap_Resize(map, c.new_width, c.new_height));
    EXPECT_EQ(map->width, std::max(c.new_width, 1));
    EXPECT_EQ(map->height, std::max(c.new_height, 1));
    EXPECT_EQ(Cells(map), c.expected);
    LayerManager_RemoveElement(&room, layer, map, false);
  }

  CLayerTilemapElement* empty =
      static_cast<CLayerTilemapElement*>(LayerManager_NewElement(LAYER_ELEMENT_TILEMAP));
  // A freshly made element has no cell buffer; resizing it to 2 x 2 gives four zero words.
  EXPECT_TRUE(LayerTilemap_Resize(empty, 2, 2));
  EXPECT_EQ(Cells(empty), (std::vector<uint32_t>{0, 0, 0, 0})) << "a grid without cells grows";
  // 0x10000 x 0x10000 is 2^32 cells; the resize fails and leaves the 2 x 2 grid and its four words
  // as they were.
  EXPECT_FALSE(LayerTilemap_Resize(empty, 0x10000, 0x10000)) << "more cells than a grid holds";
  EXPECT_EQ(empty->width, 2);
  EXPECT_EQ(Cells(empty).size(), 4u);
  LayerManager_AddElement(&room, layer, empty, false);
}

TEST_F(LayerTest, ACopiedTilemapOwnsItsCellsAndStartsUnmasked) {
  CRoom source;
  CLayer* layer = LayerManager_CreateLayer(&source, 0, "ground");
  CLayerTilemapElement* map = Tilemap(2, 1, {0x0FF80007u, TILE_ROTATE | 3});
  // Whatever mask the source holds, the copy starts at 0x7FFFFFFF, while the frame is carried
  // over.
  map->mask = 0x0007FFFF;
  map->frame = 2.5f;
  LayerManager_AddElement(&source, layer, map, false);
  // A background with no data attached; the copy skips it, so the copied layer holds the tilemap
  // alone.
  auto* bare = static_cast<CLayerBackgroundElement*>(LayerManager_NewElement(LAYER_ELEMENT_BACKGROUND));
  LayerManager_AddElement(&source, layer, bare, false);

  LayerManager_CopyRoomLayers(&room, &source);
  CLayer* copy = LayerManager_GetLayerById(&room, layer->id);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->elements.count, 1) << "a background without data is not copied";
  const auto* copied = static_cast<const CLayerTilemapElement*>(copy->elements.head);
  ASSERT_EQ(copied->kind, LAYER_ELEMENT_TILEMAP);
  EXPECT_EQ(copied->id, map->id);
  // A separate buffer holding the same words, so the two grids share no storage.
  EXPECT_NE(copied->cells, map->cells);
  EXPECT_EQ(Cells(copied), Cells(map));
  EXPECT_EQ(copied->mask, 0x7FFFFFFFu);
  EXPECT_EQ(copied->frame, 2.5f);
  EXPECT_EQ(LayerManager_GetElementById(&room, map->id, nullptr), copied);
  LayerManager_RemoveAllLayers(&source);
}

TEST_F(LayerTest, LegacyTilesFillBlocksOfThirtyTwo) {
  // 33 entries fill one block of 32 and start a second with 1; 32 fill exactly one; 0 make no
  // block.
  for (int32_t n : {33, 0, 32}) {
    SCOPED_TRACE(n);
    auto* tiles = static_cast<CLayerOldTilesElement*>(LayerManager_NewElement(LAYER_ELEMENT_OLD_TILES));
    tiles->tile_data = static_cast<RoomTileRecord*>(MM_Alloc(uint64_t(n + 1) * sizeof(RoomTileRecord)));
    tiles->tile_data_count = n;
    for (int32_t k = 0; k < n; ++k) {
      tiles->tile_data[k].x = k;
      tiles->tile_data[k].depth = -k;
      // The checks below show how the colour splits: the top byte 0x80 becomes alpha 128 / 255,
      // the low 24 bits the blend 0x102030.
      tiles->tile_data[k].colour = 0x80102030u;
    }
    // The pool's free count before building; after freeing it must be the same, so every block
    // went back.
    const int32_t free_blocks = LayerManager_PoolFreeCount(-1);
    LayerManager_BuildOldTileBlocks(&room, nullptr, tiles);
    EXPECT_TRUE(tiles->resolved);
    EXPECT_EQ(tiles->entry_count, n);
    std::vector<int32_t> used;
    for (const OldTileBlock* b = tiles->blocks.head; b != nullptr; b = b->next) used.push_back(b->used);
    const std::vector<int32_t> expected = n == 33 ? std::vector<int32_t>{32, 1}
                                          : n == 32 ? std::vector<int32_t>{32}
                                                    : std::vector<int32_t>{};
    EXPECT_EQ(used, expected);
    EXPECT_EQ(tiles->blocks.count, int32_t(expected.size()));
    if (n == 33) {
      const OldTileEntry& last = tiles->blocks.tail->entries[0];
      EXPECT_EQ(last.x, 32.0f);
      EXPECT_EQ(last.depth, -32.0f);
      EXPECT_EQ(last.blend, 0x102030);
      EXPECT_FLOAT_EQ(last.alpha, 128.0f / 255.0f);
      EXPECT_TRUE(last.visible);
    }
    LayerManager_FreeOldTileBlocks(&room, tiles);
    EXPECT_EQ(tiles->blocks.head, nullptr);
    EXPECT_EQ(LayerManager_PoolFreeCount(-1), free_blocks);
    MM_Free(tiles->tile_data);
    LayerManager_FreeElement(tiles);
  }
}

// Sprite 1 carries a sequence whose frames track has 4 keyframes of 10
// frames each; other sprites carry none.
int32_t FourKeys(int32_t sprite) { return sprite == 1 ? 4 : 0; }
// Key k starts at frame 10k and runs 10 frames, so sprite 1's four keys cover frames 0 to 40.
void KeyOfTen(int32_t, int32_t k, float* frame, float* length) {
  *frame = float(k) * 10.0f;
  *length = 10.0f;
}

TEST_F(LayerTest, SpriteFramesWrapAroundTheSequencesKeys) {
  g_LayerServices.sprite_frame_key_count = FourKeys;
  g_LayerServices.sprite_frame_key = KeyOfTen;
  struct Case {
    int32_t sprite;
    float value;
    float image_index;
    float playhead;
  };
  // For sprite 1 the index wraps into 0 to 4 and the playhead is the key's start plus the fraction
  // times 10: 5.25 wraps to 1.25, giving 12.5; -0.5 wraps to 3.5, giving 35.
  const Case cases[] = {
      {1, 5.25f, 1.25f, 12.5f},
      {1, -0.5f, 3.5f, 35.0f},
      {1, 3.0f, 3.0f, 30.0f},
      {2, 5.25f, 5.25f, 7.0f},  // a plain sprite leaves the playhead alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sprite << " " << c.value);
    CLayerSpriteElement sprite;
    sprite.sprite_index = c.sprite;
    // Seeded with 7 so the keyless sprite shows the playhead left as it was.
    sprite.playhead = 7.0f;
    LayerSprite_SetImageIndex(&sprite, c.value);
    EXPECT_FLOAT_EQ(sprite.image_index, c.image_index);
    EXPECT_FLOAT_EQ(sprite.playhead, c.playhead);
  }
}

}  // namespace
