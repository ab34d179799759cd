// The game window's graphics device over platform/gpu.
#include "runner/rooms/graphics_device.h"

#include "platform/gpu/gpu_device.h"
#include "runner/base/console.h"
#include "runner/data/game_header.h"

// This stays 60 until GR_D3D_Init replaces it with the output's rate, which may be 0.
float g_DisplayRefreshRate = 60.0f;
bool g_VSync = true;

namespace {

// This is the one device state of the window. IsReady, BeginFrame and Draw_Clear treat a null
// target as nothing to draw on.
struct GraphicsDevice {
  IGpuDevice* device = nullptr;
  GpuSwapChain* chain = nullptr;
  GpuTexture* back_buffer = nullptr;
  GpuView* target = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};
GraphicsDevice g_graphics;

// This short-circuits, so the view is made only after the buffer has been fetched. On a failure,
// whatever part was fetched stays in the fields for ReleaseBackBuffer to give back.
bool TakeBackBuffer() {
  GraphicsDevice& g = g_graphics;
  return !Gpu_Failed(g.device->GetSwapChainBuffer(g.chain, &g.back_buffer)) &&
         !Gpu_Failed(g.device->CreateRenderTargetView(g.back_buffer, &g.target));
}

// The pointers are nulled so that IsReady and later frames see no buffer held.
void ReleaseBackBuffer() {
  GraphicsDevice& g = g_graphics;
  g.device->Release(g.target);
  g.device->Release(g.back_buffer);
  g.target = nullptr;
  g.back_buffer = nullptr;
}

// The rate presentation can wait for, or 0 when it cannot wait at all.
float RefreshRateOf(IGpuDevice* device, GpuSwapChain* chain) {
  int32_t output = -1;
  GpuOutputDesc desc;
  // A numerator or denominator of 0 or less counts as no rate. For example, 60000/1001 gives about
  // 59.94, while 60/0 gives 0.
  if (Gpu_Failed(device->GetContainingOutput(chain, &output)) ||
      Gpu_Failed(device->GetOutputDesc(output, &desc)) || desc.refreshDenominator <= 0 ||
      desc.refreshNumerator <= 0) {
    return 0.0f;
  }
  return float(desc.refreshNumerator) / float(desc.refreshDenominator);
}

}  // namespace

bool GR_D3D_Init(SDL_Window* window, int32_t width, int32_t height, uint32_t flags) {
  // Any earlier device is freed first, so calling Init again starts from an empty state.
  GR_D3D_Free();
  GraphicsDevice& g = g_graphics;
  const GpuBackend backend = {window != nullptr ? GPU_BACKEND_GL_WINDOW : GPU_BACKEND_GL_HEADLESS,
                              window};
  // The software driver is tried only when the hardware driver fails.
  if (Gpu_Failed(Gpu_CreateDevice(backend, GPU_DRIVER_HARDWARE, &g.device)) &&
      Gpu_Failed(Gpu_CreateDevice(backend, GPU_DRIVER_SOFTWARE, &g.device))) {
    OutputConsole->Output("Failed to create the graphics device\n");
    return false;
  }
  const int32_t largest = g.device->GetMaxTextureSize();
  const GpuSwapChainDesc desc = {window, width, height, (flags & GAME_FLAG_FULLSCREEN) != 0};
  // A size outside 1 up to the largest texture size fails before a chain is made. For example, 0 x
  // 480 fails, and so does a width above GetMaxTextureSize.
  if (width < 1 || height < 1 || width > largest || height > largest ||
      Gpu_Failed(g.device->CreateSwapChain(desc, &g.chain)) || !TakeBackBuffer()) {
    OutputConsole->Output("Failed to create a %d x %d back buffer\n", width, height);
    // This gives back the device and the chain or buffer if either was partly made.
    GR_D3D_Free();
    return false;
  }
  g.width = width;
  g.height = height;
  g_DisplayRefreshRate = RefreshRateOf(g.device, g.chain);
  return true;
}

bool GR_D3D_IsReady() { return g_graphics.target != nullptr; }

void GR_D3D_BeginFrame() {
  GraphicsDevice& g = g_graphics;
  if (g.target == nullptr) return;
  g.device->SetRenderTargets(1, &g.target, nullptr);
  g.device->SetViewport({0.0f, 0.0f, float(g.width), float(g.height), 0.0f, 1.0f});
}

void Draw_Clear(uint32_t colour) {
  GraphicsDevice& g = g_graphics;
  if (g.target == nullptr) return;
  // The colour is unpacked low byte first as 0xAABBGGRR. For example, 0xFF0000FF becomes red 1,
  // green 0, blue 0 and alpha 1.
  const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                         float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
  g.device->ClearRenderTarget(g.target, rgba);
}

void GR_D3D_PresentFrame(bool show, int32_t swap_interval) {
  GraphicsDevice& g = g_graphics;
  if (show && g.chain != nullptr) g.device->Present(g.chain, swap_interval);
}

void GR_D3D_SetBackBufferSize(int32_t width, int32_t height) {
  GraphicsDevice& g = g_graphics;
  // With no chain, a non-positive size or an unchanged size, nothing is released or rebuilt.
  if (g.chain == nullptr || width < 1 || height < 1 || (width == g.width && height == g.height)) {
    return;
  }
  // The chain keeps its buffer while any view of it lives.
  g.device->ClearState();
  ReleaseBackBuffer();
  // When the resize fails, the size fields keep the old size, and the buffer is taken again at
  // that size.
  if (!Gpu_Failed(g.device->ResizeSwapChain(g.chain, width, height))) {
    g.width = width;
    g.height = height;
  }
  if (!TakeBackBuffer()) {
    OutputConsole->Output("Failed to resize the back buffer to %d x %d\n", width, height);
    // Any part that was fetched is given back, which leaves target null so that later frames skip
    // binding and clearing.
    ReleaseBackBuffer();
  }
}

void GR_D3D_ClearAndResetStates() {
  if (g_graphics.device != nullptr) g_graphics.device->ClearState();
}

void GR_D3D_Free() {
  GraphicsDevice& g = g_graphics;
  if (g.device == nullptr) return;
  g.device->ClearState();
  ReleaseBackBuffer();
  g.device->Release(g.chain);
  // The device is owned here and deleted. The struct is then reset to all nulls and a zero size.
  delete g.device;
  g = GraphicsDevice{};
}
