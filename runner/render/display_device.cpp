// The graphics device and its swap chain: start-up, creation (hardware,
// then software), the chain's creation and resize, recovery from a lost
// device, and shutdown. Our device does not keep itself alive for the
// objects made on it, so everything is released before it is destroyed.
#include <algorithm>

#include "runner/base/console.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/display_services.h"
#include "runner/render/draw_states.h"
#include "runner/render/frame.h"
#include "runner/render/native_shader.h"
#include "runner/render/overlay_services.h"
#include "runner/render/render_state.h"
#include "runner/render/state_manager.h"
#include "runner/render/surface_services.h"
#include "runner/render/texture_table.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/vertex_buffer.h"
#include "runner/render/view_projection.h"

namespace {

// Every device is made through this; GR_D3D_SetDeviceFactory swaps it, and a null puts
// Gpu_CreateDevice back.
GpuDeviceFactory g_factory = Gpu_CreateDevice;

// Written both when a new chain is refused full screen and when a resized chain cannot switch to
// it.
const char kOccluded[] =
    "Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n";

// The back buffer and its depth-stencil buffer with their views.
void ReleaseBackBuffer() {
  D3DDisplay& display = g_D3DDisplay;
  IGpuDevice* device = display.device;
  // Each view is released before the texture it was made on.
  device->Release(display.back_buffer_view);
  device->Release(display.back_buffer);
  device->Release(display.back_buffer_depth_view);
  device->Release(display.back_buffer_depth);
  display.back_buffer_view = nullptr;
  display.back_buffer = nullptr;
  display.back_buffer_depth_view = nullptr;
  display.back_buffer_depth = nullptr;
}

// The back buffer comes from the chain, so it goes first.
void ReleaseSwapChain() {
  D3DDisplay& display = g_D3DDisplay;
  ReleaseBackBuffer();
  display.device->Release(display.swap_chain);
  display.swap_chain = nullptr;
}

// Everything made on the device, then the device.
void DestroyDevice() {
  D3DDisplay& display = g_D3DDisplay;
  IGpuDevice* device = display.device;
  ReleaseSwapChain();
  // Targets are unbound and state cleared before anything bound to them is released.
  device->SetRenderTargets(0, nullptr, nullptr);
  device->ClearState();
  // Surfaces are render targets of this device: scripts see them gone and
  // make them again.
  if (g_SurfaceServices.free_all != nullptr) g_SurfaceServices.free_all();
  GR_D3D_FreeDefaultTextures();
  GR_D3D_FreeVertexResources();
  NativeShader_ReleaseAll();
  VertexBuffer_ReleaseAllGPU();
  GR_Texture_FlushAll(true);
  StateManager_ReleaseAll();
  // Deleted only after every object made on it is gone; the null then keeps RecreateDevice and
  // GR_D3D_Shutdown from destroying it twice.
  delete device;
  display.device = nullptr;
}

void ProbeMultisampling() {
  D3DDisplay& display = g_D3DDisplay;
  IGpuDevice* device = display.device;
  if (device == nullptr) return;
  // Each usable sample count sets the bit of equal value, since the counts are powers of two.
  display.multisample_support = 0;
  const int32_t counts[4] = {2, 4, 8, 16};
  for (int32_t i = 0; i < 4; ++i) {
    int32_t levels = 0;
    GR_D3D_CheckHResult(device->CheckMultisampleQualityLevels(GPU_FORMAT_RGBA8, counts[i], &levels),
                        "GR_D3D_Device->CheckMultisampleQualityLevels", kDisplaySource,
                        1187 + 2 * i);
    // A count is first accepted for the colour format alone.
    if (levels != 0) display.multisample_support |= counts[i];
  }
  for (int32_t i = 0; i < 4; ++i) {
    int32_t levels = 0;
    GR_D3D_CheckHResult(device->CheckMultisampleQualityLevels(GPU_FORMAT_D24S8, counts[i], &levels),
                        "GR_D3D_Device->CheckMultisampleQualityLevels", kDisplaySource,
                        1197 + 2 * i);
    // It is then dropped when the depth-stencil format lacks it, so it survives only when both
    // formats support it. For example, colour 2, 4 and 8 gives 14, and depth 2 and 4 narrows that
    // to 6.
    if (levels == 0) display.multisample_support &= ~counts[i];
  }
}

}  // namespace

D3DDisplay g_D3DDisplay;
uint8_t SharedDisplayBlock[16] = {};

