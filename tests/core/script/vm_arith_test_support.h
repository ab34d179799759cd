// Helpers of the arithmetic and bitwise instruction tests: items pushed onto
// a stack buffer, an instruction run on them with its context, and the check
// of the item it leaves.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "runner/base/console.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/structs/js_function.h"
#include "tests/core/script/vm_stack_test_support.h"
#include "tests/core/structs/language_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace vm_arith_test {

using namespace test_support;
using namespace vm_stack_test;
using language_test::ThrownBy;

// Opcodes of the instructions under test.
constexpr uint32_t kMul = 0x08;
constexpr uint32_t kDiv = 0x09;
constexpr uint32_t kRem = 0x0A;
constexpr uint32_t kMod = 0x0B;
constexpr uint32_t kAdd = 0x0C;
constexpr uint32_t kSub = 0x0D;
constexpr uint32_t kAnd = 0x0E;
constexpr uint32_t kOr = 0x0F;
constexpr uint32_t kXor = 0x10;
constexpr uint32_t kNeg = 0x11;
constexpr uint32_t kNot = 0x12;
constexpr uint32_t kShl = 0x13;
constexpr uint32_t kShr = 0x14;

// The handler of the opcode, as the interpreter dispatches it.
inline VMHandler Handler(uint32_t opcode) { return g_VMHandlers[opcode & 0x1F]; }

// A type the value reader does not know: no bytes, read as nothing.
inline Item None() { return {VM_TYPE_NONE}; }

// An instruction word: opcode, right (top) type, left type, mode, and the
// unsigned flag of "shr".
inline uint32_t Word(uint32_t opcode, uint32_t right_type, uint32_t left_type, uint32_t mode = 0,
                     bool top_cleared = false) {
  return opcode << 24 | (left_type & 0xF) << 20 | (right_type & 0xF) << 16 | (mode & 0xF) << 8 |
         (top_cleared ? 0x8000u : 0u);
}

// The operand stack of one instruction, with the context the handlers see:
// a nested call, so that a fatal error under suppression shows in it.
class Stack : public TestStack {
 public:
  Stack() : TestStack(64, 8) { context.call_depth = 2; }
};

// The item an instruction should leave at the stack pointer.
struct Expected {
  uint32_t type;  // VM type of the item; variable items also name a kind
  uint32_t kind = 0;
  double d = 0;
  int64_t l = 0;
  const char* text = nullptr;
};

inline Expected ED(double x) { return {VM_TYPE_DOUBLE, KIND_NUMBER, x}; }
inline Expected EI(int32_t x) { return {VM_TYPE_INT, KIND_INT32, 0, x}; }
inline Expected EL(int64_t x) { return {VM_TYPE_INT64, KIND_INT64, 0, x}; }
inline Expected EB(int32_t x) { return {VM_TYPE_BOOL, KIND_BOOL, 0, x}; }
inline Expected ES(const char* text) { return {VM_TYPE_STRING, KIND_STRING, 0, 0, text}; }
inline Expected EF(float x) { return {VM_TYPE_FLOAT, KIND_NUMBER, x}; }
// Variable items of a kind.
inline Expected VD(double x, uint32_t kind = KIND_NUMBER) { return {VM_TYPE_VARIABLE, kind, x}; }
inline Expected VI(int32_t x) { return {VM_TYPE_VARIABLE, KIND_INT32, 0, x}; }
inline Expected VL(int64_t x) { return {VM_TYPE_VARIABLE, KIND_INT64, 0, x}; }
inline Expected VStr(const char* text) { return {VM_TYPE_VARIABLE, KIND_STRING, 0, 0, text}; }

// Doubles compare by value, with the sign of zero, and NaN matches NaN.
inline void ExpectSameDouble(double actual, double expected) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
  } else {
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << actual;
  }
}

inline std::string TextAt(RefCountedString* s) {
  if (s == nullptr || s->text == nullptr) return "<no text>";
  EXPECT_EQ(size_t(s->length), std::strlen(s->text)) << "recorded length";
  return s->text;
}

