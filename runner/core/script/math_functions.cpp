#include "runner/core/script/math_functions.h"

#include <cmath>

#include "runner/base/random.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"

namespace {

constexpr double kPi = 3.141592653589793;

// 63 random bits: the first output is the low word, the second the high
// word without its top bit.
uint64_t Random63() {
  uint64_t low = Random_Next32();
  uint64_t high = Random_Next32() & 0x7FFFFFFFu;
  return (high << 32) | low;
}

}  // namespace

double Math_IRandom(int64_t n) {
  // The bound is n + 1 (n - 1 below 0), as a magnitude that cannot overflow.
  uint64_t magnitude = n >= 0 ? uint64_t(n) + 1 : (0 - uint64_t(n)) + 1;
  uint64_t r = Random63() % magnitude;
  return n >= 0 ? double(r) : -double(r);
}

double Math_IRandomRange(int64_t a, int64_t b) {
  int64_t low = a < b ? a : b;
  int64_t high = a < b ? b : a;
  uint64_t span = uint64_t(high) - uint64_t(low);
  uint64_t r = Random63();
  // The full 64-bit span has no bound that fits: every 63-bit value is in it.
  if (span != UINT64_MAX) r %= span + 1;
  return double(int64_t(uint64_t(low) + r));
}

double Math_Abs(double x) { return std::fabs(x); }

RValue& Math_MaxOfValues(RValue& result, int32_t argc, RValue** args) {
  RValue_Free(&result);
  if (argc <= 0) {
    RValue_SetReal(&result, 0.0);
    return result;
  }
  int32_t best = 0;
  double best_value = Arg_GetReal(args[0], 0);
  for (int32_t i = 1; i < argc; ++i) {
    double x = Arg_GetReal(args[i], 0);
    if (x > best_value) {
      best = i;
      best_value = x;
    }
  }
  RValue_Copy(&result, args[best]);
  return result;
}

double Math_DegToRad(double x) { return x * kPi / 180.0; }

double Math_Round(double x) {
  double r = std::nearbyint(x);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return 0.0;
  return double(int64_t(r));
}

uint32_t Math_Randomize() {
  auto t = uint64_t(Timing_Time() + Timing_StartReference());
  auto low = uint32_t(t);
  auto high = uint32_t(t >> 32);
  uint32_t seed = (high + low) ^ uint32_t(uint16_t(t >> 16)) ^ (low << 16);
  Random_SetSeed(seed);
  return seed;
}