// Null until GR_D3D_Init makes it and again after GR_D3D_Release.
D3DTexture* WhiteTexture() { return g_D3DDisplay.white_texture; }

void GR_D3D_SetDeviceFactory(GpuDeviceFactory factory) {
  g_factory = factory != nullptr ? factory : Gpu_CreateDevice;
}

bool GR_D3D_Init(const GpuBackend& window, int32_t width, int32_t height, uint32_t flags) {
  D3DDisplay& display = g_D3DDisplay;
  // The window's client size is the first back buffer's size.
  if (display.back_buffer_width == 0 && display.back_buffer_height == 0) {
    display.back_buffer_width = width;
    display.back_buffer_height = height;
  }
  // The render size is the smaller of the asked size and the back buffer. For example, 1024 x 768
  // against an 800 x 600 back buffer gives 800 x 600.
  display.render_width = std::min(width, display.back_buffer_width);
  display.render_height = std::min(height, display.back_buffer_height);
  // Without a display there is no desktop whose depth could be wrong.
  const int32_t depth = GR_D3D_GetDesktopColourDepth();
  if (depth != -1 && depth != 16 && depth != 32) {
    Display_ShowMessageBox(
        "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change "
        "this in your display properties and run again.");
    return false;
  }
  // Always true here: a missing device is not a failure of start-up.
  const bool result =
      GR_D3D_InitDisplay(window, display.render_width, display.render_height, flags);
  Matrix identity;
  Matrix_SetIdentity(&identity);
  GR_D3D_SetMatrix(MATRIX_WORLD, &identity);
  GR_Texture_ResetTable();
  RenderState_ResetAll(&g_RenderState);
  GR_D3D_ResetDrawStates();
  GR_D3D_Clear(0, 1.0f, 0, 7);
  // Viewport and view area need a device. The view projection below does not, and current_width is
  // set by GR_D3D_CreateSwapChain even without a device.
  if (display.device != nullptr) {
    GR_D3D_FlushVerts();
    GR_D3D_SetViewArea(0, 0, display.current_width, display.current_height);
    GR_D3D_SetViewport(0, 0, display.current_width, display.current_height);
  }
  GR_D3D_SetViewProjection(0.0f, 0.0f, float(display.current_width),
                           float(display.current_height), 0.0f);
  GR_D3D_InitOverlay();
  // Made once; GR_D3D_Release puts the id back to -1, so the next start-up makes it again.
  if (display.white_texture_id == -1) {
    const uint32_t white = 0xFFFFFFFF;
    display.white_texture_id = GR_Texture_CreateFromPixels(1, 1, &white, 4);
    display.white_texture = GR_Texture_GetD3DTexture(display.white_texture_id);
  }
  return result;
}

bool GR_D3D_InitDisplay(const GpuBackend& window, int32_t width, int32_t height, uint32_t flags) {
  D3DDisplay& display = g_D3DDisplay;
  display.window = window;
  display.flags = flags;
  // The window's size as it was made, recorded now so that a switch to full
  // screen before any resize keeps this windowed size, not 0 x 0.
  display.window_width = width;
  display.window_height = height;
  if ((flags & DISPLAY_FULLSCREEN) != 0) {
    display.fullscreen_wanted = display.fullscreen_active = true;
    display.saved_width = width;
    display.saved_height = height;
    // Full screen swaps the window size for the desktop's. For example, an 800 x 600 window on a
    // 1920 x 1080 desktop saves 800 x 600 and makes the chain 1920 x 1080. Without a display, the
    // size stays as passed.
    Display_ScreenSize(&width, &height);
    display.current_width = display.back_buffer_width = width;
    display.current_height = display.back_buffer_height = height;
    SharedDisplayBlock[1] = 1;
  } else {
    display.fullscreen_wanted = display.fullscreen_active = false;
    SharedDisplayBlock[1] = 0;
  }
  // Multisampling starts off; ProbeMultisampling runs last because it needs the device.
  display.multisample_level = 0;
  display.vsync = (flags & DISPLAY_VSYNC) != 0;
  // The device comes before the chain, and both come before the textures, shaders and states made
  // on the device.
  GR_D3D_CreateDevice();
  GR_D3D_CreateSwapChain(window, width, height, flags);
  GR_D3D_SetMaxTextureSize();
  GR_D3D_CreateDefaultTextures();
  GR_D3D_CreateBuiltinShaders();
  NativeShader_CreateAll();
  StateManager_MarkAllDirty();
  g_DrawStates.interpolation_option = (flags & DISPLAY_INTERPOLATE) != 0;
  display.keep_aspect = (flags & DISPLAY_KEEP_ASPECT) != 0;
  ProbeMultisampling();
  return true;
}

