// Installs the interpreter's services for the layers below it.
#include "runner/script/vm_services.h"

#include "runner/foundation/error_report.h"
#include "runner/foundation/gc.h"
#include "runner/script/method.h"
#include "runner/script/vm_core.h"
#include "runner/script/vm_function_script.h"

void VM_InstallServices() {
  g_ErrorServices.current_code = VM_CurrentCode;
  g_FunctionScriptServices = {VM_FunctionScriptCode, VM_RunFunctionScript};
  GC_AddPermanentObject(&g_MethodPrototype);
}
