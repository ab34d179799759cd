// A function object's script run in the interpreter: the function's
// "length" is read without taking its references, whatever its kind.
#include <gtest/gtest.h>

#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/vm_function_script.h"
#include "runner/core/structs/js_object.h"
#include "tests/core/script/vm_test_support.h"

namespace {

using namespace vm_test;

class FunctionScriptTest : public VMProgramTest {};

TEST_F(FunctionScriptTest, ALengthThatIsNoNumberIsReadAsZeroAndKept) {
  BytecodeBuilder b;
  // The script pushes int 4 and converts it to a value, so a result of 4 shows the code still ran
  // even though "length" could not be read as a number.
  b.Word(0x84, VM_TYPE_INT, 0, 4).Word(0x07, VM_TYPE_INT, VM_TYPE_VARIABLE);  // the number 4
  CCode* code = NewCode(b);
  RValue function = Undefined();
  RValue_SetNewScriptRef(&function);
  auto* f = static_cast<CScriptRef*>(function.obj);
  f->get_callback = JS_Object_Get;
  // "length" holds the string "three" rather than a number.
  f->AddStringMember("length", "three", 0);
  RefCountedString* length = f->FindMemberByName("length")->str;
  // The test takes its own reference so the record stays readable and its count can be checked
  // after the run.
  RefCountedString_AddRef(length);
  // A length that is not a number reads as 0.
  EXPECT_EQ(VM_FunctionLength(f), 0);
  RValue result = Undefined();
  VM_RunFunctionScript(f, code, nullptr, nullptr, &result, 0, nullptr, VMFunctionCall::kCall);
  EXPECT_EQ(result.real, 4);
  EXPECT_EQ(length->ref_count, 2) << "the member's and the test's";
  // Drops the test's reference, leaving the member's.
  RefCountedString_Release(length);
}

}  // namespace
