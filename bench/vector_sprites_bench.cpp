// Vector sprites on the headless OpenGL device: triangles per second
// through CSprite::DrawVector (a shape of 5,000 triangles in one solid
// colour, fringes off and on), beside the named baseline of the same
// number of 16-byte vertices written straight into the batch; and loading
// a vector data block of about 1 MB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/render/display.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"
#include "tools/datafile/vector_block.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kColumns = 50;  // cells of two triangles
constexpr int32_t kRows = 50;
constexpr int32_t kTriangles = kColumns * kRows * 2;

int32_t HeadlessDevice(const GpuBackend&, GpuDriverKind driver, IGpuDevice** device) {
  return Gpu_CreateDevice({GPU_BACKEND_GL_HEADLESS, nullptr}, driver, device);
}

bool Start() {
  GR_D3D_SetDeviceFactory(HeadlessDevice);
  GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, 0);
  if (g_D3DDisplay.device == nullptr) return false;
  GR_D3D_SetViewProjection(0, 0, float(kWidth), float(kHeight), 0);
  return true;
}

void Stop() {
  GR_D3D_Release();
  GR_Texture_FreeAll();
}

// A grid of cells (twips) as one primitive, its outline's top row fringed.
datafile::VectorBlockRecord Grid(int32_t columns, int32_t rows, float cell) {
  datafile::VectorPrimitiveRecord p;
  p.fill_style = 0;
  for (int32_t y = 0; y <= rows; ++y) {
    for (int32_t x = 0; x <= columns; ++x) {
      p.fill_vertices.push_back(float(x) * cell);
      p.fill_vertices.push_back(float(y) * cell);
      p.fill_fringe_offsets.push_back(0.0f);
      p.fill_fringe_offsets.push_back(y == 0 ? -1.0f : 0.0f);
    }
  }
  const auto at = [columns](int32_t x, int32_t y) { return uint16_t(y * (columns + 1) + x); };
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < columns; ++x) {
      p.fill_triangles.insert(p.fill_triangles.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1),
                                                       at(x, y), at(x + 1, y + 1), at(x, y + 1)});
      // Every cell edge fringed, so fringes weigh as in a detailed shape.
      p.fill_fringe_edges.insert(p.fill_fringe_edges.end(), {at(x, y), at(x + 1, y)});
    }
  }
  datafile::VectorItemRecord shape;
  shape.kind = 1;
  shape.subshapes = {{{datafile::VectorFillRecord{}}, {}, {p}}};
  datafile::VectorBlockRecord block;
  block.version = 6;
  block.items = {shape};
  block.bounds[1] = float(columns) * cell;
  block.bounds[3] = float(rows) * cell;
  block.frames.resize(1);
  block.frames[0].objects.resize(1);
  block.frames[0].objects[0].item = 0;
  return block;
}

void BM_DrawVector(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no OpenGL device through EGL");
    return;
  }
  // One-pixel cells, so rasterising weighs little, as for the baseline's
  // thin triangles.
  const std::vector<uint8_t> bytes = datafile::VectorBlockBytes(Grid(kColumns, kRows, 20.0f));
  {
    CSprite sprite;
    sprite.LoadVectorData(bytes.data(), bytes.size(), 0, 0);
    g_DrawState.vector_antialias = state.range(0) != 0;
    for (auto _ : state) {
      sprite.DrawVector(0, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
      GR_D3D_FlushVerts();
    }
    g_DrawState.vector_antialias = false;
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
  Stop();
}
BENCHMARK(BM_DrawVector)->ArgName("fringes")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Baseline: the same triangles (one-pixel cells at 10, 10), made once and
// copied straight into the batch.
void BM_BatchTrianglesBaseline(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no OpenGL device through EGL");
    return;
  }
  std::vector<Vertex16> vertices;
  for (int32_t y = 0; y < kRows; ++y) {
    for (int32_t x = 0; x < kColumns; ++x) {
      const float l = 10.0f + float(x), t = 10.0f + float(y);
      for (const auto& [vx, vy] : {std::pair{l, t}, {l + 1, t}, {l + 1, t + 1}, {l, t},
                                   {l + 1, t + 1}, {l, t + 1}}) {
        vertices.push_back({vx, vy, 0.0f, 0xFF0000FF});
      }
    }
  }
  const auto count = int32_t(vertices.size());
  for (auto _ : state) {
    void* out = GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, 16, count);
    std::memcpy(out, vertices.data(), vertices.size() * sizeof(Vertex16));
    GR_D3D_FlushVerts();
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
  Stop();
}
BENCHMARK(BM_BatchTrianglesBaseline)->Unit(benchmark::kMicrosecond);

// A block of about 1 MB: one shape of 160 x 160 cells.
void BM_LoadBlock1MB(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no OpenGL device through EGL");
    return;
  }
  const int32_t side = int32_t(BenchSmoke_Pick(160, 10));
  const std::vector<uint8_t> bytes = datafile::VectorBlockBytes(Grid(side, side, 20.0f));
  for (auto _ : state) {
    CSprite sprite;
    benchmark::DoNotOptimize(sprite.LoadVectorData(bytes.data(), bytes.size(), 0, 0));
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
  state.counters["block_bytes"] = double(bytes.size());
  Stop();
}
BENCHMARK(BM_LoadBlock1MB)->Unit(benchmark::kMillisecond);

}  // namespace
