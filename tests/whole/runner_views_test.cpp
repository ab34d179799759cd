// The whole runner on SDL's dummy video driver and the off-screen OpenGL
// device, on a writer-built game: the frames show the room's colour, an
// instance's sprite at its pixel position, and, with the aspect kept, a
// 4:3 application surface in a 16:9 window between equal bars in the
// window's colour; and a tilemap layer over a tileset.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/input/window/window_control.h"
#include "runner/render/display.h"
#include "runner/views/screen/draw_frame.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/background_chunk.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace {

using namespace test_support;

// The room is made the window's size, so each read-back pixel maps one to one onto a room pixel,
// and 160 x 90 gives the 16:9 window the kept-aspect test needs.
constexpr int32_t kWidth = 160, kHeight = 90;
// Read-back pixels keep this byte order with alpha in the top byte, so the tests compare against
// 0xFF000000u | kRoomColour.
constexpr uint32_t kRoomColour = 0x336699;  // 0xBBGGRR
// The bars take this colour, set by OnCreate, so a bar pixel can be told apart from the room's
// colour.
constexpr uint32_t kWindowColour = 0x102030;
constexpr uint32_t kRed = 0xFF0000FFu;  // 0xAABBGGRR
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr int32_t kSpriteX = 40, kSpriteY = 30;
// This is written into the header's flag word only by the kept-aspect test; the other tests pass
// 0.
constexpr uint32_t kKeepAspect = 0x10;

std::vector<uint32_t> g_screen;  // the back buffer at the third Begin Step
// This counts Begin Step calls across the run; SetUp zeroes it because it outlives each test.
int32_t g_steps = 0;
// Only the kept-aspect test sets this; TearDown clears it so later tests keep the surface at the
// window's size.
bool g_four_by_three = false;

enum Row : int32_t { kCreate, kBeginStep, kRowCount };

// This runs once, when the room creates the placed instance, so the window colour and any pending
// 120 x 90 surface size are in place before the first frame is drawn.
RValue& OnCreate(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  Window_SetColour(kWindowColour);
  if (g_four_by_three) {
    g_FramePass.pending_width = 120;
    g_FramePass.pending_height = 90;
    g_FramePass.resize_pending = true;
  }
  return result;
}

// The screen is read on the third Begin Step, after earlier frames have run; ending the game there
// is what lets Run return.
RValue& OnBeginStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  if (++g_steps == 3) {
    g_screen = ReadScreen(kWidth, kHeight);
    Command_GameEnd();
  }
  return result;
}

// Entries follow the Row enum, so the kCreate and kBeginStep indices that WriteGame gives the
// object's events pick these two handlers.
const std::array<CompiledCodeRow, kRowCount> kRows = {
    CompiledCodeRow{"vsl_Object_obj_box_Create_0", OnCreate, nullptr},
    CompiledCodeRow{"vsl_Object_obj_box_Step_1", OnBeginStep, nullptr}};

// Exact equality would fail on rounding in the draw path, so a difference of 1 as ColoursNear
// measures it is allowed.
bool Near(uint32_t a, uint32_t b) { return test_support::ColoursNear(a, b, 1); }

class RunnerViewsTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_steps = 0;
    g_screen.clear();
    RegisterStepStages();
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }
  void TearDown() override {
    g_four_by_three = false;
    WholeRunnerTest::TearDown();
  }

  // One room of the window's size with the box on "Instances" above an
  // empty "Background" layer; with tiles, a "Tiles" layer between them
  // holding a 3 x 1 map at layer offset (16, 48): tile 1 (green), empty,
  // tile 1 mirrored.
  std::string WriteGame(uint32_t flags, bool tiles = false) {
    // The box is 8 x 8 with byte 0 (red) and byte 3 (alpha) of each pixel set, giving opaque red,
    // which is kRed.
    datafile::PackerImage box{8, 8, std::vector<uint8_t>(8 * 8 * 4, 0)};
    for (size_t k = 0; k < 64; ++k) {
      box.rgba[k * 4] = 0xFF;
      box.rgba[k * 4 + 3] = 0xFF;
    }
    // Two 16 x 16 tiles side by side: texture tile 0 black, tile 1 green.
    datafile::PackerImage tileset_image{32, 16, std::vector<uint8_t>(32 * 16 * 4, 0)};
    // Columns 16 to 31 get green, so texture tile 1 is solid green and tile 0 stays opaque black.
    for (size_t y = 0; y < 16; ++y) {
      for (size_t x = 0; x < 32; ++x) {
        uint8_t* p = &tileset_image.rgba[(y * 32 + x) * 4];
        p[1] = x >= 16 ? 0xFF : 0;
        p[3] = 0xFF;
      }
    }
    datafile::DataFileWriter w;
    datafile::Header header = SmallHeader(kWidth, kHeight);
    header.flag_word = flags;
    w.Gen8(header);
    // The entries come back in argument order: entries[0] is the box and entries[1] is the tileset
    // image.
    const std::vector<datafile::Label> entries = WritePage(w, {box, tileset_image});
    datafile::WriteSprt(w, {BoxSprite("spr_box", 8, entries[0])});
    datafile::BackgroundRecord tileset;
    tileset.name = "ts_green";
    tileset.page_entry = entries[1];
    tileset.tile_width = tileset.tile_height = 16;
    tileset.columns = 2;
    tileset.frames_per_tile = 1;
    tileset.tile_count = 2;
    // Each of the two tiles has one frame, namely its own texture tile.
    tileset.tile_frames = {0, 1};
    datafile::WriteBgnd(w, {tileset});
    datafile::Object object =
        ObjectOf("obj_box", {{EVENT_CREATE, 0, kCreate}, {EVENT_STEP, 1, kBeginStep}});
    object.sprite = 0;
    w.Objt({object});
    datafile::RoomRecord room =
        SmallRoom("rm_box", kWidth, kHeight, {Placed(100001, 0, kSpriteX, kSpriteY)});
    room.colour = kRoomColour;
    // Layer 1 is an invisible background at depth 100, so the room's colour shows wherever nothing
    // else draws.
    room.layers.resize(2);
    room.layers[1].name = "Background";
    room.layers[1].id = 2;
    room.layers[1].kind = 1;
    room.layers[1].depth = 100;
    room.layers[1].background.visible = false;
    if (tiles) {
      datafile::RoomLayerRecord map;
      map.name = "Tiles";
      map.id = 3;
      map.kind = 4;
      // Depth 50 puts the tiles between the background at 100 and the instances above them.
      map.depth = 50;
      map.x_offset = 16;
      map.y_offset = 48;
      map.tileset = 0;
      map.tilemap_width = 3;
      map.tilemap_height = 1;
      // Cell i covers x from 16 + 16i to 31 + 16i and y from 48 to 63. That gives green at 16..31,
      // nothing at 32..47, and green again at 48..63, because mirroring a solid-green tile leaves
      // its colour unchanged.
      map.cells = {1, 0, 1 | 0x10000000u};
      room.layers.push_back(map);
    }
    w.Room({room});
    return WriteGameFile("views.win", w.Finish());
  }

  // g_screen is row-major with kWidth pixels per row.
  uint32_t At(int32_t x, int32_t y) const { return g_screen[size_t(y) * kWidth + size_t(x)]; }
};

