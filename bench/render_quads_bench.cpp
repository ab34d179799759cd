// The rendering back end on the headless OpenGL device. Quads: batches of
// 10,000 textured alpha-blended quads of one texture written through
// GR_D3D_AllocVerts into a 1280 x 720 frame, which is flushed, copied to
// the back buffer and presented; one pixel read back makes the time include
// the rasterising (compare bench/gpu_quads_bench, the device alone). State
// cache: a render state set and put back between two quads (the batch goes
// on) against one really changed between every two quads (a draw and a new
// blend state each time).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/render/render_state.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kQuads = 10000;
constexpr int32_t kTextureSize = 64;

int32_t HeadlessDevice(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  return Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, device);
}

// Starts the back end with a soft disc texture; null when there is no device.
D3DTexture* Start() {
  // The heap as the runner sets it at startup, so the driver's per-frame
  // blocks reuse pages rather than fault in fresh ones every frame.
  MemoryManager::EnablePools();
  GR_D3D_SetDeviceFactory(HeadlessDevice);
  GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, DISPLAY_INTERPOLATE);
  if (g_D3DDisplay.device == nullptr) return nullptr;
  std::vector<uint32_t> pixels(kTextureSize * kTextureSize);
  for (int32_t y = 0; y < kTextureSize; ++y) {
    for (int32_t x = 0; x < kTextureSize; ++x) {
      const int32_t dx = x - kTextureSize / 2;
      const int32_t dy = y - kTextureSize / 2;
      const int32_t alpha = 255 - (dx * dx + dy * dy) * 255 / (kTextureSize * kTextureSize / 4);
      pixels[y * kTextureSize + x] = (uint32_t(alpha < 0 ? 0 : alpha) << 24) | 0x40C0FF;
    }
  }
  const int32_t id = GR_Texture_CreateFromPixels(kTextureSize, kTextureSize, pixels.data(),
                                                 kTextureSize * kTextureSize * 4);
  return GR_Texture_GetD3DTexture(id);
}

void Stop() {
  GR_D3D_Release();
  GR_Texture_FreeAll();
}

// The quads' corners at scattered places, as the device benchmark has them.
std::vector<float> Corners(float size) {
  std::vector<float> corners;
  uint32_t seed = 12345;
  auto next = [&seed](int32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int32_t i = 0; i < kQuads; ++i) {
    corners.push_back(next(kWidth - int32_t(size)));
    corners.push_back(next(kHeight - int32_t(size)));
  }
  return corners;
}

void Quad(D3DTexture* texture, float left, float top, float size) {
  const float right = left + size;
  const float bottom = top + size;
  const uint32_t colour = 0xC0FFFFFFu;
  Vertex24* v = static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, texture, 24, 6));
  v[0] = {0, 0, colour, left, top, 0};
  v[1] = {1, 0, colour, right, top, 0};
  v[2] = {0, 1, colour, left, bottom, 0};
  v[3] = {1, 0, colour, right, top, 0};
  v[4] = {1, 1, colour, right, bottom, 0};
  v[5] = {0, 1, colour, left, bottom, 0};
}

void BM_BackEndQuads(benchmark::State& state) {
  D3DTexture* texture = Start();
  if (texture == nullptr) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  GpuAdapterDesc adapter;
  g_D3DDisplay.device->GetAdapterDesc(&adapter);
  state.SetLabel(adapter.description);
  const float size = float(state.range(0));
  const std::vector<float> corners = Corners(size);
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    for (int32_t i = 0; i < kQuads; ++i) Quad(texture, corners[2 * i], corners[2 * i + 1], size);
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  state.SetItemsProcessed(state.iterations() * kQuads);
  Stop();
}
BENCHMARK(BM_BackEndQuads)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame's fixed cost in the figures above: the screen target drawn over
// the back buffer, the present and the read-back, with no quads.
void BM_BackEndEmptyFrame(benchmark::State& state) {
  if (Start() == nullptr) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  Stop();
}
BENCHMARK(BM_BackEndEmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): 0 sets blending off and on again between quads; 1 changes it.
void BM_StateCache(benchmark::State& state) {
  D3DTexture* texture = Start();
  if (texture == nullptr) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  const bool change = state.range(0) != 0;
  state.SetLabel(change ? "real change" : "set and restore");
  GR_D3D_BeginFrame();
  uint32_t blend = 1;
  int64_t quads = 0;
  for (auto _ : state) {
    if (change) {
      blend ^= 1;
      RenderState_Set(&g_RenderState, RS_ALPHABLENDENABLE, blend);
    } else {
      RenderState_Set(&g_RenderState, RS_ALPHABLENDENABLE, 0);
      RenderState_Set(&g_RenderState, RS_ALPHABLENDENABLE, 1);
    }
    Quad(texture, 10, 10, 8);
    // A new frame now and then lets the ring reuse its buffers.
    if (++quads % 2000 == 0) {
      GR_D3D_FlushVerts();
      GR_D3D_EndFrameBatch();
    }
  }
  state.counters["draws"] = double(g_VertexBatch.draws);
  GR_D3D_PresentFrame(true);
  state.SetItemsProcessed(state.iterations());
  Stop();
}
BENCHMARK(BM_StateCache)->Arg(0)->Arg(1);

}  // namespace
