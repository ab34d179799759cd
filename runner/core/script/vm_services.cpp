// Installs the interpreter's services for the layers below it.
#include "runner/core/script/vm_services.h"

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/vm_running.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/js_try.h"
#include "runner/core/script/method.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/core/script/vm_branch.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_function_script.h"
#include "runner/core/script/vm_unwind.h"
#include "runner/core/script/vm_variable_ref.h"

// Hooks the interpreter into the lower layers. Error reports ask VM_CurrentCode for the running
// code, and bytecode function objects use the two VM function-script entries. The address of
// g_MethodPrototype is registered as a permanent object, so the collector keeps alive whatever
// that variable holds.
void VM_InstallServices() {
  g_ErrorServices.current_code = VM_CurrentCode;
  g_FunctionScriptServices = {VM_FunctionScriptCode, VM_RunFunctionScript};
  GC_AddPermanentObject(&g_MethodPrototype);
}

void VM_ResetState() {
  g_CurrentVMContext = nullptr;
  g_VMTrace = false;
  g_VMBadRefsIgnore = false;
  g_VMBranchCount = 0;
  g_VMRunning = false;
  g_DebuggerState = DebuggerState{};
  g_ThrowPending = false;
  // The thrown value's references are released, not just dropped, before the unwind target and the
  // argument state are cleared.
  RValue_Free(&g_ThrownValue);
  g_UnwindTarget = nullptr;
  g_UnwindStackPosition = nullptr;
  g_UnwindArgCount = 0;
  g_UnwindArgs = nullptr;
  g_CurrentArgs = nullptr;
  g_CurrentArgCount = 0;
  g_CurrentBuiltinName = nullptr;
  // Only the variable is nulled; its permanent registration with the collector is left as it is.
  g_MethodPrototype = nullptr;
}
