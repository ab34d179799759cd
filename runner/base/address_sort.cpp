// A radix sort of addresses.
#include "runner/base/address_sort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// 11-bit digits of the address above its 8-byte alignment.
constexpr int kDigitBits = 11;
constexpr int kDigits = 4;  // user-space addresses stay below 2^47
constexpr uint32_t kDigitMask = (1u << kDigitBits) - 1;
constexpr int32_t kShortSort = 512;

uint32_t DigitOf(void* p, int digit) {
  return uint32_t(reinterpret_cast<uintptr_t>(p) >> (3 + digit * kDigitBits)) & kDigitMask;
}

}  // namespace

void Address_SortHighestFirst(void** cells, int32_t count) {
  const auto higher = [](void* a, void* b) {
    return reinterpret_cast<uintptr_t>(a) > reinterpret_cast<uintptr_t>(b);
  };
  if (count < kShortSort) {
    std::sort(cells, cells + count, higher);
    return;
  }
  auto* spare = static_cast<void**>(std::malloc(size_t(count) * sizeof(void*)));
  if (spare == nullptr) {
    std::sort(cells, cells + count, higher);
    return;
  }
  uint32_t counts[kDigits][kDigitMask + 1] = {};
  for (int32_t i = 0; i < count; ++i) {
    for (int d = 0; d < kDigits; ++d) ++counts[d][DigitOf(cells[i], d)];
  }
  void** from = cells;
  void** to = spare;
  for (int d = 0; d < kDigits; ++d) {
    uint32_t* at = counts[d];
    if (at[DigitOf(from[0], d)] == uint32_t(count)) continue;
    // Starts of the buckets, the highest digit first.
    uint32_t start = 0;
    for (int32_t digit = int32_t(kDigitMask); digit >= 0; --digit) {
      const uint32_t n = at[digit];
      at[digit] = start;
      start += n;
    }
    for (int32_t i = 0; i < count; ++i) to[at[DigitOf(from[i], d)]++] = from[i];
    std::swap(from, to);
  }
  if (from != cells) std::memcpy(cells, from, size_t(count) * sizeof(void*));
  std::free(spare);
}
