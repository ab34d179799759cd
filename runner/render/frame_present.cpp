// Presenting a frame: a frame drawn into a screen target (multisampled) is
// drawn over the back buffer as one quad, a frame drawn into the back
// buffer needs nothing; the chain is presented, and the refresh rate and
// the window's output are read back for the next frame's pacing.
#include "runner/base/message_pump.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/display_services.h"
#include "runner/render/frame.h"
#include "runner/render/render_state.h"
#include "runner/render/state_manager.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"

namespace {

// The window is shown on the first present only. Messages are pumped once when
// DISPLAY_SHOW_WINDOW_ONCE is set and ten times otherwise, and then the pending flag is cleared.
void ShowWindowOnce() {
  DisplayTiming& timing = g_DisplayTiming;
  if (!timing.show_window_pending) return;
  g_DisplayServices.show_window();
  const int32_t pumps = (g_D3DDisplay.flags & DISPLAY_SHOW_WINDOW_ONCE) != 0 ? 1 : 10;
  for (int32_t i = 0; i < pumps; ++i) ProcessMessages();
  timing.show_window_pending = false;
}

// Draws g_ScreenTarget as one strip with all four render-target slots unbound and identity
// matrices, so the quad's -1 to 1 positions cover the whole viewport. Blending, alpha test,
// culling and depth are off, and colour writes are set to 15. Matrices, states, viewport and
// targets are put back afterwards.
void BlitScreenTarget() {
  const D3DDisplay& display = g_D3DDisplay;
  GR_D3D_PushRenderTargets();
  for (int32_t slot = 0; slot < 4; ++slot) GR_D3D_SetRenderTarget(slot, nullptr);
  const Matrix saved[3] = {g_Transforms[MATRIX_WORLD], g_Transforms[MATRIX_VIEW],
                           g_Transforms[MATRIX_PROJECTION]};
  Matrix identity;
  Matrix_SetIdentity(&identity);
  GR_D3D_SetMatrices(&identity, &identity, &identity);
  // Blending is switched off before the save and set back to 1 explicitly after the restore.
  StateManager_SetRenderState(RS_ALPHABLENDENABLE, 0);
  StateManager_Save();
  StateManager_SetRenderState(RS_COLORWRITEENABLE, 15);
  StateManager_SetRenderState(RS_ALPHATESTENABLE, 0);
  StateManager_SetRenderState(RS_CULLMODE, 0);
  StateManager_SetRenderState(RS_ZENABLE, 0);
  // The viewport is the swap chain's size here, not the render size.
  GR_D3D_SetViewport(0, 0, display.swap_width, display.swap_height);
  Vertex24* quad =
      static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_STRIP, g_ScreenTarget, 24, 4));
  quad[0] = {0.0f, 1.0f, 0xFFFFFFFF, -1.0f, -1.0f, 0.0f};
  quad[1] = {0.0f, 0.0f, 0xFFFFFFFF, -1.0f, 1.0f, 0.0f};
  quad[2] = {1.0f, 1.0f, 0xFFFFFFFF, 1.0f, -1.0f, 0.0f};
  quad[3] = {1.0f, 0.0f, 0xFFFFFFFF, 1.0f, 1.0f, 0.0f};
  // The quad is flushed while the identity matrices and blit states are still in force.
  GR_D3D_FlushVerts();
  GR_D3D_SetMatrices(&saved[0], &saved[1], &saved[2]);
  StateManager_Restore();
  StateManager_SetRenderState(RS_ALPHABLENDENABLE, 1);
  // The viewport returns to the display's current size once the blit is done.
  GR_D3D_SetViewport(0, 0, display.current_width, display.current_height);
  GR_D3D_PopRenderTargets();
}

// A zero or negative part gives 0, which callers treat as no reading. For example, 60000/1001
// gives about 59.94.
float Rate(const GpuOutputDesc& output) {
  if (output.refreshNumerator <= 0 || output.refreshDenominator <= 0) return 0.0f;
  return float(output.refreshNumerator) / float(output.refreshDenominator);
}

