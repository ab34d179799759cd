// The two legacy joysticks of the old event table, over SDL's joysticks:
// the first two devices SDL lists. Positions run from 0 to 65535 with the
// centre at 32768; buttons are bits, button 1 lowest.
#pragma once

#include <cstdint>

struct LegacyJoystickState {
  uint32_t x;
  uint32_t y;
  uint32_t buttons;
};

// Whether joystick `index` (0 or 1) answers.
bool LegacyJoystick_Present(int32_t index);
// The joystick's state now; false when it does not answer.
bool LegacyJoystick_Read(int32_t index, LegacyJoystickState* state);
// Closes the joysticks opened and leaves SDL's joystick subsystem.
void LegacyJoystick_Shutdown();
