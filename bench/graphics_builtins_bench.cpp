// One draw_sprite through the builtin table (row look-up done once, as
// compiled code has it, then argument reading and the sprite check) beside
// the direct Draw_Sprite entry, each up to the batch with the vertices
// given back at once: the cost the builtin layer adds per call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/builtins_sprite_draw.h"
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
constexpr int32_t kSize = 32;

int32_t HeadlessDevice(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  return Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, device);
}

// The back end with one opaque sprite; -1 without a device.
int32_t Start() {
  GR_D3D_SetDeviceFactory(HeadlessDevice);
  GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, 0);
  if (g_D3DDisplay.device == nullptr) return -1;
  GR_D3D_SetViewProjection(0, 0, float(kWidth), float(kHeight), 0);
  GR_D3D_InvalidateViewBounds();
  const int32_t index = Sprite_AddEmpty();
  const std::vector<uint32_t> pixels(size_t(kSize) * kSize, 0xFF40C0FF);
  SpriteLoadOptions options;
  Sprite_Get(index)->LoadFromImage(pixels.data(), kSize, kSize, options);
  Draw_RegisterSpriteFunctions();
  GR_D3D_BeginFrame();
  return index;
}

void Stop() {
  GR_D3D_PresentFrame(true);
  Code_Function_Free();
  Sprite_Free();
  GR_D3D_Release();
  GR_Texture_FreeAll();
}

float Place(uint32_t i, int32_t range) { return float((i * 7919u) % uint32_t(range)); }

void BM_DrawSpriteDirect(benchmark::State& state) {
  const int32_t sprite = Start();
  if (sprite < 0) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  uint32_t i = 0;
  for (auto _ : state) {
    Draw_Sprite(nullptr, sprite, 0, Place(i, kWidth), Place(i, kHeight));
    GR_D3D_ReturnVerts(6);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  Stop();
}
BENCHMARK(BM_DrawSpriteDirect);

void BM_DrawSpriteBuiltin(benchmark::State& state) {
  const int32_t sprite = Start();
  if (sprite < 0) {
    state.SkipWithError("no headless OpenGL device");
    Stop();
    return;
  }
  int32_t row = -1;
  Code_Function_Find("draw_sprite", &row);
  RValue values[4];
  RValue* args[4] = {&values[0], &values[1], &values[2], &values[3]};
  RValue_SetReal(&values[0], sprite);
  RValue_SetReal(&values[1], 0);
  RValue result;
  RValue_SetUndefined(&result);
  uint32_t i = 0;
  for (auto _ : state) {
    RValue_SetReal(&values[2], Place(i, kWidth));
    RValue_SetReal(&values[3], Place(i, kHeight));
    VM_CallBuiltin(nullptr, nullptr, result, 4, row, args);
    GR_D3D_ReturnVerts(6);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  Stop();
}
BENCHMARK(BM_DrawSpriteBuiltin);

}  // namespace
