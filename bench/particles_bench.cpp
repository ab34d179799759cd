// Particle systems of 1,000 and 10,000 live particles: the update of one
// frame, and the update with the drawing of one frame (the particles as
// shape quads through the vertex batch, flushed, presented and one pixel
// read back) beside the same number of plain quads written through the
// batch in the same frame (the baseline: compare bench/gpu_quads_bench,
// the device alone). The LOVE row runs LOVE 11.4's ParticleSystem with the
// same count when love is installed and gives the ratio of the two updates.
// The update-and-draw LOVE row draws the same system into a 1280 x 720
// window on Xvfb each frame (vsync off), after the same warm-up frames and
// over as many frames as ours, and gives the ratios of the CPU
// per frame of the drawing thread (runner_over_love) and of the whole
// process (runner_over_love_process, the rasteriser's threads included)
// against the update-and-draw row's.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "bench/support/love_run.h"
#include "runner/base/memory_manager.h"
#include "runner/base/random.h"
#include "runner/particles/particle_draw.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particle_types.h"
#include "runner/render/builtin_images.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "tests/platform/xvfb_server.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

int32_t HeadlessDevice(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  return Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, device);
}

// Both update-and-draw rows measure the same frames of the same scene:
// the particles fall out of the frame over a few hundred frames, so the
// drawing's cost depends on which frames are measured.
int64_t WarmFrames() { return BenchSmoke_Pick(30, 2); }
int64_t MeasuredFrames() { return BenchSmoke_Pick(300, 10); }

// The heap as the runner sets it at startup: pools on, and freed memory
// kept rather than given back, so the driver's per-frame blocks reuse
// pages instead of faulting in fresh ones every frame.
void PrepareRunner() { MemoryManager::EnablePools(); }

