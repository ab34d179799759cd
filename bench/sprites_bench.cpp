// Sprites through Draw_Sprite on the headless OpenGL device: the sprite
// table, the culling test, the page-entry quad, the batch and the present,
// for batches of 10,000 sprites of one soft-disc image into a 1280 x 720
// frame (compare bench/render_quads_bench and bench/gpu_quads_bench, the
// same quads written straight into the batch and into the device). CPU:
// the cost of one Draw_Sprite up to the batch, the vertices given back at
// once so nothing is drawn. Board: one frame of 50 hexagon-sized sprites
// and a HUD of bars, rectangles and sprites, as a board of the game has.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/graphics/drawing/draw_shapes.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/draw_sprites.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kSprites = 10000;

int32_t HeadlessDevice(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  return Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, device);
}

// A soft disc of the size: opaque in the middle, clear at the edge.
std::vector<uint32_t> Disc(int32_t size) {
  std::vector<uint32_t> pixels(size_t(size) * size);
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      const int32_t dx = x - size / 2;
      const int32_t dy = y - size / 2;
      const int32_t alpha = 255 - (dx * dx + dy * dy) * 255 / (size * size / 4);
      pixels[size_t(y) * size + x] = (uint32_t(alpha < 0 ? 0 : alpha) << 24) | 0x40C0FF;
    }
  }
  return pixels;
}

// The back end and a sprite of the disc in the table; -1 without a device.
int32_t Start(int32_t size) {
  // The heap as the runner sets it at startup, so the driver's per-frame
  // blocks reuse pages rather than fault in fresh ones every frame.
  MemoryManager::EnablePools();
  GR_D3D_SetDeviceFactory(HeadlessDevice);
  GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, DISPLAY_INTERPOLATE);
  if (g_D3DDisplay.device == nullptr) return -1;
  Draw_InitCirclePrecision();
  GR_D3D_SetViewProjection(0, 0, float(kWidth), float(kHeight), 0);
  GR_D3D_InvalidateViewBounds();
  const int32_t index = Sprite_AddEmpty();
  const std::vector<uint32_t> pixels = Disc(size);
  SpriteLoadOptions options;
  options.x_origin = options.y_origin = size / 2;
  Sprite_Get(index)->LoadFromImage(pixels.data(), size, size, options);
  return index;
}

void Stop() {
  Sprite_Free();
  GR_D3D_Release();
  GR_Texture_FreeAll();
}

std::vector<float> Places(int32_t size) {
  std::vector<float> places;
  uint32_t seed = 12345;
  auto next = [&seed](int32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return float((seed >> 8) % uint32_t(range));
  };
  for (int32_t i = 0; i < kSprites; ++i) {
    places.push_back(next(kWidth - size) + float(size / 2));
    places.push_back(next(kHeight - size) + float(size / 2));
  }
  return places;
}

void BM_DrawSprite(benchmark::State& state) {
  const auto size = int32_t(state.range(0));
  const int32_t sprite = Start(size);
  if (sprite < 0) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  GpuAdapterDesc adapter;
  g_D3DDisplay.device->GetAdapterDesc(&adapter);
  state.SetLabel(adapter.description);
  const std::vector<float> places = Places(size);
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    for (int32_t i = 0; i < kSprites; ++i) {
      Draw_Sprite(nullptr, sprite, 0, places[2 * i], places[2 * i + 1]);
    }
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  state.SetItemsProcessed(state.iterations() * kSprites);
  Stop();
}
BENCHMARK(BM_DrawSprite)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawSpriteCpu(benchmark::State& state) {
  const int32_t sprite = Start(32);
  if (sprite < 0) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  const std::vector<float> places = Places(32);
  GR_D3D_BeginFrame();
  int32_t i = 0;
  for (auto _ : state) {
    Draw_Sprite(nullptr, sprite, 0, places[2 * i], places[2 * i + 1]);
    GR_D3D_ReturnVerts(6);
    i = (i + 1) % kSprites;
  }
  GR_D3D_PresentFrame(true);
  state.SetItemsProcessed(state.iterations());
  Stop();
}
BENCHMARK(BM_DrawSpriteCpu);

void BM_BoardFrame(benchmark::State& state) {
  const int32_t hexagon = Start(64);
  if (hexagon < 0) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    Draw_Clear(0x302010);
    for (int32_t i = 0; i < 50; ++i) {
      const float x = 200.0f + float(i % 10) * 56.0f + float((i / 10) % 2) * 28.0f;
      const float y = 120.0f + float(i / 10) * 48.0f;
      Sprite_Get(hexagon)->DrawExt(0, x, y, 1, 1, 0, 0xFFFFFF, 1);
    }
    for (int32_t i = 0; i < 4; ++i) {
      Draw_Healthbar(20, 20 + 30.0f * float(i), 220, 40 + 30.0f * float(i), 25.0f * float(i + 1),
                     0x202020, 0x0000FF, 0x00FFFF, 0x00FF00, 0, true, true);
    }
    Draw_RectangleCurrentColour(900, 20, 1260, 140, true);
    for (int32_t i = 0; i < 6; ++i) Draw_Sprite(nullptr, hexagon, 0, 940.0f + 40.0f * float(i), 80);
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  Stop();
}
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
