// The one ordering and equality test of script values, and the two
// tolerances callers pass to it: the data-structure precision and the math
// epsilon of compiled code and the array builtins.
#pragma once

#include <cstdint>

struct RValue;

// Negative when a orders before b, 0 when they count as equal, positive when
// after; -2 when undefined meets a number, bool, integer or object. Numbers
// within epsilon of each other are equal. With report_errors a failing text
// conversion reports its own error and an array against a scalar reports
// "Illegal array use"; unset operands always report.
int32_t RValue_Compare(const RValue* a, const RValue* b, double epsilon, bool report_errors);

// The tolerance every data-structure operation passes (initially 1e-8).
extern double g_DSPrecision;
inline double DS_GetPrecision() { return g_DSPrecision; }
// Stores |x| and returns it.
double DS_SetPrecision(double x);

// The tolerance of compiled-code comparisons, array_equals and array_sort
// (initially 1e-5). The setter stores the value as given; the range rules
// belong to the builtin that calls it.
extern double g_MathEpsilon;
inline double Math_GetEpsilon() { return g_MathEpsilon; }
void Math_SetEpsilon(double epsilon);
// Both tolerances back to their start values.
void ValueCompare_Reset();
