/*
 * Tests the getters builtins use to read RValue arguments as numbers, booleans and strings: how
 * each converts strings, objects and unusual kinds, and the error texts they raise. SetUp sets
 * g_CurrentBuiltinName, which names the builtin in every message, and TearDown resets the arena
 * that holds texts made from non-string arguments. Suppressed runs a getter inside an
 * ErrorSuppressScope so a test can read both the fallback value and whether an error was reported.
 */
#include "runner/core/foundation/builtin_args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

class BuiltinArgsTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_CurrentBuiltinName = "test_fn";
  }
  void TearDown() override {
    g_CurrentBuiltinName = nullptr;
    ArgTextArena_Reset();
    CollectedTest::TearDown();
  }
};

// Runs a getter with errors suppressed: its fallback, and whether it reported.
template <typename F>
auto Suppressed(F&& getter, bool* reported) {
  // While the scope is active the getter returns its fallback, and the scope keeps the report as
  // pending.
  ErrorSuppressScope scope;
  auto result = getter();
  *reported = scope.Pending();
  return result;
}

TEST_F(BuiltinArgsTest, NumberGetters) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  RValue args[] = {Real(3e9), Real(-1), Real(kNaN), Real(-2.9)};
  // 3e9 wraps modulo 2^32 instead of saturating: 3000000000 - 4294967296 = -1294967296, while
  // RValue_ToInt32 gives INT32_MIN for the same value.
  EXPECT_EQ(Arg_GetInt32(args, 0), int32_t(3000000000LL - 4294967296LL));
  EXPECT_EQ(RValue_ToInt32(&args[0]), INT32_MIN);  // the value conversion differs
  // NaN reads as 0, and -2.9 is truncated toward zero to -2.
  EXPECT_EQ(Arg_GetInt32(args, 2), 0);
  EXPECT_EQ(Arg_GetInt32(args, 3), -2);
  EXPECT_EQ(Arg_GetUint32(args, 1), 4294967295u);
  EXPECT_EQ(Arg_GetUint32(args, 0), 3000000000u);
  // -2.9 is truncated to -2 before the unsigned conversion, giving 4294967294.
  EXPECT_EQ(Arg_GetUint32(args, 3), uint32_t(-2));
  EXPECT_EQ(Arg_GetInt64(args, 0), 3000000000LL);
  EXPECT_EQ(Arg_GetPtrOrInt(args, 3), -2);
  EXPECT_EQ(Arg_GetReal(args, 3), -2.9);
  EXPECT_EQ(Arg_GetFloat(args, 3), -2.9f);

  RValue ints[3];
  RValue_SetInt32(&ints[0], -7);
  RValue_SetInt64(&ints[1], 0x100000003LL);
  RValue_SetPtr(&ints[2], reinterpret_cast<void*>(0x1234));
  // The int64 0x100000003 keeps only its low 32 bits, 3, for the int32 getter, while Arg_GetReal
  // reads the whole value as 4294967299.
  EXPECT_EQ(Arg_GetInt32(ints, 1), 3);
  EXPECT_EQ(Arg_GetInt64(ints, 0), -7);
  EXPECT_EQ(Arg_GetUint32(ints, 0), uint32_t(-7));
  EXPECT_EQ(Arg_GetReal(ints, 1), 4294967299.0);
  // A pointer comes back as its address and an int32 as its own value.
  EXPECT_EQ(Arg_GetPtrOrInt(ints, 2), 0x1234);
  EXPECT_EQ(Arg_GetPtrOrInt(ints, 0), -7);
}

TEST_F(BuiltinArgsTest, BoolGetter) {
  RValue args[7];
  RValue_SetReal(&args[0], 0.5);
  RValue_SetReal(&args[1], 0.51);
  RValue_SetBool(&args[2], false);
  args[2].real = std::numeric_limits<double>::quiet_NaN();  // a bool holding NaN
  RValue_SetInt32(&args[3], -1);
  RValue_SetInt64(&args[4], 2);
  RValue_SetUndefined(&args[5]);
  RValue_SetReal(&args[6], std::numeric_limits<double>::quiet_NaN());
  // A real is true only above 0.5, so 0.5 is false and 0.51 true; an int32 of -1 is false and an
  // int64 of 2 true; a bool holding NaN reads true, a real NaN false, and undefined false.
  const bool expected[] = {false, true, true, false, true, false, false};
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(Arg_GetBool(args, i), expected[i]) << i;
}

