// The three ECMAScript comparisons of script values: abstract equality
// (==), the abstract relational comparison (<) and strict equality (===).
// Status results as the conversions give them: 0 done, 1 a conversion was
// impossible (its TypeError has been raised), 2 a script exception is
// unwinding.
#pragma once

#include "runner/core/foundation/rvalue.h"

// Outcomes of the relational comparison; undefined (a NaN took part) reads
// as false to every caller.
constexpr int JS_COMPARE_FALSE = 0;
constexpr int JS_COMPARE_TRUE = 1;
constexpr int JS_COMPARE_UNDEFINED = -1;

// x == y into *equal.
int JS_AbstractEquals(const RValue* x, const RValue* y, bool* equal);
// x < y into *outcome; left_first says which operand is converted to a
// primitive first (y < x is asked with left_first false).
int JS_AbstractLessThan(const RValue* x, const RValue* y, bool left_first, int* outcome);
// x === y; number, int32, int64 and bool count as one family.
bool JS_StrictEquals(const RValue* x, const RValue* y);
