// The debug overlay: drawn on top of every presented frame as its flag
// word (DebugOverlayFlags) asks: the timing bars with the frame-rate line,
// and the debug menu with its items. The back end starts it with the
// display and calls it around every scene; at the scene's end it closes the
// frame's bars, which takes the frame rate fps_real reads.
#pragma once

#include <cstdint>

#include "runner/core/script/debugger_state.h"

// Bits of the flag word besides DEBUG_OVERLAY_SHOWN (bars and frame rate).
constexpr uint32_t DEBUG_OVERLAY_MENU = 1;
constexpr uint32_t DEBUG_OVERLAY_UNLOCKED = 8;

// At display start: the font, no bars open.
void DebugOverlay_Init();
// At the end of every scene: the frame's bars closed and its rate taken,
// the pointer's taps, then whatever the flags show.
void DebugOverlay_Tick();
// When the display shuts down: lets go of the font's texture.
void DebugOverlay_Release();

// What the overlay and the debugger's picking read of the pointer, which
// only the input layer can answer; until it installs its entries there are
// no taps and nothing is picked.
struct DebugInput {
  // True when device 0's left button was released this frame; its
  // position in window pixels.
  bool (*tap)(int32_t* x, int32_t* y);
  // Whether the left button is down now; the mouse in room coordinates.
  bool (*left_button)(int32_t* room_x, int32_t* room_y);
};
extern DebugInput g_DebugInput;

// Views a layer beside the overlay draws over the frame (the audio's); the
// application installs them. Null: none.
struct DebugOverlayViews {
  bool (*shown)();
  void (*draw)();
};
extern DebugOverlayViews g_DebugOverlayViews;

// Hands the back end the overlay's entries.
void DebugOverlay_InstallServices();
// Everything back to its start: flags 0, no bars, no menu progress, no
// rate, no pointer, no views of other layers.
void DebugOverlay_Reset();