// Checks the item between at and end (its width gives its form) and
// releases a string it holds.
inline void ExpectItem(const uint8_t* at, const uint8_t* end, const Expected& e) {
  ASSERT_EQ(end - at, VM_OperandSize(e.type)) << "width of the result";
  switch (e.type) {
    case VM_TYPE_DOUBLE: {
      double x;
      std::memcpy(&x, at, 8);
      ExpectSameDouble(x, e.d);
      break;
    }
    case VM_TYPE_FLOAT: {
      float x;
      std::memcpy(&x, at, 4);
      ExpectSameDouble(x, e.d);
      break;
    }
    case VM_TYPE_INT:
    case VM_TYPE_BOOL: {
      int32_t x;
      std::memcpy(&x, at, 4);
      EXPECT_EQ(x, e.l);
      break;
    }
    case VM_TYPE_INT64: {
      int64_t x;
      std::memcpy(&x, at, 8);
      EXPECT_EQ(x, e.l);
      break;
    }
    case VM_TYPE_STRING: {
      RefCountedString* s;
      std::memcpy(&s, at, 8);
      EXPECT_EQ(TextAt(s), e.text);
      if (s != nullptr) RefCountedString_Release(s);
      break;
    }
    case VM_TYPE_VARIABLE: {
      RValue v;
      std::memcpy(&v, at, 16);
      ASSERT_EQ(v.kind, e.kind) << "kind of the variable";
      switch (e.kind) {
        case KIND_INT32:
          EXPECT_EQ(v.i32, e.l);
          break;
        case KIND_INT64:
          EXPECT_EQ(v.i64, e.l);
          break;
        case KIND_STRING:
          EXPECT_EQ(TextAt(v.str), e.text);
          break;
        default:
          ExpectSameDouble(v.real, e.d);
          break;
      }
      RValue_Free(&v);
      break;
    }
    default:
      FAIL() << "no such result type";
  }
}

// Writes the outputs of the consoles to standard error, where a death test
// reads them.
class StderrConsole : public tagIConsole {
 public:
  explicit StderrConsole(tagIConsole*& slot) : slot_(slot), previous_(slot) { slot = this; }
  ~StderrConsole() override { slot_ = previous_; }
  void OutputV(const char* format, va_list args) override { std::vfprintf(stderr, format, args); }

 private:
  tagIConsole*& slot_;
  tagIConsole* previous_;
};

// One instruction that must end the process with the interpreter's fatal
// error text (a unary one takes None() as its left operand).
struct FatalCase {
  VMHandler handler;
  uint32_t word;
  Item left;
  Item right;
  const char* text;
};

inline void ExpectFatal(const FatalCase& c) {
  SCOPED_TRACE(c.text);
  EXPECT_EXIT(
      {
        StderrConsole output(OutputConsole);
        Stack stack;
        stack.Run(c.handler, c.word, c.left, c.right);
      },
      testing::ExitedWithCode(255), testing::HasSubstr(c.text));
}

// The object-runtime way of the instructions.
class ObjectRuntimeTest : public language_test::LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_GameHeaderFlags.object_runtime = true;
  }
  // A struct whose valueOf and toString are the routine.
  static RValue StructWith(BuiltinRoutine routine) {
    KKObjectBase* o = NewPlain();
    structs_test::Define(o, "valueOf", ObjectValue(JS_NewNativeFunction(routine, 0, false)),
                         JS_PROPERTY_HIDDEN);
    structs_test::Define(o, "toString", ObjectValue(JS_NewNativeFunction(routine, 0, false)),
                         JS_PROPERTY_HIDDEN);
    return ObjectValue(o);
  }
  // A valueOf and toString that give no primitive.
  static void ReturnsSelf(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    result = ObjectValue(JS_SelfObject(self));
  }
};

}  // namespace vm_arith_test
