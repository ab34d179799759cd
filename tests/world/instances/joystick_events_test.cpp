// The legacy joystick stage over SDL's virtual joystick: directions and
// buttons as events, the dead zone, polling only when due or on a device
// change, and games without joystick events never reading the joysticks.
#include "runner/world/instances/joystick_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "object_file_fixture.h"
#include "tests/support/virtual_joystick.h"

namespace {

using namespace object_file;

// Event type under which R's joystick handlers are registered.
constexpr int32_t kMouse = 6;

class JoystickStageTest : public ObjectFileTest {
 protected:
  // With joystick_events, R handles every joystick event of joystick 1
  // through one logging row.
  void Load(bool joystick_events) {
    auto objects = Objects();
    if (joystick_events) {
      // Registers event numbers 16 to 28 except 20, which no case below expects.
      for (int32_t n = 16; n <= 28; ++n) {
        if (n != 20) On(&*objects[kR], kMouse, n, kRUser0);
      }
    }
    image = object_file::Image(17, objects);
    ASSERT_TRUE(BothPasses()) << output.text;
    // Lists are rebuilt and the room is made current before R is added, so the stage finds R in
    // the room.
    ObjectLists_Rebuild();
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
    room.AddInstanceAtDepth(0, 0, 0, kR);
  }

  // Runs one joystick stage and returns, in order, the event numbers R's row logged.
  std::vector<int32_t> Stage() {
    g_calls.clear();
    Run_JoystickEvents();
    std::vector<int32_t> numbers;
    for (const Call& c : g_calls) numbers.push_back(c.event_number);
    return numbers;
  }

  CRoom room;
};

TEST_F(JoystickStageTest, DirectionsAndButtonsBecomeEvents) {
  Load(true);
  test_support::VirtualJoystick joystick;
  ASSERT_TRUE(joystick.Attached()) << SDL_GetError();
  struct Case {
    uint32_t x, y, buttons;
    std::vector<int32_t> events;
  };
  // Axes span 0 to 65535 around 32768: 20000 and 44000 stay inside the dead zone and give nothing,
  // while 44001 and 19999 fall outside it and give 17 and 18. Bits 0 and 2 give 21 and 23, and bit
  // 7 gives 28.
  const Case cases[] = {
      {0, 32768, 0b101, {16, 21, 23}},
      {20000, 44000, 0, {}},
      {44001, 19999, 0b10000000, {17, 18, 28}},
      {32768, 65535, 0, {19}},
  };
  for (const Case& c : cases) {
    joystick.Move(c.x, c.y);
    joystick.Hold(c.buttons);
    EXPECT_EQ(Stage(), c.events) << c.x << ", " << c.y;
  }
  EXPECT_EQ(g_JoystickPresence, 1u);
}

TEST_F(JoystickStageTest, AJoystickPluggedInLaterCountsAfterADeviceChange) {
  Load(true);
  EXPECT_EQ(Stage(), std::vector<int32_t>{});
  EXPECT_EQ(g_JoystickPresence, 0u);
  test_support::VirtualJoystick joystick;
  ASSERT_TRUE(joystick.Attached()) << SDL_GetError();
  joystick.Move(0, 32768);
  // Attaching alone is not enough: the stage sees the joystick only after Joystick_Poll.
  EXPECT_EQ(Stage(), std::vector<int32_t>{});
  Joystick_Poll();
  EXPECT_EQ(Stage(), std::vector<int32_t>{16});
}

TEST_F(JoystickStageTest, NoDirectInputLeavesTheJoysticksAlone) {
  Load(true);
  test_support::VirtualJoystick joystick;
  ASSERT_TRUE(joystick.Attached()) << SDL_GetError();
  joystick.Move(0, 32768);
  g_NoDirectInput = true;
  const std::vector<int32_t> events = Stage();
  g_NoDirectInput = false;
  EXPECT_EQ(events, std::vector<int32_t>{});
  // Same presence value as a game with no joystick events.
  EXPECT_EQ(g_JoystickPresence, 0x10000u);
}

TEST_F(JoystickStageTest, AGameWithoutJoystickEventsNeverReadsThem) {
  Load(false);
  test_support::VirtualJoystick joystick;
  ASSERT_TRUE(joystick.Attached()) << SDL_GetError();
  // Neither the stage nor an explicit poll reads the attached joystick.
  Stage();
  Joystick_Poll();
  Stage();
  EXPECT_EQ(g_JoystickPresence, 0x10000u);
}

}  // namespace
