/*
 * Tests the builtins registered by Function_Math_Register. It checks the order, argument counts
 * and shared functions of the rows, and exact results for one- and two-argument functions,
 * including rounding, snapping and single precision. It also covers domain errors, aggregates over
 * variadic arguments, epsilon limits, and random ranges and seeds. Most tests call builtins by
 * name through CallRow or CallReal. A few also call the direct entries Math_MaxOfValues,
 * Math_IRandom and Math_Abs.
 */
#include "runner/core/script/builtins_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "runner/base/random.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/math_functions.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::CallReal;
using test_support::CallRow;
using test_support::Real;
using test_support::String;

class MathBuiltinsTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Function_Math_Register();
  }
  void TearDown() override {
    Code_Function_Free();
    // math_set_epsilon changes a global that decides snapping, so it is put back to 1e-5 for the
    // tests that follow.
    Math_SetEpsilon(1e-5);
    CollectedTest::TearDown();
  }
};

// A count of -1 marks a row that takes any number of arguments.
TEST_F(MathBuiltinsTest, RegistersTheRowsInOrderWithTheirCounts) {
  struct Row {
    const char* name;
    int32_t count;
  };
  const Row expected[] = {
      {"is_bool", 1}, {"is_real", 1}, {"is_numeric", 1}, {"is_string", 1}, {"is_array", 1},
      {"is_undefined", 1}, {"is_int32", 1}, {"is_int64", 1}, {"is_ptr", 1}, {"is_vec3", 1},
      {"is_vec4", 1}, {"is_matrix", 1}, {"is_struct", 1}, {"kkAsm", 1}, {"method", 2},
      {"method_get_index", 1}, {"method_get_self", 1}, {"is_method", 1}, {"is_nan", 1},
      {"is_infinity", 1}, {"typeof", 1}, {"instanceof", 1}, {"array_length", 1},
      {"array_length_1d", 1}, {"array_length_2d", 2}, {"array_height_2d", 1}, {"array_get", 2},
      {"array_set", 3}, {"array_set_pre", 3}, {"array_set_post", 3}, {"array_get_2D", 2},
      {"array_set_2D", 3}, {"array_set_2D_pre", 3}, {"array_set_2D_post", 3},
      {"array_equals", 2}, {"array_create", -1}, {"array_copy", 5}, {"array_resize", 2},
      {"array_push", -1}, {"array_pop", 1}, {"array_insert", -1}, {"array_delete", 3},
      {"array_sort", 2}, {"@@array_set_owner@@", 1}, {"random", 1}, {"random_range", 2},
      {"irandom", 1}, {"irandom_range", 2}, {"random_set_seed", 1}, {"random_get_seed", 0},
      {"randomize", 0}, {"randomise", 0}, {"abs", 1}, {"round", 1}, {"floor", 1}, {"ceil", 1},
      {"sign", 1}, {"frac", 1}, {"sqrt", 1}, {"sqr", 1}, {"exp", 1}, {"ln", 1}, {"log2", 1},
      {"log10", 1}, {"sin", 1}, {"cos", 1}, {"tan", 1}, {"arcsin", 1}, {"arccos", 1},
      {"arctan", 1}, {"arctan2", 2}, {"dsin", 1}, {"dcos", 1}, {"dtan", 1}, {"darcsin", 1},
      {"darccos", 1}, {"darctan", 1}, {"darctan2", 2}, {"degtorad", 1}, {"radtodeg", 1},
      {"power", 2}, {"logn", 2}, {"min", -1}, {"max", -1}, {"mean", -1}, {"median", -1},
      {"choose", -1}, {"clamp", 3}, {"lerp", 3}, {"real", 1}, {"bool", 1}, {"string", 1},
      {"int64", 1}, {"ptr", 1}, {"string_format", 3}, {"chr", 1}, {"ansi_char", 1}, {"ord", 1},
      {"string_length", 1}, {"string_pos", 2}, {"string_pos_ext", 3}, {"string_last_pos", 2},
      {"string_last_pos_ext", 3}, {"string_copy", 3}, {"string_char_at", 2},
      {"string_ord_at", 2}, {"string_byte_length", 1}, {"string_byte_at", 2},
      {"string_set_byte_at", 3}, {"string_delete", 3}, {"string_insert", 3}, {"string_lower", 1},
      {"string_upper", 1}, {"string_repeat", 2}, {"string_letters", 1}, {"string_digits", 1},
      {"string_lettersdigits", 1}, {"string_replace", 3}, {"string_replace_all", 3},
      {"string_count", 2}, {"string_hash_to_newline", 1}, {"point_distance", 4},
      {"point_direction", 4}, {"lengthdir_x", 2}, {"lengthdir_y", 2}, {"point_distance_3d", 6},
      {"dot_product", 4}, {"dot_product_normalised", 4}, {"dot_product_normalized", 4},
      {"dot_product_3d", 6}, {"dot_product_3d_normalised", 6}, {"dot_product_3d_normalized", 6},
      {"math_set_epsilon", 1}, {"math_get_epsilon", 0}, {"angle_difference", 1},
      {"weak_ref_create", 1}, {"weak_ref_alive", 1}, {"weak_ref_any_alive", -1}
  };
  ASSERT_EQ(g_BuiltinFunctionCount, int32_t(std::size(expected)));
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    EXPECT_STREQ(g_BuiltinFunctions[i].name, expected[i].name) << i;
    EXPECT_EQ(g_BuiltinFunctions[i].argument_count, expected[i].count) << expected[i].name;
  }
  // Four pairs share one function; every other row has its own.
  const std::set<std::pair<std::string, std::string>> shared = {
      {"array_length", "array_length_1d"},
      {"randomize", "randomise"},
      {"dot_product_normalised", "dot_product_normalized"},
      {"dot_product_3d_normalised", "dot_product_3d_normalized"},
  };
  // Compares every pair of rows by function pointer. The set is keyed by (earlier row, later row),
  // so each listed pair must name the earlier-registered row first.
  for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
    for (int32_t j = i + 1; j < g_BuiltinFunctionCount; ++j) {
      bool same = g_BuiltinFunctions[i].function == g_BuiltinFunctions[j].function;
      EXPECT_EQ(same, shared.count({g_BuiltinFunctions[i].name, g_BuiltinFunctions[j].name}) == 1)
          << g_BuiltinFunctions[i].name << " / " << g_BuiltinFunctions[j].name;
    }
  }
}

