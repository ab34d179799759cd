// One frame of a room through the whole drawing pass on the headless
// OpenGL device: 1,000 instances of a 32 x 32 sprite, 500 on each of two
// instance layers, drawn by their default draw through the application
// surface (1280 x 720) into the window of the same size, then presented
// and waited for (one pixel read back). The pass alone: View_DrawFrame's
// CPU time on the benchmark's thread, the present kept out of the timing
// (the rasteriser's own threads are not counted).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/bench_game.h"
#include "runner/input/input_install.h"
#include "runner/instances/current_room.h"
#include "runner/instances/room_ids.h"
#include "runner/render/data_textures.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/rooms/room.h"
#include "runner/rooms/room_lifecycle.h"
#include "runner/sprites/sprite_table.h"
#include "runner/views/draw_frame.h"
#include "runner/views/views_install.h"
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
  uint32_t seed = 12345;
  auto next = [&seed](int32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % uint32_t(range));
  };
  for (int32_t k = 0; k < kInstances; ++k) {
    datafile::RoomInstanceEntry entry;
    entry.x = next(kWidth - kSize) + kSize / 2;
    entry.y = next(kHeight - kSize) + kSize / 2;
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

void BM_RoomFrame(benchmark::State& state) {
  if (!StartOnce()) return state.SkipWithError("no headless OpenGL device or no room");
  GpuAdapterDesc adapter;
  g_D3DDisplay.device->GetAdapterDesc(&adapter);
  state.SetLabel(adapter.description);
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    View_DrawFrame();
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
  }
  benchmark::DoNotOptimize(pixel);
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_RoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoomFramePass(benchmark::State& state) {
  if (!StartOnce()) return state.SkipWithError("no headless OpenGL device or no room");
  uint32_t pixel = 0;
  for (auto _ : state) {
    GR_D3D_BeginFrame();
    View_DrawFrame();
    state.PauseTiming();
    GR_D3D_PresentFrame(true);
    g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 1, 1}, &pixel);
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(pixel);
  state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_RoomFramePass)->Unit(benchmark::kMillisecond);

}  // namespace
