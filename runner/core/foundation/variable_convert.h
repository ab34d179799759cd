// The conversions that builtin-variable setters apply to assigned values.
// Each setter names one rule; a conversion error is reported by the value
// or argument conversions before the setter touches any state.
#pragma once

#include <cstdint>

struct RValue;

// The value's number (strings parsed; wrong kinds reported).
double VariableValue_Number(const RValue* value);
float VariableValue_Single(const RValue* value);
// Halves go to the even neighbour; NaN, infinities and results outside the
// int32 range give 0.
int32_t VariableValue_RoundNearest(double x);
int32_t VariableValue_Nearest(const RValue* value);
// Narrowed to single precision first, then rounded as above.
int32_t VariableValue_NearestSingle(const RValue* value);
// Cut toward zero; NaN and numbers outside the int32 range give 0.
int32_t VariableValue_Truncated(const RValue* value);
// Nearest gives 1 or more.
bool VariableValue_Switch(const RValue* value);
// Nearest-single gives anything but 0.
bool VariableValue_SwitchSingle(const RValue* value);