TEST_F(MathBuiltinsTest, OneArgumentRules) {
  const double pi = 3.141592653589793;
  struct Case {
    const char* builtin;
    double x;
    double expected;
  };
  // round breaks ties toward even (0.5 gives 0, 2.5 gives 2, -2.5 gives -2). NaN, infinity and
  // 1e19 give 0, while -9.2e18 is kept. sign of NaN is -1. Results near a whole number snap:
  // sin(pi) and tan(0.000001) give exactly 0. arccos just above 1 gives 0 instead of an error.
  // dcos(60) keeps its last-bit error.
  const Case cases[] = {
      {"abs", -2.5, 2.5},         {"round", 0.5, 0},          {"round", 1.5, 2},
      {"round", 2.5, 2},          {"round", 3.5, 4},          {"round", -2.5, -2},
      {"round", NAN, 0},          {"round", INFINITY, 0},     {"round", 1e19, 0},
      {"round", -9.2e18, -9.2e18}, {"floor", -1.5, -2},       {"ceil", -1.5, -1},
      {"frac", -1.5, -0.5},       {"frac", 2.25, 0.25},       {"sign", -3, -1},
      {"sign", NAN, -1},          {"sign", 0, 0},             {"sign", 7, 1},
      {"sqr", -3, 9},             {"sqrt", 16, 4},            {"exp", 0, 1},
      {"ln", 1, 0},               {"log2", 8, 3},             {"log10", 1000, 3},
      {"sin", pi, 0},             {"cos", pi / 2, 0},         {"tan", 0.000001, 0},
      {"sin", pi / 2, 1},         {"arccos", 1.000005, 0},    {"darcsin", -1, -90},
      {"darccos", 0, 90},         {"arctan", 1e-7, 0},        {"darctan", 1, 45},
      {"dsin", 180, 0},           {"dcos", 60, 0.5000000000000001}, {"dtan", 45, 0.9999999999999999},
      {"degtorad", 180, pi},      {"radtodeg", pi, 180},
  };
  for (const Case& k : cases) {
    double got = CallReal(k.builtin, {Real(k.x)});
    EXPECT_EQ(got, k.expected) << k.builtin << "(" << k.x << ")";
  }
  // The single-precision ones: arcsin reads its argument as a float.
  EXPECT_EQ(CallReal("arcsin", {Real(0.5)}), double(std::asin(0.5f)));
  EXPECT_EQ(CallReal("cos", {Real(1)}), double(std::cos(1.0f)));
}

