// MurmurHash3 x86_32: 4-byte little-endian blocks, a 1-3 byte tail, then the
// final avalanche mixed with the length.
#include "runner/base/murmur_hash.h"

#include <cstring>

namespace {

constexpr uint32_t kC1 = 0xCC9E2D51u;
constexpr uint32_t kC2 = 0x1B873593u;

inline uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t MixBlock(uint32_t k) {
  k *= kC1;
  k = Rotl(k, 15);
  return k * kC2;
}

}  // namespace

uint32_t Hash_Murmur3(const void* bytes, int32_t length, uint32_t seed) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  // Whole 4-byte blocks; e.g. length 11 gives 2 blocks and a 3-byte tail.
  const int32_t blocks = length / 4;
  uint32_t h = seed;
  for (int32_t i = 0; i < blocks; ++i) {
    uint32_t k;
    // memcpy reads the block whatever the alignment of p.
    std::memcpy(&k, p + i * 4, 4);  // the target is little-endian
    h ^= MixBlock(k);
    h = Rotl(h, 13);
    h = h * 5 + 0xE6546B64u;
  }
  const uint8_t* tail = p + blocks * 4;
  uint32_t k = 0;
  // Cases fall through from highest to lowest byte, so a 3-byte tail mixes tail[2], tail[1] and
  // tail[0]; a length that is a multiple of 4 mixes no tail.
  switch (length & 3) {
    case 3:
      k ^= uint32_t(tail[2]) << 16;
      [[fallthrough]];
    case 2:
      k ^= uint32_t(tail[1]) << 8;
      [[fallthrough]];
    case 1:
      k ^= tail[0];
      h ^= MixBlock(k);
  }
  // The length and the shifts and multiplies that follow spread every input bit across the whole
  // result.
  h ^= uint32_t(length);
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}
