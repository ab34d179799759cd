// The whole runner on a writer-built game whose objects hold gesture
// events: a finger (device 0 through the window's handlers) taps one of two
// pads; the pad under it gets the tap, both pads and a listener get the
// global tap, with event_data holding the tap's map; an older-runtime game
// of the same objects gets none and has no gesture builtins. A virtual
// button of "options.ini" beside the game acts as its key and is drawn
// once shown.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/input/devices/gesture_events.h"
#include "runner/input/devices/input_state.h"
#include "runner/render/display.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace {

constexpr int32_t kPadA = 100001, kPadB = 100002, kListener = 100003;
constexpr int32_t kGesture = 13;

struct Call {
  int32_t self;
  int32_t number;
  double tap_count;  // -1 without a map
  bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Call& c) {
  return out << c.self << ":" << c.number << " tapcount " << c.tap_count;
}
std::vector<Call> g_calls;
double g_tap_count_setting = -1;

RValue& OnGesture(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  double tap_count = -1;
  if (const CDS_Map* map = DsMap_Get(g_EventData)) {
    RValue key = test_support::String("tapcount");
    if (const CDS_MapPair* pair = map->Find(&key)) tap_count = pair->value.real;
    RValue_Free(&key);
  }
  g_calls.push_back({self->id, g_CurrentEventContext.event_number, tap_count});
  return result;
}

const std::array<CompiledCodeRow, 1> kRows = {
    CompiledCodeRow{"vsl_Object_gesture", OnGesture, nullptr}};

// Between frames, as the message pump would (the first sleep comes before
// the first frame): the finger lands on pad A after the first frame and
// lifts after the second; the run ends after the fifth.
void TapPadA(int32_t sleep) {
  switch (sleep) {
    case 2:
      IO_OnMouseMove(42, 32);
      IO_OnMouseButtonDown(1, 42, 32);
      break;
    case 3:
      IO_OnMouseButtonUp(1, 42, 32);
      break;
    case 4: {
      int32_t row = -1;
      if (Code_Function_Find("gesture_get_tap_count", &row)) {
        g_tap_count_setting = test_support::CallReal("gesture_get_tap_count");
      }
      break;
    }
    case 6:
      Window_PostQuit();
      break;
    default:
      break;
  }
}

// The button of "options.ini" (GUI 120, 10, 16 x 16, the left arrow key)
// shown before the first frame; a finger on it after the first frame,
// lifted after the third. The answers of the key's checks after each frame, and
// the back buffer's pixels at the button and beside it.
std::vector<std::vector<double>> g_key_answers;
uint32_t g_button_pixel = 0;
uint32_t g_beside_pixel = 0;

void PressButton(int32_t sleep) {
  std::vector<double> answers;
  for (const char* name : {"keyboard_check_pressed", "keyboard_check", "keyboard_check_released"}) {
    answers.push_back(test_support::CallReal(name, {test_support::Real(37)}));
  }
  g_key_answers.push_back(answers);
  switch (sleep) {
    case 1:
      test_support::CallRow("virtual_key_show", {test_support::Real(1)});
      break;
    case 2:
      IO_OnMouseMove(125, 15);
      IO_OnMouseButtonDown(1, 125, 15);
      break;
    case 3: {
      uint32_t pixels[160 * 90];
      if (g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 160, 90}, pixels) ==
          0) {
        g_button_pixel = pixels[18 * 160 + 128];
        g_beside_pixel = pixels[18 * 160 + 100];
      }
      break;
    }
    case 4:
      IO_OnMouseButtonUp(1, 125, 15);
      break;
    case 6:
      Window_PostQuit();
      break;
    default:
      break;
  }
}

class RunnerGesturesTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_calls.clear();
    g_tap_count_setting = -1;
    g_key_answers.clear();
    g_button_pixel = g_beside_pixel = 0;
    test_support::LoopClock::on_sleep = TapPadA;
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }
  void OnServicesInstalled() override { g_GestureServices.now = test_support::LoopClock::Now; }

  // Pads: an 8 x 8 sprite with the tap and the global tap; the listener:
  // no sprite, the global tap only. Pad A at (40, 30), pad B at (100, 60).
  std::string WriteGame(int32_t runtime_generation) {
    datafile::PackerImage box{8, 8, std::vector<uint8_t>(8 * 8 * 4, 0xFF)};
    datafile::DataFileWriter w;
    datafile::Header header = test_support::SmallHeader(160, 90, kListener);
    header.runtime_generation = runtime_generation;
    w.Gen8(header);
    const std::vector<datafile::Label> entries = test_support::WritePage(w, {box});
    datafile::WriteSprt(w, {test_support::BoxSprite("spr_pad", 8, entries[0])});
    datafile::Object pad = test_support::ObjectOf("obj_pad", {{kGesture, 0, 0}, {kGesture, 64, 0}});
    pad.sprite = 0;
    w.Objt({pad, test_support::ObjectOf("obj_listener", {{kGesture, 64, 0}})});
    datafile::RoomRecord room = test_support::SmallRoom(
        "rm_pads", 160, 90,
        {test_support::Placed(kPadA, 0, 40, 30), test_support::Placed(kPadB, 0, 100, 60),
         test_support::Placed(kListener, 1)},
        /*version=*/1);
    room.colour = 0x000000;
    w.Room({room});
    return WriteGameFile("pads.win", w.Finish());
  }
};

}  // namespace

TEST_F(RunnerGesturesTest, ATapReachesThePadUnderTheFingerAndEveryGlobalHandler) {
  ASSERT_EQ(Run(WriteGame(2)), 0);
  const std::vector<Call> expected = {
      {kPadA, 0, 1}, {kPadA, 64, 1}, {kPadB, 64, 1}, {kListener, 64, 1}};
  EXPECT_EQ(g_calls, expected);
  EXPECT_EQ(g_tap_count_setting, 1.0);
}

TEST_F(RunnerGesturesTest, AnOlderRuntimeGamePostsNoGesture) {
  ASSERT_EQ(Run(WriteGame(1)), 0);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(g_tap_count_setting, -1.0) << "no gesture builtin registered";
}

TEST_F(RunnerGesturesTest, ButtonsOfTheOptionsFileAreKeysAndDrawWhenShown) {
  const std::string game = WriteGame(2);
  std::ofstream(folder.path() / "options.ini")
      << "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n"
         "[IO_BUTTON_0]\nX=120\nY=10\nW=16\nH=16\nKEY=VK_LEFT\n";
  test_support::LoopClock::on_sleep = PressButton;
  ASSERT_EQ(Run(game), 0);
  const std::vector<std::vector<double>> expected = {
      {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  EXPECT_EQ(g_key_answers, expected);
  EXPECT_EQ(g_button_pixel, 0xFFFFFFFFu);
  EXPECT_EQ(g_beside_pixel & 0xFFFFFFu, 0u);
}
