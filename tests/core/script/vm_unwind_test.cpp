// References held by stack items and argument arrays while a runtime error
// or a script exception leaves an instruction half done: each is released
// exactly once, and arguments lent to an inner activation come back.
#include <gtest/gtest.h>

#include <functional>

#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/js_try.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "tests/core/script/vm_test_support.h"

namespace {

using namespace vm_test;

CCode* g_inner = nullptr;
int g_caught = 0;

void Fail(RValue&, CInstance*, CInstance*, int32_t, RValue*) { VM_ReportError("fail"); }

// Hands a value to the exception runtime and returns, as native code deep
// in a call does.
void SetThrown(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  RValue thrown = Real(3);
  JS_SetThrownValue(&thrown);
}

void ThrowNumber(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  RValue thrown = Real(7);
  JS_ThrowValue(&thrown);
}

void WriteArg0(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(&g_CurrentArgs[0]);
  RValue_InitString(&g_CurrentArgs[0], "changed");
}

void RunInner(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) {
  RValue result = Undefined();
  Code_Execute(self, other, g_inner, &result);
  RValue_Free(&result);
}

void Caught(RValue&, CInstance*, CInstance*, int32_t, RValue*) { ++g_caught; }

class UnwindTest : public VMBothLoopsTest {
 protected:
  void SetUp() override {
    VMBothLoopsTest::SetUp();
    g_inner = nullptr;
    g_caught = 0;
    hook_ = AddBuiltin("@@try_hook@@", F_JS_TryHook);
    unhook_ = AddBuiltin("@@try_unhook@@", F_JS_TryUnhook);
    finish_ = AddBuiltin("@@finish_catch@@", F_JS_FinishCatch);
    caught_ = AddBuiltin("caught", Caught);
    locals_ = VM_CreateLocals(4);
  }

  // Local slot i holds a new string (count 1).
  RefCountedString* LocalString(int32_t slot, const char* text) {
    RValue* value = &locals_->slots[slot];
    RValue_Free(value);
    RValue_InitString(value, text);
    return value->str;
  }

  // try { body } catch { caught() }: the catch target is the code after
  // the body, where the thrown value lies on the stack.
  std::vector<uint8_t> Guarded(const BytecodeBuilder& body) {
    // The hook takes 28 bytes, the unhook after the body 12.
    const int32_t catch_at = 28 + int32_t(body.Bytes().size()) + 12;
    BytecodeBuilder b;
    TryHook(b, hook_, catch_at);
    std::vector<uint8_t> bytes = b.Bytes();
    bytes.insert(bytes.end(), body.Bytes().begin(), body.Bytes().end());
    BytecodeBuilder rest;
    Call(rest, unhook_, 0);  // not reached: every body here throws
    rest.Word(kPopZ, VM_TYPE_VARIABLE);
    EXPECT_EQ(int32_t(bytes.size()) + rest.Offset(), catch_at);
    Discard(rest);  // the thrown value
    Call(rest, unhook_, 0);
    Discard(rest);
    Call(rest, finish_, 0);
    Discard(rest);
    Call(rest, caught_, 0);
    Discard(rest);
    bytes.insert(bytes.end(), rest.Bytes().begin(), rest.Bytes().end());
    return bytes;
  }

  // Code that replaces its argument 0, then throws.
  CCode* WritesArgument0AndThrows() {
    BytecodeBuilder b;
    Call(b, AddBuiltin("write_arg0", WriteArg0), 0);
    Discard(b);
    Call(b, AddBuiltin("throw_number", ThrowNumber), 0);
    Discard(b);
    return NewCode(b);
  }

  // The message of the runtime error the code raises, run with the locals.
  std::string RaisedBy(const BytecodeBuilder& b) {
    CCode* code = NewCode(b);
    return RaisedMessage([&] { Run(code, 0, nullptr, locals_); });
  }

  int32_t hook_ = 0, unhook_ = 0, finish_ = 0, caught_ = 0;
  KKObjectBase* locals_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Loops, UnwindTest, ::testing::Values(false, true), LoopName);

// The left operand of "sub" when the right one raises, the arguments of a
// builtin and of a native function that raise.
TEST_P(UnwindTest, ItemsAnInstructionTookAreReleasedWhenItRaises) {
  const int32_t fail = AddBuiltin("fail", Fail);
  locals_->slots[2] = ObjectValue(JS_NewNativeFunction(Fail, 1, false));
  const struct {
    const char* what;
    const char* message;
    std::function<void(BytecodeBuilder&)> emit;
  } cases[] = {
      {"sub", "unable to convert string \"not a number\" to float", [](BytecodeBuilder& b) {
         LoadLocal(b, 0);
         LoadLocal(b, 1);
         b.Word(kSub, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE);
       }},
      {"builtin", "fail", [&](BytecodeBuilder& b) {
         LoadLocal(b, 0);
         Call(b, fail, 1);
       }},
      {"native function", "fail", [](BytecodeBuilder& b) {
         LoadLocal(b, 0);  // the argument
         LoadLocal(b, 2);  // self: the function itself
         LoadLocal(b, 2);  // the callee
         b.Word(kCallValue, VM_TYPE_VARIABLE, 0, 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RefCountedString* left = LocalString(0, "left");
    RefCountedString* right = LocalString(1, "not a number");
    BytecodeBuilder b;
    c.emit(b);
    Discard(b);
    EXPECT_EQ(RaisedBy(b), c.message);
    EXPECT_EQ(left->ref_count, 1);
    EXPECT_EQ(right->ref_count, 1);
  }
}

TEST_P(UnwindTest, ABuiltinsArgumentsAreReleasedWhenItHandsOverAThrow) {
  RefCountedString* text = LocalString(0, "argument");
  BytecodeBuilder body;
  LoadLocal(body, 0);
  Call(body, AddBuiltin("set_thrown", SetThrown), 1);
  Discard(body);
  CCode* code = NewCode(Guarded(body));
  Run(code, 0, nullptr, locals_);
  EXPECT_EQ(g_caught, 1);
  EXPECT_EQ(text->ref_count, 1);
}

// The inner activation runs on the caller's current arguments, writes one
// and throws to a handler in the caller's activation.
TEST_P(UnwindTest, ArgumentsLentToAnInnerActivationComeBackWhenAThrowPassesIt) {
  g_inner = WritesArgument0AndThrows();
  BytecodeBuilder body;
  Call(body, AddBuiltin("run_inner", RunInner), 0);
  Discard(body);
  CCode* code = NewCode(Guarded(body));
  RValue args[1] = {String("original")};
  Run(code, 1, args);
  EXPECT_EQ(g_caught, 1);
  EXPECT_EQ(TextOf(args[0]), "changed") << "the write before the throw stays";
  RValue_Free(&args[0]);
}

// The same with the lending call's frame removed by the throw on its way
// to the handler further out.
TEST_P(UnwindTest, ArgumentsLentByAFrameTheThrowRemovesAreReleasedOnce) {
  RefCountedString* text = LocalString(0, "original");
  g_inner = WritesArgument0AndThrows();
  BytecodeBuilder script;
  Call(script, AddBuiltin("run_inner", RunInner), 0);
  Discard(script);
  SetScripts({NewCode(script)});
  BytecodeBuilder body;
  LoadLocal(body, 0);
  Call(body, 100000, 1);
  Discard(body);
  CCode* code = NewCode(Guarded(body));
  Run(code, 0, nullptr, locals_);
  EXPECT_EQ(g_caught, 1);
  EXPECT_EQ(text->ref_count, 1);
  EXPECT_EQ(TextOf(locals_->slots[0]), "original");
}

}  // namespace