void GR_D3D_CreateDevice() {
  D3DDisplay& display = g_D3DDisplay;
  // A new device gets its own report of a removed device.
  display.device_lost_reported = false;
  const GpuDriverKind drivers[2] = {GPU_DRIVER_HARDWARE, GPU_DRIVER_SOFTWARE};
  int32_t result = GPU_ERROR_UNSUPPORTED;
  GpuDriverKind used = GPU_DRIVER_HARDWARE;
  // Hardware is tried first, then software. When both fail, result holds the software attempt's
  // failure, which is what gets reported.
  for (GpuDriverKind driver : drivers) {
    IGpuDevice* device = nullptr;
    result = g_factory(display.window, driver, &device);
    if (!Gpu_Failed(result) && device != nullptr) {
      display.device = device;
      used = driver;
      break;
    }
  }
  GR_D3D_CheckHResult(result, "", kDisplaySource, 230);
  // Without a device, the feature level keeps its previous value.
  if (display.device == nullptr) return;
  DebugOutputConsole->Output(used == GPU_DRIVER_HARDWARE ? "DirectX11: Using hardware device\n"
                                                         : "DirectX11: Using warp device\n");
  display.feature_level = display.device->GetFeatureLevel();
}

void GR_D3D_CreateSwapChain(const GpuBackend& window, int32_t width, int32_t height,
                            uint32_t flags) {
  D3DDisplay& display = g_D3DDisplay;
  display.window = window;
  display.flags = flags;
  // The sizes are recorded even without a device, so a later GR_D3D_RecreateDevice remakes the
  // chain at this size.
  display.current_width = display.swap_width = width;
  display.current_height = display.swap_height = height;
  IGpuDevice* device = display.device;
  if (device == nullptr) return;
  // The first call creates the chain; later calls resize it in place.
  if (display.swap_chain == nullptr) {
    device->SetRenderTargets(0, nullptr, nullptr);
    device->ClearState();
    device->GetAdapterDesc(&display.adapter);
    GpuOutputDesc output;
    // On failure the display size keeps its old value; GR_D3D_GetDisplayWidth falls back to the
    // desktop mode while it is 0 or less.
    if (!Gpu_Failed(device->GetOutputDesc(0, &output))) {
      display.display_width = output.right;
      display.display_height = output.bottom;
    }
    const GpuSwapChainDesc desc = {window.window, width, height, display.fullscreen_wanted};
    const int32_t result = device->CreateSwapChain(desc, &display.swap_chain);
    // fullscreen_wanted stays set; only fullscreen_active is cleared.
    if (result == GPU_STATUS_OCCLUDED) {
      DebugOutputConsole->Output(kOccluded);
      display.fullscreen_active = false;
    } else if (!Gpu_Failed(result)) {
      display.fullscreen_active = display.fullscreen_wanted;
    }
    GR_D3D_CheckHResult(result, "pDXGIFactory->CreateSwapChain", kDisplaySource, 499);
  } else {
    DebugOutputConsole->Output("Resizing swap chain...\n");
    // Set across the resize and full-screen switch, since both can change the window's size.
    display.resizing = true;
    device->SetRenderTargets(0, nullptr, nullptr);
    // The back buffer is fetched again from the resized chain below.
    ReleaseBackBuffer();
    int32_t result = device->ResizeSwapChain(display.swap_chain, width, height);
    if (!Gpu_Failed(result)) {
      const int32_t fullscreen =
          device->SetFullscreenState(display.swap_chain, display.fullscreen_wanted);
      // An unavailable full-screen switch is reported only when full screen was wanted; any other
      // outcome takes the wanted state as active.
      if (display.fullscreen_wanted && fullscreen == GPU_ERROR_NOT_CURRENTLY_AVAILABLE) {
        DebugOutputConsole->Output(kOccluded);
        display.fullscreen_active = false;
      } else {
        display.fullscreen_active = display.fullscreen_wanted;
      }
      // Again at the window's new size: the back buffer is the window's own
      // framebuffer only when the sizes agree.
      result = device->ResizeSwapChain(display.swap_chain, width, height);
    }
    display.resizing = false;
    // GR_D3D_RecreateDevice remakes the chain at swap_width and swap_height, already set to the
    // new size, so nothing is fetched from the removed device here.
    if (result == GPU_ERROR_DEVICE_REMOVED) {
      GR_D3D_RecreateDevice();
      return;
    }
    GR_D3D_CheckHResult(result, "g_SwapChain->ResizeBuffers", kDisplaySource, 373);
  }
  // Creation failed, so there is nothing to fetch buffers from.
  if (display.swap_chain == nullptr) return;
  GR_D3D_CheckHResult(device->GetSwapChainBuffer(display.swap_chain, &display.back_buffer),
                      "g_SwapChain->GetBuffer", kDisplaySource, __LINE__);
  if (display.back_buffer == nullptr) return;
  const int32_t view =
      device->CreateRenderTargetView(display.back_buffer, &display.back_buffer_view);
  GR_D3D_CheckHResult(view, "GR_D3D_Device->CreateRenderTargetView", kDisplaySource, __LINE__);
  // Frames drawn straight into the back buffer test depth and clip
  // through the stencil as in any surface; a window without a
  // depth-stencil buffer draws without them.
  if (!Gpu_Failed(device->GetSwapChainDepthBuffer(display.swap_chain, &display.back_buffer_depth))) {
    GR_D3D_CheckHResult(
        device->CreateDepthStencilView(display.back_buffer_depth, &display.back_buffer_depth_view),
        "GR_D3D_Device->CreateDepthStencilView", kDisplaySource, __LINE__);
  }
  // The viewport covers the whole chain.
  device->SetViewport({0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f});
  // The depth view is null when the window has no depth-stencil buffer, and the back buffer is
  // then bound alone.
  device->SetRenderTargets(1, &display.back_buffer_view, display.back_buffer_depth_view);
  if (display.back_buffer_view != nullptr) {
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device->ClearRenderTarget(display.back_buffer_view, black);
  }
  if (display.back_buffer_depth_view != nullptr) {
    device->ClearDepthStencil(display.back_buffer_depth_view, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL,
                              1.0f, 0);
  }
  // Any pending size request has been met by this chain.
  display.requested_width = display.requested_height = -1;
}

