// The window procedure: turns each SDL event of the game window into the
// runner's window actions and input events (through g_WindowServices).
#pragma once

union SDL_Event;

void WndProc(const SDL_Event& event);
