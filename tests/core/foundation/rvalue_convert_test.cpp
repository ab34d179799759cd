/*
 * Checks how values of every kind convert to bool, int32, int64, double and pointer, and checks
 * the text parsers behind the string cases. One table drives all five conversions. Make builds
 * each input, and Convert calls the chosen conversion and widens its result to a double and an
 * int64. Each row runs twice: once inside an ErrorSuppressScope to see the fallback and whether an
 * error is left pending, and once through RaisedMessage to see the exact message. Objects are
 * tested apart because their number comes from a valueOf member, and the string converters are
 * checked to report only when asked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"
#include "tests/support/collected_test.h"
#include "tests/support/value_rows.h"

namespace {

using namespace value_rows;
using test_support::RaisedMessage;
using RValueConvertTest = test_support::CollectedTest;

// Only the kind is set; Make turns it into a freshly allocated empty array rather than a scalar.
V Arr() { return {KIND_ARRAY}; }  // an empty array

// Arrays need a heap record, so they take their own path; every other kind is built by MakeScalar
// from the row's fields.
RValue Make(const V& v) {
  return v.kind == KIND_ARRAY ? test_support::ArrayValue(Array_New()) : MakeScalar(v);
}

// The order must match kFnNames, which the trace message indexes by the enum value.
enum Fn { kToBool, kToInt32, kToInt64, kToReal, kToPtr };
const char* const kFnNames[] = {"ToBool", "ToInt32", "ToInt64", "ToReal", "ToPtr"};

// Every result as a double and as an int64, so one table serves all five.
struct Result {
  double real;
  int64_t integer;
};

// Integer results fill both fields, while ToReal leaves integer at 0 because its rows compare only
// the double. ToPtr's address bits are read as a signed int64.
Result Convert(Fn fn, const RValue* v) {
  switch (fn) {
    case kToBool: {
      bool b = RValue_ToBool(v);
      return {double(b), int64_t(b)};
    }
    case kToInt32: {
      int32_t i = RValue_ToInt32(v);
      return {double(i), i};
    }
    case kToInt64: {
      int64_t i = RValue_ToInt64(v);
      return {double(i), i};
    }
    case kToReal: {
      double x = RValue_ToReal(v);
      return {x, 0};
    }
    case kToPtr: {
      auto i = reinterpret_cast<int64_t>(RValue_ToPtr(v));
      return {double(i), i};
    }
  }
  // Reached only for a value outside the enum; it returns zeros.
  return {};
}

struct Row {
  V input;
  Fn fn;
  double expected;  // a double for ToReal, else the integer (exact below 2^53)
  // Null for rows that must convert without raising. Otherwise it holds the exact expected
  // message, and expected then holds the fallback returned while suppressed.
  const char* error = nullptr;
};
Row Ok(V input, Fn fn, double expected) { return {input, fn, expected, nullptr}; }
// The fallback defaults to 0, which every Err row here expects back while the error is suppressed.
Row Err(V input, Fn fn, const char* error, double fallback = 0) {
  return {input, fn, fallback, error};
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(RValueConvertTest, ConversionTable) {
  // A bool is true only above 0.5, so 0.5 and NaN are false while 0.51 is true. Out-of-range and
  // NaN doubles give the minimum integer: 3e9 as int32 and 1e19 as int64. Texts saturate as int32,
  // so 99999999999 gives INT32_MAX. ToPtr reads a text as hexadecimal, so ff is 255, 12abc is
  // 0x12abc and zz is 0 with no error. A pointer converted to int32 keeps its low 32 bits, so
  // 0x100000005 gives 5.
  const Row rows[] = {
      // Numbers: 0.5 is not true; truncation toward zero; out of range.
      Ok(R(0.5), kToBool, 0), Ok(R(0.51), kToBool, 1), Ok(R(kNaN), kToBool, 0),
      Ok(R(3e9), kToInt32, INT32_MIN), Ok(R(-2.7), kToInt32, -2), Ok(R(kNaN), kToInt32, INT32_MIN),
      Ok(R(3e9), kToInt64, 3000000000.0), Ok(R(-2.7), kToInt64, -2), Ok(R(1e19), kToInt64, -9223372036854775808.0),
      Ok(R(-2.5), kToReal, -2.5), Ok(R(255.9), kToPtr, 255),
      Ok(B(1), kToBool, 1), Ok(B(1), kToInt32, 1), Ok(B(1), kToReal, 1),
      // Strings: prefixes as the library reads them.
      Ok(S("12abc"), kToInt32, 12), Ok(S("  -7"), kToInt32, -7), Ok(S("99999999999"), kToInt32, INT32_MAX),
      Ok(S("99999999999"), kToInt64, 99999999999.0), Ok(S("-99999999999999999999"), kToInt64, -9223372036854775808.0),
      Ok(S("2.5e1x"), kToReal, 25), Ok(S("ff"), kToPtr, 255), Ok(S("12abc"), kToPtr, 0x12abc),
      Ok(S("zz"), kToPtr, 0), Ok(S("TRUE"), kToBool, 1), Ok(S("0.6"), kToBool, 1),
      Ok(S("False"), kToBool, 0), Ok(S("0.5"), kToBool, 0),
      Err(S("abc"), kToBool, "unable to convert string \"abc\" to bool"),
      Err(S("abc"), kToInt32, "unable to convert string \"abc\" to integer"),
      Err(S("abc"), kToInt64, "unable to convert string \"abc\" to int64"),
      Err(S("abc"), kToReal, "unable to convert string \"abc\" to number"),
      Err(S("%s%d%n"), kToInt32, "unable to convert string \"%s%d%n\" to integer"),
      Err(S(""), kToReal, "unable to convert string \"\" to number"),
      Ok(NullText(), kToBool, 0), Ok(NullText(), kToInt32, 0), Ok(NullText(), kToInt64, 0),
      Ok(NullText(), kToReal, 0), Ok(NullText(), kToPtr, 0),
      // Arrays are refused by all five.
      Err(Arr(), kToBool, "bool argument is array"), Err(Arr(), kToInt32, "I32 argument is array"),
      Err(Arr(), kToInt64, "INT64 argument is array"), Err(Arr(), kToReal, "REAL argument is array"),
      Err(Arr(), kToPtr, "PTR argument is array"),
      // Pointers.
      Err(Ptr(0x100000005), kToBool, "bool argument is ptr"), Ok(Ptr(0x100000005), kToInt32, 5),
      Ok(Ptr(0x100000005), kToInt64, 0x100000005), Ok(Ptr(-4), kToReal, -4),
      Ok(Ptr(0x100000005), kToPtr, 0x100000005),
      // Undefined is false, and refused as a number.
      Ok(Kind(KIND_UNDEFINED), kToBool, 0),
      Err(Kind(KIND_UNDEFINED), kToInt32, "I32 argument is undefined"),
      Err(Kind(KIND_UNDEFINED), kToInt64, "I64 argument is undefined"),
      Err(Kind(KIND_UNDEFINED), kToReal, "REAL argument is undefined"),
      Err(Kind(KIND_UNDEFINED), kToPtr, "PTR argument is undefined"),
      // Integers.
      Ok(I32(-3), kToBool, 0), Ok(I32(-3), kToInt64, -3), Ok(I32(-3), kToReal, -3), Ok(I32(-3), kToPtr, -3),
      Ok(I64(0x100000002), kToBool, 1), Ok(I64(0x100000002), kToInt32, 2), Ok(I64(-9), kToReal, -9),
      // Unset and the kinds without conversions.
      Err(Kind(KIND_UNSET), kToBool, "bool argument is unset"),
      Err(Kind(KIND_UNSET), kToInt32, "I32 argument is unset"),
      Err(Kind(KIND_UNSET), kToInt64, "I64 argument is unset"),
      Err(Kind(KIND_UNSET), kToReal, "REAL argument is unset"),
      Err(Kind(KIND_UNSET), kToPtr, "PTR argument is unset"),
      Err(Kind(KIND_VEC3), kToBool, "bool argument incorrect type 4"),
      Err(Kind(KIND_NULL), kToInt32, "I32 argument incorrect type 12"),
      Err(Kind(KIND_ITERATOR), kToInt64, "I64 argument incorrect type 14"),
      Err(Kind(KIND_ACCESSOR), kToReal, "REAL argument incorrect type 11"),
      Err(Kind(KIND_VEC44), kToPtr, "PTR argument incorrect type 9"),
  };
  // Each row runs twice against the same value. The first run is suppressed, to compare the
  // fallback and the pending state. The second goes through RaisedMessage, whose message must
  // equal the row's error, or be empty when none is expected.
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << kFnNames[row.fn] << " of kind " << row.input.kind << " x "
                                    << row.input.x << " i " << row.input.i << " text "
                                    << (row.input.text ? row.input.text : "-"));
    // Built once per row and freed at the end, so both runs convert the same value.
    RValue v = Make(row.input);
    {
      // Suppressed: the fallback comes back and the error stays pending.
      ErrorSuppressScope scope;
      Result r = Convert(row.fn, &v);
      // ToReal rows compare the double, so fractions stay exact; the other rows compare the
      // integer, and expected is exact for them below 2^53.
      if (row.fn == kToReal) {
        EXPECT_EQ(r.real, row.expected);
      } else {
        EXPECT_EQ(r.integer, int64_t(row.expected));
      }
      // Pending must be true exactly when the row names an error, so a conversion that fails
      // silently is caught here.
      EXPECT_EQ(scope.Pending(), row.error != nullptr);
    }
    EXPECT_EQ(RaisedMessage([&] { Convert(row.fn, &v); }), row.error ? row.error : "");
    RValue_Free(&v);
  }
}

// Native valueOf: it ignores self and arguments and stores -42.9, which the integer conversions
// then truncate to -42.
void ValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, -42.9);
}

TEST_F(RValueConvertTest, ObjectsConvertThroughToNumber) {
  RValue o;
  RValue_SetUndefined(&o);
  // A fresh object with no members is true as a bool and gives its own address as a pointer.
  RValue_SetNewObject(&o);
  EXPECT_TRUE(RValue_ToBool(&o));
  EXPECT_EQ(RValue_ToPtr(&o), static_cast<void*>(o.obj));
  // No valueOf or toString: ToNumber has no number, which reads as NaN.
  EXPECT_EQ(RValue_ToInt32(&o), INT32_MIN);
  EXPECT_TRUE(std::isnan(RValue_ToReal(&o)));

  // Installs JS_Object_Get as the object's member lookup, so the conversions can find the valueOf
  // added next.
  o.obj->get_callback = JS_Object_Get;
  o.obj->AddObjectMember("valueOf", JS_NewNativeFunction(ValueOf, 0, false), 0);
  EXPECT_EQ(RValue_ToInt32(&o), -42);
  EXPECT_EQ(RValue_ToInt64(&o), -42);
  EXPECT_EQ(RValue_ToReal(&o), -42.9);

  // A shallow copy with the object pointer cleared keeps the object kind but is false as a bool.
  RValue null_object = o;
  null_object.obj = nullptr;
  EXPECT_FALSE(RValue_ToBool(&null_object));
  RValue_Free(&o);
}

TEST_F(RValueConvertTest, ParsingTexts) {
  struct ParseRow {
    const char* text;
    bool real_ok;
    double real;
    bool int32_ok;
    int32_t int32;
    bool bool_ok;
    bool truth;
  };
  // Numeric parsers read a leading number and stop at the first character that does not fit: 0.4x
  // gives 0.4 and the integer 0, and -3e2 gives -300 as a real but -3 as an integer. Bool parsing
  // takes true or false in any letter case, or a number, which counts as true only above 0.5, so
  // 0.4 is false.
  const ParseRow rows[] = {
      {"12", true, 12, true, 12, true, true},
      {" 0.4x", true, 0.4, true, 0, true, false},
      {"-3e2", true, -300, true, -3, true, false},
      {"true", false, 0, false, 0, true, true},
      {"fAlSe", false, 0, false, 0, true, false},
      {"truex", false, 0, false, 0, false, false},
      {"", false, 0, false, 0, false, false},
      {"x1", false, 0, false, 0, false, false},
  };
  for (const ParseRow& row : rows) {
    SCOPED_TRACE(row.text);
    // Outputs start at -1 and true so that a failed parse that writes nothing is visible.
    double real = -1;
    int32_t int32 = -1;
    int64_t int64 = -1;
    bool truth = true;
    EXPECT_EQ(String_TryParseReal(row.text, &real), row.real_ok);
    EXPECT_EQ(String_TryParseInt32(row.text, &int32), row.int32_ok);
    // The int64 parser must succeed and fail on the same texts as the int32 one and give the same
    // values.
    EXPECT_EQ(String_TryParseInt64(row.text, &int64), row.int32_ok);
    EXPECT_EQ(String_TryParseBool(row.text, &truth), row.bool_ok);
    if (row.real_ok) {
      EXPECT_EQ(real, row.real);
    }
    if (row.int32_ok) {
      EXPECT_EQ(int32, row.int32);
      EXPECT_EQ(int64, row.int32);
    }
    // A failed bool parse leaves the output alone.
    EXPECT_EQ(truth, row.bool_ok ? row.truth : true);
  }
  bool out = true;
  // A null text fails the bool parse.
  EXPECT_FALSE(String_TryParseBool(nullptr, &out));
}

// The second argument decides whether a failed conversion raises an error; failed is set either
// way.
TEST_F(RValueConvertTest, StringConversionsReportOnlyWhenAsked) {
  bool failed = true;
  EXPECT_TRUE(String_ToBool("TRUE", true, &failed));
  EXPECT_FALSE(failed);
  EXPECT_EQ(String_ToReal("1.5kg", true, &failed), 1.5);
  EXPECT_FALSE(failed);
  // -12.9 gives -12, truncated toward zero.
  EXPECT_EQ(String_ToInt64("-12.9", true, &failed), -12);
  EXPECT_FALSE(failed);

  // Without reporting nothing is raised, but failed is still set and the fallback (false, 0.0) is
  // returned. With reporting, the message names the target type, float for String_ToReal.
  EXPECT_EQ(RaisedMessage([&] { EXPECT_FALSE(String_ToBool("yes", false, &failed)); }), "");
  EXPECT_TRUE(failed);
  EXPECT_EQ(RaisedMessage([&] { EXPECT_EQ(String_ToReal("kg", false, &failed), 0.0); }), "");
  EXPECT_TRUE(failed);
  EXPECT_EQ(RaisedMessage([&] { String_ToBool("yes", true, &failed); }),
            "unable to convert string \"yes\" to bool");
  EXPECT_EQ(RaisedMessage([&] { String_ToReal("kg", true, &failed); }),
            "unable to convert string \"kg\" to float");
  EXPECT_EQ(RaisedMessage([&] { String_ToInt64("kg", true, &failed); }),
            "unable to convert string \"kg\" to int64");
}

}  // namespace