TEST_F(BuiltinArgsTest, StringsAreReadWhenTheyStartWithADigit) {
  RValue args[] = {String("12"), String("-5"), String("1x"), String("-2.5"), String("0x10"), String("abc")};
  EXPECT_EQ(Arg_GetInt32(args, 0), 12);
  EXPECT_EQ(Arg_GetReal(args, 0), 12.0);
  EXPECT_EQ(Arg_GetUint32(args, 0), 12u);
  // Of the string readers only the float getter accepts "-2.5"; Arg_GetReal reports it and returns
  // 0, as checked below.
  EXPECT_EQ(Arg_GetFloat(args, 3), -2.5f);  // float alone takes a leading minus
  EXPECT_EQ(Arg_GetInt64(args, 4), 16);      // hexadecimal through ToNumber

  bool reported = false;
  // "1x" starts with a digit but does not parse: the int32 getter reports and returns 0, while the
  // real getter gives NaN without a report.
  EXPECT_EQ(Suppressed([&] { return Arg_GetInt32(args, 2); }, &reported), 0);
  EXPECT_TRUE(reported);
  EXPECT_TRUE(std::isnan(Suppressed([&] { return Arg_GetReal(args, 2); }, &reported)));
  EXPECT_FALSE(reported);  // only the int32 getter checks for NaN
  EXPECT_EQ(Suppressed([&] { return Arg_GetReal(args, 3); }, &reported), 0.0);
  EXPECT_TRUE(reported);

  for (RValue& v : args) RValue_Free(&v);
}

TEST_F(BuiltinArgsTest, ErrorTextsNameBuiltinArgumentAndKind) {
  RValue args[] = {Real(1), String("s"), String("-5"), String("1x"), OfKind(KIND_UNDEFINED),
                   OfKind(KIND_ARRAY), OfKind(KIND_PTR)};
  struct Row {
    std::string (*run)(RValue*);
    const char* message;
  };
  // Argument numbers count from 1; most messages end with the getter's tag, but Arg_GetInt64 and
  // Arg_GetPtrOrInt add none. The last row shows a number read as a bool raises nothing.
  const Row rows[] = {
      {[](RValue* a) { return RaisedMessage([&] { Arg_GetBool(a, 1); }); },
       "test_fn argument 2 incorrect type (string) expecting a Boolean (KKGB)"},
      {[](RValue* a) { return RaisedMessage([&] { Arg_GetInt32(a, 2); }); },
       "test_fn argument 3 incorrect type (string) expecting a Number (KKGI32)"},
      {[](RValue* a) { return RaisedMessage([&] { Arg_GetInt32(a, 3); }); },
       "test_fn argument 4 unable to convert to integer from provided string (1x), result is nan"},
      {[](RValue* a) { return RaisedMessage([&] { Arg_GetReal(a, 2); }); },
       "test_fn argument 3 incorrect type (string) expecting a Number (KKGR)"},
      {[](RValue* a) { return RaisedMessage([&] { Arg_GetFloat(a, 4); }); },
       "test_fn argument 5 incorrect type (undefined) expecting a Number (KKGF)"},
      {[](RValue* a) { return RaisedMessage([&] { Arg_GetInt64(a, 5); }); },
       "test_fn argument 6 incorrect type (array) expecting a Number"},
      {[](RValue* a) { return RaisedMessage([&] { Arg_GetUint32(a, 6); }); },
       "test_fn argument 7 incorrect type (ptr) expecting a Number (KKGU32)"},
      {[](RValue* a) { return RaisedMessage([&] { Arg_GetPtrOrInt(a, 1); }); },
       "test_fn argument 2 incorrect type (string) expecting a Number or Pointer"},
      {[](RValue* a) { return RaisedMessage([&] { Arg_GetString(a, 4); }); },
       "test_fn argument 5 incorrect type (undefined) expecting a String (KKGS)"},
      {[](RValue* a) { return RaisedMessage([&] { Arg_GetBool(a, 0); }); }, ""},
  };
  for (const Row& row : rows) EXPECT_EQ(row.run(args), row.message);

  bool reported = false;
  // A failed pointer read falls back to -1, for strings and booleans alike; a failed string read
  // falls back to an empty text.
  EXPECT_EQ(Suppressed([&] { return Arg_GetPtrOrInt(args, 1); }, &reported), -1);
  EXPECT_TRUE(reported);
  EXPECT_STREQ(Suppressed([&] { return Arg_GetString(args, 5); }, &reported), "");
  EXPECT_TRUE(reported);
  RValue bool_arg;
  RValue_SetBool(&bool_arg, true);
  EXPECT_EQ(Suppressed([&] { return Arg_GetPtrOrInt(&bool_arg, 0); }, &reported), -1);
  EXPECT_TRUE(reported);

  for (RValue& v : args) RValue_Free(&v);
}

