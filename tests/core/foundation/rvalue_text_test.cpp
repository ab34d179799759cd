/*
 * Checks the text each kind of value appends to a buffer, through AppendedText, and the growing
 * text buffer beneath it. Whole numbers print without decimals and others with two. Strings print
 * bare at top level and quoted inside arrays. Arrays and structs recurse and write a warning in
 * place of a container that holds itself, and the next conversion starts fresh. Structs print
 * through a toString member, which is also found on the prototype, and NativeClass_ToString gives
 * the default member listing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/js_function.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

using RValueTextTest = CurrentFormatTest<CollectedTest>;

// Each item is written bitwise into its slot, so the caller must not free the items separately.
// Asking for the writable element at i grows the array to fit, which is how items are appended one
// by one.
RValue NewArray(std::initializer_list<RValue> items) {
  RValue v = ArrayValue(Array_New());
  int32_t i = 0;
  for (const RValue& item : items) *RValue_GetWritableElement(&v, i++) = item;  // takes over
  return v;
}

TEST_F(RValueTextTest, Scalars) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    const char* text;
  } numbers[] = {
      {3.0, "3"},         {3.25, "3.25"},  {1.0 / 3.0, "0.33"},     {-2.5, "-2.50"},
      {kNaN, "NaN"},      {-0.0, "0"},     {1e15, "1000000000000000"}, {kInf, "inf"},
      {-9223372036854775808.0, "-9223372036854775808"},
      {9223372036854775808.0, "9223372036854775808.00"},
  };
  // Non-whole values print with two decimals, so 1/3 gives 0.33 and -2.5 gives -2.50; -0 prints as
  // 0. 2^63 lies past the int64 range and takes the two-decimal form, while -2^63 still prints as
  // an integer.
  for (const auto& n : numbers) EXPECT_EQ(AppendedText(Real(n.x)), n.text) << n.x;

  RValue v;
  RValue_SetInt32(&v, -5);
  EXPECT_EQ(AppendedText(v), "-5");
  RValue_SetInt64(&v, INT64_MIN);
  EXPECT_EQ(AppendedText(v), "-9223372036854775808");
  RValue_SetBool(&v, true);
  EXPECT_EQ(AppendedText(v), "1");
  RValue_SetBool(&v, false);
  EXPECT_EQ(AppendedText(v), "0");
  RValue_SetUndefined(&v);
  EXPECT_EQ(AppendedText(v), "undefined");
  RValue_SetPtr(&v, nullptr);
  // A null pointer prints as null, and any other pointer prints in hexadecimal with 0x.
  EXPECT_EQ(AppendedText(v), "null");
  RValue_SetPtr(&v, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(AppendedText(v), "0x1234");
  // Only the kind changes: null appends nothing, and an object kind with no object prints null.
  v.kind = KIND_NULL;
  EXPECT_EQ(AppendedText(v), "");
  v.kind = KIND_OBJECT;
  v.obj = nullptr;
  EXPECT_EQ(AppendedText(v), "null");

  RValue s = String("plain");
  EXPECT_EQ(AppendedText(s), "plain");  // quoted only inside arrays and structs
  RValue_Free(&s);
  s.kind = KIND_STRING;  // no record
  EXPECT_EQ(AppendedText(s), "");
}

TEST_F(RValueTextTest, UnsetReportsAndAppendsNothing) {
  RValue v;
  RValue_SetUndefined(&v);
  v.kind = KIND_UNSET;
  // Suppressed, so the unset error stays pending instead of being raised, and nothing is appended.
  ErrorSuppressScope scope;
  EXPECT_EQ(AppendedText(v), "");
  EXPECT_TRUE(scope.Pending());
}

TEST_F(RValueTextTest, Arrays) {
  RValue a = NewArray({Real(1), String("s"), Real(2.5)});
  // Items are separated by commas without spaces, inside brackets padded with one space; an empty
  // array still gets both spaces.
  EXPECT_EQ(AppendedText(a), "[ 1,\"s\",2.50 ]");
  RValue empty = NewArray({});
  EXPECT_EQ(AppendedText(empty), "[  ]");

  // The same inner array twice is written twice in full.
  RValue inner = NewArray({Real(7)});
  RValue twice = NewArray({});
  // Copy adds a reference, so inner is shared by both slots.
  RValue_Copy(RValue_GetWritableElement(&twice, 0), &inner);
  RValue_Copy(RValue_GetWritableElement(&twice, 1), &inner);
  EXPECT_EQ(AppendedText(twice), "[ [ 7 ],[ 7 ] ]");

  // An array that holds itself writes the warning in place of the reference.
  RValue self = NewArray({Real(1)});
  // self now holds a counted reference to its own array.
  RValue_Copy(RValue_GetWritableElement(&self, 1), &self);
  EXPECT_EQ(AppendedText(self), "[ 1,\"Warning: recursive array found\" ]");
  // ... and the next conversion starts afresh.
  EXPECT_EQ(AppendedText(inner), "[ 7 ]");

  for (RValue* v : {&a, &empty, &inner, &twice, &self}) RValue_Free(v);
}

// Native toString: it ignores self and arguments and always returns the same label.
void ReturnsLabel(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetString(&result, "<label>");
}

// The default text of native classes, run as the struct's toString.
void NativeText(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  // JS_SelfObject gives the struct the call was made on.
  NativeClass_ToString(&result, JS_SelfObject(self));
}

TEST_F(RValueTextTest, StructsUseTheirToString) {
  RValue s;
  RValue_SetUndefined(&s);
  RValue_SetNewObject(&s);
  // A struct without toString appends nothing at top level.
  EXPECT_EQ(AppendedText(s), "");  // no toString: nothing

  s.obj->AddObjectMember("toString", JS_NewNativeFunction(ReturnsLabel, 0, false), 0);
  EXPECT_EQ(AppendedText(s), "<label>");

  // Found on the prototype too.
  RValue child;
  RValue_SetUndefined(&child);
  RValue_SetNewObject(&child);
  child.obj->SetPrototype(s.obj);
  RValue list = NewArray({});
  RValue_Copy(RValue_GetWritableElement(&list, 0), &child);
  // Inside the array the struct prints its prototype's toString result, unquoted.
  EXPECT_EQ(AppendedText(list), "[ <label> ]");
  RValue_Free(&child);
  RValue_Free(&list);
  RValue_Free(&s);
}

TEST_F(RValueTextTest, NativeClassTextWalksThePrototypes) {
  RValue proto;
  RValue_SetUndefined(&proto);
  RValue_SetNewObject(&proto);
  RValue o;
  RValue_SetUndefined(&o);
  RValue_SetNewObject(&o);
  o.obj->SetPrototype(proto.obj);

  RValue result;
  RValue_SetUndefined(&result);
  NativeClass_ToString(&result, o.obj);
  // With no members, the listing still writes both braces and the separator between own members
  // and prototype members.
  EXPECT_EQ(TextOf(result), "{ ,  }");

  o.obj->AddRealMember("a", 1.5, 0);
  RValue undefined;
  RValue_SetUndefined(&undefined);
  o.obj->AddValueMember("u", &undefined, 0);
  proto.obj->AddStringMember("b", "text", 0);
  RValue unset;
  RValue_SetUndefined(&unset);
  unset.kind = KIND_UNSET;
  // Unset members are left out, as the expected text shows.
  proto.obj->AddValueMember("skipped", &unset, 0);
  NativeClass_ToString(&result, o.obj);
  // Undefined members print as undefined, numbers with two decimals, and strings without quotes.
  std::string text = TextOf(result);
  // Own members in map order, then the prototype's after the separator.
  EXPECT_TRUE(text == "{ a : 1.50, u : undefined, b : text }" ||
              text == "{ u : undefined, a : 1.50, b : text }")
      << text;
  RValue_Free(&result);
  RValue_Free(&o);
  RValue_Free(&proto);
}

TEST_F(RValueTextTest, StructHoldingItselfWritesTheWarning) {
  RValue s;
  RValue_SetUndefined(&s);
  RValue_SetNewObject(&s);
  // The struct stores itself as member me, so its listing meets the struct again.
  s.obj->AddObjectMember("me", s.obj, 0);
  s.obj->AddObjectMember("toString", JS_NewNativeFunction(NativeText, 0, false), 0);
  RValue list = NewArray({});
  RValue_Copy(RValue_GetWritableElement(&list, 0), &s);
  std::string text = AppendedText(list);
  EXPECT_NE(text.find("me : \"Warning: recursive struct found\""), std::string::npos) << text;
  // The outer array and struct are written normally; only the inner repeat is replaced.
  EXPECT_EQ(text.rfind("[ { ", 0), 0u) << text;
  // Stamps are back: the struct is written again by the next conversion.
  EXPECT_EQ(AppendedText(s).rfind("{ ", 0), 0u);
  RValue_Free(&list);
  RValue_Free(&s);
}

TEST_F(RValueTextTest, GrowingTextDoublesOrFitsTheNeed) {
  // When a write does not fit, the new capacity is twice the old one if that holds the need,
  // otherwise the need plus one. Adding 2 letters to 3 needs 6 bytes, which twice 5 covers; 26
  // bytes exceed twice 10, so the capacity becomes 27.
  GrowingText text = {nullptr, nullptr, 0};
  // The return value is the number of letters appended.
  EXPECT_EQ(Text_AppendGrowing(&text, "abc"), 3);
  EXPECT_EQ(text.capacity, 5);  // need 4, plus one
  EXPECT_EQ(Text_AppendGrowing(&text, "de"), 2);
  EXPECT_EQ(text.capacity, 10);  // twice 5
  EXPECT_EQ(Text_AppendGrowing(&text, "fghijklmnopqrstuvwxy"), 20);
  EXPECT_EQ(text.capacity, 27);  // need 26, plus one
  EXPECT_STREQ(text.base, "abcdefghijklmnopqrstuvwxy");
  // pos points at the terminator after 25 letters, where the next append starts.
  EXPECT_EQ(text.pos - text.base, 25);
  CodeMain_Free(text.base);
}

}  // namespace
