// One frame of a room through the whole drawing pass on the headless
// OpenGL device: 1,000 instances of a 32 x 32 sprite, 500 on each of two
// instance layers, drawn by their default draw through the application
// surface (1280 x 720) into the window of the same size, then presented
// and waited for (one pixel read back). The pass alone: View_DrawFrame's
// CPU time on the benchmark's thread, the present kept out of the timing
// (the rasteriser's own threads are not counted). Counters give the
// thread's and the process's CPU time per frame.
// Beside them the same frame in LÖVE 11.4 (Debian's love, no dependency of
// the build) on a private Xvfb display with software OpenGL, vsync off: the
// room colour cleared and the 1,000 discs drawn from the same page in the
// same order, measured inside LÖVE; counters runner_over_love (drawing
// thread's CPU per frame) and runner_over_love_process (whole process's,
// the rasteriser's threads included); pass_thread_us is LÖVE's clear, draws
// and batch flush, which leave most of the driver's work to the present.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "bench/support/bench_temp.h"
#include "bench/support/love_run.h"
#include "tests/platform/xvfb_server.h"

#include "bench/support/bench_game.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/input/devices/input_install.h"
#include "runner/render/data_textures.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/views/screen/draw_frame.h"
#include "runner/views/views_install.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kInstances = 1000;
constexpr int32_t kFirstId = 100001;
constexpr int32_t kSize = 32;

int32_t HeadlessDevice(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  return Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, device);
}

// A soft disc: opaque in the middle, clear at the edge.
datafile::PackerImage Disc() {
  datafile::PackerImage image{kSize, kSize, std::vector<uint8_t>(size_t(kSize) * kSize * 4)};
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      const int32_t dx = x - kSize / 2;
      const int32_t dy = y - kSize / 2;
      const int32_t alpha = 255 - (dx * dx + dy * dy) * 255 / (kSize * kSize / 4);
      uint8_t* p = &image.rgba[(size_t(y) * kSize + size_t(x)) * 4];
      p[0] = 0xFF;
      p[1] = 0xC0;
      p[2] = 0x40;
      p[3] = uint8_t(alpha < 0 ? 0 : alpha);
    }
  }
  return image;
}

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The instances' places, as the room records them: x then y of each.
std::vector<int32_t> Places() {
  std::vector<int32_t> places;
  uint32_t seed = 12345;
  auto next = [&seed](int32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % uint32_t(range));
  };
  for (int32_t k = 0; k < kInstances; ++k) {
    places.push_back(next(kWidth - kSize) + kSize / 2);
    places.push_back(next(kHeight - kSize) + kSize / 2);
  }
  return places;
}

std::vector<uint8_t> BuildGame() {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.last_instance_id = kFirstId + kInstances;
  header.window_width = kWidth;
  header.window_height = kHeight;
  header.room_order = {0};
  w.Gen8(header);
  w.Strg();
  const datafile::PackedPage page = datafile::PackTexturePage({Disc()}, 0);
  const std::vector<datafile::Label> entries = w.Tpag(page.entries);
  w.Txtr({{0, 0, page.png}});
  datafile::SpriteRecord sprite;
  sprite.name = "spr_bee";
  sprite.width = sprite.height = kSize;
  sprite.box_right = sprite.box_bottom = kSize - 1;
  sprite.x_origin = sprite.y_origin = kSize / 2;
  sprite.frames = {entries[0]};
  datafile::WriteSprt(w, {sprite});
  datafile::Object object;
  object.name = "obj_bee";
  object.sprite = 0;
  w.Objt({object});
  datafile::RoomRecord room;
  room.name = "rm_hive";
  room.width = kWidth;
  room.height = kHeight;
  room.version = 2;
  room.colour = 0x302010;
  for (int32_t k = 0; k < 2; ++k) {
    datafile::RoomLayerRecord layer;
    layer.name = k == 0 ? "Instances_top" : "Instances";
    layer.id = k + 1;
    layer.kind = 2;
    layer.depth = k * 100;
    room.layers.push_back(layer);
  }
  const std::vector<int32_t> places = Places();
  for (int32_t k = 0; k < kInstances; ++k) {
    datafile::RoomInstanceEntry entry;
    entry.x = places[size_t(2 * k)];
    entry.y = places[size_t(2 * k + 1)];
    entry.id = kFirstId + k;
    room.instances.push_back(entry);
    room.layers[size_t(k % 2)].instance_ids.push_back(entry.id);
  }
  w.Room({room});
  return w.Finish();
}

// The back end, the game loaded and its room started, once for the
// program's life.
bool StartOnce() {
  static std::vector<uint8_t> image = BuildGame();
  static const bool started = [] {
    bench_game::PrepareRunner();
    Render_InstallServices();
    Sprites_InstallServices();
    Input_InstallServices();
    Views_InstallServices();
    GR_D3D_SetDeviceFactory(HeadlessDevice);
    GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, DISPLAY_INTERPOLATE);
    if (g_D3DDisplay.device == nullptr || !bench_game::LoadGame(&image)) return false;
    Sprite_InitTextures();
    Room_SetLastInstanceId(kFirstId + kInstances);
    StartGame();
    return g_CurrentRoom != nullptr && g_CurrentRoom->layers.count == 2;
  }();
  return started;
}

// Our figures, for the LÖVE row's ratios: CPU seconds per frame.
double g_frame_thread = 0, g_frame_process = 0;