// The desktop's rate (the first output's) stands for the compositor's;
// the window's own output may run at another rate.
void ReadRefreshRate() {
  D3DDisplay& display = g_D3DDisplay;
  DisplayTiming& timing = g_DisplayTiming;
  IGpuDevice* device = display.device;
  if (device == nullptr) return;
  GpuOutputDesc output;
  if (!Gpu_Failed(device->GetOutputDesc(0, &output)) && Rate(output) > 0.0f) {
    timing.dwm_refresh_rate = timing.refresh_rate = Rate(output);
  }
  int32_t monitor = -1;
  if (Gpu_Failed(device->GetContainingOutput(display.swap_chain, &monitor))) monitor = -1;
  // A move to another output restarts the wait statistics and lifts the sleep fallback, so
  // vertical-blank pacing is tried again there.
  if (monitor != timing.monitor) {
    timing.monitor = monitor;
    timing.write_index = timing.oldest_index = timing.late_count = 0;
    timing.sleep_fallback = false;
  }
  if (monitor >= 0 && !Gpu_Failed(device->GetOutputDesc(monitor, &output))) {
    const float rate = Rate(output);
    if (rate > 0.0f) {
      // The window's output replaces the rate only when the two differ by more than 1%. For
      // example, 59.94 against 60 keeps 60.
      const float ratio =
          rate > timing.refresh_rate ? rate / timing.refresh_rate : timing.refresh_rate / rate;
      if (ratio > 1.01f) timing.refresh_rate = rate;
    }
  }
  // The rate never ends above the desktop's, so a 144 Hz window output beside a 60 Hz desktop is
  // paced at 60.
  if (timing.dwm_refresh_rate < timing.refresh_rate) timing.refresh_rate = timing.dwm_refresh_rate;
}

}  // namespace

void GR_D3D_SwapBuffers() {
  ShowWindowOnce();
  if (g_ScreenTarget != nullptr) BlitScreenTarget();
  GR_D3D_Present();
  ReadRefreshRate();
}

void GR_D3D_Present() {
  D3DDisplay& display = g_D3DDisplay;
  DisplayTiming& timing = g_DisplayTiming;
  timing.wait_time = 0;
  // During the reset tick nothing is presented, and wait_time stays 0.
  if (timing.reset_countdown == 1) return;
  int32_t sync;
  // With sleep timing, the chain's sync interval follows the vsync setting. Otherwise the frame is
  // paced here and presented with interval 1, unless it was late with no vsync interval, in which
  // case it presents at once.
  if (timing.sleep_timing_chosen || timing.sleep_fallback) {
    sync = display.vsync ? 1 : 0;
  } else {
    const int64_t start = g_FrameClock.now();
    const bool late = GR_D3D_WaitFrame();
    timing.wait_time = g_FrameClock.now() - start;
    sync = late && timing.vsync_interval == 0 ? 0 : 1;
  }
  if (display.device == nullptr || display.swap_chain == nullptr) return;
  const int32_t result = display.device->Present(display.swap_chain, sync);
  // A lost or reset device is rebuilt whole. An invalid call recreates the chain and screen target
  // only when SharedDisplayBlock[0] is set, then sleeps one second of clock time.
  if (result == GPU_ERROR_DEVICE_REMOVED || result == GPU_ERROR_DEVICE_RESET) {
    GR_D3D_RecreateDevice();
  } else if (result == GPU_ERROR_INVALID_CALL) {
    if (SharedDisplayBlock[0] != 0) {
      GR_D3D_CreateSwapChain(display.window, display.swap_width, display.swap_height,
                             display.flags);
      GR_D3D_RecreateScreenTarget();
      g_FrameClock.sleep(1000000);
    }
  } else {
    // Every other result, success included, goes to the generic check.
    GR_D3D_CheckHResult(result, "g_SwapChain->Present", kDisplaySource, 2202);
  }
}
