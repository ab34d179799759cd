// Frames: the scene opens on the back buffer (or a multisampled screen
// target, copied to it at present), closes with the batch flushed; the
// frame is presented and paced against the display's vertical blank,
// falling back to sleeping when the waits prove unreliable. Also the
// display reset.
#pragma once

#include <cstdint>

constexpr int32_t VBLANK_RING = 60;

struct DisplayTiming {
  int32_t scene_open;
  // Written by the main loop before each present.
  int32_t game_speed = 60;  // frames per second
  int32_t vsync_interval;  // 0: do not pace on the vertical blank
  int32_t reset_countdown;  // 1: reset next tick; 10 after window changes
  bool sleep_timing_chosen;  // display_set_timing_method(0)
  bool sleep_fallback;
  float refresh_rate = 60.0f;  // Hz
  float dwm_refresh_rate = 60.0f;
  int64_t frame_end = -1;  // -1: none yet
  int64_t previous_frame_end = -1;
  int64_t carry;  // within one refresh period either way
  int64_t waits[VBLANK_RING];
  bool unreliable[VBLANK_RING];
  int32_t write_index;
  int32_t oldest_index;
  int32_t late_count;
  int32_t monitor = -1;  // the output the window was last on; -1 unknown
  int64_t wait_time;
  int64_t present_time;
  bool show_window_pending = true;
};
extern DisplayTiming g_DisplayTiming;
void DisplayTiming_Reset();

// The clock of frame pacing; tests run it on a fake.
struct FrameClock {
  int64_t (*now)();
  void (*sleep)(int64_t micros);
};
extern FrameClock g_FrameClock;

bool GR_D3D_BeginFrame();
void GR_D3D_BeginScene();
void GR_D3D_EndScene();
bool GR_D3D_PresentFrame(bool present);
void GR_D3D_SwapBuffers();
void GR_D3D_Present();
// True when the frame was late (no wait was made).
bool GR_D3D_WaitFrame();
// The display reset: every surface freed first (scripts see them gone and
// make them again), then the display reset, cleared and its states put
// back.
bool GR_D3D_ClearAndResetStates();
