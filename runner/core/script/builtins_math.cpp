// The numeric builtins: rounding, powers and logarithms, trigonometry in
// radians and degrees (results within the math epsilon of 0 snap to 0),
// random numbers, aggregates over the arguments, clamping, interpolation,
// 2-D and 3-D geometry and the math epsilon. "single" builtins compute in
// single precision, as their arguments are read.
#include "runner/core/script/builtins_math.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "runner/base/bounded_sort.h"
#include "runner/base/random.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/builtins_array.h"
#include "runner/core/script/builtins_string.h"
#include "runner/core/script/builtins_type.h"
#include "runner/core/script/math_functions.h"

namespace {

// Pi in double and single precision; the single one feeds the float degree conversion used by
// lengthdir and point_direction.
constexpr double kPi = 3.141592653589793;
constexpr float kPiSingle = 3.1415927f;

// Results closer to 0 than the current math epsilon become exactly 0, so sin(pi), about 1.2e-16,
// becomes 0 with an epsilon of 1e-11; NaN fails the test and stays NaN.
double Snap(double r) { return std::fabs(r) < Math_GetEpsilon() ? 0.0 : r; }

// Degree and radian conversions in double; the degtorad builtin goes through Math_DegToRad
// instead.
double ToRadians(double degrees) { return degrees * kPi / 180.0; }
double ToDegrees(double radians) { return radians * 180.0 / kPi; }
float ToRadiansSingle(float degrees) { return degrees * kPiSingle / 180.0f; }

// The domain of the arc functions, widened by the epsilon; the argument is
// then clamped to [-1, 1]. False (after the report) outside it.
bool ArcArgument(double* x, const char* message) {
  // The test is negated so that NaN, which fails every comparison, is rejected too. With epsilon
  // 1e-11, 1.000000000001 passes and is clamped to 1, while 1.1 is reported and the caller leaves
  // result untouched.
  double epsilon = Math_GetEpsilon();
  if (!(*x >= -1.0 - epsilon && *x <= 1.0 + epsilon)) {
    VM_ReportErrorText(message);
    return false;
  }
  *x = *x < -1.0 ? -1.0 : (*x > 1.0 ? 1.0 : *x);
  return true;
}

constexpr const char* kArcsinError = "Error in function arcsin().";
constexpr const char* kArccosError = "Error in function arccos().";

void SetReal(RValue& result, double x) { RValue_SetReal(&result, x); }

// A builtin of one real argument and a real result.
template <double (*Rule)(double)>
void F_RealOfReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Rule is a compile-time function pointer, so each table row such as floor or sqr gets its own
  // instance that reads one real and stores Rule's value unsnapped.
  SetReal(result, Rule(Arg_GetReal(args, 0)));
}

// The same with the snapping of the trigonometric builtins.
template <double (*Rule)(double)>
void F_Snapped(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Used for sin, tan, arctan and their degree forms; cos, the arc functions and arctan2 have
  // their own handlers because they read or check their arguments differently.
  SetReal(result, Snap(Rule(Arg_GetReal(args, 0))));
}

// NaN counts as negative and gives -1; zero, -0 included, gives 0.
double Sign(double x) {
  if (x < 0 || std::isnan(x)) return -1;
  return x == 0 ? 0 : 1;
}
// Keeps the sign as trunc does: frac(-2.5) is -0.5.
double Frac(double x) { return x - std::trunc(x); }
double Sqr(double x) { return x * x; }
double Exp(double x) { return std::exp(x); }
// std::log gives -infinity for 0 and NaN for negatives, and nothing is reported here.
double Ln(double x) { return std::log(x); }
// Ratio of natural logarithms, so log2(8) gives 3.
double Log2(double x) { return std::log(x) / std::log(2.0); }
double Log10(double x) { return std::log10(x); }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Sin(double x) { return std::sin(x); }
double Tan(double x) { return std::tan(x); }
double Arctan(double x) { return std::atan(x); }
double DSin(double x) { return std::sin(ToRadians(x)); }
double DCos(double x) { return std::cos(ToRadians(x)); }
double DTan(double x) { return std::tan(ToRadians(x)); }
double DArctan(double x) { return ToDegrees(std::atan(x)); }
// degtorad goes through Math_DegToRad, while radtodeg uses ToDegrees above.
double DegToRad(double x) { return Math_DegToRad(x); }
double RadToDeg(double x) { return ToDegrees(x); }

