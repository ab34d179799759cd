// The legacy joysticks over SDL's virtual joystick: presence, positions
// and buttons, and a device that goes away.
#include "platform/joystick/legacy_joystick.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/virtual_joystick.h"

namespace {

TEST(LegacyJoystickTest, AVirtualJoystickReadsAsJoystickOne) {
  // Index 0 reads as absent until the virtual device attaches.
  EXPECT_FALSE(LegacyJoystick_Present(0));
  auto joystick = std::make_unique<test_support::VirtualJoystick>();
  // SDL_GetError gives the reason if attaching fails.
  ASSERT_TRUE(joystick->Attached()) << SDL_GetError();
  EXPECT_TRUE(LegacyJoystick_Present(0));
  EXPECT_FALSE(LegacyJoystick_Present(1));
  EXPECT_FALSE(LegacyJoystick_Present(2));
  // Only index 0 exists, so higher and negative indices read as absent.
  EXPECT_FALSE(LegacyJoystick_Present(-1));

  // The axis extremes 0 and 65535 come back unchanged, and mask 0b101 (buttons 0 and 2) comes back
  // as the same bits.
  joystick->Move(0, 65535);
  joystick->Hold(0b101);
  LegacyJoystickState state;
  ASSERT_TRUE(LegacyJoystick_Read(0, &state));
  EXPECT_EQ(state.x, 0u);
  EXPECT_EQ(state.y, 65535u);
  EXPECT_EQ(state.buttons, 0b101u);

  // Destroying the virtual device detaches it, so reading fails and index 0 reads as absent.
  joystick.reset();
  EXPECT_FALSE(LegacyJoystick_Read(0, &state));
  EXPECT_FALSE(LegacyJoystick_Present(0));
  LegacyJoystick_Shutdown();
}

}  // namespace