// A system of `count` particles that live through the whole run: moving,
// turning and fading, in a region over the frame.
int32_t MakeSystem(int32_t count) {
  PrepareRunner();
  Random_SetSeed(1);
  const int32_t type = ParticleType_Create();
  ParticleType_SetShape(type, 1);
  ParticleType_SetLife(type, 1000000, 1000000);
  ParticleType_SetSpeed(type, 1, 3, 0, 0.5f);
  ParticleType_SetDirection(type, 0, 360, 0.5f, 10);
  ParticleType_SetGravity(type, 0.1f, 270);
  ParticleType_SetSize(type, 0.2f, 0.4f, 0, 0.05f);
  ParticleType_SetColour2(type, 0xFFFFFF, 0x4080FF);
  ParticleType_SetAlpha2(type, 1, 0);
  const int32_t system = ParticleSystem_Create(-1, true);
  const int32_t emitter = ParticleEmitter_Create(system);
  ParticleEmitter_SetRegion(system, emitter, 0, kWidth, 0, kHeight, EMITTER_RECTANGLE,
                            DISTRIBUTION_LINEAR);
  ParticleEmitter_Burst(system, emitter, type, count);
  return system;
}

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU time of this thread, as the LOVE program measures its own.
double UpdateMicros(int32_t system, int32_t frames) {
  const double start = Seconds(CLOCK_THREAD_CPUTIME_ID);
  for (int32_t k = 0; k < frames; ++k) ParticleSystem_Update(system);
  return (Seconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1e6 / frames;
}

void BM_ParticleUpdate(benchmark::State& state) {
  const int32_t system = MakeSystem(int32_t(state.range(0)));
  for (auto _ : state) ParticleSystem_Update(system);
  state.counters["live"] = ParticleSystem_ParticleCount(system);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  Particle_Init();
}
BENCHMARK(BM_ParticleUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Particles on straight paths (no turning, wiggle or gravity), fading: the
// direction's cosine and sine stay those of the step before.
void BM_ParticleUpdateStraight(benchmark::State& state) {
  PrepareRunner();
  Random_SetSeed(1);
  const int32_t type = ParticleType_Create();
  ParticleType_SetLife(type, 1000000, 1000000);
  ParticleType_SetSpeed(type, 1, 3, 0, 0.5f);
  ParticleType_SetDirection(type, 0, 360, 0, 0);
  ParticleType_SetAlpha2(type, 1, 0);
  const int32_t system = ParticleSystem_Create(-1, true);
  const int32_t emitter = ParticleEmitter_Create(system);
  ParticleEmitter_SetRegion(system, emitter, 0, kWidth, 0, kHeight, EMITTER_RECTANGLE,
                            DISTRIBUTION_LINEAR);
  ParticleEmitter_Burst(system, emitter, type, int32_t(state.range(0)));
  for (auto _ : state) ParticleSystem_Update(system);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  Particle_Init();
}
BENCHMARK(BM_ParticleUpdateStraight)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

bool StartBackEnd() {
  PrepareRunner();
  GR_D3D_SetBuiltinTextureTable(g_BuiltinImageTable, g_BuiltinImageTableSize);
  GR_D3D_SetDeviceFactory(HeadlessDevice);
  GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, DISPLAY_INTERPOLATE);
  if (g_D3DDisplay.device == nullptr) return false;
  Particle_CreateShapeTextures();
  return true;
}

void StopBackEnd() {
  Particle_FreeAll();
  GR_D3D_Release();
  GR_Texture_FreeAll();
}

// Ours per particle count: CPU seconds per frame of the thread and process.
std::map<int64_t, std::pair<double, double>> g_update_draw;

void BM_ParticleUpdateDraw(benchmark::State& state) {
  if (!StartBackEnd()) {
    state.SkipWithError("no headless OpenGL device");
    StopBackEnd();
    return;
  }
  const int32_t system = MakeSystem(int32_t(state.range(0)));
  uint32_t pixel = 0;
  const auto frame = [&] {
    GR_D3D_BeginFrame();
    ParticleSystem_Update(system);
    ParticleSystem_Draw(system);
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  };
  for (int64_t k = 0; k < WarmFrames(); ++k) frame();
  const double thread = Seconds(CLOCK_THREAD_CPUTIME_ID);
  const double process = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) frame();
  benchmark::DoNotOptimize(pixel);
  const double frames = double(state.iterations());
  const std::pair<double, double> figures = {(Seconds(CLOCK_THREAD_CPUTIME_ID) - thread) / frames,
                                             (Seconds(CLOCK_PROCESS_CPUTIME_ID) - process) / frames};
  g_update_draw[state.range(0)] = figures;
  state.counters["thread_us_per_frame"] = figures.first * 1e6;
  state.counters["process_us_per_frame"] = figures.second * 1e6;
  state.SetItemsProcessed(state.iterations() * state.range(0));
  StopBackEnd();
}
BENCHMARK(BM_ParticleUpdateDraw)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(MeasuredFrames());

