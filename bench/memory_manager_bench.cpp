// Small-block allocate + free through the memory manager against glibc's
// malloc, side by side in one run, on one thread and on four at once. Each
// iteration runs both allocators in turn on the same work, every thread on
// the same allocator at the same time, and the "ratio" column is the
// manager's time over glibc's (below 1: the manager is faster).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "runner/base/memory_manager.h"

namespace {

constexpr int kBatch = 1024;
// Batches per allocator per iteration: long enough that waking the threads
// at the phase borders is small beside the work.
constexpr int kRounds = 32;

// The manager keeps its pages for good. glibc would give the top of its heap
// back after every batch of 256-byte blocks (256 KB, above its default trim
// threshold) and fetch it again for the next one; set so, it keeps it too.
const bool g_glibc_keeps_its_heap = [] {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  return true;
}();

std::barrier<>& PhaseBorder(int threads) {
  static std::barrier<> one(1);
  static std::barrier<> four(4);
  return threads == 1 ? one : four;
}

void ManagerRounds(std::vector<void*>& blocks, uint64_t size) {
  for (int round = 0; round < kRounds; ++round) {
    for (void*& p : blocks) p = MemoryManager::Alloc(size, __FILE__, __LINE__, false);
    for (void* p : blocks) MemoryManager::Free(p);
    benchmark::ClobberMemory();
  }
}

void GlibcRounds(std::vector<void*>& blocks, size_t size) {
  for (int round = 0; round < kRounds; ++round) {
    for (void*& p : blocks) {
      p = std::malloc(size);
      benchmark::DoNotOptimize(p);
    }
    for (void* p : blocks) std::free(p);
    benchmark::ClobberMemory();
  }
}

// CPU time of the calling thread: the machine may be shared, and wall time
// then mostly measures whoever else runs.
int64_t ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t WallNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// CPU time of one run summed over all threads.
struct Totals {
  std::atomic<int64_t> manager_cpu{0}, glibc_cpu{0};
};

void BM_SmallBlocks_ManagerVsGlibc(benchmark::State& state) {
  benchmark::DoNotOptimize(g_glibc_keeps_its_heap);
  MemoryManager::EnablePools();
  const auto size = uint64_t(state.range(0));
  std::barrier<>& border = PhaseBorder(state.threads());
  static Totals totals;
  std::vector<void*> blocks(kBatch);
  // Both sides warm: pages made, glibc's arena grown.
  ManagerRounds(blocks, size);
  GlibcRounds(blocks, size);
  // Every thread starts its loop together, after this.
  if (state.thread_index() == 0) {
    totals.manager_cpu = 0;
    totals.glibc_cpu = 0;
  }
  // Wall time of the two phases of each iteration, as the first thread saw
  // them: a phase some thread spent waiting for a core shows as an outlier.
  std::vector<double> wall_ratios;

  bool manager_first = true;
  for (auto _ : state) {
    // A phase lasts from one border to the next, so its wall time ends with
    // its slowest thread. The order alternates so neither side always runs
    // on caches the other warmed.
    int64_t walls[2] = {};  // manager, glibc
    for (int phase = 0; phase < 2; ++phase) {
      const bool manager = (phase == 0) == manager_first;
      border.arrive_and_wait();
      const int64_t wall = WallNs();
      const int64_t cpu = ThreadCpuNs();
      if (manager) {
        ManagerRounds(blocks, size);
      } else {
        GlibcRounds(blocks, size);
      }
      (manager ? totals.manager_cpu : totals.glibc_cpu) += ThreadCpuNs() - cpu;
      border.arrive_and_wait();
      walls[manager ? 0 : 1] = WallNs() - wall;
    }
    if (state.thread_index() == 0) wall_ratios.push_back(double(walls[0]) / double(walls[1]));
    manager_first = !manager_first;
  }
  if (state.thread_index() == 0) {
    const double pairs = double(state.iterations()) * kRounds * kBatch;
    const double threads = state.threads();
    state.counters["manager_ns"] = double(totals.manager_cpu) / pairs / threads;
    state.counters["glibc_ns"] = double(totals.glibc_cpu) / pairs / threads;
    state.counters["ratio"] = double(totals.manager_cpu) / double(totals.glibc_cpu);
    std::nth_element(wall_ratios.begin(), wall_ratios.begin() + wall_ratios.size() / 2,
                     wall_ratios.end());
    state.counters["wall_ratio"] = wall_ratios[wall_ratios.size() / 2];
  }
}

}  // namespace

// Per thread and block one allocation and one free. manager_ns and glibc_ns
// are CPU time per block, "ratio" their quotient; "wall_ratio" is the median
// over iterations of the same from wall time, which also counts threads
// waiting for each other (and, on a busy machine, for a core).
BENCHMARK(BM_SmallBlocks_ManagerVsGlibc)
    ->ArgName("bytes")
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
