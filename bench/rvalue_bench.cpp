// Script values on their hot paths: copy and release, building long texts
// from many short ones, array appends and indexed writes with copy-on-write,
// and the value comparison on reals.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/value_compare.h"

namespace {

constexpr int32_t kAppends = 1000000;
const char* const kShortText = "bee";

// The runner's allocator as start-up configures it.
void UsePools() {
  MemoryManager::EnablePools();
  GC_SetThreadedFreeing(false);
}

// Nothing here is a collector root: a full collection frees every array.
void CollectEverything() {
  CurrentArrayOwner = nullptr;
  GC_CollectCore(4, 0, true);
}

// A 1000-item array of owner 0x10.
RValue NewSource() {
  Array_SetCurrentOwner(reinterpret_cast<void*>(0x10));
  RValue a;
  RValue_SetUndefined(&a);
  RValue_GetWritableElement(&a, 999);
  return a;
}

void BM_CopyAndFreeString(benchmark::State& state) {
  UsePools();
  RValue source;
  RValue_InitString(&source, "a shared text");
  for (auto _ : state) {
    RValue copy;
    RValue_CopyConstruct(&copy, &source);
    benchmark::DoNotOptimize(copy);
    RValue_Free(&copy);
  }
  RValue_Free(&source);
}
BENCHMARK(BM_CopyAndFreeString);

void BM_AssignReal(benchmark::State& state) {
  RValue source;
  RValue_SetReal(&source, 1.5);
  RValue dest;
  RValue_SetUndefined(&dest);
  for (auto _ : state) {
    RValue_Copy(&dest, &source);
    benchmark::DoNotOptimize(dest);
  }
}
BENCHMARK(BM_AssignReal);

// 1M appends of a three-letter text.
void BM_Concat_StringBuilder(benchmark::State& state) {
  UsePools();
  for (auto _ : state) {
    StringBuilder builder;
    for (int32_t i = 0; i < kAppends; ++i) builder.Append(kShortText);
    benchmark::DoNotOptimize(builder.data);
    builder.Free();
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_Concat_StringBuilder)->Unit(benchmark::kMillisecond);

void BM_Concat_GrowingText(benchmark::State& state) {
  UsePools();
  for (auto _ : state) {
    GrowingText text = {nullptr, nullptr, 0};
    for (int32_t i = 0; i < kAppends; ++i) Text_AppendGrowing(&text, kShortText);
    benchmark::DoNotOptimize(text.base);
    CodeMain_Free(text.base);
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_Concat_GrowingText)->Unit(benchmark::kMillisecond);

// The same 1M short string values turned into one text through the text of
// each value.
void BM_Concat_ValueTexts(benchmark::State& state) {
  UsePools();
  RValue item;
  RValue_InitString(&item, kShortText);
  for (auto _ : state) {
    GrowingText text = {nullptr, nullptr, 0};
    for (int32_t i = 0; i < kAppends; ++i) RValue_AppendText(&text, &item);
    benchmark::DoNotOptimize(text.base);
    CodeMain_Free(text.base);
  }
  RValue_Free(&item);
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_Concat_ValueTexts)->Unit(benchmark::kMillisecond);

void BM_Concat_StdString(benchmark::State& state) {
  UsePools();
  for (auto _ : state) {
    std::string text;
    for (int32_t i = 0; i < kAppends; ++i) text += kShortText;
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_Concat_StdString)->Unit(benchmark::kMillisecond);

// a[length] = i, growing one item at a time (growth is exact).
void BM_ArrayAppend(benchmark::State& state) {
  UsePools();
  const auto n = int32_t(state.range(0));
  for (auto _ : state) {
    RValue a;
    RValue_SetUndefined(&a);
    for (int32_t i = 0; i < n; ++i) RValue_SetReal(RValue_GetWritableElement(&a, i), i);
    benchmark::DoNotOptimize(a.arr->items);
    RValue_Free(&a);
    state.PauseTiming();
    CollectEverything();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
// Exact growth copies the items on every append once a block is too big for
// the size-class pools: the time per item rises with the length.
BENCHMARK(BM_ArrayAppend)->Arg(1000)->Arg(10000)->Arg(40000);

// a[i] = x on an array the writer owns: the common in-place case.
void BM_ArrayWriteInPlace(benchmark::State& state) {
  UsePools();
  RValue a = NewSource();
  RValue x;
  RValue_SetReal(&x, 2.0);
  int32_t i = 0;
  for (auto _ : state) {
    RValue_SetIndexed(&a, &x, nullptr, i);
    i = (i + 1) % 1000;
  }
  RValue_Free(&a);
  CollectEverything();
}
BENCHMARK(BM_ArrayWriteInPlace);

// The first write through a second holder of another owner: one copy of a
// 1000-item array, then the write.
void BM_ArrayWriteCopyOnWrite(benchmark::State& state) {
  UsePools();
  RValue a = NewSource();
  RValue x;
  RValue_SetReal(&x, 2.0);
  Array_SetCurrentOwner(reinterpret_cast<void*>(0x20));
  int64_t rounds = 0;
  for (auto _ : state) {
    RValue b;
    RValue_CopyConstruct(&b, &a);
    RValue_SetIndexed(&b, &x, nullptr, 0);
    benchmark::DoNotOptimize(b.arr);
    RValue_Free(&b);
    if (++rounds % 4096 == 0) {
      state.PauseTiming();
      RValue_Free(&a);
      CollectEverything();
      a = NewSource();
      Array_SetCurrentOwner(reinterpret_cast<void*>(0x20));
      state.ResumeTiming();
    }
  }
  RValue_Free(&a);
  CollectEverything();
}
BENCHMARK(BM_ArrayWriteCopyOnWrite);

std::vector<RValue> Reals(int32_t n, uint32_t seed) {
  std::vector<RValue> values(static_cast<size_t>(n));
  for (RValue& v : values) {
    seed = seed * 1664525u + 1013904223u;
    RValue_SetReal(&v, double(seed % 1000) / 10.0);
  }
  return values;
}

void BM_CompareReals(benchmark::State& state) {
  std::vector<RValue> a = Reals(4096, 1);
  std::vector<RValue> b = Reals(4096, 2);
  size_t i = 0;
  int32_t sum = 0;
  for (auto _ : state) {
    sum += RValue_Compare(&a[i], &b[i], 1e-8, false);
    i = (i + 1) & 4095;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CompareReals);

// The floor: the same test written directly on doubles.
void BM_CompareRawDoubles(benchmark::State& state) {
  std::vector<RValue> a = Reals(4096, 1);
  std::vector<RValue> b = Reals(4096, 2);
  size_t i = 0;
  int32_t sum = 0;
  for (auto _ : state) {
    double d = a[i].real - b[i].real;
    sum += d < -1e-8 ? -1 : (d > 1e-8 ? 1 : 0);
    i = (i + 1) & 4095;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CompareRawDoubles);

}  // namespace