void F_Sqrt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  double x = Arg_GetReal(args, 0);
  // isnan catches NaN, which fails x < 0; after the report, result is left as it was.
  if (x < 0 || std::isnan(x)) {
    VM_ReportErrorText("Cannot apply sqrt to negative number.");
    return;
  }
  SetReal(result, std::sqrt(x));
}

void F_Cos(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The argument is read as a float and the cosine computed in single precision, unlike sin and
  // tan.
  SetReal(result, Snap(std::cos(Arg_GetFloat(args, 0))));
}

void F_Arcsin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The float reading is held in a double for the range check and narrowed back to float for
  // std::asin, so arcsin computes in single precision while arccos uses double.
  double x = Arg_GetFloat(args, 0);
  if (ArcArgument(&x, kArcsinError)) SetReal(result, Snap(std::asin(float(x))));
}

void F_Arccos(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  double x = Arg_GetReal(args, 0);
  if (ArcArgument(&x, kArccosError)) SetReal(result, Snap(std::acos(x)));
}

void F_DArcsin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  double x = Arg_GetReal(args, 0);
  if (ArcArgument(&x, kArcsinError)) SetReal(result, Snap(ToDegrees(std::asin(x))));
}

void F_DArccos(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  double x = Arg_GetReal(args, 0);
  if (ArcArgument(&x, kArccosError)) SetReal(result, Snap(ToDegrees(std::acos(x))));
}

void F_Arctan2(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Argument 0 is the y component and argument 1 the x, as std::atan2 takes them; the result lies
  // in -pi to pi radians, and arctan2(1, 0) gives pi/2.
  SetReal(result, Snap(std::atan2(Arg_GetReal(args, 0), Arg_GetReal(args, 1))));
}

void F_DArctan2(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // In degrees: darctan2(1, -1) gives 135.
  SetReal(result, Snap(ToDegrees(std::atan2(Arg_GetReal(args, 0), Arg_GetReal(args, 1)))));
}

void F_Power(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // std::pow as is: a negative base with a fractional exponent gives NaN, with no report.
  SetReal(result, std::pow(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}

void F_Logn(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The base is the first argument and the value the second: logn(2, 8) divides ln 8 by ln 2 to
  // give 3. A base of 1 makes the divisor 0.
  double base = Arg_GetReal(args, 0);
  SetReal(result, std::log(Arg_GetReal(args, 1)) / std::log(base));
}

// --- Random numbers ---------------------------------------------------------

void F_Random(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetReal(result, Random_Real(Arg_GetReal(args, 0)));
}

void F_RandomRange(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  double a = Arg_GetReal(args, 0);
  double b = Arg_GetReal(args, 1);
  // One draw from Random_Real(1.0), scaled across b - a and moved to a: a draw of 0.5 with 2 and 5
  // gives 3.5. If a is above b, the result still lies between them.
  SetReal(result, Random_Real(1.0) * (b - a) + a);
}

void F_IRandom(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetReal(result, Math_IRandom(Arg_GetInt64(args, 0)));
}

void F_IRandomRange(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  int64_t a = Arg_GetInt64(args, 0);
  SetReal(result, Math_IRandomRange(a, Arg_GetInt64(args, 1)));
}

void F_RandomSetSeed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The seed is read as unsigned 32 bits, and the builtin returns 0.
  Random_SetSeed(Arg_GetUint32(args, 0));
  SetReal(result, 0.0);
}

void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  SetReal(result, Random_GetSeed());
}

void F_Randomize(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // randomize and randomise both land here and return what Math_Randomize gives.
  SetReal(result, Math_Randomize());
}

