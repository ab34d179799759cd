// The debug overlay's timing bars: nested intervals of one frame that the
// runner opens and closes while the frame runs, kept in a fixed array (so
// recording never allocates) and drawn by the overlay at the frame's end.
#pragma once

#include <cstdint>

constexpr int32_t DEBUG_BAR_LIMIT = 1024;
constexpr int32_t DEBUG_OPEN_BAR_LIMIT = 21;

// The runner's bars; colours go to the vertices unchanged.
constexpr uint32_t DEBUG_BAR_TOTAL = 0xFF000080;
constexpr uint32_t DEBUG_BAR_GARBAGE_COLLECTOR = 0xFFFF0000;
constexpr uint32_t DEBUG_BAR_IO = 0xFF00FF00;
constexpr uint32_t DEBUG_BAR_UPDATE = 0xFF0000FF;
constexpr uint32_t DEBUG_BAR_DRAW = 0xFF00FFFF;
constexpr uint32_t DEBUG_BAR_SCROLL = 0xFF008080;
constexpr uint32_t DEBUG_BAR_TIMING_WAIT = 0xFF804040;
constexpr uint32_t DEBUG_BAR_TEXT = 0x00FFFF00;

struct TimingBar {
  int64_t start;  // µs
  int64_t end;
  uint32_t colour;
  const char* name;  // not drawn
};

struct DebugOverlayTimings {
  TimingBar bars[DEBUG_BAR_LIMIT];
  int32_t count;
  int32_t open[DEBUG_OPEN_BAR_LIMIT];  // indices into bars, innermost last
  int32_t open_count;
  // Opens past either limit recorded nothing; their closes must close
  // nothing either, or they would end an enclosing bar early.
  int32_t unrecorded;
  int64_t frame_start;
  bool reset;  // the bars were reset this frame
  float frame_rate;  // taken when the last frame's bars closed
};
extern DebugOverlayTimings g_DebugOverlayTimings;

// Starts the frame's bars: none recorded, the frame's per-frame draw
// counts zeroed, "Total" open.
void DebugOverlay_ResetTimings();
void DebugOverlay_BeginTiming(uint32_t colour, const char* name);
void DebugOverlay_EndTiming();
// The end of the frame's recording: resets first when nothing was recorded
// this frame, closes every open bar. The frame
// rate: 1e6 over the first bar's span (a span under 1 µs counts as 1).
float DebugOverlay_CloseTimings();
// The rate taken when the bars last closed (frames per second): what
// fps_real reads and the debugger link samples.
float DebugOverlay_FrameRate();

// Tests replace the clock; null restores the runtime's.
void DebugOverlay_SetClock(int64_t (*now)());
// No bars, no rate, the runtime's clock.
void DebugOverlayTimings_Reset();

// A bar for as long as the scope lives, so early returns and exceptions
// close it.
class DebugTimingScope {
 public:
  DebugTimingScope(uint32_t colour, const char* name) { DebugOverlay_BeginTiming(colour, name); }
  ~DebugTimingScope() { DebugOverlay_EndTiming(); }
  DebugTimingScope(const DebugTimingScope&) = delete;
  DebugTimingScope& operator=(const DebugTimingScope&) = delete;
};
