// The graphics device of the game window as start-up and the main-loop
// tick use it: made on the window (or, when the window cannot carry an
// OpenGL context, off-screen through EGL) with a swap chain of the game's
// size; each frame begins on the back buffer, is cleared and is presented
// at the swap interval the tick chose.
#pragma once

#include <cstdint>

struct SDL_Window;

// The display's refresh rate in frames per second; 0 when presentation
// cannot wait for the display's vertical blank (no display, or one without
// the means), so the tick never leaves its pacing to it.
extern float g_DisplayRefreshRate;
// Whether presentation waits for the vertical blank at all.
extern bool g_VSync;

// Device (hardware first, then software), swap chain and back buffer. The
// header's flag word bit 0 asks for full screen. False when any of them
// cannot be made; everything made is given back.
bool GR_D3D_Init(SDL_Window* window, int32_t width, int32_t height, uint32_t flags);
bool GR_D3D_IsReady();
// Binds the back buffer and a viewport over all of it.
void GR_D3D_BeginFrame();
// Clears the back buffer to the colour (0xAABBGGRR).
void Draw_Clear(uint32_t colour);
// Shows the back buffer, waiting for swap_interval vertical blanks (0 to 4),
// when show is set.
void GR_D3D_PresentFrame(bool show, int32_t swap_interval);
// The back buffer takes the window's new size (each at least 1).
void GR_D3D_SetBackBufferSize(int32_t width, int32_t height);
// Unbinds everything and selects the default states.
void GR_D3D_ClearAndResetStates();
// Frees the back buffer, the swap chain and the device.
void GR_D3D_Free();
