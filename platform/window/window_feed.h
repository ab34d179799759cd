// Pointer events made up by a program instead of the user, queued as the
// system queues its own: the next pump hands them to the window procedure
// in order. A whole game can be played frame by frame through them (keys
// go through Window_InjectKey).
#pragma once

#include <cstdint>

// Positions are in window pixels. Nothing happens before the window's
// events are started.
void WindowFeed_MouseMove(int32_t x, int32_t y);
// Button 1 left, 2 right, 3 middle.
void WindowFeed_MouseButton(int32_t button, bool down, int32_t x, int32_t y);