void F_Choose(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // With no arguments choose returns 0.
  if (argc <= 0) {
    SetReal(result, 0.0);
    return;
  }
  // The index is capped at argc - 1 so it always names an argument: with three arguments it is 0,
  // 1 or 2. The chosen RValue is copied whole, keeping its kind.
  uint32_t index = Random_Int(argc);
  if (index > uint32_t(argc - 1)) index = uint32_t(argc - 1);
  RValue_Copy(&result, &args[index]);
}

// --- Aggregates -------------------------------------------------------------

// A copy of the first argument whose real value is the smallest (or the
// greatest); each keeps its own kind.
void BestOf(RValue& result, int32_t argc, RValue* args, bool greatest) {
  if (argc <= 0) {
    SetReal(result, 0.0);
    return;
  }
  // Strict comparisons keep the earliest of equal values, and a later NaN never wins; a NaN first
  // argument is never replaced, since no comparison with it is true.
  int32_t best = 0;
  double best_value = Arg_GetReal(args, 0);
  for (int32_t i = 1; i < argc; ++i) {
    double x = Arg_GetReal(args, i);
    if (greatest ? x > best_value : x < best_value) {
      best = i;
      best_value = x;
    }
  }
  RValue_Copy(&result, &args[best]);
}

void F_Min(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  BestOf(result, argc, args, false);
}

void F_Max(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  BestOf(result, argc, args, true);
}

void F_Mean(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  double sum = 0.0;
  for (int32_t i = 0; i < argc; ++i) sum += Arg_GetReal(args, i);
  // The sum of the real readings divided by the count; no arguments give 0.
  SetReal(result, argc > 0 ? sum / argc : 0.0);
}

void F_Median(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc <= 0) {
    SetReal(result, 0.0);
    return;
  }
  // The real readings are copied and sorted; the comparator returns -1, 0 or 1, and a NaN
  // difference counts as greater.
  std::vector<double> values(static_cast<size_t>(argc));
  for (int32_t i = 0; i < argc; ++i) values[size_t(i)] = Arg_GetReal(args, i);
  bounded_sort::Sort(values.data(), argc, [](double a, double b) {
    double d = a - b;
    if (d < 0) return -1;
    return d > 0 || std::isnan(d) ? 1 : 0;
  });
  // argc / 2 picks the middle for odd counts and the upper middle for even ones, with no
  // averaging: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 3.
  SetReal(result, values[size_t(argc / 2)]);
}

void F_Clamp(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  double value = Arg_GetReal(args, 0);
  double low = Arg_GetReal(args, 1);
  double high = Arg_GetReal(args, 2);
  // First the larger of low and value, then the smaller of that and high, so high wins when low
  // exceeds it: clamp(5, 10, 0) gives 0. A NaN value fails both tests and comes through as NaN.
  double t = low > value ? low : value;
  SetReal(result, high < t ? high : t);
}

void F_Lerp(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  double a = Arg_GetReal(args, 0);
  double b = Arg_GetReal(args, 1);
  // The amount is not clamped: lerp(10, 20, 0.25) is 12.5, and an amount of 2 gives 30.
  SetReal(result, a + (b - a) * Arg_GetReal(args, 2));
}

// --- Geometry ---------------------------------------------------------------

void F_PointDistance(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The differences and the square root are in float, so distances carry single-precision
  // rounding.
  float dx = Arg_GetFloat(args, 2) - Arg_GetFloat(args, 0);
  float dy = Arg_GetFloat(args, 3) - Arg_GetFloat(args, 1);
  SetReal(result, std::sqrt(dx * dx + dy * dy));
}

