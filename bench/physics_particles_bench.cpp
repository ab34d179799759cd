// The physics world's particle layer. Step: one sub-step of 1/60 s for 1,000
// and 10,000 liquid particles filled into a box over a static floor (the
// neighbour search, pressure, damping, collision with the floor and the
// compaction); its steps per CPU second stand beside the 60 a room needs.
// Draw: 10,000 particles as quads of a 32-pixel sprite through
// CPhysicsWorld::DrawParticles, beside Draw_Sprite of the same sprite at the
// same 10,000 places, each frame presented on the headless OpenGL device.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/draw_sprites.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/physics/physics_world.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/render/texture_table.h"
#include "runner/render/view_projection.h"

namespace {

constexpr float kScale = 0.1f;
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kDrawn = 10000;

// A world of `count` particles (at least) in a square box over a floor;
// particles of 2 pixels' radius.
CPhysicsWorld* MakeWorld(int32_t count) {
  auto* world = new CPhysicsWorld(kScale, 60);
  b2BodyDef floor_def;
  floor_def.position.Set(64.0f, 72.0f);
  b2PolygonShape slab;
  slab.SetAsBox(64.0f, 1.0f);
  world->world->CreateBody(&floor_def)->CreateFixture(&slab, 0.0f);
  world->particles.radius = 2.0f * kScale;
  // Fill a square of 0.3 m spacing holding the count.
  const float side = std::ceil(std::sqrt(float(count))) * 3.0f * 0.5f;
  world->BeginParticleGroup(0, 0, 640, 700 - side, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0);
  world->SetParticleGroupBox(side, side);
  world->EndParticleGroup();
  return world;
}

void BM_ParticleStep(benchmark::State& state) {
  CPhysicsWorld* world = MakeWorld(int32_t(state.range(0)));
  // Settle the first fall so the steps timed are those of a resting liquid.
  for (int32_t i = 0; i < 30; ++i) world->particles.Step(world->world, 1.0f / 60.0f);
  for (auto _ : state) world->particles.Step(world->world, 1.0f / 60.0f);
  const int32_t n = world->particles.Count();
  state.counters["particles"] = double(n);
  state.counters["steps_per_s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["needed_steps_per_s"] = 60.0;
  state.SetItemsProcessed(state.iterations() * n);
  delete world;
}
BENCHMARK(BM_ParticleStep)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmoke_Iterations(200));

int32_t HeadlessDevice(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  return Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, device);
}

// The back end and a white 32-pixel square sprite; -1 without a device.
int32_t StartDevice() {
  GR_D3D_SetDeviceFactory(HeadlessDevice);
  GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, DISPLAY_INTERPOLATE);
  if (g_D3DDisplay.device == nullptr) return -1;
  GR_D3D_SetViewProjection(0, 0, float(kWidth), float(kHeight), 0);
  GR_D3D_InvalidateViewBounds();
  const int32_t index = Sprite_AddEmpty();
  const std::vector<uint32_t> pixels(32 * 32, 0x80FFFFFFu);
  SpriteLoadOptions options;
  options.x_origin = options.y_origin = 16;
  Sprite_Get(index)->LoadFromImage(pixels.data(), 32, 32, options);
  return index;
}

void StopDevice() {
  Sprite_Free();
  GR_D3D_Release();
  GR_Texture_FreeAll();
}

// 10,000 particles spread over the frame; the sprites go to the same places.
CPhysicsWorld* SpreadWorld() {
  auto* world = new CPhysicsWorld(kScale, 60);
  uint32_t seed = 12345;
  auto next = [&seed](int32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return float((seed >> 8) % uint32_t(range));
  };
  for (int32_t i = 0; i < kDrawn; ++i) {
    world->CreateParticle(0, next(kWidth - 32) + 16, next(kHeight - 32) + 16, 0, 0, 0xFFFFFF, 1, 0);
  }
  return world;
}

void BM_DrawParticles(benchmark::State& state) {
  const int32_t sprite = StartDevice();
  if (sprite < 0) {
    state.SkipWithError("no headless OpenGL device");
    StopDevice();
    return;
  }
  CPhysicsWorld* world = SpreadWorld();
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    world->DrawParticles(0, 0, Sprite_Get(sprite), 0);
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  state.SetItemsProcessed(state.iterations() * kDrawn);
  delete world;
  StopDevice();
}
BENCHMARK(BM_DrawParticles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawSpriteSameCount(benchmark::State& state) {
  const int32_t sprite = StartDevice();
  if (sprite < 0) {
    state.SkipWithError("no headless OpenGL device");
    StopDevice();
    return;
  }
  CPhysicsWorld* world = SpreadWorld();
  std::vector<b2Vec2> places(world->particles.positions);
  delete world;
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    for (const b2Vec2& p : places) Draw_Sprite(nullptr, sprite, 0, p.x / kScale, p.y / kScale);
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  state.SetItemsProcessed(state.iterations() * kDrawn);
  StopDevice();
}
BENCHMARK(BM_DrawSpriteSameCount)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
