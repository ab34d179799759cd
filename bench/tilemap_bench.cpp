// A 100 x 100-cell tilemap of 16 x 16 tiles on the headless OpenGL device,
// every cell visible: the fast road writing the map's quads straight into
// the batch, against the same tiles drawn one by one as part images of the
// tileset's texture. Counters: tiles per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/graphics/sprites/background.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/render/display.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"
#include "runner/views/screen/draw_tilemap.h"
#include "runner/world/rooms/layer.h"

namespace {

// Each iteration draws all 100 x 100 = 10,000 cells.
constexpr int32_t kCells = 100;
constexpr int32_t kTile = 16;
// The map's side in pixels: 100 cells of 16 = 1,600.
constexpr int32_t kSide = kCells * kTile;
// Cells use tiles 1 to 15; the tileset holds kTiles + 1 = 16 tiles, so 15 is the last valid index.
constexpr int32_t kTiles = 15;

int32_t HeadlessDevice(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  return Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, device);
}

// A one-tileset world for both benchmarks, ready only when ok is true. frames and cells are owned
// here while tileset and map point into them, so they must stay unchanged while drawing.
struct Scene {
  std::vector<int32_t> frames;
  std::vector<uint32_t> cells;
  CLayerTilemapElement map;
  CBackground* tileset = nullptr;
  bool ok = false;

  Scene() {
    // The heap as the runner sets it at startup, so the driver's per-frame
    // blocks reuse pages rather than fault in fresh ones every frame.
    MemoryManager::EnablePools();
    GR_D3D_SetDeviceFactory(HeadlessDevice);
    GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, 1280, 720, 0);
    if (g_D3DDisplay.device == nullptr) return;
    // The view is 32,000 pixels square, so the whole 1,600-pixel map lies inside it and no cell is
    // culled.
    GR_D3D_SetViewProjection(0, 0, float(kSide) * 20.0f, float(kSide) * 20.0f, 0);
    std::vector<uint32_t> pixels(64 * 64);
    // Every pixel is opaque, with colour bits scrambled from its index so that neighbouring tiles
    // differ.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u);
    // One frame per tile (frames_per_tile is 1), 0 to 15. tile_frames reads these int32 values
    // through a byte pointer.
    for (int32_t i = 0; i <= kTiles; ++i) frames.push_back(i);
    BackgroundTable& t = g_BackgroundTable;
    // The background table is built by hand with a single slot, which map.tileset_index 0 refers
    // to. Background_Free in the destructor releases it.
    t.items = static_cast<CBackground**>(MM_Alloc(sizeof(CBackground*)));
    t.names = static_cast<char**>(MM_Alloc(sizeof(char*)));
    t.count = t.capacity = 1;
    tileset = new CBackground();
    tileset->tile_width = tileset->tile_height = kTile;
    // The 64-pixel texture holds 4 columns of 16-pixel tiles, in 4 rows: 16 tiles.
    tileset->columns = 4;
    tileset->tile_count = kTiles + 1;
    tileset->frames_per_tile = 1;
    tileset->tile_frames = reinterpret_cast<const uint8_t*>(frames.data());
    tileset->texture_id = GR_Texture_CreateFromPixels(64, 64, pixels.data(), 64 * 64 * 4);
    t.items[0] = tileset;
    // Cell i gets tile 1 + i % 15, so cell 0 has tile 1, cell 14 has tile 15 and cell 15 has tile
    // 1 again.
    for (int32_t i = 0; i < kCells * kCells; ++i) cells.push_back(uint32_t(1 + i % kTiles));
    map.tileset_index = 0;
    map.width = map.height = kCells;
    map.cells = cells.data();
    ok = true;
  }
  ~Scene() {
    // map.cells points into this Scene's vector, so it is cleared before the tables and device are
    // torn down.
    map.cells = nullptr;
    Background_Free();
    GR_D3D_Release();
    GR_Texture_FreeAll();
  }
};

void BM_TilemapFastRoad(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("no headless device");
    return;
  }
  for (auto _ : state) {
    // One call covers the whole map's rectangle. The flush sends the batch each iteration, so the
    // device's work is timed too.
    View_DrawTilemap({0, 0, kSide, kSide}, nullptr, &scene.map, 0.0f, 0.0f, 0.0f);
    GR_D3D_FlushVerts();
  }
  // The rate is 10,000 tiles times iterations over the elapsed time.
  state.counters["tiles/s"] =
      benchmark::Counter(double(kCells) * kCells, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TilemapFastRoad)->Unit(benchmark::kMillisecond);

void BM_TilemapAsSprites(benchmark::State& state) {
  Scene scene;
  if (!scene.ok) {
    state.SkipWithError("no headless device");
    return;
  }
  for (auto _ : state) {
    for (int32_t row = 0; row < kCells; ++row) {
      for (int32_t col = 0; col < kCells; ++col) {
        // The source rectangle comes from the tile index on the 4-column sheet. For example, tile
        // 6 is column 2, row 1, so its top-left is (32, 16).
        const int32_t tile = int32_t(scene.cells[size_t(row) * kCells + col]);
        scene.tileset->DrawPart(float((tile % 4) * kTile), float((tile / 4) * kTile), kTile, kTile,
                                float(col * kTile), float(row * kTile), 1.0f, 1.0f, 0xFFFFFF,
                                1.0f);
      }
    }
    GR_D3D_FlushVerts();
  }
  state.counters["tiles/s"] =
      benchmark::Counter(double(kCells) * kCells, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TilemapAsSprites)->Unit(benchmark::kMillisecond);

}  // namespace
