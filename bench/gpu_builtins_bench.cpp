// The 3D builtins' own cost, each beside its baseline in one run:
// matrix_multiply through its builtin row (two 16-item arrays in, a new
// array out) beside Matrix_Multiply called directly and beside making the
// result array alone; and a state map round
// trip (gpu_get_state, gpu_set_state of the unchanged map, the map
// destroyed) beside gpu_push_state + gpu_pop_state.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/script/code_function.h"
#include "runner/ds/ds_entry.h"
#include "runner/render/builtins_3d.h"
#include "runner/render/matrix.h"

namespace {

struct Rows {
  Rows() {
    static const bool pools = [] {
      MemoryManager::EnablePools();
      GC_SetThreadedFreeing(false);
      return true;
    }();
    (void)pools;
    Code_Function_Free();
    g_GameHeaderFlags.newer_runtime = true;
    GPUBuiltins_Register();
  }
  ~Rows() {
    Code_Function_Free();
    GameHeaderFlags_Reset();
  }
  static int32_t Row(const char* name) {
    int32_t row = -1;
    Code_Function_Find(name, &row);
    return row;
  }
};

// Calls the row (in another unit: the call is never dropped) and releases
// its result.
void CallRow(int32_t row, int32_t argc, RValue** args, RValue* result) {
  VM_CallBuiltin(nullptr, nullptr, *result, argc, row, args);
  RValue_Free(result);
}

// The arrays the calls made are collected every 256 calls, outside the
// timing, as a game's frames collect theirs: without it every call would
// take fresh pool pages, and their filling and first touch would be most
// of what is measured.
void CollectNowAndThen(benchmark::State& state, int64_t* count) {
  if (++*count % 256 != 0) return;
  state.PauseTiming();
  GC_CollectCore(4, 0, true);
  state.ResumeTiming();
}

RValue NewMatrix(float seed) {
  double m[16];
  for (int32_t i = 0; i < 16; ++i) m[i] = seed + i;
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetRealArray(&v, 16, m);
  return v;
}

void BM_MatrixMultiply_Builtin(benchmark::State& state) {
  Rows rows;
  const int32_t row = Rows::Row("matrix_multiply");
  RValue a = NewMatrix(1.0f), b = NewMatrix(2.0f);
  // The arguments outlive the collections as roots.
  GCGeneration& oldest = g_GCGenerations[GC_GENERATION_COUNT - 1];
  oldest.AddToSet(a.arr);
  oldest.AddToSet(b.arr);
  RValue* args[] = {&a, &b};
  RValue result;
  RValue_SetUndefined(&result);
  int64_t count = 0;
  for (auto _ : state) {
    CallRow(row, 2, args, &result);
    CollectNowAndThen(state, &count);
  }
  oldest.RemoveFromSet(a.arr);
  oldest.RemoveFromSet(b.arr);
  RValue_Free(&a);
  RValue_Free(&b);
  GC_CollectCore(4, 0, true);
}
BENCHMARK(BM_MatrixMultiply_Builtin);

void BM_MatrixMultiply_Direct(benchmark::State& state) {
  Matrix a, b, out;
  for (int32_t i = 0; i < 16; ++i) {
    a.m[i] = 1.0f + float(i);
    b.m[i] = 2.0f + float(i);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(&a);
    Matrix_Multiply(&out, &a, &b);
    benchmark::DoNotOptimize(out.m[0]);
  }
}
BENCHMARK(BM_MatrixMultiply_Direct);

// What the builtin adds to the direct product but does not own: making the
// new 16-item result array and releasing it.
void BM_MatrixMultiply_ResultArrayOnly(benchmark::State& state) {
  Rows rows;
  double m[16] = {};
  RValue result;
  RValue_SetUndefined(&result);
  int64_t count = 0;
  for (auto _ : state) {
    RValue_SetRealArray(&result, 16, m);
    RValue_Free(&result);
    CollectNowAndThen(state, &count);
  }
  GC_CollectCore(4, 0, true);
}
BENCHMARK(BM_MatrixMultiply_ResultArrayOnly);

void BM_GpuState_MapRoundTrip(benchmark::State& state) {
  Rows rows;
  const int32_t get = Rows::Row("gpu_get_state");
  const int32_t set = Rows::Row("gpu_set_state");
  RValue result, map;
  RValue_SetUndefined(&result);
  RValue_SetUndefined(&map);
  RValue* args[] = {&map};
  for (auto _ : state) {
    VM_CallBuiltin(nullptr, nullptr, result, 0, get, nullptr);
    const int32_t index = int32_t(result.real);
    RValue_SetReal(&map, index);
    CallRow(set, 1, args, &result);
    DsMap_Destroy(index);
  }
  RValue_Free(&result);
}
BENCHMARK(BM_GpuState_MapRoundTrip);

void BM_GpuState_PushPop(benchmark::State& state) {
  Rows rows;
  const int32_t push = Rows::Row("gpu_push_state");
  const int32_t pop = Rows::Row("gpu_pop_state");
  RValue result;
  RValue_SetUndefined(&result);
  for (auto _ : state) {
    CallRow(push, 0, nullptr, &result);
    CallRow(pop, 0, nullptr, &result);
  }
}
BENCHMARK(BM_GpuState_PushPop);

}  // namespace
