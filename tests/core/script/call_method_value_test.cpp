/*
 * Exercises VM_CallMethodValue, which calls whatever a value names. A number picks a builtin row
 * below 100000 or a script from 100000 up, a method value runs its compiled function, and a
 * function object runs through the function-object call. SetUp binds two compiled rows to two
 * scripts, registers builtin rows 0 and 1, then loads and prepares the scripts and makes self_ and
 * other_, which Call always passes. The shared record g_call counts calls and keeps the self,
 * other, argument pointer and argument texts each call saw.
 */
#include <gtest/gtest.h>

#include <string>

#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/code_function.h"
#include "runner/core/structs/js_function.h"
#include "tests/core/script/code_test_support.h"

namespace {

using namespace code_test;

// These names match the script names in the chunk built in SetUp, and index 100001 later resolves
// to Compiled<1>.
const CompiledCodeRow kRows[] = {{"vsl_Script_spread", Compiled<0>, nullptr},
                                 {"vsl_Script_maker", Compiled<1>, nullptr}};

// Builtin rows 0 "unused", 1 "recorder"; scripts 0 "vsl_Script_spread" and
// 1 "vsl_Script_maker" (a constructor), compiled and bound.
class CallMethodValueTest : public CodeTest {
 protected:
  void SetUp() override {
    CodeTest::SetUp();
    g_GameHeaderFlags.compiled_mode = true;
    g_GameHeaderFlags.has_code_chunk = true;
    // Registration order makes "unused" row 0 and "recorder" row 1, the row the number callees
    // name.
    CompiledCode_SetTable(kRows, 2);
    Code_Function_Register("unused", nullptr, 0, false);
    Code_Function_Register("recorder", Builtin, 2, false);
    chunk_ = b_.ScriptChunk({{"vsl_Script_spread", 0}, {"vsl_Script_maker", 0x80000001}});
    image_ = new script_test::ExactImage(b_);
    ASSERT_TRUE(Script_Load(image_->Image(), chunk_, 12));
    ASSERT_TRUE(Script_Prepare());
    self_ = NewObject();
    other_ = NewObject();
  }
  void TearDown() override {
    CodeTest::TearDown();
    delete image_;
  }

  RValue& Call(const RValue& callee, RValue& result, int32_t argc, RValue** args) {
    return VM_CallMethodValue(AsSelf(self_), AsSelf(other_), result, argc, callee, args);
  }

