/*
 * Exercises the runner's JavaScript value conversions and the Boolean, isNaN and isFinite
 * builtins. The conversions cover text and other kinds to number, Int32/Uint32 wrapping, integer
 * truncation, text, truthiness, primitive conversion through valueOf and toString, callability and
 * object wrapping. Each test builds RValues with the support helpers, passes their addresses to a
 * conversion that writes an out value and returns a status, then checks the out kind and payload.
 * Values holding text are freed with RValue_Free so reference counts balance. Unhandled kinds are
 * checked by their raised message, or by suppressing the report and reading what the call then
 * returns.
 */
#include "runner/core/structs/js_conversions.h"

#include <cmath>
#include <cstring>

#include "runner/core/foundation/array.h"
#include "runner/core/structs/js_conversion_builtins.h"
#include "runner/core/structs/js_function.h"
#include "structs_test_support.h"

namespace {

using namespace structs_test;

using JSConversionsTest = StructsTest;

// One text case: the text is converted with prefer_int64, the result must have the given kind, and
// only the field matching that kind is compared.
struct NumberCase {
  const char* text;
  bool prefer_int64;
  uint32_t kind;
  double number;    // for kind number; NaN matches NaN
  int64_t integer;  // for kind int64
};

TEST_F(JSConversionsTest, ToNumberOfTexts) {
  const double inf = HUGE_VAL;
  // HUGE_VAL is infinity. Whitespace is trimmed, including non-breaking space and line separator.
  // Trailing junk, a lone "0x", "." or "+" give NaN, while blank or empty text gives 0. "5X10"
  // gives NaN, so an upper-case X is neither a hex mark nor an exponent. "1e1000" overflows to
  // infinity. Hex above 32 bits ("0x100000000" = 2^32) gives int64 even without prefer_int64. With
  // prefer_int64, hex "0x10" gives int64 16, but decimal "9007199254740993" stays a number,
  // rounded to 2^53 = 9007199254740992.
  const NumberCase cases[] = {
      {"  12\t", false, KIND_NUMBER, 12, 0},
      {" 12 ", false, KIND_NUMBER, 12, 0},
      {"12abc", false, KIND_NUMBER, NAN, 0},
      {"0x1A", false, KIND_NUMBER, 26, 0},
      {"0x", false, KIND_NUMBER, NAN, 0},
      {"0x1Azz", false, KIND_NUMBER, NAN, 0},
      {"5X10", false, KIND_NUMBER, NAN, 0},
      {"+Infinity", false, KIND_NUMBER, inf, 0},
      {"-Infinity", false, KIND_NUMBER, -inf, 0},
      {" Infinity ", false, KIND_NUMBER, inf, 0},
      {"Infinityx", false, KIND_NUMBER, NAN, 0},
      {"   ", false, KIND_NUMBER, 0, 0},
      {"", false, KIND_NUMBER, 0, 0},
      {"1e1000", false, KIND_NUMBER, inf, 0},
      {"-1e1000", false, KIND_NUMBER, -inf, 0},
      {"1.5e3", false, KIND_NUMBER, 1500, 0},
      {".5", false, KIND_NUMBER, 0.5, 0},
      {"-.5", false, KIND_NUMBER, -0.5, 0},
      {".", false, KIND_NUMBER, NAN, 0},
      {"+", false, KIND_NUMBER, NAN, 0},
      {"abc", false, KIND_NUMBER, NAN, 0},
      {"\xC2\xA0 7 \xE2\x80\xA8", false, KIND_NUMBER, 7, 0},
      {"0x7FFFFFFF", false, KIND_NUMBER, 2147483647.0, 0},
      {"0x100000000", false, KIND_INT64, 0, 4294967296LL},
      {"0x10", true, KIND_INT64, 0, 16},
      {"9007199254740993", true, KIND_NUMBER, 9007199254740992.0, 0},
  };
  // SCOPED_TRACE tags failures with the case text. out starts undefined, so a number case where
  // nothing is written fails the kind check.
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    RValue text = String(c.text);
    RValue out = Undefined();
    EXPECT_EQ(JS_ToNumber(&out, &text, c.prefer_int64), JS_STATUS_OK);
    // The kind is asserted first because the payload read below depends on it.
    ASSERT_EQ(out.kind, c.kind);
    if (c.kind == KIND_INT64) {
      EXPECT_EQ(out.i64, c.integer);
    } else if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(out.real));
    } else {
      EXPECT_EQ(out.real, c.number);
    }
    RValue_Free(&text);
  }

  // -0 is checked separately: EXPECT_EQ treats -0.0 as equal to 0.0, so signbit is what proves the
  // sign survives.
  RValue minus_zero = String("-0");
  RValue out = Undefined();
  JS_ToNumber(&out, &minus_zero, false);
  EXPECT_EQ(out.real, 0.0);
  EXPECT_TRUE(std::signbit(out.real));
  RValue_Free(&minus_zero);
}

