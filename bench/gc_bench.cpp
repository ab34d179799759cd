// The collector on a heap of a million small structs with references picked
// at random: a full collection beside Lua 5.4's on the same graph with the
// same garbage, minor collections over a curve of young-set sizes, and the
// real length of the time slices of an incremental collection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_smoke.h"
#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/script_ref.h"

namespace {

constexpr int32_t kIdA = 100300;
constexpr int32_t kIdB = 100301;
constexpr int32_t kIdYoung = 100302;
// The smoke run collects heaps a hundred times smaller.
const int32_t kShrink = int32_t(BenchSmoke_Pick(1, 100));
const int32_t kFullHeap = 1000000 / kShrink;
constexpr int64_t kFullRuns = 3;

int32_t g_frame = 0;

// A 64-bit linear congruential generator, the high bits picking; the Lua
// script has the same one, so both build the same graph.
struct Pick {
  uint64_t state = 1;
  int32_t operator()(int32_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return int32_t((state >> 33) % uint64_t(n));
  }
};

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
// picked others; one in a hundred is a root of `root_generation`. About one
// in five is unreachable from the roots.
std::vector<KKObjectBase*> BuildHeap(int32_t n, int32_t root_generation, Pick& pick) {
  std::vector<KKObjectBase*> objects(size_t(n), nullptr);
  for (KKObjectBase*& o : objects) o = NewStruct();
  for (KKObjectBase* o : objects) {
    Link(o, kIdA, objects[size_t(pick(n))]);
    Link(o, kIdB, objects[size_t(pick(n))]);
  }
  for (int32_t i = 0; i < n; i += 100) g_GCGenerations[root_generation].AddToSet(objects[size_t(i)]);
  return objects;
}

// Process CPU time, the clock Lua's os.clock reads.
double CpuMs() { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

void FinishThreadedBatch() {
  GC_ThreadFreeBatch();
  GC_FreePending();
}

// The full collection's mean CPU time with all its freeing on the main
// thread, and what it freed, for the Lua comparison.
double g_full_ms = 0;
int64_t g_full_freed = 0;

// Full collection (top generation 4, forced) of 1M objects, the same graph on
// every run. Time: the collection's process CPU time, the statistic the Lua
// script gives (its mean over the runs).
void BM_FullCollection(benchmark::State& state) {
  MemoryManager::EnablePools();
  const bool threaded = state.range(0) != 0;
  int64_t freed = 0;
  double total_ms = 0;
  // The first collection of the process also grows the collector's lists
  // (fresh pages); like the Lua script's untimed first build, time the later
  // ones.
  DropEverything();
  Pick warm;
  BuildHeap(kFullHeap, 4, warm);
  GC_CollectCore(4, ++g_frame, true);
  for (auto _ : state) {
    DropEverything();
    Pick pick;
    BuildHeap(kFullHeap, 4, pick);
    GC_SetThreadedFreeing(threaded);
    const int32_t before = g_GCObjectList.count;
    const double start = CpuMs();
    GC_CollectCore(4, ++g_frame, true);
    const double ms = CpuMs() - start;
    state.SetIterationTime(ms / 1000.0);
    total_ms += ms;
    freed += before - g_GCObjectList.count;
    if (threaded) FinishThreadedBatch();
  }
  const double runs = double(state.iterations());
  state.counters["freed_per_run"] = double(freed) / runs;
  if (!threaded) {
    g_full_ms = total_ms / runs;
    g_full_freed = freed / state.iterations();
  }
  DropEverything();
}
// Argument: 0 frees on the main thread; 1 times only the main thread's share
// (the thread's batch runs outside the timing).
BENCHMARK(BM_FullCollection)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(BenchSmoke_Iterations(kFullRuns))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same graph's collection in Lua 5.4 (bench/gc_full_collection.lua, run
// by lua5.4), its mean over as many runs. Counter runner_over_lua: the
// runner's full collection with all its freeing on the main thread against
// Lua's. The build copies the script beside this program, so that no path
// of the build is compiled in (the object hits the compiler cache in every
// clone).
void BM_FullCollection_Lua(benchmark::State& state) {
  const std::filesystem::path script =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "gc_full_collection.lua";
  const std::string command =
      "lua5.4 '" + script.string() + "' " + std::to_string(state.max_iterations);
  FILE* lua = popen(command.c_str(), "r");
  double lua_ms = 0;
  long long lua_freed = 0;
  const bool read = lua != nullptr && std::fscanf(lua, "%lf %lld", &lua_ms, &lua_freed) == 2;
  const bool ended = lua != nullptr && pclose(lua) == 0;
  if (!read || !ended) {
    state.SkipWithError("lua5.4 did not run the script (scripts/setup installs it)");
    return;
  }
  if (g_full_freed != 0 && lua_freed != g_full_freed) {
    state.SkipWithError("Lua freed other garbage than the runner: the graphs differ");
    return;
  }
  for (auto _ : state) state.SetIterationTime(lua_ms / 1000.0);
  state.counters["freed_per_run"] = double(lua_freed);
  if (g_full_ms > 0) state.counters["runner_over_lua"] = g_full_ms / lua_ms;
}
BENCHMARK(BM_FullCollection_Lua)
    ->Iterations(BenchSmoke_Iterations(kFullRuns))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Minor collection (top generation 0): an old heap in generation 1 and a
// young set whose objects refer to each other; one young object in ten is
// stored into a picked old one (the write barrier remembers it). Counter
// ns_per_young: CPU time per young object, flat along the curve when the
// cost is linear in the young set and free of the old heap's size.
void BM_MinorCollection(benchmark::State& state) {
  MemoryManager::EnablePools();
  const int32_t old_count = int32_t(state.range(0)) / kShrink;
  const int32_t young_count = int32_t(state.range(1)) / kShrink;
  Pick pick;
  DropEverything();
  GC_SetNewObjectGeneration(1);
  std::vector<KKObjectBase*> old = BuildHeap(old_count, 1, pick);
  GC_SetNewObjectGeneration(0);
  std::vector<KKObjectBase*> holders;
  auto make_young_set = [&] {
    std::vector<KKObjectBase*> young(size_t(young_count), nullptr);
    for (KKObjectBase*& o : young) o = NewStruct();
    for (KKObjectBase* o : young) {
      Link(o, kIdA, young[size_t(pick(young_count))]);
      Link(o, kIdB, young[size_t(pick(young_count))]);
    }
    holders.clear();
    for (int32_t i = 0; i < young_count; i += 10) {
      KKObjectBase* holder = old[size_t(pick(old_count))];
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
  double total_ms = 0;
  for (auto _ : state) {
    make_young_set();
    const double start = CpuMs();
    GC_CollectCore(0, ++g_frame, true);
    const double ms = CpuMs() - start;
    state.SetIterationTime(ms / 1000.0);
    total_ms += ms;
    touched += g_GCGenerations[0].touched;
    drop_young_set();
  }
  const double runs = double(state.iterations());
  state.counters["touched"] = double(touched) / runs;
  state.counters["ns_per_young"] = total_ms * 1e6 / runs / young_count;
  DropEverything();
}
// Arguments: old objects, young objects. The young set from a thousand to a
// million beside a million old objects, then two sizes beside twice the old
// heap.
BENCHMARK(BM_MinorCollection)
    ->Args({1000000, 1000})
    ->Args({1000000, 10000})
    ->Args({1000000, 100000})
    ->Args({1000000, 1000000})
    ->Args({2000000, 10000})
    ->Args({2000000, 100000})
    ->Iterations(BenchSmoke_Iterations(5))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An unforced full collection with the default 100 us budget, resumed call
// after call as the driver would do frame after frame.
void BM_IncrementalSlices(benchmark::State& state) {
  MemoryManager::EnablePools();
  bool threaded = state.range(0) != 0;
  std::vector<int64_t> slices;
  int64_t last = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DropEverything();
    Pick pick;
    BuildHeap(kFullHeap, 4, pick);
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
  // The last call also sweeps and compacts; the others only mark (a small
  // heap, as the smoke run's, may be marked in no call of its own).
  last = slices.back();
  slices.pop_back();
  state.counters["final_call_us"] = double(last);
  state.counters["marking_slices"] = double(slices.size());
  if (!slices.empty()) {
    // The first call also sizes the mark bitset and queues the remembered roots.
    state.counters["first_slice_us"] = double(slices.front());
    std::sort(slices.begin(), slices.end());
    double sum = 0;
    for (int64_t s : slices) sum += double(s);
    state.counters["slice_mean_us"] = sum / double(slices.size());
    state.counters["slice_p99_us"] = double(slices[slices.size() * 99 / 100]);
    state.counters["slice_max_us"] = double(slices.back());
  }
  GC_SetThreadedFreeing(false);
  DropEverything();
}
BENCHMARK(BM_IncrementalSlices)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(BenchSmoke_Iterations(1))
    ->Unit(benchmark::kMillisecond);

// The menu's heap: an old holder and about 80 young objects that live as long
// as the menu (structs each holding a method object, method objects with and
// without a member, structs with a prototype, one array), most of them
// stored into old objects and so remembered. Every frame runs a
// generation-0 collection over them that frees nothing.
struct MenuHeap {
  std::vector<KKObjectBase*> young;
  KKObjectBase* holder = nullptr;
};

void SetRealMember(KKObjectBase* o, int32_t id, double x) {
  RValue_SetReal(o->GetMemberSlotForWrite(id), x);
}

MenuHeap BuildMenuHeap() {
  constexpr int32_t kPairs = 18;
  constexpr int32_t kInstances = 9;
  MenuHeap heap;
  GC_SetNewObjectGeneration(4);
  heap.holder = NewStruct();
  GC_SetNewObjectGeneration(0);
  int32_t next_id = kIdYoung;
  auto remember = [&](KKObjectBase* o) { Link(heap.holder, next_id++, o); };
  // A struct holding a method object that has a member, and a method
  // object without members: all three remembered.
  for (int32_t i = 0; i < kPairs; ++i) {
    KKObjectBase* s = NewStruct();
    auto* with_member = new CScriptRef();
    SetRealMember(with_member, kIdA, i);
    Link(s, kIdA, with_member);
    auto* plain = new CScriptRef();
    KKObjectBase* trio[] = {s, with_member, plain};
    for (KKObjectBase* o : trio) {
      remember(o);
      heap.young.push_back(o);
    }
  }
  // Objects sharing a prototype, a few members each; remembered.
  KKObjectBase* prototype = NewStruct();
  remember(prototype);
  heap.young.push_back(prototype);
  for (int32_t i = 0; i < kInstances; ++i) {
    KKObjectBase* o = NewStruct();
    o->SetPrototype(prototype);
    SetRealMember(o, kIdA, i);
    remember(o);
    heap.young.push_back(o);
  }
  // Records of a few numbers reached only through other young objects.
  for (int32_t i = 0; i < 14; ++i) {
    KKObjectBase* o = NewStruct();
    for (int32_t m = 0; m < 4; ++m) SetRealMember(o, kIdYoung + 1000 + m, m);
    Link(heap.young[size_t(3 * i)], kIdB, o);
    heap.young.push_back(o);
  }
  return heap;
}

// Stands in for the rest of a frame between two collections: drawing reads
// and writes megabytes, so the collector finds its objects out of cache.
void EvictCaches() {
  static std::vector<char> buffer(size_t(16) << 20);
  for (size_t i = 0; i < buffer.size(); i += 64) buffer[i] = char(buffer[i] + 1);
  benchmark::DoNotOptimize(buffer.data());
}

// The menu's every-frame collection: generation 0, unforced, over the heap
// above. Argument: 0 back to back (warm caches), 1 with the caches evicted
// before each collection as a frame would. Time: the collection alone.
void BM_MenuMinorCollection(benchmark::State& state) {
  MemoryManager::EnablePools();
  const bool cold = state.range(0) != 0;
  DropEverything();
  MenuHeap heap = BuildMenuHeap();
  GC_SetTargetFrameTime(100);
  // In the game the collection ends within its first slice. A clock that
  // stands still keeps it so under an instrumenting profiler too.
  GC_SetClock(+[]() -> int64_t { return 0; });
  GC_CollectCore(0, ++g_frame, false);
  int64_t touched = 0;
  for (auto _ : state) {
    if (cold) EvictCaches();
    const auto start = std::chrono::steady_clock::now();
    GC_CollectCore(0, ++g_frame, false);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    touched += g_GCGenerations[0].touched;
  }
  const double runs = double(state.iterations());
  state.counters["touched"] = double(touched) / runs;
  state.counters["young"] = double(heap.young.size());
  state.counters["remembered"] = double(g_GCGenerations[0].remembered.Count());
  GC_SetNewObjectGeneration(0);
  GC_SetClock(nullptr);
  DropEverything();
}
BENCHMARK(BM_MenuMinorCollection)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(BenchSmoke_Iterations(2000))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