void GR_D3D_RecreateDevice() {
  D3DDisplay& display = g_D3DDisplay;
  // Everything tied to the old device goes first; without a device, one is simply made.
  if (display.device != nullptr) DestroyDevice();
  GR_D3D_CreateDevice();
  // The stored window, swap size and flags bring the chain back as it last was.
  GR_D3D_CreateSwapChain(display.window, display.swap_width, display.swap_height, display.flags);
  GR_D3D_CreateDefaultTextures();
  GR_D3D_CreateBuiltinShaders();
  NativeShader_CreateAll();
  StateManager_MarkAllDirty();
  // A new device starts with an empty scissor rectangle, which would cut
  // away everything drawn before the next viewport change.
  const int32_t* viewport = display.viewport;
  GR_D3D_SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void GR_D3D_Release() {
  D3DDisplay& display = g_D3DDisplay;
  // The id goes back to -1 so that the next GR_D3D_Init makes a new white texture.
  GR_Texture_Free(display.white_texture_id);
  display.white_texture_id = -1;
  display.white_texture = nullptr;
  if (g_SurfaceServices.free_all != nullptr) g_SurfaceServices.free_all();
  GR_D3D_ReleaseHook();
  GR_D3D_Shutdown();
  // Not a step of the display's shutdown as designed: a game that switched
  // the desktop's mode leaves the desktop as it found it, whether it ends
  // itself, its window closes or a termination signal ends it (all of them
  // shut down through here).
  g_DisplayServices.restore_mode();
  // Every field returns to its defaults, including a 0 x 0 back buffer, so the next GR_D3D_Init
  // takes the window's size again.
  g_D3DDisplay = D3DDisplay{};
  DisplayTiming_Reset();
}

void GR_D3D_Shutdown() {
  // The overlay goes before the device that holds its textures.
  g_OverlayServices.release();
  if (g_D3DDisplay.device != nullptr) DestroyDevice();
  GR_D3D_FreeDefaultTextures();
  VertexBatch_Free();
  // The render-target stack is emptied, and drawing returns to level 0.
  for (RenderTargetLevel& level : g_RenderTargetStack) level = RenderTargetLevel{};
  g_RenderTargetLevel = 0;
}

// Each of these named steps does nothing here.
void GR_D3D_PostTextureInitHook() {}
void GR_D3D_PreModalDialogHook() {}
void GR_D3D_ShutdownHook() {}
void GR_D3D_ReleaseHook() {}
void GR_D3D_OverlayHook() {}

void GR_D3D_InitOverlay() {
  GR_D3D_OverlayHook();
  g_OverlayServices.init();
}
