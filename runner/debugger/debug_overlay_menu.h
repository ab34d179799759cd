// The debug menu's input: taps of the pointer open the menu, unlock its
// items, toggle them and close it again. Hidden, the menu opens on a tap
// sequence; shown and locked, another sequence unlocks its items.
#pragma once

#include <cstdint>

// A cell of the 10 x 10 grid over the display, with how many cells off a
// tap may land either way.
struct TapCell {
  int8_t x, y, tolerance;
};

struct TapSequence {
  const TapCell* cells;
  int32_t length;
  int32_t matched;  // cells matched so far
};

// Advances the sequence by a tap in cell (x, y), or starts it over; true
// when the tap completes it (it then starts over).
bool TapSequence_Match(TapSequence* sequence, int32_t x, int32_t y);

// One tap at (x, y) in the display's pixels, acted on as the flags stand.
void DebugOverlay_Tap(float x, float y);
// The pointer's tap of this frame, if any, scaled to the room.
void DebugOverlay_HandleInput();
void DebugOverlayMenu_Reset();
