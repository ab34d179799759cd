// The whole runner's mouse stage on a game whose listener has the global
// left-button events: a press that arrives before the first frame reaches
// the first frame, and while the window-visible flag is clear the stage
// performs nothing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/window/window_control.h"
#include "runner/world/instances/frame_state.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using namespace test_support;

constexpr int32_t kMouse = 6;
constexpr int32_t kGlobalLeftButton = 50, kGlobalLeftPress = 53, kGlobalLeftRelease = 56;

// "frame:number" of each mouse event the listener got.
std::vector<std::string> g_events;
int32_t g_frame = 0;
double g_visible = -1;

RValue& OnMouse(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  g_events.push_back(std::to_string(g_frame) + ":" +
                     std::to_string(g_CurrentEventContext.event_number));
  return result;
}

const std::array<CompiledCodeRow, 1> kRows = {
    CompiledCodeRow{"vsl_Object_mouse", OnMouse, nullptr}};

// The first sleep comes before the first frame: the button goes down then
// and comes up after the first frame.
void Click(int32_t sleep) {
  g_frame = sleep;
  if (sleep == 1) IO_OnMouseButtonDown(1, 10, 10);
  if (sleep == 2) IO_OnMouseButtonUp(1, 10, 10);
  if (sleep == 4) Window_PostQuit();
}

void ClickHidden(int32_t sleep) {
  if (sleep == 1) {
    g_WindowControl.visible = false;
    g_visible = CallReal("window_get_visible");
  }
  Click(sleep);
}

class RunnerMouseStageTest : public WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_events.clear();
    g_frame = 0;
    g_visible = -1;
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }
  void TearDown() override {
    g_WindowControl.visible = true;
    WholeRunnerTest::TearDown();
  }

  std::string WriteGame() {
    datafile::DataFileWriter w;
    datafile::Header header = SmallHeader(64, 48);
    header.runtime_generation = 2;
    w.Gen8(header);
    w.Strg();
    w.Objt({ObjectOf("obj_listener", {{kMouse, kGlobalLeftButton, 0},
                                      {kMouse, kGlobalLeftPress, 0},
                                      {kMouse, kGlobalLeftRelease, 0}})});
    w.Room({SmallRoom("rm_mouse", 64, 48, {Placed(100001)}, 1)});
    return WriteGameFile("mouse.win", w.Finish());
  }
};

}  // namespace

TEST_F(RunnerMouseStageTest, APressBeforeTheFirstFrameReachesIt) {
  LoopClock::on_sleep = Click;
  ASSERT_EQ(Run(WriteGame()), 0);
  // Frame 1 runs after sleep 1: the press before the button events, as the
  // newer runtime orders them; the release in frame 2.
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:53", "1:50", "2:56"}));
}

TEST_F(RunnerMouseStageTest, AHiddenWindowGetsNoMouseEvents) {
  LoopClock::on_sleep = ClickHidden;
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_EQ(g_visible, 0);
  EXPECT_TRUE(g_events.empty()) << g_events.front();
}
