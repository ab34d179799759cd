// The owners of the memory manager's pool pages by address: a two-level map of
// 128 KB granules that frees look up without the manager's lock.
#pragma once

#include <atomic>
#include <cstdint>

// Enters the page [first, last] with its owner (any non-zero word). Callers
// serialise registrations; pages are never removed. False when the page lies
// outside the mapped address range, is no larger than a granule, or a level
// could not be allocated.
bool PageMap_Register(uintptr_t first, uintptr_t last, uintptr_t owner);

// Every page is larger than a granule, so a granule meets at most two pages:
// one that ends in it (or runs through it) and one that starts in it. Each
// entry keeps both, owner last: readers load the owner first, with acquire,
// and then the bound, which was stored before it.
struct PageMapEntry {
  std::atomic<uintptr_t> low_owner;  // the page ending in or running through the granule
  std::atomic<uintptr_t> low_last;
  std::atomic<uintptr_t> high_owner;  // the page starting in it
  std::atomic<uintptr_t> high_first;
};

constexpr int kPageMapGranuleShift = 17;
constexpr int kPageMapLeafShift = 32;  // one leaf per 4 GB
constexpr uintptr_t kPageMapLeafEntries = uintptr_t(1) << (kPageMapLeafShift - kPageMapGranuleShift);
constexpr uintptr_t kPageMapRootEntries = uintptr_t(1) << (48 - kPageMapLeafShift);
extern std::atomic<PageMapEntry*> g_PageMapRoot[kPageMapRootEntries];

// The owner of the page holding p with first < p <= last, else 0. Safe
// against a concurrent registration: a page is found once its registration
// happened before the caller learnt of an address inside it.
inline uintptr_t PageMap_Find(uintptr_t p) {
  const uintptr_t root = p >> kPageMapLeafShift;
  if (root >= kPageMapRootEntries) return 0;
  const PageMapEntry* leaf = g_PageMapRoot[root].load(std::memory_order_acquire);
  if (leaf == nullptr) return 0;
  const PageMapEntry& entry = leaf[(p >> kPageMapGranuleShift) & (kPageMapLeafEntries - 1)];
  if (uintptr_t owner = entry.high_owner.load(std::memory_order_acquire);
      owner != 0 && p > entry.high_first.load(std::memory_order_relaxed)) {
    return owner;
  }
  if (uintptr_t owner = entry.low_owner.load(std::memory_order_acquire);
      owner != 0 && p <= entry.low_last.load(std::memory_order_relaxed)) {
    return owner;
  }
  return 0;
}
