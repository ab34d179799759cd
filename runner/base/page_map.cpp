// Registration into the page map; leaves come from the system heap and live
// as long as the process.
#include "runner/base/page_map.h"

#include <cstdlib>

// One leaf pointer per 4 GB of the 48-bit address space; a null slot means no page has been
// registered in that range yet.
std::atomic<PageMapEntry*> g_PageMapRoot[kPageMapRootEntries];

namespace {

// Shifting a granule index right by 15 gives its root slot. A missing leaf is created here without
// a lock, which relies on callers serialising registrations. The release store pairs with
// PageMap_Find's acquire load, so a reader that sees the leaf also sees its zeroed entries.
PageMapEntry* EntryFor(uintptr_t granule) {
  uintptr_t root = granule >> (kPageMapLeafShift - kPageMapGranuleShift);
  if (root >= kPageMapRootEntries) return nullptr;
  PageMapEntry* leaf = g_PageMapRoot[root].load(std::memory_order_acquire);
  if (leaf == nullptr) {
    // Zero words are empty entries.
    leaf = static_cast<PageMapEntry*>(std::calloc(kPageMapLeafEntries, sizeof(PageMapEntry)));
    if (leaf == nullptr) return nullptr;
    g_PageMapRoot[root].store(leaf, std::memory_order_release);
  }
  return &leaf[granule & (kPageMapLeafEntries - 1)];
}

}  // namespace

bool PageMap_Register(uintptr_t first, uintptr_t last, uintptr_t owner) {
  const uintptr_t first_granule = first >> kPageMapGranuleShift;
  const uintptr_t last_granule = last >> kPageMapGranuleShift;
  if (last < first || last - first < (uintptr_t(1) << kPageMapGranuleShift)) return false;
  // Every leaf is allocated before any entry is written, so a failed allocation leaves no page
  // partly registered.
  for (uintptr_t g = first_granule; g <= last_granule; ++g) {
    if (EntryFor(g) == nullptr) return false;
  }
  for (uintptr_t g = first_granule; g <= last_granule; ++g) {
    PageMapEntry* entry = EntryFor(g);
    // The first granule records the page as starting there. Each later granule, the last one
    // included, records it as ending in or running through that granule.
    if (g == first_granule) {
      entry->high_first.store(first, std::memory_order_relaxed);
      entry->high_owner.store(owner, std::memory_order_release);
    } else {
      entry->low_last.store(last, std::memory_order_relaxed);
      entry->low_owner.store(owner, std::memory_order_release);
    }
  }
  return true;
}
