// Tilemap and tile-word builtins: made tilemaps, cells by index and by
// room position, the tile-count check and its masks, resizing and the
// tile-word helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runner/base/console.h"
#include "tests/views/screen/layer_builtins_fixture.h"
#include "tests/views/screen/tileset_fixture.h"

namespace {

using namespace layer_builtins_test;

// Fails unless the value is a bool, then returns its real field for comparison with 1 or 0.
double Truth(RValue v) {
  EXPECT_EQ(RValue_Kind(&v), KIND_BOOL);
  return v.real;
}

// Each test gets layer "map" shifted 8 pixels right, holding a 10 by 5 tilemap placed at x 32, so
// the map's left edge is at room x 40.
class TilemapBuiltinsTest : public LayerBuiltinsTest {
 protected:
  void SetUp() override {
    LayerBuiltinsTest::SetUp();
    CLayer* layer = LayerManager_CreateLayer(&room, 0, "map");
    layer->x_offset = 8.0f;
    map = CallReal("layer_tilemap_create", {Str("map"), Num(32), Num(0), Num(0), Num(10), Num(5)});
  }
  // Built before SetUp runs, so the tileset exists when SetUp creates the map.
  tileset_test::Tileset tileset{tileset_test::TilesetShape{}};
  double map = -1;
};

// The cases show 16-pixel cells from x 40: 55.9 is column 0, 56 is column 1, and 200 is one past
// column 9. A miss, NaN included, gives -1 on both axes.
TEST_F(TilemapBuiltinsTest, PixelToCell) {
  const struct {
    double x, y, cx, cy;
  } cases[] = {
      {40, 10, 0, 0},    {55.9, 10, 0, 0},  {56, 10, 1, 0},   {199.9, 10, 9, 0},
      {200, 10, -1, -1}, {39.9, 10, -1, -1}, {40, 80, -1, -1}, {120, 79.9, 5, 4},
      {std::numeric_limits<double>::quiet_NaN(), 10, -1, -1},
      {40, std::numeric_limits<double>::quiet_NaN(), -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallReal("tilemap_get_cell_x_at_pixel", {Num(map), Num(c.x), Num(c.y)}), c.cx)
        << c.x << ", " << c.y;
    EXPECT_EQ(CallReal("tilemap_get_cell_y_at_pixel", {Num(map), Num(c.x), Num(c.y)}), c.cy)
        << c.x << ", " << c.y;
  }
}

TEST_F(TilemapBuiltinsTest, CellsByIndexAndByPosition) {
  // A new map is empty, with the default mask.
  EXPECT_EQ(CallReal("tilemap_get", {Num(map), Num(9), Num(4)}), 0);
  EXPECT_EQ(CallReal("tilemap_get_mask", {Num(map)}), 2147483647.0);
  EXPECT_EQ(CallReal("tilemap_get_global_mask"), 2147483647.0);
  // Tile 5 goes to column 9 of row 0 and tile 6 to column 0 of row 1, which are adjacent words
  // when cells run row by row.
  EXPECT_EQ(Truth(CallRow("tilemap_set", {Num(map), Num(5), Num(9), Num(0)})), 1);
  EXPECT_EQ(Truth(CallRow("tilemap_set", {Num(map), Num(6), Num(0), Num(1)})), 1);
  // The last column reads its own word, not the next row's first.
  EXPECT_EQ(CallReal("tilemap_get_at_pixel", {Num(map), Num(199.9), Num(10)}), 5);
  // Pixel (56, 17) is 16 right and 17 down from the map's origin, so it lands in cell (1, 1).
  EXPECT_EQ(Truth(CallRow("tilemap_set_at_pixel", {Num(map), Num(7), Num(56), Num(17)})), 1);
  EXPECT_EQ(CallReal("tilemap_get", {Num(map), Num(1), Num(1)}), 7);
  // Column 10 is past the width, so the result is -1 rather than the next row's cell.
  EXPECT_EQ(CallReal("tilemap_get", {Num(map), Num(10), Num(0)}), -1);
  CallRow("tilemap_clear", {Num(map), Num(2)});
  EXPECT_EQ(CallReal("tilemap_get", {Num(map), Num(9), Num(4)}), 2);
}

// With the default mask tile 10 is rejected with a message, while a cell off the map fails
// silently; a global mask of 0 turns every index into 0 for the check.
TEST_F(TilemapBuiltinsTest, SetChecksTheMaskedIndexAgainstTheTileCount) {
  test_support::RecordingConsole console(DebugOutputConsole);
  EXPECT_EQ(Truth(CallRow("tilemap_set", {Num(map), Num(10), Num(0), Num(0)})), 0);
  EXPECT_EQ(console.text, "tilemap_set() - tile index outside tile set size\n");
  console.text.clear();
  EXPECT_EQ(Truth(CallRow("tilemap_set", {Num(map), Num(1), Num(10), Num(0)})), 0);
  EXPECT_EQ(console.text, "") << "outside the map: silent";
  CallRow("tilemap_set_global_mask", {Num(0)});
  EXPECT_EQ(Truth(CallRow("tilemap_set", {Num(map), Num(10), Num(0), Num(0)})), 1);
  EXPECT_EQ(CallReal("tilemap_get", {Num(map), Num(0), Num(0)}), 10) << "stored whole";
  CallRow("tilemap_set_global_mask", {Num(2147483647.0)});
  // Bit 31 is masked for the check only and reads back unsigned.
  EXPECT_EQ(Truth(CallRow("tilemap_set", {Num(map), Num(-2147483645.0), Num(1), Num(0)})), 1);
  EXPECT_EQ(CallReal("tilemap_get", {Num(map), Num(1), Num(0)}), 2147483651.0);
  EXPECT_EQ(CallReal("tile_get_index", {Num(-2147483645.0)}), 3);
}

// A width of 0 becomes 1 and keeps column 0; a map made 0 wide and -3 high becomes 1 by 1.
TEST_F(TilemapBuiltinsTest, SizesBelowOneBecomeOne) {
  CallRow("tilemap_set", {Num(map), Num(4), Num(0), Num(3)});
  CallRow("tilemap_set_width", {Num(map), Num(0)});
  EXPECT_EQ(CallReal("tilemap_get_width", {Num(map)}), 1);
  EXPECT_EQ(CallReal("tilemap_get", {Num(map), Num(0), Num(3)}), 4) << "the first column stays";
  const double flat =
      CallReal("layer_tilemap_create", {Str("map"), Num(0), Num(0), Num(0), Num(0), Num(-3)});
  EXPECT_EQ(CallReal("tilemap_get_width", {Num(flat)}), 1);
  EXPECT_EQ(CallReal("tilemap_get_height", {Num(flat)}), 1);
  EXPECT_EQ(Truth(CallRow("tilemap_set", {Num(flat), Num(1), Num(0), Num(0)})), 1);
}

// The cases use 0x10000000 as mirror, 0x20000000 as flip and 0x40000000 as rotate; setting the
// index keeps those bits, and a flip value of 0.6 sets the bit while 0.5 clears it.
TEST_F(TilemapBuiltinsTest, TileWords) {
  const double mirror = double(0x10000000);
  const struct {
    const char* name;
    double word, value, expected;
  } cases[] = {
      {"tile_set_index", mirror + 5, 7, mirror + 7},
      {"tile_set_flip", 0, 0.6, double(0x20000000)},
      {"tile_set_flip", double(0x20000000), 0.5, 0},
      {"tile_set_mirror", 3, 1, mirror + 3},
      {"tile_set_rotate", 3, 1, double(0x40000000) + 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallReal(c.name, {Num(c.word), Num(c.value)}), c.expected) << c.name;
  }
  // Index bits of 0 count as empty even with mirror set, and tile_set_empty clears only the index.
  EXPECT_EQ(CallReal("tile_get_empty", {Num(mirror)}), 1);
  EXPECT_EQ(CallReal("tile_get_mirror", {Num(mirror + 5)}), 1);
  EXPECT_EQ(CallReal("tile_set_empty", {Num(mirror + 5)}), mirror);
  EXPECT_EQ(test_support::RaisedMessage([] { CallRow("tile_get_flip", {}); }),
            "tilemap_tile_get_flip() - wrong number of arguments");
}

}  // namespace

namespace {

using namespace layer_builtins_test;

class TilesetBuiltinsTest : public LayerBuiltinsTest {
 protected:
  tileset_test::Tileset tileset{tileset_test::TilesetShape{}};
};

// The texture comes back as a pointer-kind value carrying texture_id 5; index 3 has no background
// and raises in both getters.
TEST_F(TilesetBuiltinsTest, TextureValuesAndCoordinates) {
  tileset.background->texture_id = 5;
  RValue texture = CallRow("tileset_get_texture", {Num(0)});
  EXPECT_EQ(RValue_Kind(&texture), KIND_PTR);
  EXPECT_EQ(reinterpret_cast<intptr_t>(texture.ptr), 5);
  RValue_Free(&texture);
  // Not a page entry: the whole texture.
  EXPECT_EQ(Reals(CallRow("tileset_get_uvs", {Num(0)})),
            (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
  for (const char* name : {"tileset_get_texture", "tileset_get_uvs"}) {
    EXPECT_EQ(test_support::RaisedMessage([&] { CallRow(name, {Num(3)}); }),
              "Trying to get texture from non-existing background.")
        << name;
  }
  tileset.background->texture_id = -1;  // not a texture of the table
}

}  // namespace