// Each case must both raise the given message and, through the reporting path, leave the result
// undefined. sqrt of NaN gets the negative-number message, and the degree forms share the radian
// messages.
TEST_F(MathBuiltinsTest, DomainErrorsReportAndProduceNoValue) {
  struct Case {
    const char* builtin;
    double x;
    const char* message;
  };
  const Case cases[] = {
      {"sqrt", -1, "Cannot apply sqrt to negative number."},
      {"sqrt", NAN, "Cannot apply sqrt to negative number."},
      {"arccos", 1.1, "Error in function arccos()."},
      {"darccos", -1.1, "Error in function arccos()."},
      {"arcsin", 2, "Error in function arcsin()."},
      {"darcsin", NAN, "Error in function arcsin()."},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(test_support::RaisedMessage([&] { CallRow(k.builtin, {Real(k.x)}); }), k.message)
        << k.builtin;
    RValue result = test_support::Undefined();
    EXPECT_TRUE(test_support::ReportsError([&] { result = CallRow(k.builtin, {Real(k.x)}); }));
    EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED) << k.builtin;
  }
}

TEST_F(MathBuiltinsTest, TwoArgumentRules) {
  struct Case {
    const char* builtin;
    double a, b;
    double expected;
  };
  // logn takes the base first (log base 2 of 1024 is 10). lengthdir_y is negated, so 90 degrees
  // gives -10, and it is computed in float. angle_difference(10, 350) is 20 and (350, 10) is -20.
  // A difference of exactly 180 comes out as -180.
  const Case cases[] = {
      {"power", 2, 10, 1024},          {"logn", 2, 1024, 10},
      {"arctan2", 1, 1, 0.7853981633974483}, {"darctan2", -1, 0, -90},
      {"arctan2", 1e-9, 1, 0},         {"lengthdir_x", 10, 90, 0},
      {"lengthdir_y", 10, 90, -10},    {"lengthdir_x", 10, 0, 10},
      {"lengthdir_y", 2, 45, double(-(2.0f * std::sin(45.0f * 3.1415927f / 180.0f)))},
      {"angle_difference", 10, 350, 20}, {"angle_difference", 350, 10, -20},
      {"angle_difference", 180, 0, -180},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CallReal(k.builtin, {Real(k.a), Real(k.b)}), k.expected)
        << k.builtin << "(" << k.a << ", " << k.b << ")";
  }
  // cos(90 degrees) snaps to +0, not -0.
  EXPECT_TRUE(std::signbit(CallReal("lengthdir_x", {Real(10), Real(90)})) == false);
}

