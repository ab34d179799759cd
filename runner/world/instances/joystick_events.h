// The legacy joystick stage: the two joysticks' directions and buttons as
// the joystick events of the mouse event type.
#pragma once

#include <cstdint>

// "-nodirectinput": the joysticks are left alone. Set by start-up.
extern bool g_NoDirectInput;
// Bits 0 and 1: joystick 1 and 2 answer; bit 16: poll before use.
extern uint32_t g_JoystickPresence;

// Re-reads which joysticks answer, when the game handles joystick events.
void Joystick_Poll();
void Run_JoystickEvents();
// Polling due again, the game's use of joystick events not yet worked out.
void JoystickEvents_Reset();
