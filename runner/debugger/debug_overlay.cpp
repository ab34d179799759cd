// The debug overlay's frame: its start with the display, its tick at the
// end of every scene, and its entries in the back end.
#include "runner/debugger/debug_overlay.h"

#include "runner/base/hook_tables.h"
#include "runner/debugger/debug_font.h"
#include "runner/debugger/debug_overlay_draw.h"
#include "runner/debugger/debug_overlay_menu.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/render/overlay_services.h"

namespace {

bool NoTap(int32_t*, int32_t*) { return false; }

}  // namespace

constexpr DebugInput kDebugInputDefaults = {NoTap, nullptr};
DebugInput g_DebugInput = kDebugInputDefaults;
const HookTable kDebugInputHooks("g_DebugInput", g_DebugInput, kDebugInputDefaults,
                                 {"tap", "left_button"});
constexpr DebugOverlayViews kDebugOverlayViewsDefaults = {};
DebugOverlayViews g_DebugOverlayViews = kDebugOverlayViewsDefaults;
const HookTable kDebugOverlayViewsHooks("g_DebugOverlayViews", g_DebugOverlayViews,
                                        kDebugOverlayViewsDefaults, {"shown", "draw"});

void DebugOverlay_Init() {
  DebugFont_Init();
  g_DebugOverlayTimings.open_count = 0;
  g_DebugOverlayTimings.unrecorded = 0;
  g_DebugOverlayTimings.reset = false;
}

void DebugOverlay_Tick() {
  const float previous = DebugOverlay_FrameRate();
  DebugOverlay_CloseTimings();
  DebugOverlay_HandleInput();
  const uint32_t flags = DebugOverlayFlags;
  const bool views = g_DebugOverlayViews.shown != nullptr && g_DebugOverlayViews.shown();
  if ((flags & (DEBUG_OVERLAY_SHOWN | DEBUG_OVERLAY_MENU)) != 0 || views) {
    DebugOverlay_SaveRenderState();
    if ((flags & DEBUG_OVERLAY_SHOWN) != 0) DebugOverlay_DrawBars(previous);
    if (views) g_DebugOverlayViews.draw();
    if ((flags & DEBUG_OVERLAY_MENU) != 0) DebugOverlay_DrawMenu(flags);
    DebugOverlay_RestoreRenderState();
  }
  g_DebugOverlayTimings.reset = false;
}

// The font's texture belongs to the texture table, which the next display
// start empties: the overlay lets go of it with the display it was made
// for and fetches it again when the display starts.
void DebugOverlay_Release() { DebugFont_Reset(); }

void DebugOverlay_InstallServices() {
  g_OverlayServices.init = DebugOverlay_Init;
  g_OverlayServices.scene_begin = DebugOverlay_ResetTimings;
  g_OverlayServices.scene_end = DebugOverlay_Tick;
  g_OverlayServices.release = DebugOverlay_Release;
}

void DebugOverlay_Reset() {
  DebugOverlayFlags = 0;
  g_DebugInput.tap = NoTap;
  g_DebugOverlayViews = {};
  DebugOverlayTimings_Reset();
  DebugOverlayMenu_Reset();
  DebugFont_Reset();
}
