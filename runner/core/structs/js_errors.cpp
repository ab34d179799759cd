// Script errors raised by native code of the struct runtime, and the throw
// of a script value.
#include "runner/core/structs/js_errors.h"

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/structs/js_error_objects.h"
#include "runner/core/structs/js_globals.h"

bool g_ExceptionUnwinding = false;

namespace {

// The error object holds the message; the text value made for it is
// released before the object leaves as the thrown value.
[[noreturn]] void ThrowErrorObject(const char* type_name, KKObjectBase* prototype,
                                   const char* message) {
  RValue text;
  RValue_InitString(&text, message);
  KKVSLException exception;
  JS_NewError(type_name, prototype, &exception.value, nullptr, 1, &text);
  RValue_Free(&text);
  throw exception;
}

}  // namespace

void JS_ThrowValue(const RValue* value) {
  KKVSLException exception;
  RValue_CopyConstruct(&exception.value, value);
  throw exception;
}

void JS_ThrowRangeError(const char* message) {
  ThrowErrorObject("RangeError", g_JSRangeErrorPrototype, message);
}

void JS_ThrowReferenceError(const char* message) {
  ThrowErrorObject("ReferenceError", g_JSReferenceErrorPrototype, message);
}

void JS_ThrowSyntaxError(const char* message) {
  ThrowErrorObject("SyntaxError", g_JSSyntaxErrorPrototype, message);
}

void JS_ThrowTypeError(const char* message) {
  if (!g_GameHeaderFlags.object_runtime) {
    VM_ReportError("%s", message);
    return;
  }
  ThrowErrorObject("TypeError", g_JSTypeErrorPrototype, message);
}
