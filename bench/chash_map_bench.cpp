// The sequence system's CHashMap against the foundation's Robin Hood map
// (MemberMap) and std::unordered_map on int keys: insert (growing from one
// bucket), find (hits, in another order) and remove, at 1,000 and 100,000
// keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "runner/core/foundation/member_map.h"
#include "runner/sequences/tracks/chash_map_ops.h"

namespace {

// Keys spread over the int range, in a random order.
std::vector<int32_t> MakeKeys(int64_t n, unsigned seed) {
  std::vector<int32_t> keys(static_cast<size_t>(n));
  // The step of 7919 keeps keys distinct; for 100,000 keys they run from -3,000,000 up to 99,999 *
  // 7919 - 3,000,000 = 788,892,081, inside the int32 range.
  for (int64_t i = 0; i < n; ++i) keys[size_t(i)] = int32_t(i * 7919 - 3000000);
  // Same set, shuffled; seeds 42 and 7 give the insertion and lookup orders.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
  return keys;
}

struct Keys {
  std::vector<int32_t> inserted;
  std::vector<int32_t> looked_up;  // the same keys in another order
};

const Keys& KeysOf(int64_t n) {
  // Built once per size on first use; any n other than 1000 gets the 100,000-key set.
  static const Keys small{MakeKeys(1000, 42), MakeKeys(1000, 7)};
  static const Keys large{MakeKeys(100000, 42), MakeKeys(100000, 7)};
  return n == 1000 ? small : large;
}

// Turns each key into a distinct non-null pointer value (the unsigned key plus 16) so MemberMap
// can store one per key without allocating anything.
RValue* Slot(int32_t key) { return reinterpret_cast<RValue*>(uintptr_t(uint32_t(key)) + 16); }

using IntMap = CHashMap<int32_t, int32_t>;

void Fill(IntMap* map, const std::vector<int32_t>& keys) {
  // Starting from one bucket makes the timed inserts include every growth step.
  CHashMap_Init(map, 1);
  // Each key is stored as its own value, so the finds below sum keys.
  for (int32_t k : keys) CHashMap_Insert(map, k, k);
}

void Fill(MemberMap* map, const std::vector<int32_t>& keys) {
  map->Init(1);
  for (int32_t k : keys) map->Insert(k, Slot(k));
}

void Fill(std::unordered_map<int32_t, int32_t>* map, const std::vector<int32_t>& keys) {
  for (int32_t k : keys) (*map)[k] = k;
}

void BM_CHashMap_Insert(benchmark::State& state) {
  const Keys& keys = KeysOf(state.range(0));
  for (auto _ : state) {
    IntMap map;
    Fill(&map, keys.inserted);
    // Reading count keeps the fill from being optimized away before the free.
    benchmark::DoNotOptimize(map.count);
    CHashMap_Free(&map);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MemberMap_Insert(benchmark::State& state) {
  const Keys& keys = KeysOf(state.range(0));
  for (auto _ : state) {
    MemberMap map;
    Fill(&map, keys.inserted);
    benchmark::DoNotOptimize(map.count);
    // The MemberMap is released by freeing its entries.
    MM_Free(map.entries);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UnorderedMap_Insert(benchmark::State& state) {
  const Keys& keys = KeysOf(state.range(0));
  for (auto _ : state) {
    std::unordered_map<int32_t, int32_t> map;
    Fill(&map, keys.inserted);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CHashMap_Find(benchmark::State& state) {
  const Keys& keys = KeysOf(state.range(0));
  IntMap map;
  Fill(&map, keys.inserted);
  for (auto _ : state) {
    int64_t sum = 0;
    // Dereferenced without a check: looked_up holds the same keys as inserted, so every find hits.
    for (int32_t k : keys.looked_up) sum += *CHashMap_Find(&map, k);
    benchmark::DoNotOptimize(sum);
  }
  CHashMap_Free(&map);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MemberMap_Find(benchmark::State& state) {
  const Keys& keys = KeysOf(state.range(0));
  MemberMap map;
  Fill(&map, keys.inserted);
  for (auto _ : state) {
    int64_t sum = 0;
    // Same key set as inserted, so every lookup hits here too.
    for (int32_t k : keys.looked_up) sum += HashMap_FindInt(&map, k);
    benchmark::DoNotOptimize(sum);
  }
  MM_Free(map.entries);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UnorderedMap_Find(benchmark::State& state) {
  const Keys& keys = KeysOf(state.range(0));
  std::unordered_map<int32_t, int32_t> map;
  Fill(&map, keys.inserted);
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t k : keys.looked_up) sum += map.find(k)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each pass removes every key from a map filled outside the timing.
void BM_CHashMap_Remove(benchmark::State& state) {
  const Keys& keys = KeysOf(state.range(0));
  for (auto _ : state) {
    // Only the removals are timed; filling and freeing happen with timing paused.
    state.PauseTiming();
    IntMap map;
    Fill(&map, keys.inserted);
    state.ResumeTiming();
    for (int32_t k : keys.looked_up) CHashMap_Remove(&map, k);
    benchmark::DoNotOptimize(map.count);
    state.PauseTiming();
    CHashMap_Free(&map);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MemberMap_Remove(benchmark::State& state) {
  const Keys& keys = KeysOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    MemberMap map;
    Fill(&map, keys.inserted);
    state.ResumeTiming();
    for (int32_t k : keys.looked_up) map.Remove(k);
    benchmark::DoNotOptimize(map.count);
    state.PauseTiming();
    MM_Free(map.entries);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UnorderedMap_Remove(benchmark::State& state) {
  const Keys& keys = KeysOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Heap-allocated so its destruction can happen under the pause; a local map would be destroyed
    // at the end of the loop body, inside the timed region.
    auto* map = new std::unordered_map<int32_t, int32_t>();
    Fill(map, keys.inserted);
    state.ResumeTiming();
    for (int32_t k : keys.looked_up) map->erase(k);
    benchmark::DoNotOptimize(map->size());
    state.PauseTiming();
    delete map;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Each runs at 1,000 and 100,000 keys; state.range(0) carries the count to KeysOf and to the
// items-processed total.
BENCHMARK(BM_CHashMap_Insert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_MemberMap_Insert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_UnorderedMap_Insert)->Arg(1000)->Arg(100000);
BENCHMARK(BM_CHashMap_Find)->Arg(1000)->Arg(100000);
BENCHMARK(BM_MemberMap_Find)->Arg(1000)->Arg(100000);
BENCHMARK(BM_UnorderedMap_Find)->Arg(1000)->Arg(100000);
BENCHMARK(BM_CHashMap_Remove)->Arg(1000)->Arg(100000);
BENCHMARK(BM_MemberMap_Remove)->Arg(1000)->Arg(100000);
BENCHMARK(BM_UnorderedMap_Remove)->Arg(1000)->Arg(100000);
