// The collector on a heap of a million small structs with random references:
// a full collection, minor collections against the size of the young set and
// of the old heap, and the real length of the time slices of an incremental
// collection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "runner/foundation/gc.h"
#include "runner/foundation/kk_object.h"
#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"

namespace {

constexpr int32_t kIdA = 100300;
constexpr int32_t kIdB = 100301;
constexpr int32_t kIdYoung = 100302;

int32_t g_frame = 0;

KKObjectBase* NewStruct() {
  return KKObjectBase_AllocPooled(0, KIND_UNSET, OBJECT_KIND_STRUCT, false);
}

void Link(KKObjectBase* from, int32_t id, KKObjectBase* to) {
  RValue value;
  value.obj = to;
  value.flags = 0;
  value.kind = KIND_OBJECT;
  RValue* slot = from->GetMemberSlotForWrite(id);
  GCOwner_Push(from);
  RValue_Copy(slot, &value);
  GCOwner_Pop(1);
}

// Forgets every root and frees every object.
void DropEverything() {
  GC_SetThreadedFreeing(false);
  GC_SetNewObjectGeneration(0);
  g_GC.in_progress = false;
  for (GCGeneration& g : g_GCGenerations) g.remembered.Init(16);
  GC_CollectCore(4, ++g_frame, true);
}

// n structs of the current new-object generation, each referring to two
// random others; one in a hundred is a root of `root_generation`. Roughly one
// in seven ends up unreachable (nothing refers to it).
std::vector<KKObjectBase*> BuildHeap(int32_t n, int32_t root_generation, std::mt19937& rng) {
  std::vector<KKObjectBase*> objects(size_t(n), nullptr);
  for (KKObjectBase*& o : objects) o = NewStruct();
  std::uniform_int_distribution<int32_t> pick(0, n - 1);
  for (KKObjectBase* o : objects) {
    Link(o, kIdA, objects[size_t(pick(rng))]);
    Link(o, kIdB, objects[size_t(pick(rng))]);
  }
  for (int32_t i = 0; i < n; i += 100) g_GCGenerations[root_generation].AddToSet(objects[size_t(i)]);
  return objects;
}

void FinishThreadedBatch() {
  GC_ThreadFreeBatch();
  GC_FreePending();
}

// Full collection (top generation 4, forced) of 1M objects.
void BM_FullCollection(benchmark::State& state) {
  MemoryManager::EnablePools();
  bool threaded = state.range(0) != 0;
  std::mt19937 rng(1);
  int64_t freed = 0;
  // The first collection of the process also grows the collector's lists
  // (fresh pages); like the Lua script's best of three, time the later ones.
  DropEverything();
  BuildHeap(1000000, 4, rng);
  GC_CollectCore(4, ++g_frame, true);
  for (auto _ : state) {
    state.PauseTiming();
    DropEverything();
    BuildHeap(1000000, 4, rng);
    GC_SetThreadedFreeing(threaded);
    int32_t before = g_GCObjectList.count;
    state.ResumeTiming();
    GC_CollectCore(4, ++g_frame, true);
    state.PauseTiming();
    freed += before - g_GCObjectList.count;
    if (threaded) FinishThreadedBatch();
    state.ResumeTiming();
  }
  state.counters["freed_per_run"] = double(freed) / double(state.iterations());
  DropEverything();
}
// Argument: 0 frees on the main thread; 1 times only the main thread's share
// (the thread's batch runs outside the timing).
BENCHMARK(BM_FullCollection)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// Minor collection (top generation 0): an old heap in generation 1 and a
// young set whose objects refer to each other; one young object in ten is
// stored into a random old one (the write barrier remembers it).
void BM_MinorCollection(benchmark::State& state) {
  MemoryManager::EnablePools();
  int32_t old_count = int32_t(state.range(0));
  int32_t young_count = int32_t(int64_t(old_count) * state.range(1) / 1000);
  std::mt19937 rng(2);
  DropEverything();
  GC_SetNewObjectGeneration(1);
  std::vector<KKObjectBase*> old = BuildHeap(old_count, 1, rng);
  GC_SetNewObjectGeneration(0);
  std::uniform_int_distribution<int32_t> pick_old(0, old_count - 1);
  std::uniform_int_distribution<int32_t> pick_young(0, young_count - 1);
  std::vector<KKObjectBase*> holders;
  auto make_young_set = [&] {
    std::vector<KKObjectBase*> young(size_t(young_count), nullptr);
    for (KKObjectBase*& o : young) o = NewStruct();
    for (KKObjectBase* o : young) {
      Link(o, kIdA, young[size_t(pick_young(rng))]);
      Link(o, kIdB, young[size_t(pick_young(rng))]);
    }
    holders.clear();
    for (int32_t i = 0; i < young_count; i += 10) {
      KKObjectBase* holder = old[size_t(pick_old(rng))];
      Link(holder, kIdYoung, young[size_t(i)]);
      holders.push_back(holder);
    }
  };
  // Drop the young set again: no old object holds it, nothing remembers it.
  auto drop_young_set = [&] {
    for (KKObjectBase* holder : holders) RValue_SetUndefined(holder->FindSlot(kIdYoung));
    g_GCGenerations[0].remembered.Init(16);
    GC_CollectCore(0, ++g_frame, true);
  };
  // One untimed round first: it grows the collector's lists to this young
  // set (fresh pages), a one-time cost the steady figure leaves out.
  make_young_set();
  GC_CollectCore(0, ++g_frame, true);
  drop_young_set();
  int64_t touched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    make_young_set();
    state.ResumeTiming();
    GC_CollectCore(0, ++g_frame, true);
    state.PauseTiming();
    touched += g_GCGenerations[0].touched;
    drop_young_set();
    state.ResumeTiming();
  }
  state.counters["young"] = young_count;
  state.counters["touched"] = double(touched) / double(state.iterations());
  DropEverything();
}
// Arguments: old objects, young objects per thousand old ones.
BENCHMARK(BM_MinorCollection)
    ->Args({1000000, 10})
    ->Args({1000000, 100})
    ->Args({2000000, 5})
    ->Args({2000000, 50})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// An unforced full collection with the default 100 us budget, resumed call