// The baseline: as many quads of the same texture and size written through
// the batch, with nothing to update.
void BM_BatchQuads(benchmark::State& state) {
  if (!StartBackEnd()) {
    state.SkipWithError("no headless OpenGL device");
    StopBackEnd();
    return;
  }
  const int32_t count = int32_t(state.range(0));
  std::vector<float> corners;
  uint32_t seed = 12345;
  for (int32_t i = 0; i < 2 * count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    corners.push_back(float((seed >> 8) % uint32_t(i % 2 == 0 ? kWidth - 20 : kHeight - 20)));
  }
  D3DTexture* texture = Particle_ShapeTexture(1);
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    for (int32_t i = 0; i < count; ++i) {
      const float l = corners[2 * i], t = corners[2 * i + 1], r = l + 19.2f, b = t + 19.2f;
      auto* v =
          static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, texture, 24, 6));
      v[0] = {0, 0, 0xC0FFFFFFu, l, t, 0};
      v[1] = {1, 0, 0xC0FFFFFFu, r, t, 0};
      v[2] = {1, 1, 0xC0FFFFFFu, r, b, 0};
      v[3] = {1, 1, 0xC0FFFFFFu, r, b, 0};
      v[4] = {0, 1, 0xC0FFFFFFu, l, b, 0};
      v[5] = {0, 0, 0xC0FFFFFFu, l, t, 0};
    }
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  state.SetItemsProcessed(state.iterations() * count);
  StopBackEnd();
}
BENCHMARK(BM_BatchQuads)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// LOVE's update of the same count, measured inside LOVE over 300 frames,
// beside ours over as many; counters in microseconds of the updating
// thread's CPU and their ratio.
void BM_ParticleUpdate_Love(benchmark::State& state) {
  if (!std::filesystem::exists("/usr/bin/love")) {
    state.SkipWithError("love is not installed: no LOVE figures");
    return;
  }
  // LOVE needs a window even to update: a display of our own.
  test_support::XvfbServer server;
  if (server.display().empty()) return state.SkipWithError("Xvfb could not be started");
  const int32_t count = int32_t(state.range(0));
  const int32_t frames = 300;
  double love = 0.0;
  double ours = 0.0;
  for (auto _ : state) {
    const std::string command = "DISPLAY=" + server.display() +
                                " SDL_VIDEODRIVER=x11 /usr/bin/love " +
                                std::string(LOVE_PARTICLES_DIR) + " " + std::to_string(count) +
                                " " + std::to_string(frames) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("love did not start");
      return;
    }
    char line[128];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::sscanf(line, "update_us %lf", &love);
    }
    pclose(pipe);
    const int32_t system = MakeSystem(count);
    ours = UpdateMicros(system, frames);
    Particle_Init();
  }
  if (love <= 0.0) {
    state.SkipWithError("love gave no figure");
    return;
  }
  state.counters["runner_us"] = ours;
  state.counters["love_us"] = love;
  state.counters["runner_over_love"] = ours / love;
  std::printf("particles %d: runner %.1f us, LOVE %.1f us an update, ratio %.2f\n", count, ours,
              love, ours / love);
}
BENCHMARK(BM_ParticleUpdate_Love)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The LOVE program of the update-and-draw row: the system of the update
// row drawn each frame.
std::string UpdateDrawLoveMain(int32_t count) {
  const int64_t warm = WarmFrames();
  const int64_t frames = MeasuredFrames();
  return std::string(bench_love::CpuClocksLua()) + "local count, warm, frames = " +
         std::to_string(count) + ", " + std::to_string(warm) + ", " + std::to_string(frames) +
         "\nlocal out = arg[2]\n" + bench_love::FrameReportLua() + R"(local system
function love.load()
  local canvas = love.graphics.newCanvas(64, 64)
  love.graphics.setCanvas(canvas)
  love.graphics.circle("fill", 32, 32, 30)
  love.graphics.setCanvas()
  system = love.graphics.newParticleSystem(canvas, count)
  system:setParticleLifetime(1000, 1000)
  system:setPosition(640, 360)
  system:setEmissionArea("uniform", 640, 360)
  -- Ours move 1 to 3 pixels and fall 0.1 faster a frame, at 60 frames a
  -- second; each takes a size from 0.2 to 0.4.
  system:setSpeed(60, 180)
  system:setDirection(0)
  system:setSpread(2 * math.pi)
  system:setLinearAcceleration(0, 360, 0, 360)
  system:setSizes(0.2, 0.4)
  system:setSizeVariation(1)
  system:setColors(1, 1, 1, 1, 1, 1, 1, 0)
  system:emit(count)
end
function love.draw()
  system:update(1 / 60)
  love.graphics.draw(system)
  frame_drawn()
end
)";
}

void BM_ParticleUpdateDraw_Love(benchmark::State& state) {
  const auto count = int32_t(state.range(0));
  const auto ours = g_update_draw.find(state.range(0));
  bench_love::MeasureSceneBeside(state, "particles_bench_love_draw", UpdateDrawLoveMain(count),
                                 kWidth, kHeight,
                                 ours != g_update_draw.end() ? &ours->second : nullptr);
}
BENCHMARK(BM_ParticleUpdateDraw_Love)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmoke_Iterations(3));

}  // namespace
