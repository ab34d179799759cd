// Small-block allocate + free through the memory manager against the C heap,
// on one thread and on four at once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "runner/base/memory_manager.h"

namespace {

constexpr int kBatch = 1024;

void BM_MemoryManager_SmallBlocks(benchmark::State& state) {
  MemoryManager::EnablePools();
  const auto size = uint64_t(state.range(0));
  std::vector<void*> blocks(kBatch);
  for (auto _ : state) {
    for (void*& p : blocks) p = MemoryManager::Alloc(size, __FILE__, __LINE__, false);
    for (void* p : blocks) MemoryManager::Free(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Malloc_SmallBlocks(benchmark::State& state) {
  const auto size = size_t(state.range(0));
  std::vector<void*> blocks(kBatch);
  for (auto _ : state) {
    for (void*& p : blocks) {
      p = std::malloc(size);
      benchmark::DoNotOptimize(p);
    }
    for (void* p : blocks) std::free(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

BENCHMARK(BM_MemoryManager_SmallBlocks)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_Malloc_SmallBlocks)->Arg(16)->Arg(64)->Arg(256);
// Four threads allocating at once: the pools' lock must not serialise them.
BENCHMARK(BM_MemoryManager_SmallBlocks)->Arg(16)->Arg(64)->Arg(256)->Threads(4)->UseRealTime();
BENCHMARK(BM_Malloc_SmallBlocks)->Arg(16)->Arg(64)->Arg(256)->Threads(4)->UseRealTime();