// Undefined gives NaN, null gives 0 and true gives 1 of number kind. An int64 of 2^53 becomes the
// number 9007199254740992 even with prefer_int64 set, so that flag does not keep int64 inputs as
// int64.
TEST_F(JSConversionsTest, ToNumberOfOtherKinds) {
  RValue out;
  RValue undefined = Undefined();
  JS_ToNumber(&out, &undefined, false);
  EXPECT_TRUE(std::isnan(out.real));
  RValue null_value = Null();
  JS_ToNumber(&out, &null_value, false);
  EXPECT_EQ(out.real, 0.0);
  RValue yes = Bool(true);
  JS_ToNumber(&out, &yes, false);
  EXPECT_EQ(out.kind, uint32_t(KIND_NUMBER));
  EXPECT_EQ(out.real, 1.0);
  RValue big = Int64(int64_t(1) << 53);
  JS_ToNumber(&out, &big, true);
  EXPECT_EQ(out.kind, uint32_t(KIND_NUMBER));
  EXPECT_EQ(out.real, 9007199254740992.0);

  // Kinds without a number leave the out value as it was.
  RValue array = Undefined();
  // Only the kind is set; no array is allocated, so nothing is freed afterwards.
  array.kind = KIND_ARRAY;
  out = Real(-3);
  EXPECT_EQ(JS_ToNumber(&out, &array, false), JS_STATUS_OK);
  EXPECT_EQ(out.real, -3);
}

TEST_F(JSConversionsTest, ToInt32AndToUint32) {
  struct Case {
    double x;
    double int32, uint32;
  } cases[] = {
      {2147483648.0, -2147483648.0, 2147483648.0},
      {4294967295.9, -1, 4294967295.0},
      {-1.5, -1, 4294967295.0},
      {-1, -1, 4294967295.0},
      {4294967296.0, 0, 0},
      {NAN, 0, 0},
      {HUGE_VAL, 0, 0},
      {1e20, 0, 0},  // magnitudes from 2^63 give 0
      {-0.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    RValue x = Real(c.x);
    RValue out;
    // Both the int32 and the uint32 result are read from out.real.
    ASSERT_EQ(JS_ToInt32(&out, &x), JS_STATUS_OK);
    EXPECT_EQ(out.real, c.int32);
    ASSERT_EQ(JS_ToUint32(&out, &x), JS_STATUS_OK);
    EXPECT_EQ(out.real, c.uint32);
  }
  // Text is converted to a number first, so hex "0x10" gives 16.
  RValue hex = String("0x10");
  RValue out;
  JS_ToInt32(&out, &hex);
  EXPECT_EQ(out.real, 16);
  RValue_Free(&hex);
}

// NaN and undefined give 0, fractions drop toward zero (-1.7 to -1, 2.9 to 2), and infinity stays
// infinite. Text is parsed first ("12.9" to 12). JS_ToInteger returns the double directly rather
// than through an out value.
TEST_F(JSConversionsTest, ToIntegerTruncatesTowardZero) {
  RValue values[] = {Real(NAN), Real(-1.7), Real(HUGE_VAL), Real(2.9), Undefined()};
  double expected[] = {0, -1, HUGE_VAL, 2, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(JS_ToInteger(&values[i]), expected[i]) << i;
  RValue text = String("12.9");
  EXPECT_EQ(JS_ToInteger(&text), 12);
  RValue_Free(&text);
}

// Number text follows JavaScript formatting: whole reals print with no fraction, -0 prints as "0",
// 1e21 switches to exponent form "1e+21", and an int64 of 2^53 prints every digit.
TEST_F(JSConversionsTest, ToStringOfPrimitives) {
  struct Case {
    RValue value;
    const char* text;
  } cases[] = {
      {Int32(42), "42"},
      {Real(42), "42"},
      {Real(-0.0), "0"},
      {Real(NAN), "NaN"},
      {Real(HUGE_VAL), "Infinity"},
      {Real(-HUGE_VAL), "-Infinity"},
      {Real(0.1), "0.1"},
      {Real(1e21), "1e+21"},
      {Real(-2.5), "-2.5"},
      {Int64(int64_t(1) << 53), "9007199254740992"},
      {Undefined(), "undefined"},
      {Null(), "null"},
      {Bool(true), "true"},
      {Bool(false), "false"},
  };
  for (const Case& c : cases) {
    RValue out;
    // c.value is const, so JS_ToString takes a const input pointer. Each out text is freed before
    // the next case.
    ASSERT_EQ(JS_ToString(&out, &c.value), JS_STATUS_OK);
    EXPECT_EQ(TextOf(out), c.text);
    RValue_Free(&out);
  }
  RValue array = Undefined();
  // An array kind with no text conversion gives the fixed text "[[unknown]]".
  array.kind = KIND_ARRAY;
  RValue out;
  JS_ToString(&out, &array);
  EXPECT_EQ(TextOf(out), "[[unknown]]");
  RValue_Free(&out);

  // A string converts to the same shared text.
  RValue text = String("same");
  JS_ToString(&out, &text);
  // Both values share one string whose count is then 2, so each of them must be freed.
  EXPECT_EQ(out.str, text.str);
  EXPECT_EQ(text.str->ref_count, 2);
  RValue_Free(&out);
  RValue_Free(&text);
}

// Empty text is false; any other text and any object are true. The falsy numbers are NaN and both
// zeros across the real, int32 and int64 kinds.
TEST_F(JSConversionsTest, ToBoolean) {
  RValue empty = String("");
  RValue text = String("a");
  RValue struct_value = ObjectValue(NewPlain());
  EXPECT_FALSE(JS_ToBoolean(&empty));
  EXPECT_TRUE(JS_ToBoolean(&text));
  EXPECT_TRUE(JS_ToBoolean(&struct_value));
  RValue falsy[] = {Real(NAN), Real(0),     Real(-0.0), Int32(0),
                    Int64(0),  Undefined(), Null(),     Bool(false)};
  for (const RValue& v : falsy) EXPECT_FALSE(JS_ToBoolean(&v)) << RValue_KindName(&v);
  RValue truthy[] = {Real(0.5), Int32(-1), Int64(2), Bool(true)};
  for (const RValue& v : truthy) EXPECT_TRUE(JS_ToBoolean(&v)) << RValue_KindName(&v);

  RValue array = Undefined();
  array.kind = KIND_ARRAY;
  // The unhandled kind raises an error. With the report suppressed the call returns false, which
  // overwrites the preset true.
  EXPECT_EQ(RaisedMessage([&] { JS_ToBoolean(&array); }), "unhandled type (2) for JS_ToBoolean");
  bool result = true;
  EXPECT_TRUE(ReportsError([&] { result = JS_ToBoolean(&array); }));
  EXPECT_FALSE(result);
  RValue_Free(&empty);
  RValue_Free(&text);
}

// valueOf and toString of the object under test.
int g_value_of_calls = 0;
// Counters and the last receiver are globals because native routines receive only call arguments
// and have nowhere else to record; tests reset what they read.
int g_to_string_calls = 0;
// Set by ValueOf42 from its self instance, so a test can check that valueOf ran with the converted
// object as this.
KKObjectBase* g_this = nullptr;

// Native valueOf: counts its calls, records its receiver and returns 42.
void ValueOf42(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  ++g_value_of_calls;
  g_this = JS_SelfObject(self);
  RValue_SetReal(&result, 42);
}

// Native toString: counts its calls and returns the text "text".
void ToStringText(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  ++g_to_string_calls;
  RValue_SetString(&result, "text");
}

// Returns its own object, a non-primitive result, so the conversion must try the other method or
// fail.
void ReturnsObject(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  result = ObjectValue(JS_SelfObject(self));
}

// Sets the global unwinding flag and returns 1; the conversion is expected to return
// JS_STATUS_UNWINDING instead of using the 1.
void StartsUnwinding(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  g_ExceptionUnwinding = true;
  RValue_SetReal(&result, 1);
}

// Builds a plain object whose hidden valueOf and toString members are native functions with zero
// declared arguments wrapping the given routines.
KKObjectBase* ObjectWith(BuiltinRoutine value_of, BuiltinRoutine to_string) {
  KKObjectBase* o = NewPlain();
  Define(o, "valueOf", ObjectValue(JS_NewNativeFunction(value_of, 0, false)), JS_PROPERTY_HIDDEN);
  Define(o, "toString", ObjectValue(JS_NewNativeFunction(to_string, 0, false)), JS_PROPERTY_HIDDEN);
  return o;
}

// Number conversion tries valueOf first and text conversion tries toString first. Each stops at
// the first primitive result, as the single call to each method shows.
TEST_F(JSConversionsTest, ToPrimitiveCallsValueOfAndToStringByHint) {
  g_value_of_calls = g_to_string_calls = 0;
  RValue o = ObjectValue(ObjectWith(ValueOf42, ToStringText));
  RValue out;
  ASSERT_EQ(JS_ToNumber(&out, &o, false), JS_STATUS_OK);
  EXPECT_EQ(out.real, 42);
  EXPECT_EQ(g_this, o.obj);
  ASSERT_EQ(JS_ToString(&out, &o), JS_STATUS_OK);
  EXPECT_EQ(TextOf(out), "text");
  RValue_Free(&out);
  EXPECT_EQ(g_value_of_calls, 1);
  EXPECT_EQ(g_to_string_calls, 1);

  // Without a hint a "Date" object asks toString first, others valueOf.
  ASSERT_EQ(F_JS_ToPrimitive(&out, &o, KIND_UNDEFINED), JS_STATUS_OK);
  EXPECT_EQ(out.real, 42);
  // Only class_name changes between the two hintless calls, and the result changes from 42 to
  // "text".
  o.obj->class_name = "Date";
  ASSERT_EQ(F_JS_ToPrimitive(&out, &o, KIND_UNDEFINED), JS_STATUS_OK);
  EXPECT_EQ(TextOf(out), "text");
  RValue_Free(&out);

  // A method that gives an object is passed over.
  RValue falls_back = ObjectValue(ObjectWith(ReturnsObject, ToStringText));
  // valueOf returns an object, so toString's "text" is used instead, and that text converts to
  // NaN.
  ASSERT_EQ(JS_ToNumber(&out, &falls_back, false), JS_STATUS_OK);
  EXPECT_TRUE(std::isnan(out.real));
}

TEST_F(JSConversionsTest, ToPrimitiveFailsOrPassesUnwindingOn) {
  // When both methods return objects, or a plain object has neither method, primitive conversion
  // gives a type error.
  RValue objects = ObjectValue(ObjectWith(ReturnsObject, ReturnsObject));
  RValue out = Undefined();
  EXPECT_EQ(JS_ToString(&out, &objects), JS_STATUS_TYPE_ERROR);
  EXPECT_EQ(JS_ToNumber(&out, &objects, false), JS_STATUS_TYPE_ERROR);
  RValue bare = ObjectValue(NewPlain());
  EXPECT_EQ(F_JS_ToPrimitive(&out, &bare, KIND_NUMBER), JS_STATUS_TYPE_ERROR);

  RValue throwing = ObjectValue(ObjectWith(StartsUnwinding, ToStringText));
  g_to_string_calls = 0;
  // Unwinding set inside valueOf stops the conversion: toString is never tried, and ToInt32 passes
  // the same status on.
  EXPECT_EQ(JS_ToNumber(&out, &throwing, false), JS_STATUS_UNWINDING);
  EXPECT_EQ(JS_ToInt32(&out, &throwing), JS_STATUS_UNWINDING);
  EXPECT_EQ(g_to_string_calls, 0);

  RValue accessor = Undefined();
  // F_JS_ToPrimitive does not handle the accessor kind and raises an error for it.
  accessor.kind = KIND_ACCESSOR;
  EXPECT_EQ(RaisedMessage([&] { F_JS_ToPrimitive(&out, &accessor, KIND_NUMBER); }),
            "unhandled type for F_JS_ToPrimitive (11)");
}

// Only a function object is callable; a plain object and a null object pointer are not. Primitive
// kinds and unset answer false without reporting anything, while a pointer kind raises an error.
TEST_F(JSConversionsTest, IsCallable) {
  RValue function = ObjectValue(JS_NewNativeFunction(ValueOf42, 0, false));
  RValue plain = ObjectValue(NewPlain());
  RValue null_object = ObjectValue(nullptr);
  EXPECT_TRUE(JS_IsCallable(&function));
  EXPECT_FALSE(JS_IsCallable(&plain));
  EXPECT_FALSE(JS_IsCallable(&null_object));
  RValue quiet[] = {Real(1), Undefined(), Null(), Bool(true), Unset()};
  for (const RValue& v : quiet) {
    EXPECT_FALSE(ReportsError([&] { EXPECT_FALSE(JS_IsCallable(&v)); }));
  }
  RValue ptr;
  RValue_SetPtr(&ptr, nullptr);
  EXPECT_EQ(RaisedMessage([&] { JS_IsCallable(&ptr); }), "unhandled type for JS_IsCallable 3");
}

// A conversion that a runtime error leaves half way gives back the
// references it had already taken.
TEST_F(JSConversionsTest, NonCallableToStringKeepsTheArrayCount) {
  RefDynamicArrayOfRValue* array = Array_New();
  RValue array_value = ArrayValue(array);
  KKObjectBase* object = NewPlain();
  object->AddValueMember("toString", &array_value, JS_PROPERTY_DEFAULT);
  // The count is read after the array is stored as the toString member, so it includes the
  // object's own reference.
  const int32_t count = array->refcount;

  RValue value = ObjectValue(object);
  RValue text = Undefined();
  // An array is a kind the callable test reports.
  EXPECT_EQ(RaisedMessage([&] { JS_ToString(&text, &value); }),
            "unhandled type for JS_IsCallable 2");
  // The raise comes after toString was read from the object, yet the count is unchanged.
  EXPECT_EQ(array->refcount, count);
  RValue_Free(&text);
  RValue_Free(&array_value);
}

TEST_F(JSConversionsTest, ToObjectWrapsBoolsInBooleanObjects) {
  // Both prototypes are fresh plain objects, so the wrapper's links can be compared by pointer.
  g_JSBooleanPrototype = NewPlain();
  g_JSObjectPrototype = NewPlain();
  RValue yes = Bool(true);
  RValue out = Undefined();
  ASSERT_EQ(F_JS_ToObject(&out, &yes), JS_STATUS_OK);
  ASSERT_EQ(out.kind, uint32_t(KIND_OBJECT));
  KKObjectBase* boolean = out.obj;
  EXPECT_TRUE(JS_HasClass(boolean, "Boolean"));
  EXPECT_EQ(boolean->prototype, g_JSBooleanPrototype);
  // The primitive is stored as a bool kind with 1.0 in the real field and no property flags.
  RValue primitive = Own(boolean, "[[PrimitiveValue]]");
  EXPECT_EQ(primitive.kind, uint32_t(KIND_BOOL));
  EXPECT_EQ(primitive.real, 1.0);
  EXPECT_EQ(primitive.flags, 0u);
  // Internal slot 0 holds a hidden object whose prototype is the object prototype and whose
  // constructor points back at the wrapper.
  const RValue* holder = JS_GetInternalSlot(boolean, JS_INTERNAL_SLOT_0);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->flags, uint32_t(JS_PROPERTY_HIDDEN));
  EXPECT_EQ(holder->obj->prototype, g_JSObjectPrototype);
  EXPECT_EQ(Own(holder->obj, "constructor").obj, boolean);

  // An object passes through as the same pointer; null and undefined cannot become objects and
  // give a type error.
  RValue o = ObjectValue(NewPlain());
  ASSERT_EQ(F_JS_ToObject(&out, &o), JS_STATUS_OK);
  EXPECT_EQ(out.obj, o.obj);
  RValue null_value = Null();
  EXPECT_EQ(F_JS_ToObject(&out, &null_value), JS_STATUS_TYPE_ERROR);
  RValue undefined = Undefined();
  EXPECT_EQ(F_JS_ToObject(&out, &undefined), JS_STATUS_TYPE_ERROR);
}

TEST_F(JSConversionsTest, ToObjectVariantsReportTheirOwnWay) {
  RValue out = Real(-1);
  // A number carrying a data-structure mark is no number to this variant.
  RValue marked = Real(3);
  // The bit is ORed into the kind and leaves the real payload 3 in place.
  marked.kind |= 0x40000000u;
  EXPECT_EQ(RaisedMessage([&] { JS_ToObjectForCall(&out, &marked); }),
            "Calling ToObject on an unhandled type 1073741824");
  // With the report suppressed, the call returns OK and out keeps its -1.
  EXPECT_TRUE(ReportsError([&] { EXPECT_EQ(JS_ToObjectForCall(&out, &marked), JS_STATUS_OK); }));
  EXPECT_EQ(out.real, -1);

  // Captures debug console text so the notes printed on the failing paths can be compared.
  RecordingConsole console(DebugOutputConsole);
  RValue number = Int32(7);
  // This variant converts only objects: numbers and text print a note and give a type error, a
  // bool raises an error, and an object passes through.
  EXPECT_EQ(JS_ToObjectIfObject(&out, &number), JS_STATUS_TYPE_ERROR);
  EXPECT_EQ(console.text,
            "should be converting this to a Boolean or Number but they don't exist yet");
  RValue text = String("x");
  console.text.clear();
  EXPECT_EQ(JS_ToObjectIfObject(&out, &text), JS_STATUS_TYPE_ERROR);
  EXPECT_EQ(console.text, "should be converting this to a String but they don't exist yet");
  RValue_Free(&text);
  RValue yes = Bool(true);
  EXPECT_EQ(RaisedMessage([&] { JS_ToObjectIfObject(&out, &yes); }),
            "unhandled type for F_JS_ToObject");
  RValue o = ObjectValue(NewPlain());
  EXPECT_EQ(JS_ToObjectIfObject(&out, &o), JS_STATUS_OK);
  EXPECT_EQ(out.obj, o.obj);
}

TEST_F(JSConversionsTest, BooleanIsNaNAndIsFiniteBuiltins) {
  RValue result = Undefined();
  // Boolean with no argument gives false and with non-empty text gives true, as a bool kind with 0
  // or 1 in real.
  JS_Boolean_Call(result, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(result.kind, uint32_t(KIND_BOOL));
  EXPECT_EQ(result.real, 0.0);
  RValue text = String("x");
  JS_Boolean_Call(result, nullptr, nullptr, 1, &text);
  EXPECT_EQ(result.real, 1.0);

  JS_IsNaN(result, nullptr, nullptr, 1, &text);
  EXPECT_EQ(result.real, 1.0);
  // isNaN with no argument gives true, the same result as for an undefined argument.
  JS_IsNaN(result, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(result.real, 1.0);
  RValue five = Int32(5);
  JS_IsNaN(result, nullptr, nullptr, 1, &five);
  EXPECT_EQ(result.real, 0.0);
  JS_IsFinite(result, nullptr, nullptr, 1, &five);
  EXPECT_EQ(result.kind, uint32_t(KIND_BOOL));
  EXPECT_EQ(result.real, 1.0);
  RValue infinite = Real(HUGE_VAL);
  JS_IsFinite(result, nullptr, nullptr, 1, &infinite);
  EXPECT_EQ(result.real, 0.0);
  // "x" converts to NaN, which is not finite.
  JS_IsFinite(result, nullptr, nullptr, 1, &text);
  EXPECT_EQ(result.real, 0.0);
  RValue hex = String("0x100000000");
  // This hex text converts to an int64 (see the text cases) and still counts as finite.
  JS_IsFinite(result, nullptr, nullptr, 1, &hex);
  EXPECT_EQ(result.real, 1.0);
  RValue_Free(&text);
  RValue_Free(&hex);
}

}  // namespace