  script_test::ImageBuilder b_;
  uint32_t chunk_ = 0;
  script_test::ExactImage* image_ = nullptr;
  KKObjectBase* self_ = nullptr;
  KKObjectBase* other_ = nullptr;
};

// Every numeric kind with value 1, including 1.4, reaches row 1. The builtin sees the texts of
// both arguments and writes 20 over the result's old string.
TEST_F(CallMethodValueTest, NumberNamingABuiltinCallsItUnbound) {
  RValue a = Real(4), b = String("five");
  RValue* args[2] = {&a, &b};
  RValue callees[] = {Real(1), Int32(1), Int64(1), Bool(true), Real(1.4)};
  for (const RValue& callee : callees) {
    g_call = code_test::Call();
    RValue result = String("old");
    Call(callee, result, 2, args);
    EXPECT_EQ(g_call.count, 1) << RValue_Kind(&callee);
    EXPECT_EQ(g_call.self, AsSelf(self_));
    EXPECT_EQ(g_call.other, AsSelf(other_));
    EXPECT_EQ(g_call.texts, (std::vector<std::string>{"4", "five"}));
    EXPECT_EQ(result.real, 20);
  }
  // The builtin worked on counted copies, released again.
  EXPECT_EQ(b.str->ref_count, 1);
  RValue_Free(&b);
}

// Index 100000 is script 0. Its compiled function receives the caller's args array pointer itself.
TEST_F(CallMethodValueTest, NumberNamingAScriptCallsItsCompiledFunction) {
  RValue a = Real(7);
  RValue* args[1] = {&a};
  RValue result = Undefined();
  Call(Real(100000), result, 1, args);
  EXPECT_EQ(g_call.count, 1);
  EXPECT_EQ(g_call.self, AsSelf(self_));
  EXPECT_EQ(g_call.args, args);
  EXPECT_EQ(result.real, 10);
}

// Script 0 is reached three ways, each counted once: Script_Perform with index 0, the number
// 100000 that Code_Function_Find gives for its name, and a method value holding Compiled<0>.
TEST_F(CallMethodValueTest, ScriptRunsByIndexByNameAndAsMethodValue) {
  RValue a = Real(3);
  RValue* args[1] = {&a};
  RValue result = Undefined();

  ASSERT_TRUE(Script_Perform(0, AsSelf(self_), nullptr, 1, &result, &a));
  int32_t index = -1;
  ASSERT_TRUE(Code_Function_Find("vsl_Script_spread", &index));
  EXPECT_EQ(index, 100000);
  Call(Real(index), result, 1, args);
  RValue method = Undefined();
  RValue_SetMethod(&method, Compiled<0>, nullptr);
  Call(method, result, 1, args);
  EXPECT_EQ(g_call.count, 3);
  EXPECT_EQ(g_call.self, AsSelf(self_));
  EXPECT_EQ(g_call.texts, (std::vector<std::string>{"3"}));
  EXPECT_EQ(result.real, 10);
}

// A method's bound self takes the place of self_, while other_ passes through unchanged.
TEST_F(CallMethodValueTest, BoundSelfReplacesSelf) {
  KKObjectBase* bound = NewObject();
  RValue method = Undefined();
  RValue_SetMethod(&method, Compiled<1>, AsSelf(bound));
  RValue result = Undefined();
  Call(method, result, 0, nullptr);
  EXPECT_EQ(g_call.self, AsSelf(bound));
  EXPECT_EQ(g_call.other, AsSelf(other_));

  // A bound native function object runs through the function-object call.
  CScriptRef* native = JS_NewNativeFunction(Builtin, 0, false);
  native->bound_self = ObjectValue(bound);
  RValue value = ObjectValue(native);
  Call(value, result, 0, nullptr);
  EXPECT_EQ(g_call.self, AsSelf(bound));
  EXPECT_EQ(result.real, 20);
}

// One value is both callee and destination. The call still reaches Compiled<0> and then writes 10
// into it.
TEST_F(CallMethodValueTest, CalleeMayBeTheResultItself) {
  RValue result = Undefined();
  RValue_SetMethod(&result, Compiled<0>, nullptr);
  Call(result, result, 0, nullptr);
  EXPECT_EQ(g_call.count, 1);
  EXPECT_EQ(result.real, 10);
}

// Strings, even one naming a builtin, undefined, plain objects and null objects raise the
// not-a-method message and leave result at 5. The numbers 2 (past both rows), -1, 100002 (past
// both scripts) and 99999 (between rows and scripts) report an invalid script index. None of these
// callees reaches a function, so g_call stays at 0.
TEST_F(CallMethodValueTest, WhatIsNotCallableIsReported) {
  KKObjectBase* plain = NewObject();
  RValue text = String("recorder");
  RValue not_callable[] = {text, Undefined(), ObjectValue(plain), ObjectValue(nullptr)};
  for (const RValue& callee : not_callable) {
    RValue result = Real(5);
    EXPECT_EQ(RaisedMessage([&] { Call(callee, result, 0, nullptr); }),
              "argument is not a method, unable to call")
        << RValue_Kind(&callee);
    EXPECT_EQ(result.real, 5);
  }
  RValue_Free(&text);

  struct Case {
    RValue callee;
    const char* message;
  } invalid[] = {
      {Real(2), "attempting to call invalid function with script index 2"},
      {Real(-1), "attempting to call invalid function with script index -1"},
      {Int32(100002), "attempting to call invalid function with script index 100002"},
      {Real(99999), "attempting to call invalid function with script index 99999"},
  };
  for (const Case& c : invalid) {
    RValue result = Real(5);
    EXPECT_EQ(RaisedMessage([&] { Call(c.callee, result, 0, nullptr); }), c.message);
    EXPECT_TRUE(ReportsError([&] { Call(c.callee, result, 0, nullptr); }));
    EXPECT_EQ(result.real, 5);
  }
  EXPECT_EQ(g_call.count, 0);
}

// For script 100001, the method object is a script reference with the shared method prototype, the
// script's name and compiled function, the constructor flag and that script's static struct, and
// it has no bound self.
TEST_F(CallMethodValueTest, MethodForAScriptNumberSharesTheScriptsStaticStruct) {
  RValue m = Undefined();
  Method_CreateForIndex(&m, 100001, nullptr);
  ASSERT_EQ(RValue_Kind(&m), KIND_OBJECT);
  auto* method = static_cast<CScriptRef*>(m.obj);
  EXPECT_EQ(method->object_kind, OBJECT_KIND_SCRIPTREF);
  EXPECT_STREQ(method->class_name, "method");
  EXPECT_EQ(method->prototype, g_MethodPrototype);
  EXPECT_STREQ(method->name, "vsl_Script_maker");
  EXPECT_EQ(ScriptRef_GetCompiled(method), Compiled<1>);
  EXPECT_NE(method->flags & OBJECT_FLAG_CONSTRUCTOR, 0);
  EXPECT_EQ(RValue_Kind(&method->bound_self), KIND_UNSET);
  EXPECT_EQ(method->static_struct, Script_GetStaticObject(100001));

  // The shared prototype's "toString" gives the method text.
  RValue* to_string = g_MethodPrototype->FindMemberByName("toString");
  ASSERT_NE(to_string, nullptr);
  EXPECT_EQ(to_string->flags, 6u);
  RValue text = Undefined();
  JS_CallFunction(AsSelf(method), nullptr, &text, to_string->obj, 0, nullptr);
  EXPECT_EQ(TextOf(text), "function vsl_Script_maker");
  RValue_Free(&text);

  Method_CreateForIndex(&m, 100000, self_);
  EXPECT_EQ(static_cast<CScriptRef*>(m.obj)->bound_self.obj, self_);

  // A builtin row gives an unbound native function object.
  Method_CreateForIndex(&m, 1, self_);
  ASSERT_EQ(RValue_Kind(&m), KIND_OBJECT);
  EXPECT_EQ(ScriptRef_GetBuiltin(static_cast<CScriptRef*>(m.obj)), Builtin);
  EXPECT_EQ(RValue_Kind(&static_cast<CScriptRef*>(m.obj)->bound_self), KIND_UNSET);

  // Values that name no row or script, or that have bit 24 set, give undefined.
  for (int32_t none : {-1, 100002, 100000 | (1 << 24), 5}) {
    Method_CreateForIndex(&m, none, nullptr);
    EXPECT_EQ(RValue_Kind(&m), KIND_UNDEFINED) << none;
  }
}

}  // namespace
