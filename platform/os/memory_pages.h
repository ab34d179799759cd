// Advice to the kernel about how to back memory.
#pragma once

#include <cstddef>

// The size of a huge page, the unit the advice below works in.
constexpr size_t kPlatHugePageBytes = size_t(2) << 20;

// Asks the kernel to back the whole huge pages inside [start, start + size)
// with huge pages. Nothing happens for a range without one, or where the
// kernel has them switched off or refuses: the memory works the same, only
// with more TLB misses.
void PlatMemory_AdviseHugePages(void* start, size_t size);
