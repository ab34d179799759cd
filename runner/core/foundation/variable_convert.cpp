// Rounding and narrowing rules of the builtin-variable setters.
#include "runner/core/foundation/variable_convert.h"

#include <cmath>

#include "runner/core/foundation/rvalue.h"

// A number value is read as it is; every other kind goes through RValue_ToReal.
double VariableValue_Number(const RValue* value) {
  return RValue_Kind(value) == KIND_NUMBER ? value->real : RValue_ToReal(value);
}

float VariableValue_Single(const RValue* value) { return float(VariableValue_Number(value)); }

int32_t VariableValue_RoundNearest(double x) {
  if (!std::isfinite(x)) return 0;
  double rounded = std::floor(x);
  const double fraction = x - rounded;
  // Worked through: 2.5 floors to 2 with fraction 0.5, and 2 is even, so it stays 2; 3.5 floors to
  // 3, odd, so it becomes 4; -2.5 floors to -3, whose fmod is -1, so it becomes -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
  // The range test comes after rounding, so 2147483647.4 gives 2147483647 but 2147483647.6 rounds
  // to 2147483648 and gives 0.
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return 0;
  return int32_t(rounded);
}

int32_t VariableValue_Nearest(const RValue* value) {
  return VariableValue_RoundNearest(VariableValue_Number(value));
}

int32_t VariableValue_NearestSingle(const RValue* value) {
  return VariableValue_RoundNearest(double(VariableValue_Single(value)));
}

int32_t VariableValue_Truncated(const RValue* value) {
  const double x = std::trunc(VariableValue_Number(value));
  // Written as a negated test so that NaN, which fails both comparisons, also gives 0.
  if (!(x >= -2147483648.0 && x <= 2147483647.0)) return 0;
  return int32_t(x);
}

// 0.5 rounds to 0, so it is false; 0.6 gives true; any negative number is false, unlike the
// single-precision form where -1 counts.
bool VariableValue_Switch(const RValue* value) { return VariableValue_Nearest(value) >= 1; }

bool VariableValue_SwitchSingle(const RValue* value) {
  return VariableValue_NearestSingle(value) != 0;
}
