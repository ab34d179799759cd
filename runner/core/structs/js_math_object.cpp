// The `Math` object. Every NaN result carries the runtime's NaN bits.
#include "runner/core/structs/js_math_object.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "runner/base/random.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Any NaN, whatever its bits, is replaced with g_JSNaN.real, so std::acos(2) and the like return
// the runtime's NaN.
void SetNumber(RValue& result, double x) {
  RValue_SetReal(&result, std::isnan(x) ? g_JSNaN.real : x);
}

// ToNumber of the argument; false when the call ends (a TypeError raised
// for an impossible conversion, or an exception unwinding).
bool ArgumentNumber(const RValue* argument, double* x) {
  // Starting as a number lets RValue_Free run on every path, the failing one included.
  RValue number = g_JSNaN;
  const int status = JS_ToNumber(&number, argument, false);
  if (status != JS_STATUS_OK) {
    RValue_Free(&number);
    if (status == JS_STATUS_TYPE_ERROR) JS_ThrowTypeError("NoMessage");
    return false;
  }
  // A result of any other kind counts as NaN.
  switch (RValue_Kind(&number)) {
    case KIND_NUMBER: *x = number.real; break;
    case KIND_INT64: *x = double(number.i64); break;
    default: *x = g_JSNaN.real; break;
  }
  RValue_Free(&number);
  return true;
}

// The result is preset to NaN, so Math.sin() with no argument, or a failed conversion, returns
// NaN; arguments past the first are ignored.
template <double (*F)(double)>
void OneArgument(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetNumber(result, g_JSNaN.real);
  double x;
  if (argc < 1 || !ArgumentNumber(&args[0], &x)) return;
  SetNumber(result, F(x));
}

// If the first conversion fails, the second argument is never converted; Math.atan2(1) returns
// NaN.
template <double (*F)(double, double)>
void TwoArguments(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  SetNumber(result, g_JSNaN.real);
  double x, y;
  if (argc < 2 || !ArgumentNumber(&args[0], &x) || !ArgumentNumber(&args[1], &y)) return;
  SetNumber(result, F(x, y));
}

double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }

// Max (more = true) and min: the first of equal values stays, so +0 and -0
// keep their order of arrival; a NaN sticks.
void Extreme(RValue& result, int32_t argc, RValue* args, bool more) {
  // With no arguments, max gives -Infinity and min gives +Infinity.
  double best = more ? -kInfinity : kInfinity;
  for (int32_t i = 0; i < argc; ++i) {
    double x;
    if (!ArgumentNumber(&args[i], &x)) return;
    // After a NaN, later arguments are still converted, so a conversion failure among them still
    // ends the call, but they are no longer compared.
    if (std::isnan(best)) continue;
    // Example: max(-0, 0) sets best to -0, because -0 > -Infinity; then 0 > -0 is false, so -0
    // stays.
    if (std::isnan(x) || (more ? x > best : x < best)) best = x;
  }
  SetNumber(result, best);
}

void Max(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Extreme(result, argc, args, true);
}

void Min(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Extreme(result, argc, args, false);
}

void Random(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, Random_Real(1.0));
}

// The integer test of the power: through a 32-bit integer and back.
bool IsInt32Integer(double y) {
  // Only magnitudes below 2^31 can pass, so an integral y of 2^31 or more counts as non-integer
  // here.
  return std::fabs(y) < 2147483648.0 && double(int32_t(y)) == y;
}

// Negative values work too: int32_t(-3) & 1 is 1.
bool IsOddInteger(double y) { return IsInt32Integer(y) && (int32_t(y) & 1) != 0; }

struct Constant {
  const char* name;
  double value;
};

struct Function {
  const char* name;
  BuiltinRoutine function;
};

}  // namespace

