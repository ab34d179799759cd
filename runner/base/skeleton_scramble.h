// The key stream that hides a skeletal sprite's JSON and atlas texts in the
// data file, shared by the loader and the data-file writer: each byte
// moves by a key k that starts at the seed for every text, k := k(k + 1)
// after each byte, all modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kSkeletonScrambleSeed = 0x5B;

inline void Skeleton_Unscramble(uint8_t* text, size_t length) {
  uint8_t k = kSkeletonScrambleSeed;
  for (size_t i = 0; i < length; ++i) {
    text[i] = uint8_t(text[i] - k);
    k = uint8_t(k * (k + 1));
  }
}

inline void Skeleton_Scramble(uint8_t* text, size_t length) {
  uint8_t k = kSkeletonScrambleSeed;
  for (size_t i = 0; i < length; ++i) {
    text[i] = uint8_t(text[i] + k);
    k = uint8_t(k * (k + 1));
  }
}
