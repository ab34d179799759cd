// The main window: made at start-up with the game's window size fitted to
// the screen and the styles the header's flag word asks for.
#pragma once

#include <cstdint>

// Flag-word bits the window reads.
constexpr uint32_t GAME_FLAG_KEEP_ASPECT = 0x10;
constexpr uint32_t GAME_FLAG_SHOW_CURSOR = 0x20;
constexpr uint32_t GAME_FLAG_RESIZABLE = 0x40;
constexpr uint32_t GAME_FLAG_BORDERLESS = 0x4000;

// Shrinks a window larger than the screen to it; with keep_aspect the other
// side shrinks in the same ratio (single precision, truncated).
void MainWindow_FitToScreen(int32_t* width, int32_t* height, int32_t screen_width,
                            int32_t screen_height, bool keep_aspect);

// Starts the video (the dummy driver when headless and none is named) and
// makes the window, captioned with the game's display name. A failure is
// logged and leaves no window; the graphics start then fails.
void CreateMainWindow(int32_t width, int32_t height);
