// mp_grid_path on square grids of 128, 256 and 512 cells a side with walls
// (diagonal steps on) against a plain breadth-first search over a
// std::vector<int> with the same neighbour rule and walk back, side by
// side; the second reports how many times longer the grid's search takes.
// Both report their CPU time per cell: it stays level as the grid grows
// when the search is linear in the cells.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <map>
#include <vector>

#include "runner/world/instances/motion_grid.h"
#include "runner/world/instances/path.h"

namespace {

constexpr int32_t kCell = 4;

// The grid's mean CPU nanoseconds a search, by side.
std::map<int32_t, double> g_grid_ns;

// Vertical walls every 32 columns, each with one gap, alternately at the
// bottom and the top: the route snakes through the whole grid.
bool Wall(int32_t side, int32_t column, int32_t row) {
  if (column % 32 != 16) return false;
  const bool gap_low = (column / 32) % 2 == 0;
  return gap_low ? row < side - 4 : row >= 4;
}

// CPU time of this thread: the ratio holds on a busy machine.
double CpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

void BM_MotionGridPath(benchmark::State& state) {
  const auto side = int32_t(state.range(0));
  const int32_t index = MotionGrid_Create(0, 0, side, side, kCell, kCell);
  CGrid* grid = MotionGrid_Get(index);
  for (int32_t c = 0; c < side; ++c) {
    for (int32_t r = 0; r < side; ++r) grid->Cell(c, r) = Wall(side, c, r) ? -1 : 0;
  }
  CPath path;
  const int32_t far = side * kCell - 2;
  const double start = CpuNanoseconds();
  for (auto _ : state) {
    const bool found = MotionGrid_Path(index, &path, 1, 1, far, far, true);
    benchmark::DoNotOptimize(found);
  }
  const double ns = (CpuNanoseconds() - start) / double(state.iterations());
  g_grid_ns[side] = ns;
  state.counters["ns_per_cell"] = ns / double(side * side);
  state.counters["points"] = double(path.GetPointCount());
  MotionGrid_FreeAll();
}
BENCHMARK(BM_MotionGridPath)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

// The same search on plain vectors: distances from the start, then the
// route's cells walked back from the goal.
void BM_PlainBfsPath(benchmark::State& state) {
  const auto side = int32_t(state.range(0));
  constexpr int32_t kColumn[] = {-1, 1, 0, 0, -1, -1, 1, 1};
  constexpr int32_t kRow[] = {0, 0, -1, 1, 1, -1, 1, -1};
  std::vector<int> cells(static_cast<size_t>(side * side));
  for (int32_t c = 0; c < side; ++c) {
    for (int32_t r = 0; r < side; ++r) cells[size_t(c * side + r)] = Wall(side, c, r) ? -1 : 0;
  }
  std::vector<int> queue(cells.size());
  std::vector<int> route;
  const int goal = (side - 1) * side + (side - 1);
  const auto free_cell = [&](int c, int r) {
    return c >= 0 && c < side && r >= 0 && r < side && cells[size_t(c * side + r)] == 0;
  };
  const double begin = CpuNanoseconds();
  for (auto _ : state) {
    size_t head = 0, tail = 0;
    cells[0] = 1;
    queue[tail++] = 0;
    while (head < tail) {
      const int at = queue[head++];
      if (at == goal) break;
      const int c = at / side, r = at % side;
      bool open[8];
      for (int s = 0; s < 8; ++s) open[s] = free_cell(c + kColumn[s], r + kRow[s]);
      for (int s = 0; s < 8; ++s) {
        if (!open[s]) continue;
        if (s >= 4 && !(open[kRow[s] > 0 ? 3 : 2] && open[kColumn[s] > 0 ? 1 : 0])) continue;
        const int next = (c + kColumn[s]) * side + r + kRow[s];
        cells[size_t(next)] = cells[size_t(at)] + 1;
        queue[tail++] = next;
      }
    }
    route.clear();
    for (int at = goal; at != 0;) {
      route.push_back(at);
      const int c = at / side, r = at % side;
      int back = -1;
      for (int s = 0; s < 8 && back < 0; ++s) {
        const int pc = c + kColumn[s], pr = r + kRow[s];
        if (pc < 0 || pc >= side || pr < 0 || pr >= side) continue;
        if (cells[size_t(pc * side + pr)] != cells[size_t(at)] - 1) continue;
        if (s >= 4 && (cells[size_t(c * side + pr)] < 0 || cells[size_t(pc * side + r)] < 0)) continue;
        back = pc * side + pr;
      }
      if (back < 0) break;
      at = back;
    }
    for (int& cell : cells) cell = cell > 0 ? 0 : cell;
    benchmark::DoNotOptimize(route.data());
  }
  const double own = (CpuNanoseconds() - begin) / double(state.iterations());
  const double grid_ns = g_grid_ns[side];
  if (grid_ns > 0 && own > 0) state.counters["grid_over_plain"] = grid_ns / own;
  state.counters["ns_per_cell"] = own / double(side * side);
  state.counters["points"] = double(route.size() + 1);
}
BENCHMARK(BM_PlainBfsPath)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace
