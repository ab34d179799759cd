// The two number-to-text encoders: the example rows of both, whole numbers
// and numbers within the math epsilon of one as the `string` builtin writes
// them (the epsilon a script set included), and values that are no finite
// number as their `string` text.
#include <cmath>
#include <limits>
#include <string>

#include "game/jsons/jsons_functions.h"
#include "tests/game/jsons/jsons_test_support.h"

namespace jsons_test {
namespace {

class JsonsRealEncodersTest : public JsonsTest {
 protected:
  std::string Text(CompiledScriptFunction encoder, double x) {
    RValue text = Call(encoder, {Num(x)});
    std::string out = TextOf(text);
    RValue_Free(&text);
    return out;
  }
  std::string StringOf(double x) {
    RValue text = Builtin("string", {Num(x)});
    std::string out = TextOf(text);
    RValue_Free(&text);
    return out;
  }
};

TEST_F(JsonsRealEncodersTest, TheExampleRows) {
  struct Case {
    double value;
    const char* detailed;
    const char* plain;
  } cases[] = {
      {12, "12", "12"},
      {2.5, "2.5", "2.5"},
      {1234.5, "1.2345e3", "1234.5"},
      {-0.5, "-5e-1", "-0.5"},
      {0.1, "1e-1", "0.1"},
      {0.00012, "1.2e-4", "0.00012"},
      {1.0 / 3.0, "3.33333333333333e-1", "0.333333333333333"},
      {3.000001, "3.00", "3.00"},
      {123456.789, "1.23456789e5", "123456.789000000004307"},
      // Edge cases: whole numbers, the epsilon, the carried mantissa.
      {-0.0, "0", "0"},
      {-7, "-7", "-7"},
      {100, "100", "100"},
      {0.000001234, "0.00", "0.00"},
      {-2.000001, "-2.00", "-2.00"},
      {2.001, "2.001", "2.001"},
      {0.9999999999999999, "10e-1", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Text(Jsons_RealEncoderDetailed, c.value), c.detailed);
    EXPECT_EQ(Text(Jsons_RealEncoderStringFormat, c.value), c.plain);
  }
}

TEST_F(JsonsRealEncodersTest, AnEpsilonSetByAScriptDecidesWhatIsWhole) {
  RValue ignored = Builtin("math_set_epsilon", {Num(0.01)});
  RValue_Free(&ignored);
  EXPECT_EQ(Text(Jsons_RealEncoderDetailed, 2.001), "2.00");
  EXPECT_EQ(Text(Jsons_RealEncoderStringFormat, 2.001), "2.00");
  ignored = Builtin("math_set_epsilon", {Num(0.00001)});
  RValue_Free(&ignored);
}

TEST_F(JsonsRealEncodersTest, ValuesThatAreNoFiniteNumberGiveTheirStringText) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {std::nan(""), inf, -inf}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(Text(Jsons_RealEncoderDetailed, x), StringOf(x));
    EXPECT_EQ(Text(Jsons_RealEncoderStringFormat, x), StringOf(x));
  }
}

}  // namespace
}  // namespace jsons_test
