/*
 * Checks how numbers are converted to int32 and to on/off switches in double and single precision,
 * across halves, negatives, non-finite values and out-of-range values, and that a numeric string
 * is parsed before it is rounded.
 */
#include "runner/core/foundation/variable_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runner/core/foundation/rvalue.h"

namespace {

RValue Number(double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return v;
}

TEST(VariableConvert, RuleTable) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    int32_t nearest, nearest_single, truncated;
    bool on, on_single;
  };
  // Halves round to even: 0.5 goes to 0, 1.5 and 2.5 go to 2. NaN, infinities and 3e9 all give 0.
  // Switch is on only for values above 0.5, while SwitchSingle is also on for -1, -1.5 and -2.9.
  // 2147483647 gives 0 in single precision.
  const Case cases[] = {
      {0.5, 0, 0, 0, false, false},      {1.5, 2, 2, 1, true, true},
      {2.5, 2, 2, 2, true, true},        {-0.5, 0, 0, 0, false, false},
      {-1.5, -2, -2, -1, false, true},   {0.6, 1, 1, 0, true, true},
      {1, 1, 1, 1, true, true},          {-1, -1, -1, -1, false, true},
      {2.9, 3, 3, 2, true, true},        {-2.9, -3, -3, -2, false, true},
      {NAN, 0, 0, 0, false, false},      {inf, 0, 0, 0, false, false},
      {-inf, 0, 0, 0, false, false},     {3e9, 0, 0, 0, false, false},
      {2147483647.0, 2147483647, 0, 2147483647, true, false},
      // Narrowed to single precision it is exactly 0.5, which rounds to 0.
      {0.5000000001, 1, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    RValue v = Number(c.x);
    EXPECT_EQ(VariableValue_Nearest(&v), c.nearest) << c.x;
    EXPECT_EQ(VariableValue_NearestSingle(&v), c.nearest_single) << c.x;
    EXPECT_EQ(VariableValue_Truncated(&v), c.truncated) << c.x;
    EXPECT_EQ(VariableValue_Switch(&v), c.on) << c.x;
    EXPECT_EQ(VariableValue_SwitchSingle(&v), c.on_single) << c.x;
  }
}

TEST(VariableConvert, NumericStringsAreParsed) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetString(&v, "2.5");
  // Both the number and the nearest int come from the parsed text, 2.5, whose half rounds to 2.
  EXPECT_EQ(VariableValue_Number(&v), 2.5);
  EXPECT_EQ(VariableValue_Nearest(&v), 2);
  RValue_Free(&v);
}

}  // namespace
