// The numeric rules behind the math builtins that compiled code and other
// subsystems also call directly: random integers, the absolute value, the
// greatest of several values, degrees to radians, rounding and the clock
// seed.
#pragma once

#include <cstdint>

struct RValue;

// irandom: 0..n inclusive (n..0 for a negative n).
double Math_IRandom(int64_t n);
// irandom_range: min(a, b)..max(a, b) inclusive.
double Math_IRandomRange(int64_t a, int64_t b);
double Math_Abs(double x);
// max over argc values: a copy of the first of the greatest real values
// (each read as a real, each keeping its own kind), into result; 0 without
// values.
RValue& Math_MaxOfValues(RValue& result, int32_t argc, RValue** args);
// x × π / 180.
double Math_DegToRad(double x);
// Nearest integer, ties to even; 0 for NaN and beyond the 64-bit range.
double Math_Round(double x);
// Seeds the generator from the microsecond clock and returns the seed.
uint32_t Math_Randomize();