TEST_F(MathBuiltinsTest, GeometryInSinglePrecision) {
  EXPECT_EQ(CallReal("point_distance", {Real(0), Real(0), Real(3), Real(4)}), 5);
  EXPECT_EQ(CallReal("point_distance_3d", {Real(1), Real(1), Real(1), Real(3), Real(4), Real(7)}),
            7);
  struct Case {
    double x2, y2;
    double direction;
  };
  // Directions count counterclockwise with y pointing down: (0, -5) is 90 and (1, 1) is 315. The
  // zero vector gives 0.
  const Case directions[] = {{0, -5, 90}, {-1, 0, 180}, {0, 5, 270}, {0, 0, 0}, {1, 0, 0},
                             {1, -1, 45}, {1, 1, 315}};
  for (const Case& k : directions) {
    EXPECT_EQ(CallReal("point_direction", {Real(0), Real(0), Real(k.x2), Real(k.y2)}),
              k.direction)
        << k.x2 << ", " << k.y2;
  }
  EXPECT_EQ(CallReal("dot_product", {Real(1), Real(2), Real(3), Real(4)}), 11);
  EXPECT_EQ(CallReal("dot_product_3d", {Real(1), Real(2), Real(3), Real(4), Real(5), Real(6)}), 32);
  EXPECT_EQ(CallReal("dot_product_normalized", {Real(2), Real(0), Real(0), Real(5)}), 0);
  EXPECT_EQ(CallReal("dot_product_3d_normalised", {Real(0), Real(0), Real(3), Real(0), Real(0), Real(9)}),
            1);
  // A fraction of the whole number stays when it is larger than 0.0001.
  double near_ten = CallReal("lengthdir_x", {Real(9.99995), Real(0)});
  EXPECT_NE(near_ten, 10);
  EXPECT_NEAR(near_ten, 9.99995, 1e-6);
}

TEST_F(MathBuiltinsTest, AggregatesOverTheArguments) {
  // Sorted, 5, 1, 3, 2 is 1, 2, 3, 5, and the median is the upper middle value 3. With no
  // arguments, median, mean and max give 0. clamp(5, 10, 0), whose lower bound is above the upper,
  // gives 0.
  EXPECT_EQ(CallReal("median", {Real(5), Real(1), Real(3), Real(2)}), 3);
  EXPECT_EQ(CallReal("median"), 0);
  EXPECT_EQ(CallReal("mean"), 0);
  EXPECT_EQ(CallReal("mean", {Real(1), Real(2), Real(6)}), 3);
  EXPECT_EQ(CallReal("max"), 0);
  EXPECT_EQ(CallReal("min", {Real(4), Real(-2), Real(-2)}), -2);
  EXPECT_EQ(CallReal("clamp", {Real(5), Real(10), Real(0)}), 0);
  EXPECT_EQ(CallReal("clamp", {Real(-5), Real(0), Real(10)}), 0);
  EXPECT_EQ(CallReal("clamp", {Real(5), Real(0), Real(10)}), 5);
  EXPECT_EQ(CallReal("lerp", {Real(2), Real(4), Real(0.25)}), 2.5);

  // The first of the equal greatest values, kept in its own kind.
  RValue best = CallRow("max", {Real(2), String("10"), Real(10)});
  EXPECT_EQ(test_support::TextOf(best), "10");
  RValue_Free(&best);
  RValue seven = CallRow("max", {String("7"), Real(3)});
  EXPECT_EQ(test_support::TextOf(seven), "7");
  RValue_Free(&seven);
  RValue least = CallRow("min", {Real(1), test_support::Int32(0), Real(0)});
  EXPECT_EQ(RValue_Kind(&least), KIND_INT32);

  // The direct entry over pointers, as compiled code passes them.
  RValue values[3] = {Real(1), String("9"), Real(9)};
  RValue* pointers[3] = {&values[0], &values[1], &values[2]};
  RValue result = test_support::Undefined();
  // Writes into the caller's result and returns that same object.
  EXPECT_EQ(&Math_MaxOfValues(result, 3, pointers), &result);
  EXPECT_EQ(test_support::TextOf(result), "9");
  RValue_Free(&result);
  for (RValue& v : values) RValue_Free(&v);
  EXPECT_EQ(Math_Abs(-0.5), 0.5);
  EXPECT_DOUBLE_EQ(Math_DegToRad(90), 1.5707963267948966);
}

