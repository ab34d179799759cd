// Taps on the debug menu.
//
// The sequences, in cells of the 10 x 10 grid (column, row from the top
// left), each cell with a tolerance of one cell either way:
//   opening (menu hidden): the corners clockwise from the top left, the
//     top left again, then the centre twice:
//     (0,0) (9,0) (9,9) (0,9) (0,0) (5,5) (5,5);
//   unlocking (menu shown and locked): the bottom corners left, right,
//     left, right, the top corners left, right, then the centre twice:
//     (0,9) (9,9) (0,9) (9,9) (0,0) (9,0) (5,5) (5,5).
#include "runner/debugger/debug_overlay_menu.h"

#include <cstdlib>

#include "runner/debugger/debug_overlay.h"
#include "runner/debugger/debug_overlay_draw.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room.h"

namespace {

constexpr int32_t kGrid = 10;

constexpr TapCell kOpening[] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1},
                                {0, 0, 1}, {5, 5, 1}, {5, 5, 1}};
constexpr TapCell kUnlocking[] = {{0, 9, 1}, {9, 9, 1}, {0, 9, 1}, {9, 9, 1},
                                  {0, 0, 1}, {9, 0, 1}, {5, 5, 1}, {5, 5, 1}};

TapSequence g_opening = {kOpening, 7, 0};
TapSequence g_unlocking = {kUnlocking, 8, 0};

bool Within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Every change of the menu starts both sequences afresh.
void SetFlags(uint32_t flags) {
  DebugOverlayFlags = flags;
  g_opening.matched = 0;
  g_unlocking.matched = 0;
}

}  // namespace

bool TapSequence_Match(TapSequence* sequence, int32_t x, int32_t y) {
  const TapCell& want = sequence->cells[sequence->matched];
  if (std::abs(x - want.x) > want.tolerance || std::abs(y - want.y) > want.tolerance) {
    sequence->matched = 0;
    return false;
  }
  if (++sequence->matched < sequence->length) return false;
  sequence->matched = 0;
  return true;
}

void DebugOverlay_Tap(float x, float y) {
  const float width = float(DebugOverlay_BaseWidth());
  const float height = float(DebugOverlay_BaseHeight());
  const uint32_t flags = DebugOverlayFlags;
  const bool shown = (flags & DEBUG_OVERLAY_MENU) != 0;
  if (shown && x > width - 80 && x < width - 16 && y > 81 && y < 95) {
    SetFlags(flags & ~(DEBUG_OVERLAY_MENU | DEBUG_OVERLAY_UNLOCKED));
    return;
  }
  if (shown && (flags & DEBUG_OVERLAY_UNLOCKED) != 0) {
    const int32_t px = int32_t(x);
    const int32_t py = int32_t(y);
    if (Within(px, 11, 73) && Within(py, 11, 25)) DebugOverlayFlags ^= DEBUG_OVERLAY_SHOWN;
    if (Within(px, 11, 73) && Within(py, 31, 45)) DebugOverlayFlags ^= DEBUG_OVERLAY_AUDIO;
    return;
  }
  if (!(width > 0.0f && height > 0.0f && x >= 0.0f && y >= 0.0f)) return;
  const int32_t cx = int32_t(x / width * kGrid);
  const int32_t cy = int32_t(y / height * kGrid);
  if (cx >= kGrid || cy >= kGrid) return;
  if (!shown) {
    if (TapSequence_Match(&g_opening, cx, cy)) SetFlags(flags | DEBUG_OVERLAY_MENU);
  } else if (TapSequence_Match(&g_unlocking, cx, cy)) {
    SetFlags(flags | DEBUG_OVERLAY_UNLOCKED);
  }
}

void DebugOverlay_HandleInput() {
  int32_t x = 0;
  int32_t y = 0;
  if (!g_DebugInput.tap(&x, &y)) return;
  // The pointer in the room's units: the first view port's width with
  // views on, else the room's size, over the display's.
  float sx = 1.0f;
  float sy = 1.0f;
  const int32_t width = DebugOverlay_BaseWidth();
  const int32_t height = DebugOverlay_BaseHeight();
  if (const CRoom* room = g_CurrentRoom; room != nullptr && width > 0 && height > 0) {
    const bool views = room->views_enabled;
    sx = float(views ? room->views[0].wport : room->width) / float(width);
    sy = float(views ? room->views[0].hport : room->height) / float(height);
  }
  DebugOverlay_Tap(float(x) * sx, float(y) * sy);
}

void DebugOverlayMenu_Reset() {
  g_opening.matched = 0;
  g_unlocking.matched = 0;
}
