// Helpers of the language-builtin and exception tests: a fixture with a
// global object that puts back every global these tests change, and the
// capture of what an operation throws.
#pragma once

#include <string>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_exception.h"
#include "structs_test_support.h"
#include "tests/core/script/script_test_support.h"

namespace language_test {

using namespace structs_test;

// A global object for the test; the error prototypes, the builtin table,
// the script table, the unhandled-exception handler and the error flags are
// put back afterwards.
class LanguageTest : public StructsTest {
 protected:
  void SetUp() override {
    StructsTest::SetUp();
    g_JSGlobalObject = NewPlain();
    g_JSGlobalScope = g_JSGlobalObject;
  }
  void TearDown() override {
    Code_Function_Free();
    script_test::FreeScriptsQuietly();
    StructsTest::TearDown();
  }

  // Calls a builtin as compiled code does.
  static RValue Call(BuiltinRoutine builtin, std::vector<RValue> args, CInstance* self = nullptr,
                     CInstance* other = nullptr) {
    RValue result = Undefined();
    builtin(result, self, other, int32_t(args.size()), args.data());
    return result;
  }
};

// What an operation threw: the thrown value's class name and its "name" and
// "message" texts (empty when it threw nothing).
struct Thrown {
  bool thrown = false;
  std::string class_name;
  std::string name;
  std::string message;
  KKObjectBase* prototype = nullptr;
};

inline std::string MemberText(KKObjectBase* object, const char* name) {
  if (!object->HasMember(name)) return "<none>";
  return TextOf(*object->FindMemberByName(name));
}

template <typename F>
Thrown ThrownBy(F&& operation) {
  Thrown t;
  try {
    operation();
  } catch (KKVSLException& e) {
    t.thrown = true;
    if (RValue_Kind(&e.value) == KIND_OBJECT && e.value.obj != nullptr) {
      KKObjectBase* o = e.value.obj;
      t.class_name = o->class_name != nullptr ? o->class_name : "";
      t.name = MemberText(o, "name");
      t.message = MemberText(o, "message");
      t.prototype = o->prototype;
    } else {
      t.message = TextOf(e.value);
    }
    RValue_Free(&e.value);
  }
  return t;
}

}  // namespace language_test