void ValueOfNaN(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, std::nan(""));
}
void ValueOfSeven(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, 7.9);
}
void ToStringLabel(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetString(&result, "label");
}

TEST_F(BuiltinArgsTest, ObjectsGoThroughToNumber) {
  RValue o;
  RValue_SetUndefined(&o);
  RValue_SetNewObject(&o);
  // With JS_Object_Get as the get callback, the number getters go through valueOf, so 7.9 reads as
  // 7 for int32, and Arg_GetString goes through toString.
  o.obj->get_callback = JS_Object_Get;
  o.obj->AddObjectMember("valueOf", JS_NewNativeFunction(ValueOfSeven, 0, false), 0);
  o.obj->AddObjectMember("toString", JS_NewNativeFunction(ToStringLabel, 0, false), 0);
  EXPECT_EQ(Arg_GetInt32(&o, 0), 7);
  EXPECT_EQ(Arg_GetReal(&o, 0), 7.9);
  EXPECT_TRUE(Arg_GetBool(&o, 0));
  EXPECT_STREQ(Arg_GetString(&o, 0), "label");

  // The new valueOf takes over from the first, so the int32 getter now meets a NaN that comes from
  // the object, not from a failed conversion.
  o.obj->AddObjectMember("valueOf", JS_NewNativeFunction(ValueOfNaN, 0, false), 0);
  // Any NaN from an object reads as 0, but only the NaN of a failed ToNumber
  // is reported.
  bool reported = true;
  EXPECT_EQ(Suppressed([&] { return Arg_GetInt32(&o, 0); }, &reported), 0);
  EXPECT_FALSE(reported);
  RValue_Free(&o);

  // An object with neither member fails ToNumber, and the int32 getter reports that failure with
  // this text.
  RValue bare;
  RValue_SetUndefined(&bare);
  RValue_SetNewObject(&bare);
  EXPECT_EQ(RaisedMessage([&] { Arg_GetInt32(&bare, 0); }),
            "test_fn argument 1 unable to convert to integer, result is nan");
  RValue_Free(&bare);
}

TEST_F(BuiltinArgsTest, StringTexts) {
  RValue args[] = {Real(2.5), Real(7), String("own"), OfKind(KIND_STRING)};
  RValue_SetBool(&args[1], true);
  // 2.5 prints with two decimals and true as "1"; a and c are both taken before checking, so the
  // arena must keep both texts alive at once.
  const char* a = Arg_GetString(args, 0);
  const char* b = Arg_GetString(args, 1);
  const char* c = Arg_GetString(args, 0);
  EXPECT_STREQ(a, "2.50");
  EXPECT_STREQ(b, "1");
  EXPECT_STREQ(c, "2.50");
  // A string argument gives back its own text pointer, while a KIND_STRING value made by OfKind
  // gives an empty text.
  EXPECT_EQ(Arg_GetString(args, 2), args[2].str->text);  // no copy
  EXPECT_STREQ(Arg_GetString(args, 3), "");
  RValue_Free(&args[2]);
}

TEST_F(BuiltinArgsTest, ArenaTextsStayInPlaceUntilTheReset) {
  // Enough texts to need several blocks: every earlier one must survive.
  std::vector<std::pair<const char*, std::string>> made;
  for (int32_t i = 0; i < 400; ++i) {
    RValue v = Real(1e15 + i);
    const char* text = Arg_GetString(&v, 0);
    made.emplace_back(text, text);
  }
  for (const auto& [pointer, copy] : made) ASSERT_EQ(std::string(pointer), copy);

  // After the reset one block holds what the chain held.
  ArgTextArena_Reset();
  // Right after the reset, requests are laid end to end: 4000 bytes, then 3000 starting at first +
  // 4000, and all 7000 bytes can be written.
  char* first = ArgTextArena_Alloc(4000);
  char* second = ArgTextArena_Alloc(3000);
  EXPECT_EQ(second, first + 4000);
  std::memset(first, 'x', 7000);
  ArgTextArena_Reset();
  // The reset rewinds to the same start, so a text taken before it shares space with later ones.
  EXPECT_EQ(ArgTextArena_Alloc(10), first);

  // A request larger than any block gets a block of its own.
  char* big = ArgTextArena_Alloc(1 << 20);
  std::memset(big, 'y', 1 << 20);
  // The 1 MiB request lands outside the first block, so filling it leaves the bytes at first
  // untouched.
  EXPECT_EQ(first[0], 'x');
}

}  // namespace
