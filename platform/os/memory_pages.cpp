#include "platform/os/memory_pages.h"

#include <sys/mman.h>

#include <cstdint>

void PlatMemory_AdviseHugePages(void* start, size_t size) {
  const auto from = reinterpret_cast<uintptr_t>(start);
  if (size > UINTPTR_MAX - from) return;
  const uintptr_t first = (from + kPlatHugePageBytes - 1) & ~uintptr_t(kPlatHugePageBytes - 1);
  const uintptr_t end = (from + size) & ~uintptr_t(kPlatHugePageBytes - 1);
  if (first >= end) return;
  // Refused on kernels without huge pages: the advice is only a hint.
  (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
