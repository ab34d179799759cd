// Test programs of the script runtime and above start as the runner does:
// the struct runtime and the interpreter have installed their services.
// They also share the core's part of the reset every test ends with.
#include "runner/base/profiler.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_constant.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm_services.h"
#include "runner/core/structs/js_services.h"
#include "tests/support/runtime_reset.h"

void (*g_UpperLayersResetForTests)() = nullptr;
void (*g_DataStructuresResetForTests)() = nullptr;

void Runtime_ResetForTests() {
  if (g_UpperLayersResetForTests != nullptr) g_UpperLayersResetForTests();
  if (g_DataStructuresResetForTests != nullptr) g_DataStructuresResetForTests();
  VM_ResetState();
  JS_ResetState();
  Array_ResetState();
  ValueCompare_Reset();
  RuntimeError_Reset();
  Error_Reset();
  Error_ResetContext();
  GameHeaderFlags_Reset();
  Code_Constant_Free();
  g_ConstantAssetLookup = nullptr;
  Variable_BuiltIn_FreeWorkingDirectory();
  Profiler_Free();
  Debug_ClearMessages();
}

namespace {

const bool g_installed = [] {
  JS_InstallServices();
  VM_InstallServices();
  return true;
}();

}  // namespace
