// MD5 block transform, bit counting and final padding.
#include "runner/base/md5.h"

#include <cstring>

namespace {

// Bits must be 1 to 31, since a shift by 32 is undefined for a 32-bit value.
uint32_t RotateLeft(uint32_t x, int bits) { return (x << bits) | (x >> (32 - bits)); }

// Per-step left rotations, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The sine table: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Reads the 64-byte block as sixteen little-endian words, runs 64 steps in four rounds of 16, and
// adds the result to the prior state.
void Transform(uint32_t state[4], const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
           uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int k;
    // i >> 4 is the round, which picks the function and the word order; e.g. step 20 is round 1
    // and reads word (5*20+1)&15 = 5.
    switch (i >> 4) {
      case 0: f = (b & c) | (~b & d); k = i; break;
      case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) & 15; break;
      case 2: f = b ^ c ^ d; k = (3 * i + 5) & 15; break;
      default: f = c ^ (b | ~d); k = (7 * i) & 15; break;
    }
    uint32_t rotated = b + RotateLeft(a + f + x[k] + kSine[i], kShift[i >> 4][i & 3]);
    // Rotates the four registers so that each step's result becomes the new b.
    a = d;
    d = c;
    c = b;
    b = rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5_Init(MD5Context* context) {
  context->count[0] = 0;
  context->count[1] = 0;
  context->state[0] = 0x67452301u;
  context->state[1] = 0xEFCDAB89u;
  context->state[2] = 0x98BADCFEu;
  context->state[3] = 0x10325476u;
}

void MD5_Update(MD5Context* context, const void* bytes, uint32_t length) {
  if (length == 0) return;
  // Bytes already waiting in the buffer, taken from the count before this call: e.g. 100 bytes fed
  // so far is 800 bits, giving index 36.
  uint32_t index = (context->count[0] >> 3) & 63;
  uint64_t bits = (uint64_t(context->count[1]) << 32 | context->count[0]) + uint64_t(length) * 8;
  context->count[0] = uint32_t(bits);
  context->count[1] = uint32_t(bits >> 32);

  const auto* p = static_cast<const uint8_t*>(bytes);
  // A partly filled buffer is topped up first; if it is still short of 64 bytes, the call ends
  // with nothing transformed.
  if (index != 0) {
    uint32_t take = 64 - index;
    if (take > length) take = length;
    std::memcpy(context->buffer + index, p, take);
    p += take;
    length -= take;
    if (index + take < 64) return;
    Transform(context->state, context->buffer);
  }
  // Whole blocks are hashed straight from the input, and only the leftover tail waits in the
  // buffer.
  for (; length >= 64; p += 64, length -= 64) Transform(context->state, p);
  if (length > 0) std::memcpy(context->buffer, p, length);
}

void MD5_Final(MD5Context* context) {
  uint8_t bits[8];
  // The length is captured before padding, because the padding updates below add to count.
  for (int i = 0; i < 8; ++i) bits[i] = uint8_t(context->count[i >> 2] >> (8 * (i & 3)));
  uint32_t index = (context->count[0] >> 3) & 63;
  static constexpr uint8_t kPadding[64] = {0x80};
  // Pads with 0x80 and zeros up to 56 bytes mod 64, so the 8-byte length ends a block: e.g. index
  // 60 takes 60 padding bytes, reaching 120.
  MD5_Update(context, kPadding, index < 56 ? 56 - index : 120 - index);
  MD5_Update(context, bits, 8);
  for (int i = 0; i < 16; ++i) context->digest[i] = uint8_t(context->state[i >> 2] >> (8 * (i & 3)));
}
