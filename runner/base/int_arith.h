// Integer arithmetic as the processor does it, for the value operators of
// compiled code and the interpreter's instructions alike: two's-complement
// results that wrap on overflow instead of being undefined, and truncation
// of doubles that gives the smallest integer where the processor's
// conversion has no result.
#pragma once

#include <cstdint>

inline int32_t IntArith_Add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t IntArith_Sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t IntArith_Mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int64_t IntArith_Add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t IntArith_Sub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t IntArith_Mul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

// Truncating division and remainder for a divisor that is not 0. The
// processor traps on the smallest integer divided by -1: that quotient wraps
// to the dividend itself and its remainder is 0.
inline int32_t IntArith_Div32(int32_t a, int32_t b) {
  return b == -1 ? IntArith_Sub32(0, a) : a / b;
}
inline int32_t IntArith_Rem32(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
inline int64_t IntArith_Div64(int64_t a, int64_t b) {
  return b == -1 ? IntArith_Sub64(0, a) : a / b;
}
inline int64_t IntArith_Rem64(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// Truncation toward zero: NaN and values out of range give the smallest
// integer.
inline int32_t IntArith_TruncInt32(double x) {
  return x > -2147483649.0 && x < 2147483648.0 ? int32_t(x) : INT32_MIN;
}
inline int64_t IntArith_TruncInt64(double x) {
  return x >= -9223372036854775808.0 && x < 9223372036854775808.0 ? int64_t(x) : INT64_MIN;
}