void BM_RoomFrame(benchmark::State& state) {
  if (!StartOnce()) return state.SkipWithError("no headless OpenGL device or no room");
  GpuAdapterDesc adapter;
  g_D3DDisplay.device->GetAdapterDesc(&adapter);
  state.SetLabel(adapter.description);
  uint32_t pixel = 0;
  // The first frames make the device's objects and compile its shaders.
  for (int32_t k = 0; k < 10; ++k) {
    GR_D3D_BeginFrame();
    View_DrawFrame();
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  const double thread = Seconds(CLOCK_THREAD_CPUTIME_ID);
  const double process = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    View_DrawFrame();
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  const double frames = double(state.iterations());
  g_frame_thread = (Seconds(CLOCK_THREAD_CPUTIME_ID) - thread) / frames;
  g_frame_process = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - process) / frames;
  state.counters["thread_us_per_frame"] = g_frame_thread * 1e6;
  state.counters["process_us_per_frame"] = g_frame_process * 1e6;
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_RoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoomFramePass(benchmark::State& state) {
  if (!StartOnce()) return state.SkipWithError("no headless OpenGL device or no room");
  uint32_t pixel = 0;
  double pass = 0;
  for (auto _ : state) {
    const double start = Seconds(CLOCK_THREAD_CPUTIME_ID);
    GR_D3D_BeginFrame();
    View_DrawFrame();
    pass += Seconds(CLOCK_THREAD_CPUTIME_ID) - start;
    state.PauseTiming();
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(pixel);
  state.counters["thread_us_per_pass"] = pass / double(state.iterations()) * 1e6;
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_RoomFramePass)->Unit(benchmark::kMillisecond);

// The LÖVE program: the page, the places, and per frame the clear in the
// room's colour and the discs of the deeper layer (odd instances), then
// the others, the batch flushed. It writes the drawing thread's and the
// process's CPU seconds per frame and the thread's for the drawing alone.
std::string LoveMain(const datafile::PackedPage& page) {
  const std::vector<int32_t> places = Places();
  std::string table;
  for (int32_t place : places) table += std::to_string(place) + ",";
  const auto& e = page.entries[0];
  const int32_t warm = int32_t(BenchSmoke_Pick(100, 2));
  const int32_t frames = int32_t(BenchSmoke_Pick(600, 20));
  return std::string(bench_love::CpuClocksLua()) + "local places = {" + table + "}\n" +
         "local entry = {" + std::to_string(e.x) + "," + std::to_string(e.y) + "," +
         std::to_string(e.width) + "," + std::to_string(e.height) + "}\n" +
         "local warm, frames = " + std::to_string(warm) + ", " + std::to_string(frames) + "\n" +
         R"(local out = arg[2]
local page, quad
local frame, thread0, process0, drawing = 0, 0, 0, 0
function love.load()
  page = love.graphics.newImage("page.png")
  local pw, ph = page:getDimensions()
  quad = love.graphics.newQuad(entry[1], entry[2], entry[3], entry[4], pw, ph)
end
function love.draw()
  local start = thread_cpu()
  love.graphics.clear(0x10 / 255, 0x20 / 255, 0x30 / 255, 1)
  for layer = 1, 0, -1 do
    for k = layer, #places / 2 - 1, 2 do
      love.graphics.draw(page, quad, places[2 * k + 1] - 16, places[2 * k + 2] - 16)
    end
  end
  love.graphics.flushBatch()
  frame = frame + 1
  if frame > warm then drawing = drawing + thread_cpu() - start end
  if frame == warm then thread0, process0 = thread_cpu(), process_cpu() end
  if frame == warm + frames then
    local f = io.open(out, "w")
    f:write(string.format("%.9f %.9f %.9f", (thread_cpu() - thread0) / frames,
      (process_cpu() - process0) / frames, drawing / frames))
    f:close()
    love.event.quit()
  end
end
)";
}

void BM_RoomFrame_Love(benchmark::State& state) {
  if (!bench_love::Installed()) return state.SkipWithError("love is not installed: no LÖVE figures");
  test_support::XvfbServer server;
  if (server.display().empty()) return state.SkipWithError("Xvfb could not be started");
  namespace fs = std::filesystem;
  const fs::path game = BenchTempPath("room_frame_bench_love");
  fs::create_directories(game);
  const datafile::PackedPage page = datafile::PackTexturePage({Disc()}, 0);
  std::ofstream(game / "page.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(page.png.data()), std::streamsize(page.png.size()));
  std::ofstream(game / "main.lua") << LoveMain(page);
  std::ofstream(game / "conf.lua") << bench_love::SceneConf(kWidth, kHeight);
  const std::vector<double> m = bench_love::MeasureScene(state, game, server.display(), 3);
  fs::remove_all(game);
  if (m.empty()) return;
  const double t = m[0], p = m[1], d = m[2];
  state.counters["thread_us_per_frame"] = t * 1e6;
  state.counters["process_us_per_frame"] = p * 1e6;
  state.counters["pass_thread_us"] = d * 1e6;
  if (g_frame_thread > 0) {
    state.counters["runner_over_love"] = g_frame_thread / t;
    state.counters["runner_over_love_process"] = g_frame_process / p;
  }
}
BENCHMARK(BM_RoomFrame_Love)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmoke_Iterations(3));

}  // namespace
