// The whole runner on a game whose room record lists legacy backgrounds:
// a stretched one is scaled to fill the room by its background's size; one
// not stretched, or stretched over an index that names no background,
// keeps the scale 1.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/background_chunk.h"

namespace {

using namespace test_support;

struct Scale {
  float x, y;
  bool operator==(const Scale&) const = default;
};
std::vector<Scale> g_scales;  // of slots 0 to 2, seen by the Create event

enum Row : int32_t { kCreate, kRowCount };

RValue& OnCreate(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  for (int32_t slot = 0; slot < 3; ++slot) {
    const RoomBackground& b = g_CurrentRoom->backgrounds[slot];
    g_scales.push_back({b.xscale, b.yscale});
  }
  Command_GameEnd();
  return result;
}

const std::array<CompiledCodeRow, kRowCount> kRows = {
    CompiledCodeRow{"vsl_Object_obj_look_Create_0", OnCreate, nullptr}};

class RunnerRoomBackgroundsTest : public WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_scales.clear();
    LinkRecord_SetLinkFunction(LinkRows<kRows>);
  }

  // A 16 x 8 background; a 64 x 48 room of the older record format whose
  // slot 0 stretches it, slot 1 shows it as it is and slot 2 stretches a
  // background that does not exist.
  std::string WriteGame() {
    datafile::DataFileWriter w;
    w.Gen8(SmallHeader(64, 48));
    const std::vector<datafile::Label> entries =
        WritePage(w, {datafile::PackerImage{16, 8, std::vector<uint8_t>(16 * 8 * 4, 0xFF)}});
    datafile::BackgroundRecord background;
    background.name = "bg_stripe";
    background.page_entry = entries[0];
    datafile::WriteBgnd(w, {background});
    w.Objt({ObjectOf("obj_look", {{EVENT_CREATE, 0, kCreate}})});
    datafile::RoomRecord room = SmallRoom("rm_old", 64, 48, {Placed(100001)}, 1);
    datafile::RoomBackgroundRecord stretched;
    stretched.index = 0;
    stretched.stretch = true;
    datafile::RoomBackgroundRecord plain;
    plain.index = 0;
    datafile::RoomBackgroundRecord missing;
    missing.index = 7;
    missing.stretch = true;
    room.backgrounds = {stretched, plain, missing};
    w.Room({room});
    return WriteGameFile("backgrounds.win", w.Finish());
  }
};

TEST_F(RunnerRoomBackgroundsTest, AStretchedBackgroundFillsTheRoom) {
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_EQ(g_scales, (std::vector<Scale>{{4.0f, 6.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}}));
}

}  // namespace
