// MD5 message digest: init, feed, finish into the context's digest.
#pragma once

#include <cstdint>

struct MD5Context {
  uint32_t count[2];  // message length in bits, low word first
  uint32_t state[4];  // A, B, C, D
  uint8_t buffer[64];
  uint8_t digest[16];  // written by MD5_Final
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* bytes, uint32_t length);
void MD5_Final(MD5Context* context);
