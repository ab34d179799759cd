// Helpers of the code-object, script-table and method-call tests: a fixture
// that puts every table these tests fill back to empty and frees the
// objects they made, and compiled test functions that record their calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_chunk.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/method.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_globals.h"
#include "tests/core/script/script_test_support.h"
#include "tests/support/collected_test.h"

namespace code_test {

using namespace test_support;

// What the last recorded call saw.
struct Call {
  int count = 0;
  CInstance* self = nullptr;
  CInstance* other = nullptr;
  int32_t argc = -1;
  RValue** args = nullptr;
  std::vector<std::string> texts;  // the argument values as texts
  RValue* current_args = nullptr;
  int32_t current_count = -1;
  const char* builtin_name = nullptr;
};
inline Call g_call;

inline std::string TextOfArg(const RValue* v) {
  if (RValue_Kind(v) == KIND_STRING) return TextOf(*v);
  if (RValue_Kind(v) == KIND_NUMBER) return std::to_string(int(v->real));
  return "<" + std::to_string(RValue_Kind(v)) + ">";
}

// Compiled functions: record the call and give 10 + their number.
template <int N>
RValue& Compiled(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args) {
  g_call.count++;
  g_call.self = self;
  g_call.other = other;
  g_call.argc = argc;
  g_call.args = args;
  g_call.texts.clear();
  for (int32_t i = 0; i < argc; ++i) g_call.texts.push_back(TextOfArg(args[i]));
  g_call.current_args = g_CurrentArgs;
  g_call.current_count = g_CurrentArgCount;
  RValue_SetReal(&result, 10 + N);
  return result;
}

// A builtin: records the call and gives 20.
inline void Builtin(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  g_call.count++;
  g_call.self = self;
  g_call.other = other;
  g_call.argc = argc;
  g_call.texts.clear();
  for (int32_t i = 0; i < argc; ++i) g_call.texts.push_back(TextOfArg(&args[i]));
  g_call.builtin_name = Code_Function_CurrentName();
  RValue_SetReal(&result, 20);
}

inline CInstance* AsSelf(KKObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// A struct as RValue_SetNewObject makes it.
inline KKObjectBase* NewObject() {
  RValue v = Undefined();
  RValue_SetNewObject(&v);
  return v.obj;
}

class CodeTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_call = Call();
  }
  void TearDown() override {
    script_test::FreeScriptsQuietly();
    Code_Free();
    CodeChunk_Clear();
    GlobChunk_Clear();
    CompiledCode_SetTable(nullptr, 0);
    Code_SetExecutionEnabled(true);
    Code_Function_Free();
    g_GameHeaderFlags = GameHeaderFlags{};
    g_ExceptionUnwinding = false;
    g_MethodPrototype = nullptr;
    GC_Shutdown();
    ClearRememberedSets();
    CollectedTest::TearDown();
  }
};

}  // namespace code_test