// 0 is stored as 1e-11, and 2, -0.1, NaN and 1 are ignored, leaving 1e-11. 0.5 is accepted and
// setting it returns undefined. With epsilon 0.5, sin(0.3), about 0.2955, snaps to 0.
TEST_F(MathBuiltinsTest, EpsilonAcceptsZeroToBelowOne) {
  CallRow("math_set_epsilon", {Real(0)});
  EXPECT_EQ(CallReal("math_get_epsilon"), 1e-11);
  CallRow("math_set_epsilon", {Real(2)});
  CallRow("math_set_epsilon", {Real(-0.1)});
  CallRow("math_set_epsilon", {Real(NAN)});
  CallRow("math_set_epsilon", {Real(1)});
  EXPECT_EQ(CallReal("math_get_epsilon"), 1e-11);
  RValue result = CallRow("math_set_epsilon", {Real(0.5)});
  EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
  EXPECT_EQ(Math_GetEpsilon(), 0.5);
  // The epsilon decides snapping: sin of 0.3 now snaps to 0.
  EXPECT_EQ(CallReal("sin", {Real(0.3)}), 0);
}

// After 400 seeded draws: irandom(n) includes n, irandom_range swaps reversed bounds (5, 3 gives 3
// to 5), and a negative limit gives -3 to 0. random and random_range exclude their upper bound.
TEST_F(MathBuiltinsTest, RandomRanges) {
  CallRow("random_set_seed", {Real(12345)});
  std::set<double> irandom_one, irandom_range, negative;
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(CallReal("irandom", {Real(0)}), 0);
    irandom_one.insert(CallReal("irandom", {Real(1)}));
    irandom_range.insert(CallReal("irandom_range", {Real(5), Real(3)}));
    negative.insert(Math_IRandom(-3));
    double r = CallReal("random", {Real(10)});
    EXPECT_TRUE(r >= 0 && r < 10);
    double rr = CallReal("random_range", {Real(-2), Real(2)});
    EXPECT_TRUE(rr >= -2 && rr < 2);
  }
  EXPECT_EQ(irandom_one, (std::set<double>{0, 1}));
  EXPECT_EQ(irandom_range, (std::set<double>{3, 4, 5}));
  EXPECT_EQ(negative, (std::set<double>{-3, -2, -1, 0}));
  // Extremes of the 64-bit range stay defined.
  double big = Math_IRandom(INT64_MAX);
  EXPECT_GE(big, 0);
  EXPECT_LE(Math_IRandom(INT64_MIN), 0);
  double wide = Math_IRandomRange(INT64_MIN, INT64_MAX);
  EXPECT_TRUE(wide >= -9.3e18 && wide <= 9.3e18);
  // choose with no arguments gives 0.
  EXPECT_EQ(CallReal("choose"), 0);
}

TEST_F(MathBuiltinsTest, ASeedReproducesTheSequence) {
  auto draw = [] {
    std::vector<double> drawn;
    for (int i = 0; i < 20; ++i) {
      drawn.push_back(CallReal("random", {Real(1)}));
      drawn.push_back(CallReal("irandom", {Real(1000000)}));
      drawn.push_back(CallReal("choose", {Real(1), Real(2), Real(3), Real(4)}));
    }
    return drawn;
  };
  // Setting the seed returns 0, and the full 32-bit seed reads back unchanged. The same seed
  // repeats the whole mixed sequence, and another seed changes it.
  EXPECT_EQ(CallReal("random_set_seed", {Real(4294967295.0)}), 0);
  EXPECT_EQ(CallReal("random_get_seed"), 4294967295.0);
  std::vector<double> first = draw();
  CallRow("random_set_seed", {Real(4294967295.0)});
  EXPECT_EQ(draw(), first);
  CallRow("random_set_seed", {Real(1)});
  EXPECT_NE(draw(), first);
  // The same figures on every run: the generator is the program's own.
  CallRow("random_set_seed", {Real(42)});
  std::vector<double> figures;
  for (int i = 0; i < 4; ++i) figures.push_back(CallReal("irandom", {Real(999)}));
  EXPECT_EQ(figures, (std::vector<double>{412, 864, 549, 86}));

  // randomize returns the seed it chose, and random_get_seed reads it back.
  double seed = CallReal("randomize");
  EXPECT_EQ(CallReal("random_get_seed"), seed);
  EXPECT_EQ(CallReal("randomise") >= 0, true);
}

}  // namespace
