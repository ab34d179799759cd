// Data-structure storage: the text form of a 10,000-item list and of a
// 100 x 100 grid written and read back, beside the JSON text of a map of
// the same 10,000 numbers encoded and decoded (and CPython's round trip of
// that map as a dict, the baseline); and a grid's sum and region
// add over 1000 x 1000 cells against a plain loop over std::vector<double>.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "runner/base/memory_manager.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_json.h"
#include "runner/ds/ds_list.h"

namespace {

void FillList(CDS_List* list) {
  for (int32_t i = 0; i < 10000; ++i) {
    RValue v;
    RValue_SetReal(&v, i * 0.5);
    list->Add(&v);
  }
}

void FillGrid(CDS_Grid* grid) {
  for (int32_t x = 0; x < grid->width; ++x) {
    for (int32_t y = 0; y < grid->height; ++y) {
      RValue v;
      RValue_SetReal(&v, x + y * 0.25);
      DSGrid_SetCell(grid, x, y, &v);
    }
  }
}

template <typename T>
void WriteRead(benchmark::State& state, const T& source, T* target) {
  for (auto _ : state) {
    char* text = nullptr;
    source.WriteToString(&text);
    benchmark::DoNotOptimize(target->ReadFromString(text, false));
    MM_Free(text);
  }
}

void BM_ListText(benchmark::State& state) {
  CDS_List list;
  FillList(&list);
  CDS_List back;
  WriteRead(state, list, &back);
}
BENCHMARK(BM_ListText);

void BM_GridText(benchmark::State& state) {
  CDS_Grid grid(100, 100);
  FillGrid(&grid);
  CDS_Grid back(0, 0);
  WriteRead(state, grid, &back);
}
BENCHMARK(BM_GridText);

// The process's processor time: the machine may be shared, so both sides
// of the comparison are timed so.
double ProcessCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// json_encode's and json_decode's work: the map's text, and a new map of it;
// with the memory pools on, as the runner starts them. The mean processor
// time of a round trip is kept for the comparison below.
double g_map_json_ns = 0;

void BM_MapJson(benchmark::State& state) {
  MemoryManager::EnablePools();
  const int32_t map = DsMap_Create();
  for (int32_t i = 0; i < 10000; ++i) {
    DsMap_AddReal(map, ("k" + std::to_string(i)).c_str(), i * 0.5);
  }
  const double start = ProcessCpuNs();
  for (auto _ : state) {
    char* text = nullptr;
    JSON_MapToText(map, &text);
    const int32_t back = JSON_TextToDsMap(text, -1);
    benchmark::DoNotOptimize(back);
    DsMap_Destroy(back);
    MM_Free(text);
  }
  if (state.iterations() > 0) g_map_json_ns = (ProcessCpuNs() - start) / double(state.iterations());
  DS_FreeAll();
}
BENCHMARK(BM_MapJson);

// CPython's json.loads(json.dumps(d)) of a dict of the same 10,000 keys and
// numbers, timed by the interpreter itself over as many runs (its start is
// not counted); the mean processor time per run.
void BM_MapJson_Python(benchmark::State& state) {
  const std::string command =
      "python3 -c 'import json, sys, time\n"
      "d = {\"k%d\" % i: i * 0.5 for i in range(10000)}\n"
      "n = int(sys.argv[1])\n"
      "json.loads(json.dumps(d))\n"
      "t = time.process_time()\n"
      "for _ in range(n): json.loads(json.dumps(d))\n"
      "print((time.process_time() - t) * 1000 / n)' " +
      std::to_string(std::max<int64_t>(state.max_iterations, 1) * 20);
  FILE* python = popen(command.c_str(), "r");
  double python_ms = 0;
  const bool read = python != nullptr && std::fscanf(python, "%lf", &python_ms) == 1;
  const bool ended = python != nullptr && pclose(python) == 0;
  if (!read || !ended) {
    state.SkipWithError("python3 did not run the round trip");
    return;
  }
  for (auto _ : state) state.SetIterationTime(python_ms / 1000.0);
  if (g_map_json_ns > 0) state.counters["runner_over_python"] = g_map_json_ns / (python_ms * 1e6);
}
BENCHMARK(BM_MapJson_Python)
    ->Iterations(BenchSmoke_Iterations(5))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_GridSum(benchmark::State& state) {
  CDS_Grid grid(1000, 1000);
  FillGrid(&grid);
  RValue result;
  RValue_SetUndefined(&result);
  for (auto _ : state) {
    grid.GetSum(&result, 0, 0, 999, 999);
    benchmark::DoNotOptimize(result.real);
  }
}
BENCHMARK(BM_GridSum);

void BM_GridRegionAdd(benchmark::State& state) {
  CDS_Grid grid(1000, 1000);
  RValue one;
  RValue_SetReal(&one, 1.0);
  for (auto _ : state) {
    grid.RegionOp(DS_GRID_ADD, 0, 0, 999, 999, &one);
    benchmark::DoNotOptimize(grid.cells);
  }
}
BENCHMARK(BM_GridRegionAdd);

void BM_VectorSum(benchmark::State& state) {
  std::vector<double> cells(1000 * 1000, 0.25);
  for (auto _ : state) {
    double sum = 0;
    for (double c : cells) sum += c;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_VectorSum);

void BM_VectorAdd(benchmark::State& state) {
  std::vector<double> cells(1000 * 1000, 0.25);
  for (auto _ : state) {
    for (double& c : cells) c += 1.0;
    benchmark::DoNotOptimize(cells.data());
  }
}
BENCHMARK(BM_VectorAdd);

}  // namespace
