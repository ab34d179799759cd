// WELL512 in its common 16-word form, seeded by a linear congruential
// expansion of a 32-bit seed.
#include "runner/base/random.h"

namespace {

struct RandomState {
  uint32_t words[16];
  uint32_t index;
  uint32_t seed;
};

constexpr RandomState Random_Seeded(uint32_t seed) {
  RandomState state{};
  uint32_t v = seed;
  for (uint32_t& word : state.words) {
    v = (v * 214013u + 2531011u) >> 16;
    word = v;
  }
  state.index = 0;
  state.seed = seed;
  return state;
}

// Seeded from 0 before any code runs, so draws made during static
// initialisation already see the start-up sequence.
constinit RandomState g_Random = Random_Seeded(0);

}  // namespace

uint32_t Random_SetSeed(uint32_t seed) {
  g_Random = Random_Seeded(seed);
  return seed;
}

uint32_t Random_GetSeed() { return g_Random.seed; }

uint32_t Random_Next32() {
  uint32_t* w = g_Random.words;
  uint32_t i = g_Random.index;
  uint32_t a = w[i];
  uint32_t c = w[(i + 13) & 15];
  uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
  c = w[(i + 9) & 15];
  c ^= c >> 11;
  w[i] = b ^ c;
  uint32_t d = w[i] ^ ((w[i] << 5) & 0xDA442D24u);
  i = (i + 15) & 15;
  a = w[i];
  w[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
  g_Random.index = i;
  return w[i];
}

uint32_t Random_Int(int32_t n) {
  // The magnitude in unsigned arithmetic, so INT32_MIN has one.
  uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  // A range of 0 holds no number to draw: 0, and the sequence stays where it is.
  if (magnitude == 0) return 0;
  return Random_Next32() % magnitude;
}

double Random_Real(double x) { return Random_Next32() * (1.0 / 4294967296.0) * x; }
