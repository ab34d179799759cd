// A radix sort of addresses.
#include "runner/base/address_sort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Digits of at most 11 bits, over only the bits in which the addresses
// differ: records of one pool share their alignment and their high bits,
// so most lists take two passes, counted together in one read.
constexpr int kMostDigitBits = 11;
constexpr int kMostDigits = (64 + kMostDigitBits - 1) / kMostDigitBits;
constexpr int32_t kShortSort = 512;

}  // namespace

void Address_SortHighestFirst(void** cells, int32_t count) {
  const auto higher = [](void* a, void* b) {
    return reinterpret_cast<uintptr_t>(a) > reinterpret_cast<uintptr_t>(b);
  };
  if (count < kShortSort) {
    std::sort(cells, cells + count, higher);
    return;
  }
  uintptr_t any = 0;
  uintptr_t all = ~uintptr_t(0);
  for (int32_t i = 0; i < count; ++i) {
    const auto a = reinterpret_cast<uintptr_t>(cells[i]);
    any |= a;
    all &= a;
  }
  const uintptr_t differing = any ^ all;
  if (differing == 0) return;
  const int low = __builtin_ctzll(differing);
  const int span = 64 - __builtin_clzll(differing) - low;
  const int digits = (span + kMostDigitBits - 1) / kMostDigitBits;
  const int bits = (span + digits - 1) / digits;
  const uint32_t mask = (1u << bits) - 1;
  const auto digit_of = [low, bits, mask](void* p, int digit) {
    return uint32_t(reinterpret_cast<uintptr_t>(p) >> (low + digit * bits)) & mask;
  };
  auto* spare = static_cast<void**>(std::malloc(size_t(count) * sizeof(void*)));
  if (spare == nullptr) {
    std::sort(cells, cells + count, higher);
    return;
  }
  uint32_t counts[kMostDigits][1u << kMostDigitBits];
  for (int d = 0; d < digits; ++d) std::memset(counts[d], 0, (size_t(mask) + 1) * sizeof(uint32_t));
  if (digits == 2) {
    for (int32_t i = 0; i < count; ++i) {
      ++counts[0][digit_of(cells[i], 0)];
      ++counts[1][digit_of(cells[i], 1)];
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      for (int d = 0; d < digits; ++d) ++counts[d][digit_of(cells[i], d)];
    }
  }
  void** from = cells;
  void** to = spare;
  for (int d = 0; d < digits; ++d) {
    uint32_t* at = counts[d];
    if (at[digit_of(from[0], d)] == uint32_t(count)) continue;
    // Starts of the buckets, the highest digit first.
    uint32_t start = 0;
    for (int32_t digit = int32_t(mask); digit >= 0; --digit) {
      const uint32_t n = at[digit];
      at[digit] = start;
      start += n;
    }
    for (int32_t i = 0; i < count; ++i) to[at[digit_of(from[i], d)]++] = from[i];
    std::swap(from, to);
  }
  if (from != cells) std::memcpy(cells, from, size_t(count) * sizeof(void*));
  std::free(spare);
}