double JS_MathPow(double x, double y) {
  // NaN in y is checked before y == 0, and y == 0 before NaN in x, so pow(NaN, 0) is 1.
  if (std::isnan(y)) return g_JSNaN.real;
  if (y == 0) return 1;
  if (std::isnan(x)) return g_JSNaN.real;
  const double ax = std::fabs(x);
  // Examples: pow(0.5, Infinity) gives 0, pow(0.5, -Infinity) gives Infinity, and pow(-1,
  // Infinity) gives NaN.
  if (std::isinf(y)) {
    if (ax == 1) return g_JSNaN.real;
    return (ax > 1) == (y > 0) ? kInfinity : 0.0;
  }
  if (std::isinf(x)) {
    if (x > 0) return y > 0 ? kInfinity : 0.0;
    // Examples: pow(-Infinity, 3) gives -Infinity, and pow(-Infinity, -3) gives -0.
    if (y > 0) return IsOddInteger(y) ? -kInfinity : kInfinity;
    return IsOddInteger(y) ? -0.0 : 0.0;
  }
  if (x == 0) {
    // Examples: pow(+0, -2) gives Infinity, pow(-0, -3) gives -Infinity, and pow(-0, 2) gives +0.
    if (!std::signbit(x)) return y > 0 ? 0.0 : kInfinity;
    if (y > 0) return IsOddInteger(y) ? -0.0 : 0.0;
    return IsOddInteger(y) ? -kInfinity : kInfinity;
  }
  // A negative base with a fractional exponent, such as pow(-8, 1/3), gives NaN.
  if (x < 0 && !IsInt32Integer(y)) return g_JSNaN.real;
  return std::pow(x, y);
}

double JS_MathRound(double x) {
  if (std::isnan(x) || std::isinf(x) || x == 0) return x;
  // Example: -0.3 gives -0, where the floor path below would give +0.
  if (x < 0 && x >= -0.5) return -0.0;
  // floor(x + 0.5) would round 0.49999999999999994 up.
  const double down = std::floor(x);
  // Examples: 2.5 has floor 2 and difference 0.5, giving 3; -2.5 has floor -3 and difference 0.5,
  // giving -2.
  return x - down >= 0.5 ? down + 1 : down;
}

void JS_InitMathObject() {
  RValue value;
  RValue_SetUndefined(&value);
  // The value is set to undefined first, so JS_NewPlainObject gets a defined value to overwrite.
  JS_NewPlainObject(&value);
  KKObjectBase* math = value.obj;
  math->class_name = "Math";

  static const Constant kConstants[] = {
      {"E", 2.718281828459045},     {"LN10", 2.302585092994046},
      {"LN2", 0.6931471805599453},  {"LOG2E", 1.4426950408889634},
      {"LOG10E", 0.4342944819032518}, {"PI", 3.141592653589793},
      {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951},
  };
  for (const Constant& constant : kConstants) math->AddRealMember(constant.name, constant.value, 0);

  static const Function kFunctions[] = {
      {"abs", OneArgument<Abs>},     {"acos", OneArgument<Acos>},
      {"asin", OneArgument<Asin>},   {"atan", OneArgument<Atan>},
      {"atan2", TwoArguments<Atan2>}, {"ceil", OneArgument<Ceil>},
      {"cos", OneArgument<Cos>},     {"exp", OneArgument<Exp>},
      {"floor", OneArgument<Floor>}, {"log", OneArgument<Log>},
      {"max", Max},                  {"min", Min},
      {"pow", TwoArguments<JS_MathPow>}, {"random", Random},
      {"round", OneArgument<JS_MathRound>}, {"sin", OneArgument<Sin>},
      {"sqrt", OneArgument<Sqrt>},   {"tan", OneArgument<Tan>},
  };
  for (const Function& function : kFunctions) {
    // Each function is made with length 0 and is not constructible.
    math->AddObjectMember(function.name, JS_NewNativeFunction(function.function, 0, false), 0);
  }
  // With no global object yet, the Math object is built but not attached here.
  if (g_JSGlobalObject != nullptr) g_JSGlobalObject->AddObjectMember("Math", math, 0);
}