TEST_F(RunnerViewsTest, ShowsTheRoomColourAndTheSprite) {
  ASSERT_EQ(Run(WriteGame(0)), 0);
  ASSERT_EQ(g_screen.size(), size_t(kWidth) * kHeight);
  EXPECT_TRUE(Near(At(0, 0), 0xFF000000u | kRoomColour)) << std::hex << At(0, 0);
  EXPECT_TRUE(Near(At(kWidth - 1, kHeight - 1), 0xFF000000u | kRoomColour));
  // The sprite spans 40..47 by 30..37, so (47, 37) is red and (48, 38) and (39, 30) show the room.
  EXPECT_TRUE(Near(At(kSpriteX, kSpriteY), kRed)) << std::hex << At(kSpriteX, kSpriteY);
  EXPECT_TRUE(Near(At(kSpriteX + 7, kSpriteY + 7), kRed));
  EXPECT_TRUE(Near(At(kSpriteX + 8, kSpriteY + 8), 0xFF000000u | kRoomColour));
  EXPECT_TRUE(Near(At(kSpriteX - 1, kSpriteY), 0xFF000000u | kRoomColour));
}

// 120 x 90 stretched into 160 x 90 with the aspect kept: 20 pixels of bar on
// each side.
TEST_F(RunnerViewsTest, KeptAspectLeavesEqualBars) {
  // A 120 x 90 surface scaled to a height of 90 stays 120 wide, leaving (160 - 120) / 2 = 20
  // columns of bar on each side: 0..19 and 140..159, with the room at 20..139.
  g_four_by_three = true;
  ASSERT_EQ(Run(WriteGame(kKeepAspect)), 0);
  ASSERT_EQ(g_screen.size(), size_t(kWidth) * kHeight);
  for (int32_t y : {0, kHeight / 2, kHeight - 1}) {
    EXPECT_TRUE(Near(At(0, y), 0xFF000000u | kWindowColour)) << std::hex << At(0, y);
    EXPECT_TRUE(Near(At(19, y), 0xFF000000u | kWindowColour)) << std::hex << At(19, y);
    EXPECT_TRUE(Near(At(20, y), 0xFF000000u | kRoomColour)) << std::hex << At(20, y);
    EXPECT_TRUE(Near(At(139, y), 0xFF000000u | kRoomColour)) << std::hex << At(139, y);
    EXPECT_TRUE(Near(At(140, y), 0xFF000000u | kWindowColour)) << std::hex << At(140, y);
    EXPECT_TRUE(Near(At(kWidth - 1, y), 0xFF000000u | kWindowColour));
  }
}

TEST_F(RunnerViewsTest, DrawsTheTilesOfATilemapLayer) {
  // The expected cases probe the inner and outer edges of each cell, plus the pixels just past the
  // map on the right (64), below it (y 64) and to its left (15).
  ASSERT_EQ(Run(WriteGame(0, true)), 0);
  ASSERT_EQ(g_screen.size(), size_t(kWidth) * kHeight);
  const uint32_t room = 0xFF000000u | kRoomColour;
  const struct {
    int32_t x, y;
    uint32_t colour;
  } cases[] = {{16, 48, kGreen}, {31, 63, kGreen}, {32, 48, room}, {47, 63, room},
               {48, 48, kGreen}, {63, 63, kGreen}, {64, 48, room}, {16, 64, room},
               {15, 48, room}};
  for (const auto& c : cases) {
    EXPECT_TRUE(Near(At(c.x, c.y), c.colour)) << c.x << ", " << c.y << ": " << std::hex
                                              << At(c.x, c.y);
  }
}

}  // namespace
