// SHA-1 block processing, length accounting and final padding.
#include "runner/base/sha1.h"

#include <cstring>

namespace {

// Callers pass bits of 1, 5 or 30, never 0 or 32.
uint32_t RotateLeft(uint32_t x, int bits) { return (x << bits) | (x >> (32 - bits)); }

void ProcessBlock(SHA1Context* context, const uint8_t* block) {
  uint32_t w[80];
  for (int t = 0; t < 16; ++t) {
    w[t] = uint32_t(block[4 * t]) << 24 | uint32_t(block[4 * t + 1]) << 16 |
           uint32_t(block[4 * t + 2]) << 8 | block[4 * t + 3];
  }
  // The 16 input words are expanded to 80 schedule words, each the XOR of four earlier ones
  // rotated by one.
  for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = context->hash[0], b = context->hash[1], c = context->hash[2];
  uint32_t d = context->hash[3], e = context->hash[4];
  auto round = [&](uint32_t f, uint32_t k, uint32_t wt) {
    uint32_t temp = RotateLeft(a, 5) + f + e + wt + k;
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = temp;
  };
  // The 80 rounds fall into four runs of 20: choose, parity, majority, parity, each with its own
  // constant.
  for (int t = 0; t < 20; ++t) round((b & c) | (~b & d), 0x5A827999u, w[t]);
  for (int t = 20; t < 40; ++t) round(b ^ c ^ d, 0x6ED9EBA1u, w[t]);
  for (int t = 40; t < 60; ++t) round((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, w[t]);
  for (int t = 60; t < 80; ++t) round(b ^ c ^ d, 0xCA62C1D6u, w[t]);

  // The compressed block is added into the running hash, modulo 2^32.
  context->hash[0] += a;
  context->hash[1] += b;
  context->hash[2] += c;
  context->hash[3] += d;
  context->hash[4] += e;
}

}  // namespace

// These are SHA-1's standard initial hash words.
void SHA1_Reset(SHA1Context* context) {
  context->hash[0] = 0x67452301u;
  context->hash[1] = 0xEFCDAB89u;
  context->hash[2] = 0x98BADCFEu;
  context->hash[3] = 0x10325476u;
  context->hash[4] = 0xC3D2E1F0u;
  context->length_low = 0;
  context->length_high = 0;
  context->block_index = 0;
  context->computed = 0;
  context->corrupted = 0;
}

void SHA1_Input(SHA1Context* context, const void* bytes, uint32_t length) {
  if (length == 0) return;
  // Input after a finished digest corrupts the context, so later results return 0.
  if (context->computed || context->corrupted) {
    context->corrupted = 1;
    return;
  }
  // The bit length must stay within 64 bits; the whole run is refused when it would not.
  uint64_t bits = uint64_t(context->length_high) << 32 | context->length_low;
  uint64_t added = uint64_t(length) * 8;
  if (bits + added < bits) {
    context->corrupted = 1;
    return;
  }
  bits += added;
  context->length_low = uint32_t(bits);
  context->length_high = uint32_t(bits >> 32);

  const auto* p = static_cast<const uint8_t*>(bytes);
  while (length > 0) {
    // Whole 64-byte blocks are hashed in place only when nothing is buffered; otherwise bytes fill
    // the pending block first.
    if (context->block_index == 0 && length >= 64) {
      ProcessBlock(context, p);  // whole blocks straight from the input
      p += 64;
      length -= 64;
      continue;
    }
    uint32_t take = 64 - uint32_t(context->block_index);
    if (take > length) take = length;
    std::memcpy(context->block + context->block_index, p, take);
    context->block_index += int32_t(take);
    p += take;
    length -= take;
    if (context->block_index == 64) {
      ProcessBlock(context, context->block);
      context->block_index = 0;
    }
  }
}

int SHA1_Result(SHA1Context* context) {
  if (context->corrupted) return 0;
  if (context->computed) return 1;
  int32_t i = context->block_index;
  context->block[i++] = 0x80;
  // The 8-byte length must fit after the 0x80 marker. block_index 55 fits at 56, but 56 makes i
  // 57, so that block is padded and hashed and the length goes in a fresh one.
  if (i > 56) {
    std::memset(context->block + i, 0, size_t(64 - i));
    ProcessBlock(context, context->block);
    i = 0;
  }
  std::memset(context->block + i, 0, size_t(56 - i));
  // The 64-bit bit length is stored big-endian in bytes 56 to 63.
  for (int k = 0; k < 4; ++k) {
    context->block[56 + k] = uint8_t(context->length_high >> (24 - 8 * k));
    context->block[60 + k] = uint8_t(context->length_low >> (24 - 8 * k));
  }
  ProcessBlock(context, context->block);
  context->block_index = 0;
  // Later calls return 1 without padding again.
  context->computed = 1;
  return 1;
}
