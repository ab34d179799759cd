// Compiled code's value operators on their hot paths: adding reals (in place
// and over temporaries), int32 increments, and joining strings.
#include <benchmark/benchmark.h>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/value_ops.h"

namespace {

// The runner's allocator as start-up configures it.
void UsePools() {
  MemoryManager::EnablePools();
  GC_SetThreadedFreeing(false);
}

void BM_AddVV_Reals(benchmark::State& state) {
  RValue a;
  RValue b;
  RValue_SetReal(&a, 1.5);
  RValue_SetReal(&b, 2.25);
  for (auto _ : state) {
    RValue sum;
    RValue_Add_VV(&sum, &a, &b);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_AddVV_Reals);

void BM_AddAssign_Reals(benchmark::State& state) {
  RValue a;
  RValue b;
  RValue_SetReal(&a, 0.0);
  RValue_SetReal(&b, 1.0);
  for (auto _ : state) {
    RValue_AddAssign(&a, &b);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_AddAssign_Reals);

void BM_AddAssignInt_Int32(benchmark::State& state) {
  RValue a;
  RValue_SetInt32(&a, 0);
  for (auto _ : state) {
    RValue_AddAssignInt(&a, 1);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_AddAssignInt_Int32);

// "worker bee" + " #42": a new string per addition, released right after.
void BM_AddVV_Strings(benchmark::State& state) {
  UsePools();
  RValue a;
  RValue b;
  RValue_InitString(&a, "worker bee");
  RValue_InitString(&b, " #42");
  for (auto _ : state) {
    RValue joined;
    RValue_Add_VV(&joined, &a, &b);
    benchmark::DoNotOptimize(joined);
    RValue_Free(&joined);
  }
  RValue_Free(&a);
  RValue_Free(&b);
}
BENCHMARK(BM_AddVV_Strings);

// s += "bee" up to 1000 pieces, the usual way scripts build a text.
void BM_AddAssign_StringGrowing(benchmark::State& state) {
  UsePools();
  RValue piece;
  RValue_InitString(&piece, "bee");
  for (auto _ : state) {
    RValue text;
    RValue_InitString(&text, "");
    for (int i = 0; i < 1000; ++i) RValue_AddAssign(&text, &piece);
    benchmark::DoNotOptimize(text);
    RValue_Free(&text);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  RValue_Free(&piece);
}
BENCHMARK(BM_AddAssign_StringGrowing);

}  // namespace
