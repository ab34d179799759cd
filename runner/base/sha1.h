// SHA-1 message digest: reset, feed, finish. The digest is the five hash
// words, each read big-endian.
#pragma once

#include <cstdint>

struct SHA1Context {
  uint32_t hash[5];  // H0..H4
  uint32_t length_low;  // message length in bits
  uint32_t length_high;
  uint8_t block[64];
  int32_t block_index;
  int32_t computed;
  int32_t corrupted;
};

void SHA1_Reset(SHA1Context* context);
// Input after SHA1_Result, or past 2^64 - 1 bits, corrupts the context.
void SHA1_Input(SHA1Context* context, const void* bytes, uint32_t length);
// Finishes once; returns 0 for a corrupted context, else 1.
int SHA1_Result(SHA1Context* context);
