// The keyboard and mouse stages of the frame step: the committed input of
// the step becomes keyboard, key-press, key-release and mouse events, in a
// fixed order, for the instances whose objects handle them.
#pragma once

#include <cstdint>

// Event types of input.
constexpr int32_t EVENT_KEYBOARD = 5;
constexpr int32_t EVENT_MOUSE = 6;
constexpr int32_t EVENT_KEY_PRESS = 9;
constexpr int32_t EVENT_KEY_RELEASE = 10;

// Device 0's position in room coordinates, set by the mouse stage.
extern int32_t g_RoomMouseX;
extern int32_t g_RoomMouseY;

void IO_PerformKeyboardEvents();
void IO_PerformMouseEvents();

// The event (type, number) on every instance of the objects that handle
// it, each instance being its own other.
void Event_PerformKeyboardEventAll(int32_t number);
void Event_PerformKeyPressEventAll(int32_t number);
void Event_PerformKeyReleaseEventAll(int32_t number);
void Event_PerformMouseEventAll(int32_t number);
// Only on instances under the room mouse position.
void Event_PerformMouseEventUnderCursor(int32_t number);
void Event_PerformMouseEnterLeave();
