// The timing-bar recorder of the debug overlay.
#include "runner/render/debug_overlay_bars.h"

#include <algorithm>

#include "runner/base/timing.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/vertex_batch.h"

DebugOverlayTimings g_DebugOverlayTimings;

namespace {

// The clock every bar is stamped with; DebugOverlay_SetClock swaps it, and a null puts this one
// back.
int64_t (*g_now)() = Timing_Time;

}  // namespace

void DebugOverlay_SetClock(int64_t (*now)()) { g_now = now != nullptr ? now : Timing_Time; }

void DebugOverlay_ResetTimings() {
  DebugOverlayTimings& t = g_DebugOverlayTimings;
  t.reset = true;
  t.open_count = 0;
  t.unrecorded = 0;
  t.frame_start = g_now();
  t.count = 0;
  g_VertexBatch.requests = 0;
  g_VertexBatch.draws = 0;
  g_TextureBindCount = 0;
  DebugOverlay_BeginTiming(DEBUG_BAR_TOTAL, "Total");
}

void DebugOverlay_BeginTiming(uint32_t colour, const char* name) {
  DebugOverlayTimings& t = g_DebugOverlayTimings;
  if (!t.reset) DebugOverlay_ResetTimings();
  if (t.count >= DEBUG_BAR_LIMIT || t.open_count >= DEBUG_OPEN_BAR_LIMIT) {
    ++t.unrecorded;
    return;
  }
  TimingBar& bar = t.bars[t.count];
  bar.start = g_now();
  bar.end = bar.start;
  bar.colour = colour;
  bar.name = name;
  t.open[t.open_count++] = t.count++;
}

void DebugOverlay_EndTiming() {
  DebugOverlayTimings& t = g_DebugOverlayTimings;
  if (t.unrecorded > 0) {
    --t.unrecorded;
  } else if (t.open_count > 0) {
    // Only the innermost open bar is ended, so ends must pair with begins in reverse order.
    t.bars[t.open[--t.open_count]].end = g_now();
  }
}

float DebugOverlay_CloseTimings() {
  DebugOverlayTimings& t = g_DebugOverlayTimings;
  if (!t.reset) DebugOverlay_ResetTimings();
  // Every bar still open ends here, so a frame left early still has its
  // "Total" span.
  const int64_t now = g_now();
  while (t.open_count > 0) t.bars[t.open[--t.open_count]].end = now;
  t.unrecorded = 0;
  const TimingBar& first = t.bars[0];
  // A first span of 16 667 µs gives 1e6 / 16667, about 60; a span of 0 counts as 1 and gives 1e6.
  t.frame_rate = float(1e6 / double(std::max<int64_t>(first.end - first.start, 1)));
  return t.frame_rate;
}

float DebugOverlay_FrameRate() { return g_DebugOverlayTimings.frame_rate; }

void DebugOverlayTimings_Reset() {
  g_DebugOverlayTimings.count = 0;
  g_DebugOverlayTimings.open_count = 0;
  g_DebugOverlayTimings.unrecorded = 0;
  g_DebugOverlayTimings.frame_start = 0;
  g_DebugOverlayTimings.reset = false;
  g_DebugOverlayTimings.frame_rate = 0.0f;
  // The clock goes back too, so a clock set by a test does not outlast this reset.
  g_now = Timing_Time;
}