void F_PointDistance3D(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  float dx = Arg_GetFloat(args, 3) - Arg_GetFloat(args, 0);
  float dy = Arg_GetFloat(args, 4) - Arg_GetFloat(args, 1);
  float dz = Arg_GetFloat(args, 5) - Arg_GetFloat(args, 2);
  SetReal(result, std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Degrees counter-clockwise from the x axis with y pointing down the
// screen: 90 is straight up.
void F_PointDirection(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  float dx = Arg_GetFloat(args, 2) - Arg_GetFloat(args, 0);
  float dy = Arg_GetFloat(args, 3) - Arg_GetFloat(args, 1);
  float direction;
  if (dx != 0.0f) {
    float d = std::atan2(dy, dx) * 180.0f / kPiSingle;
    // atan2 with y pointing down gives clockwise angles; negating those at or below 0 and taking
    // 360 minus the rest turns them counter-clockwise in 0 to 360: dx 1, dy -1 gives 45; dx 1, dy
    // 1 gives 315; dx -1, dy 0 gives 180.
    direction = d <= 0.0f ? -d : 360.0f - d;
  } else {
    // A vertical or zero-length vector skips atan2: downward is 270, upward is 90, and the same
    // point twice gives 0.
    direction = dy > 0.0f ? 270.0f : (dy < 0.0f ? 90.0f : 0.0f);
  }
  SetReal(result, direction);
}

// Whole numbers within 0.0001 snap to the number: a direction of 90 gives
// a length of exactly 0 across.
float SnapToWhole(float v) {
  float whole = std::trunc(v);
  // Adding 0.0f turns -0 into +0. For example, 3.00005 truncates to 3 and returns 3, and
  // lengthdir_x(10, 90), about -4.4e-7, returns 0.
  return std::fabs(v - whole) < 0.0001f ? whole + 0.0f : v;
}

void F_LengthdirX(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  float length = Arg_GetFloat(args, 0);
  float direction = Arg_GetFloat(args, 1);
  SetReal(result, SnapToWhole(length * std::cos(ToRadiansSingle(direction))));
}

void F_LengthdirY(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  float length = Arg_GetFloat(args, 0);
  float direction = Arg_GetFloat(args, 1);
  // Negated because y grows down the screen: lengthdir_y(10, 90) gives -10, a step upward.
  SetReal(result, SnapToWhole(-(length * std::sin(ToRadiansSingle(direction)))));
}

void F_DotProduct(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Computed in double, unlike the normalised forms.
  SetReal(result, Arg_GetReal(args, 0) * Arg_GetReal(args, 2) +
                      Arg_GetReal(args, 1) * Arg_GetReal(args, 3));
}

void F_DotProduct3D(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetReal(result, Arg_GetReal(args, 0) * Arg_GetReal(args, 3) +
                      Arg_GetReal(args, 1) * Arg_GetReal(args, 4) +
                      Arg_GetReal(args, 2) * Arg_GetReal(args, 5));
}

void F_DotProductNormalised(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  float x1 = Arg_GetFloat(args, 0), y1 = Arg_GetFloat(args, 1);
  float x2 = Arg_GetFloat(args, 2), y2 = Arg_GetFloat(args, 3);
  // Both lengths are multiplied before the single division; a zero-length vector makes this 0 and
  // the result 0/0, which is NaN under IEEE float rules.
  float lengths = std::sqrt(x1 * x1 + y1 * y1) * std::sqrt(x2 * x2 + y2 * y2);
  SetReal(result, (x1 * x2 + y1 * y2) / lengths);
}

void F_DotProduct3DNormalised(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  float x1 = Arg_GetFloat(args, 0), y1 = Arg_GetFloat(args, 1), z1 = Arg_GetFloat(args, 2);
  float x2 = Arg_GetFloat(args, 3), y2 = Arg_GetFloat(args, 4), z2 = Arg_GetFloat(args, 5);
  float lengths =
      std::sqrt(x1 * x1 + y1 * y1 + z1 * z1) * std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
  // As the 2-D form, with z added to both the lengths and the product.
  SetReal(result, (x1 * x2 + y1 * y2 + z1 * z2) / lengths);
}

void F_AngleDifference(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  float a = Arg_GetFloat(args, 0);
  float b = Arg_GetFloat(args, 1);
  // fmod keeps the sign of a - b, so the first result lies in (-360, 360); adding 540 makes it
  // positive before the second fmod, and subtracting 180 maps it to [-180, 180). With a 10 and b
  // 350: -340, then 200, then 200, then 20.
  SetReal(result, std::fmod(std::fmod(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

// --- Epsilon ----------------------------------------------------------------

void F_MathSetEpsilon(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  double epsilon = Arg_GetReal(args, 0);
  // The negated test also rejects NaN; values below 0, or 1 and above, are ignored without a
  // report, and the stored epsilon stays.
  if (!(epsilon >= 0.0 && epsilon < 1.0)) return;
  // Zero is replaced by 1e-11, so math_set_epsilon(0) followed by math_get_epsilon reads back
  // 1e-11.
  Math_SetEpsilon(epsilon == 0.0 ? 1e-11 : epsilon);
}

void F_MathGetEpsilon(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  SetReal(result, Math_GetEpsilon());
}

}  // namespace

void Function_Math_Register() {
  // Besides the handlers defined here, the table registers the type, array, conversion, string and
  // weak-reference handlers named below. -1 is the count for rows that loop over argc, such as
  // min, max, mean, median and choose, and some names share one handler, such as randomize and
  // randomise.
  static const BuiltinRow kRows[] = {
      {"is_bool", F_IsBool, 1},
      {"is_real", F_IsReal, 1},
      {"is_numeric", F_IsNumeric, 1},
      {"is_string", F_IsString, 1},
      {"is_array", F_IsArray, 1},
      {"is_undefined", F_IsUndefined, 1},
      {"is_int32", F_IsInt32, 1},
      {"is_int64", F_IsInt64, 1},
      {"is_ptr", F_IsPtr, 1},
      {"is_vec3", F_IsVec3, 1},
      {"is_vec4", F_IsVec4, 1},
      {"is_matrix", F_IsMatrix, 1},
      {"is_struct", F_IsStruct, 1},
      {"kkAsm", F_KkAsm, 1},
      {"method", F_Method, 2},
      {"method_get_index", F_MethodGetIndex, 1},
      {"method_get_self", F_MethodGetSelf, 1},
      {"is_method", F_IsMethod, 1},
      {"is_nan", F_IsNaN, 1},
      {"is_infinity", F_IsInfinity, 1},
      {"typeof", F_Typeof, 1},
      {"instanceof", F_Instanceof, 1},
      {"array_length", F_ArrayLength, 1},
      {"array_length_1d", F_ArrayLength, 1},
      {"array_length_2d", F_ArrayLength2D, 2},
      {"array_height_2d", F_ArrayHeight2D, 1},
      {"array_get", F_ArrayGet, 2},
      {"array_set", F_ArraySet, 3},
      {"array_set_pre", F_ArraySetPre, 3},
      {"array_set_post", F_ArraySetPost, 3},
      {"array_get_2D", F_ArrayGet2D, 2},
      {"array_set_2D", F_ArraySet2D, 3},
      {"array_set_2D_pre", F_ArraySet2DPre, 3},
      {"array_set_2D_post", F_ArraySet2DPost, 3},
      {"array_equals", F_ArrayEquals, 2},
      {"array_create", F_ArrayCreate, -1},
      {"array_copy", F_ArrayCopy, 5},
      {"array_resize", F_ArrayResize, 2},
      {"array_push", F_ArrayPush, -1},
      {"array_pop", F_ArrayPop, 1},
      {"array_insert", F_ArrayInsert, -1},
      {"array_delete", F_ArrayDelete, 3},
      {"array_sort", F_ArraySort, 2},
      {"@@array_set_owner@@", F_ArraySetOwner, 1},
      {"random", F_Random, 1},
      {"random_range", F_RandomRange, 2},
      {"irandom", F_IRandom, 1},
      {"irandom_range", F_IRandomRange, 2},
      {"random_set_seed", F_RandomSetSeed, 1},
      {"random_get_seed", F_RandomGetSeed, 0},
      {"randomize", F_Randomize, 0},
      {"randomise", F_Randomize, 0},
      {"abs", F_RealOfReal<Math_Abs>, 1},
      {"round", F_RealOfReal<Math_Round>, 1},
      {"floor", F_RealOfReal<Floor>, 1},
      {"ceil", F_RealOfReal<Ceil>, 1},
      {"sign", F_RealOfReal<Sign>, 1},
      {"frac", F_RealOfReal<Frac>, 1},
      {"sqrt", F_Sqrt, 1},
      {"sqr", F_RealOfReal<Sqr>, 1},
      {"exp", F_RealOfReal<Exp>, 1},
      {"ln", F_RealOfReal<Ln>, 1},
      {"log2", F_RealOfReal<Log2>, 1},
      {"log10", F_RealOfReal<Log10>, 1},
      {"sin", F_Snapped<Sin>, 1},
      {"cos", F_Cos, 1},
      {"tan", F_Snapped<Tan>, 1},
      {"arcsin", F_Arcsin, 1},
      {"arccos", F_Arccos, 1},
      {"arctan", F_Snapped<Arctan>, 1},
      {"arctan2", F_Arctan2, 2},
      {"dsin", F_Snapped<DSin>, 1},
      {"dcos", F_Snapped<DCos>, 1},
      {"dtan", F_Snapped<DTan>, 1},
      {"darcsin", F_DArcsin, 1},
      {"darccos", F_DArccos, 1},
      {"darctan", F_Snapped<DArctan>, 1},
      {"darctan2", F_DArctan2, 2},
      {"degtorad", F_RealOfReal<DegToRad>, 1},
      {"radtodeg", F_RealOfReal<RadToDeg>, 1},
      {"power", F_Power, 2},
      {"logn", F_Logn, 2},
      {"min", F_Min, -1},
      {"max", F_Max, -1},
      {"mean", F_Mean, -1},
      {"median", F_Median, -1},
      {"choose", F_Choose, -1},
      {"clamp", F_Clamp, 3},
      {"lerp", F_Lerp, 3},
      {"real", F_Real, 1},
      {"bool", F_Bool, 1},
      {"string", F_String, 1},
      {"int64", F_Int64, 1},
      {"ptr", F_Ptr, 1},
      {"string_format", F_StringFormat, 3},
      {"chr", F_Chr, 1},
      {"ansi_char", F_AnsiChar, 1},
      {"ord", F_Ord, 1},
      {"string_length", F_StringLength, 1},
      {"string_pos", F_StringPos, 2},
      {"string_pos_ext", F_StringPosExt, 3},
      {"string_last_pos", F_StringLastPos, 2},
      {"string_last_pos_ext", F_StringLastPosExt, 3},
      {"string_copy", F_StringCopy, 3},
      {"string_char_at", F_StringCharAt, 2},
      {"string_ord_at", F_StringOrdAt, 2},
      {"string_byte_length", F_StringByteLength, 1},
      {"string_byte_at", F_StringByteAt, 2},
      {"string_set_byte_at", F_StringSetByteAt, 3},
      {"string_delete", F_StringDelete, 3},
      {"string_insert", F_StringInsert, 3},
      {"string_lower", F_StringLower, 1},
      {"string_upper", F_StringUpper, 1},
      {"string_repeat", F_StringRepeat, 2},
      {"string_letters", F_StringLetters, 1},
      {"string_digits", F_StringDigits, 1},
      {"string_lettersdigits", F_StringLettersDigits, 1},
      {"string_replace", F_StringReplace, 3},
      {"string_replace_all", F_StringReplaceAll, 3},
      {"string_count", F_StringCount, 2},
      {"string_hash_to_newline", F_StringHashToNewline, 1},
      {"point_distance", F_PointDistance, 4},
      {"point_direction", F_PointDirection, 4},
      {"lengthdir_x", F_LengthdirX, 2},
      {"lengthdir_y", F_LengthdirY, 2},
      {"point_distance_3d", F_PointDistance3D, 6},
      {"dot_product", F_DotProduct, 4},
      {"dot_product_normalised", F_DotProductNormalised, 4},
      {"dot_product_normalized", F_DotProductNormalised, 4},
      {"dot_product_3d", F_DotProduct3D, 6},
      {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
      {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6},
      {"math_set_epsilon", F_MathSetEpsilon, 1},
      {"math_get_epsilon", F_MathGetEpsilon, 0},
      // Registered with 1 although it reads two arguments.
      {"angle_difference", F_AngleDifference, 1},
      {"weak_ref_create", F_WeakRefCreate, 1},
      {"weak_ref_alive", F_WeakRefAlive, 1},
      {"weak_ref_any_alive", F_WeakRefAnyAlive, -1},
  };
  BuiltinRows_Register(kRows);
}
