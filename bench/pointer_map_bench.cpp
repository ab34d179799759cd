// PointerMap against std::unordered_map on a million pointer keys: insert
// (growing from small), find (hits and misses) and remove.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "runner/base/pointer_map.h"

namespace {

// The smoke run fills a small map.
const int kKeys = int(BenchSmoke_Pick(1 << 20, 1 << 12));

// Addresses of 80-byte objects laid out in a heap, in a random order.
std::vector<void*> MakeKeys(uintptr_t base, unsigned seed) {
  std::vector<void*> keys(kKeys);
  for (int i = 0; i < kKeys; ++i) keys[i] = reinterpret_cast<void*>(base + uintptr_t(i) * 80);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
  return keys;
}

// Insertion order.
const std::vector<void*>& Keys() {
  static const std::vector<void*> keys = MakeKeys(0x7f0000000000, 42);
  return keys;
}

// Lookups visit the keys in another order than they were inserted in, so
// node-based maps get no help from allocation order.
const std::vector<void*>& Present() {
  static const std::vector<void*> keys = MakeKeys(0x7f0000000000, 7);
  return keys;
}

// The next million objects of the same heap.
const std::vector<void*>& Absent() {
  static const std::vector<void*> keys = MakeKeys(0x7f0000000000 + uintptr_t(kKeys) * 80, 7);
  return keys;
}

// Arg 0: misses; 1: hits in another order; 2: hits in insertion order.
const std::vector<void*>& Lookups(int64_t kind) {
  return kind == 0 ? Absent() : kind == 1 ? Present() : Keys();
}

void BM_PointerMap_Insert(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    PointerMap map;
    map.Init(16);
    for (void* k : keys) map.Insert(k, k);
    benchmark::DoNotOptimize(map.Count());
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_UnorderedMap_Insert(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    std::unordered_map<void*, void*> map;
    for (void* k : keys) map[k] = k;
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_PointerMap_Find(benchmark::State& state) {
  const auto& keys = Lookups(state.range(0));
  PointerMap map;
  map.Init(16);
  for (void* k : Keys()) map.Insert(k, k);
  for (auto _ : state) {
    int64_t found = 0;
    for (void* k : keys) found += map.Find(k) >= 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_UnorderedMap_Find(benchmark::State& state) {
  const auto& keys = Lookups(state.range(0));
  std::unordered_map<void*, void*> map;
  for (void* k : Keys()) map[k] = k;
  for (auto _ : state) {
    int64_t found = 0;
    for (void* k : keys) found += map.find(k) != map.end();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_PointerMap_Remove(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    state.PauseTiming();
    PointerMap map;
    map.Init(16);
    for (void* k : keys) map.Insert(k, k);
    state.ResumeTiming();
    for (void* k : Present()) map.RemoveAt(map.Find(k));
    benchmark::DoNotOptimize(map.Count());
    state.PauseTiming();  // the map's release stays out of the figure
    map.Free();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_UnorderedMap_Remove(benchmark::State& state) {
  const auto& keys = Keys();
  for (auto _ : state) {
    state.PauseTiming();
    std::unordered_map<void*, void*> map;
    for (void* k : keys) map[k] = k;
    state.ResumeTiming();
    for (void* k : Present()) map.erase(k);
    benchmark::DoNotOptimize(map.size());
    state.PauseTiming();
    map = {};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}

}  // namespace

BENCHMARK(BM_PointerMap_Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap_Insert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointerMap_Find)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap_Find)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointerMap_Remove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMap_Remove)->Unit(benchmark::kMillisecond);
