// What the room benchmarks share: the runner's memory and collector set as
// the game runs them, and a benchmark's own data-file image loaded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/data/data_file.h"

namespace bench_game {

// Pools on, and the collector freeing on the calling thread so that the
// timed work is all on it.
inline void PrepareRunner() {
  MemoryManager::EnablePools();
  GC_SetThreadedFreeing(false);
}

// Both passes over the image and the preparation; the image gets the one
// zero byte after the file the loader expects and keeps it (the loaded
// game points into it).
inline bool LoadGame(std::vector<uint8_t>* image) {
  const auto size = int32_t(image->size());
  image->push_back(0);
  if (!ReadGameHeader(image->data(), size) || !ProcessGameChunks(image->data(), size) ||
      !PrepareGame()) {
    std::fprintf(stderr, "the benchmark's game does not load\n");
    return false;
  }
  return true;
}

}  // namespace bench_game
