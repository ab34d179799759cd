// Opening and closing the scene of a frame, presenting it, and the display
// reset the main loop and the display builtins ask for.
#include "runner/render/frame.h"

#include "runner/base/hook_tables.h"
#include "runner/base/profiler.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/draw_states.h"
#include "runner/render/overlay_services.h"
#include "runner/render/render_state.h"
#include "runner/render/surface_services.h"
#include "runner/render/vertex_batch.h"

// The scene, present and pacing code all share this. scene_open keeps GR_D3D_BeginScene and
// GR_D3D_EndScene from acting twice in a frame.
DisplayTiming g_DisplayTiming;
constexpr FrameClock kFrameClockDefaults = {Timing_Time, Timing_Sleep};
FrameClock g_FrameClock = kFrameClockDefaults;
const HookTable kFrameClockHooks("g_FrameClock", g_FrameClock, kFrameClockDefaults,
                                 {"now", "sleep"}, "now sleep",
                                 "the runtime's own clock and sleep; tests pace frames on a "
                                 "clock of their own");

// Value-initialising brings back the header's defaults, such as game_speed 60, frame_end -1 and
// show_window_pending true, and zeroes the rest.
void DisplayTiming_Reset() { g_DisplayTiming = DisplayTiming{}; }

bool GR_D3D_BeginFrame() {
  // Without a device no scene is opened, and false tells the caller there is no frame.
  if (g_D3DDisplay.device == nullptr) return false;
  ProfilerScope section(PROFILER_KIND_STAGE, PROFILER_START_FRAME);
  GR_D3D_BeginScene();
  return true;
}

void GR_D3D_BeginScene() {
  // A call while a scene is open does nothing, so the frame's counters are zeroed once per frame.
  if (g_DisplayTiming.scene_open != 0 || g_D3DDisplay.device == nullptr) return;
  // The frame's counts start again.
  g_VertexBatch.requests = 0;
  g_VertexBatch.draws = 0;
  g_TextureBindCount = 0;
  GR_D3D_ResetTextureStages();
  GR_D3D_SetRenderTarget(0, g_ScreenTarget);
  g_DisplayTiming.scene_open = 1;
  g_OverlayServices.scene_begin();
}

void GR_D3D_EndScene() {
  // scene_open is cleared even without a device, so a device lost mid-frame does not leave the
  // scene marked open.
  if (g_DisplayTiming.scene_open == 0) return;
  if (g_D3DDisplay.device != nullptr) {
    g_OverlayServices.scene_end();
    GR_D3D_FlushVerts();
    GR_D3D_EndFrameBatch();
  }
  g_DisplayTiming.scene_open = 0;
}

bool GR_D3D_PresentFrame(bool present) {
  if (g_D3DDisplay.device == nullptr) return false;
  ProfilerScope section(PROFILER_KIND_STAGE, PROFILER_END_FRAME);
  GR_D3D_EndScene();
  DisplayTiming& timing = g_DisplayTiming;
  if (present) {
    const int64_t start = g_FrameClock.now();
    GR_D3D_SwapBuffers();
    // The pacing wait measured inside GR_D3D_Present is taken out. For example, a 20000 us swap
    // with a 15000 us wait records 5000.
    timing.present_time = g_FrameClock.now() - start - timing.wait_time;
  } else {
    // A frame that is not presented is still paced, so the loop keeps its speed.
    GR_D3D_WaitFrame();
    timing.present_time = 0;
  }
  return true;
}

bool GR_D3D_ClearAndResetStates() {
  // Surfaces are freed before the display reset and the clear.
  if (g_SurfaceServices.free_all != nullptr) g_SurfaceServices.free_all();
  GR_D3D_ResetDisplay();
  GR_D3D_Clear(0, 1.0f, 0, 7);
  // Newer runtimes push the cached states as they stand, while older ones restore the draw
  // defaults first.
  if (g_GameHeaderFlags.newer_runtime) {
    RenderState_ApplyAll(&g_RenderState);
  } else {
    GR_D3D_ResetDrawStates();
  }
  return true;
}