// after call as the driver would do frame after frame.
void BM_IncrementalSlices(benchmark::State& state) {
  MemoryManager::EnablePools();
  bool threaded = state.range(0) != 0;
  std::mt19937 rng(3);
  std::vector<int64_t> slices;
  int64_t last = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DropEverything();
    BuildHeap(1000000, 4, rng);
    GC_SetThreadedFreeing(threaded);
    GC_SetTargetFrameTime(100);
    // The heap appeared at once; a game grows it over many frames, so the
    // minimum slice that follows the list's growth starts from nothing.
    g_GC.last_listed_count = -1;
    g_GC.growth = 0.0;
    slices.clear();
    state.ResumeTiming();
    do {
      int64_t start = Timing_Time();
      GC_CollectCore(4, ++g_frame, false);
      slices.push_back(Timing_Time() - start);
    } while (g_GC.in_progress);
    state.PauseTiming();
    if (threaded) FinishThreadedBatch();
    state.ResumeTiming();
  }
  // The last call also sweeps and compacts; the others only mark.
  last = slices.back();
  slices.pop_back();
  // The first call also sizes the mark bitset and queues the remembered roots.
  state.counters["first_slice_us"] = double(slices.front());
  std::sort(slices.begin(), slices.end());
  double sum = 0;
  for (int64_t s : slices) sum += double(s);
  state.counters["marking_slices"] = double(slices.size());
  state.counters["slice_mean_us"] = sum / double(slices.size());
  state.counters["slice_p99_us"] = double(slices[slices.size() * 99 / 100]);
  state.counters["slice_max_us"] = double(slices.back());
  state.counters["final_call_us"] = double(last);
  GC_SetThreadedFreeing(false);
  DropEverything();
}
BENCHMARK(BM_IncrementalSlices)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
