// Script errors raised by native code of the struct runtime.
#include "runner/structs/js_errors.h"

#include "runner/foundation/runtime_error.h"

bool g_ExceptionUnwinding = false;

// Without the object runtime a TypeError is a plain runtime error. With it,
// the error is to be a TypeError object thrown as a script exception; until
// error objects exist that mode reports the same runtime error.
void JS_ThrowTypeError(const char* message) { VM_ReportError("%s", message); }
