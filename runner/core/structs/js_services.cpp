// Installs the struct runtime's services for the layers below it.
#include "runner/core/structs/js_services.h"

#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/object_services.h"
#include "runner/core/structs/gc_dispose.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_exception.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"

namespace {

// Holds the addresses of the prototype globals rather than their values, so that
// JS_InstallServices can register each slot with the collector and JS_ResetState can null the same
// slots. A prototype global left out of this list is neither registered as permanent nor cleared
// on reset.
KKObjectBase** const kPrototypes[] = {
    &g_JSObjectPrototype,      &g_JSFunctionPrototype,    &g_JSArrayPrototype,
    &g_JSBooleanPrototype,     &g_JSErrorPrototype,       &g_JSEvalErrorPrototype,
    &g_JSRangeErrorPrototype,  &g_JSReferenceErrorPrototype, &g_JSSyntaxErrorPrototype,
    &g_JSTypeErrorPrototype,   &g_JSURIErrorPrototype,    &g_JSPlainStructPrototype, &g_JSNumberPrototype,
    &g_JSDatePrototype,        &g_JSStringPrototype,      &g_JSRegExpPrototype,
    &g_JSObjectConstructor};

// Collapses JS_ToNumber's status into a bool: false only when the conversion started exception
// unwinding, so any other status counts as success here.
bool ToNumber(RValue* out, const RValue* value, bool prefer_int64) {
  return JS_ToNumber(out, value, prefer_int64) != JS_STATUS_UNWINDING;
}

// The object serves as both self and other of the call, and the call gets no arguments.
void CallWithoutArguments(KKObjectBase* self, KKObjectBase* function, RValue* result) {
  CInstance* as_self = JS_AsSelf(self);
  JS_CallFunction(as_self, as_self, result, function, 0, nullptr);
}

}  // namespace

void JS_InstallServices() {
  // Aggregate initialisation is positional, so these entries must stay in the order of the
  // services struct's fields.
  g_ObjectServices = {ToNumber, JS_IsCallable, CallWithoutArguments,
                      KKObjectBase_GetDisposeMethod, GC_CallDispose};
  g_ErrorServices.create_exception = VM_CreateExceptionStruct;
  for (KKObjectBase** prototype : kPrototypes) GC_AddPermanentObject(prototype);
}

void JS_ResetState() {
  for (KKObjectBase** prototype : kPrototypes) *prototype = nullptr;
  g_JSGlobalObject = nullptr;
  g_JSGlobalScope = nullptr;
  g_ExceptionUnwinding = false;
  g_GameReturnCode = 0;
  // Installing undefined as the unhandled-exception handler clears it; the handler it replaces
  // comes back in previous, which is released here.
  RValue none;
  RValue_SetUndefined(&none);
  RValue previous;
  RValue_SetUndefined(&previous);
  VM_SetUnhandledExceptionHandler(&none, &previous);
  RValue_Free(&previous);
}
