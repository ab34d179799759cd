// The whole runner on a game whose room shows view 0 through its camera:
// the Outside View events follow what the camera shows, also after a
// script moves the camera (the stage brings the camera's matrices up to
// date before it reads them).
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"

namespace {

using namespace test_support;

constexpr int32_t kInside = 100001;   // at (50, 50), inside the view at first
constexpr int32_t kOutside = 100002;  // at (150, 150), outside it at first

int32_t g_frame = 0;
// Per frame, the ids that received Outside View 0.
std::map<int32_t, std::vector<int32_t>> g_outside;

enum Row : int32_t { kBeginStep, kOutsideView, kRowCount };

// The first instance counts the frames: in the third the view's camera
// moves to (100, 100), so that the two instances change sides; the fifth
// ends the game.
RValue& OnBeginStep(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  if (self->id != kInside) return result;
  ++g_frame;
  if (g_frame == 3) {
    const double camera = CallReal("view_get_camera", {R(0)});
    RValue moved = CallRow("camera_set_view_pos", {R(camera), R(100), R(100)});
    RValue_Free(&moved);
  }
  if (g_frame == 5) Command_GameEnd();
  return result;
}

RValue& OnOutsideView(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  g_outside[g_frame].push_back(self->id);
  return result;
}

const std::array<CompiledCodeRow, kRowCount> kRows = {
    CompiledCodeRow{"vsl_Object_obj_probe_Step_1", OnBeginStep, nullptr},
    CompiledCodeRow{"vsl_Object_obj_probe_Other_40", OnOutsideView, nullptr}};

class RunnerBoundaryEventsTest : public WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_frame = 0;
    g_outside.clear();
    LinkRecord_SetLinkFunction(LinkRows<kRows>);
  }

  // A 200 x 200 room with views enabled; view 0 shows (0, 0)-(100, 100).
  // The probes have no sprite: their positions are tested.
  std::string WriteGame() {
    datafile::DataFileWriter w;
    w.Gen8(SmallHeader(64, 64));
    w.Strg();
    w.Objt({ObjectOf("obj_probe",
                     {{EVENT_STEP, 1, kBeginStep}, {EVENT_OTHER, 40, kOutsideView}})});
    datafile::RoomRecord room = SmallRoom(
        "rm_views", 200, 200, {Placed(kInside, 0, 50, 50), Placed(kOutside, 0, 150, 150)});
    room.views_enabled = true;
    datafile::RoomViewRecord view;
    view.visible = true;
    view.wview = view.hview = 100;
    view.wport = view.hport = 64;
    room.views = {view};
    w.Room({room});
    return WriteGameFile("boundary.win", w.Finish());
  }
};

TEST_F(RunnerBoundaryEventsTest, OutsideViewFollowsTheViewsCamera) {
  ASSERT_EQ(Run(WriteGame()), 0);
  const std::vector<int32_t> outside_first = {kOutside};
  const std::vector<int32_t> inside_first = {kInside};
  // Frame 5 stops at its Begin Step, before the boundary stage.
  EXPECT_EQ(g_outside[1], outside_first);
  EXPECT_EQ(g_outside[2], outside_first);
  EXPECT_EQ(g_outside[3], inside_first);
  EXPECT_EQ(g_outside[4], inside_first);
  EXPECT_TRUE(g_outside[5].empty());
}

}  // namespace
