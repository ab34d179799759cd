// mp_grid_path on a 256 x 256 grid with walls (diagonal steps on) against
// a plain breadth-first search over a std::vector<int> with the same
// neighbour rule and walk back, side by side; the second reports how many
// times longer the grid's search takes.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <vector>

#include "runner/instances/motion_grid.h"
#include "runner/instances/path.h"

namespace {

constexpr int32_t kSide = 256;
constexpr int32_t kCell = 4;

double g_grid_ns = 0;

// Vertical walls every 32 columns, each with one gap, alternately at the
// bottom and the top: the route snakes through the whole grid.
bool Wall(int32_t column, int32_t row) {
  if (column % 32 != 16) return false;
  const bool gap_low = (column / 32) % 2 == 0;
  return gap_low ? row < kSide - 4 : row >= 4;
}

// CPU time of this thread: the ratio holds on a busy machine.
double CpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

void BM_MotionGridPath(benchmark::State& state) {
  const int32_t index = MotionGrid_Create(0, 0, kSide, kSide, kCell, kCell);
  CGrid* grid = MotionGrid_Get(index);
  for (int32_t c = 0; c < kSide; ++c) {
    for (int32_t r = 0; r < kSide; ++r) grid->Cell(c, r) = Wall(c, r) ? -1 : 0;
  }
  CPath path;
  const int32_t far = kSide * kCell - 2;
  const double start = CpuNanoseconds();
  for (auto _ : state) {
    const bool found = MotionGrid_Path(index, &path, 1, 1, far, far, true);
    benchmark::DoNotOptimize(found);
  }
  g_grid_ns = (CpuNanoseconds() - start) / double(state.iterations());
  state.counters["points"] = double(path.GetPointCount());
  MotionGrid_FreeAll();
}
BENCHMARK(BM_MotionGridPath)->Unit(benchmark::kMicrosecond);

// The same search on plain vectors: distances from the start, then the
// route's cells walked back from the goal.
void BM_PlainBfsPath(benchmark::State& state) {
  constexpr int32_t kColumn[] = {-1, 1, 0, 0, -1, -1, 1, 1};
  constexpr int32_t kRow[] = {0, 0, -1, 1, 1, -1, 1, -1};
  std::vector<int> cells(static_cast<size_t>(kSide * kSide));
  for (int32_t c = 0; c < kSide; ++c) {
    for (int32_t r = 0; r < kSide; ++r) cells[size_t(c * kSide + r)] = Wall(c, r) ? -1 : 0;
  }
  std::vector<int> queue(cells.size());
  std::vector<int> route;
  const int goal = (kSide - 1) * kSide + (kSide - 1);
  const auto free_cell = [&](int c, int r) {
    return c >= 0 && c < kSide && r >= 0 && r < kSide && cells[size_t(c * kSide + r)] == 0;
  };
  const double begin = CpuNanoseconds();
  for (auto _ : state) {
    size_t head = 0, tail = 0;
    cells[0] = 1;
    queue[tail++] = 0;
    while (head < tail) {
      const int at = queue[head++];
      if (at == goal) break;
      const int c = at / kSide, r = at % kSide;
      bool open[8];
      for (int s = 0; s < 8; ++s) open[s] = free_cell(c + kColumn[s], r + kRow[s]);
      for (int s = 0; s < 8; ++s) {
        if (!open[s]) continue;
        if (s >= 4 && !(open[kRow[s] > 0 ? 3 : 2] && open[kColumn[s] > 0 ? 1 : 0])) continue;
        const int next = (c + kColumn[s]) * kSide + r + kRow[s];
        cells[size_t(next)] = cells[size_t(at)] + 1;
        queue[tail++] = next;
      }
    }
    route.clear();
    for (int at = goal; at != 0;) {
      route.push_back(at);
      const int c = at / kSide, r = at % kSide;
      int back = -1;
      for (int s = 0; s < 8 && back < 0; ++s) {
        const int pc = c + kColumn[s], pr = r + kRow[s];
        if (pc < 0 || pc >= kSide || pr < 0 || pr >= kSide) continue;
        if (cells[size_t(pc * kSide + pr)] != cells[size_t(at)] - 1) continue;
        if (s >= 4 && (cells[size_t(c * kSide + pr)] < 0 || cells[size_t(pc * kSide + r)] < 0)) continue;
        back = pc * kSide + pr;
      }
      if (back < 0) break;
      at = back;
    }
    for (int& cell : cells) cell = cell > 0 ? 0 : cell;
    benchmark::DoNotOptimize(route.data());
  }
  const double own = (CpuNanoseconds() - begin) / double(state.iterations());
  if (g_grid_ns > 0 && own > 0) state.counters["grid_over_plain"] = g_grid_ns / own;
  state.counters["points"] = double(route.size() + 1);
}
BENCHMARK(BM_PlainBfsPath)->Unit(benchmark::kMicrosecond);

}  // namespace
