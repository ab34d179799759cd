// The struct that runtime errors throw, the unhandled-exception handler and
// the end of the program for an uncaught exception.
#include "runner/core/structs/js_exception.h"

#include <cstdlib>
#include <cstring>

#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_error_objects.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

void ExitProcess(int32_t code) { std::exit(code); }

RValue g_unhandled_handler = {{.i64 = 0}, 0, KIND_UNDEFINED};

// Each exception struct gets a prototype of its own that gives it a text.
KKObjectBase* NewExceptionPrototype() {
  RValue holder;
  RValue_SetUndefined(&holder);
  RValue_SetNewObject(&holder);
  KKObjectBase* prototype = holder.obj;
  prototype->prototype = nullptr;
  prototype->class_name = "[[KKVSLException]]";
  prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
  prototype->get_callback = JS_Object_Get;
  RValue to_string;
  RValue_SetUndefined(&to_string);
  RValue_SetObject(&to_string, JS_NewNativeFunction(Struct_ToStringBuiltin, 0, false));
  prototype->AddValueMember("toString", &to_string, JS_PROPERTY_HIDDEN);
  return prototype;
}

RefDynamicArrayOfRValue* NewTextArray(const char* const* texts, int32_t count) {
  RefDynamicArrayOfRValue* array = Array_New();
  if (count <= 0) return array;
  array->items = static_cast<RValue*>(MM_Alloc(uint64_t(count) * sizeof(RValue)));
  array->length = count;
  for (int32_t i = count - 1; i >= 0; --i) RValue_InitString(&array->items[i], texts[i]);
  return array;
}

// The frame line of a runtime error's report.
constexpr char kFrameLine[] =
    "############################################################################################";
static_assert(sizeof kFrameLine == 93, "the frame line is 92 characters");

const char* StringText(const RValue* v) {
  if (v == nullptr || RValue_Kind(v) != KIND_STRING || v->str == nullptr ||
      v->str->text == nullptr) {
    return "";
  }
  return v->str->text;
}

// The text of a thrown value. Objects without a text of their own, such as
// the error objects raised while the standard prototypes are absent, show
// the error text or their members.
void AppendValueText(TErrStreamConsole* out, const RValue* value) {
  RValue text;
  RValue_SetUndefined(&text);
  if (JS_ToString(&text, value) != JS_STATUS_OK && RValue_Kind(value) == KIND_OBJECT &&
      value->obj != nullptr) {
    if (JS_HasClass(value->obj, "Error")) {
      JS_Error_ToString(text, JS_AsSelf(value->obj), nullptr, 0, nullptr);
    } else {
      Struct_ToString(&text, value->obj);
    }
  }
  out->Output("%s\n", StringText(&text));
  RValue_Free(&text);
}

// A runtime error shows its long message framed, then its call stack.
void AppendExceptionStruct(TErrStreamConsole* out, KKObjectBase* exception) {
  out->Output("%s\n", kFrameLine);
  const char* long_message = StringText(exception->FindMemberByName("longMessage"));
  size_t length = std::strlen(long_message);
  out->Output("%s", long_message);
  // The closing frame line stands on a line of its own.
  if (length > 0 && long_message[length - 1] != '\n') out->Output("\n");
  out->Output("%s\n", kFrameLine);
  const RValue* trace = exception->FindMemberByName("stacktrace");
  if (trace == nullptr || RValue_Kind(trace) != KIND_ARRAY || trace->arr == nullptr) return;
  RefDynamicArrayOfRValue* lines = trace->arr;
  for (int32_t i = 0; i < lines->length; ++i) out->Output("%s\n", StringText(&lines->items[i]));
}

}  // namespace

int32_t g_GameReturnCode = 0;
void (*g_VMExitProcess)(int32_t code) = ExitProcess;
const Hook kVMExitProcessHook("g_VMExitProcess", g_VMExitProcess, ExitProcess,
                              "the process's own exit; tests take the exit code and go on");

void VM_CreateExceptionStruct(RValue* out, const char* message, const char* long_message,
                              const char* script, int32_t line, const char* const* stack,
                              int32_t count) {
  RValue_Free(out);
  JS_NewPlainObject(out);
  KKObjectBase* exception = out->obj;
  exception->class_name = "KKVSLException";
  KKObjectBase* prototype = NewExceptionPrototype();
  exception->prototype = prototype;
  GC_WriteBarrier(exception, prototype);

  exception->AddStringMember("message", message, 0);
  exception->AddStringMember("longMessage", long_message, 0);
  exception->AddStringMember("script", script, 0);
  exception->AddRealMember("line", double(line), 0);
  RValue trace;
  trace.arr = NewTextArray(stack, count);
  trace.flags = 0;
  trace.kind = KIND_ARRAY;
  exception->AddValueMember("stacktrace", &trace, 0);
  RValue_Free(&trace);
}

const RValue* VM_GetUnhandledExceptionHandler() { return &g_unhandled_handler; }

void VM_SetUnhandledExceptionHandler(const RValue* handler, RValue* previous) {
  RValue old = g_unhandled_handler;
  if (RValue_Kind(&old) == KIND_OBJECT && old.obj != nullptr) GCContainer_RemoveObject(old.obj);
  if (RValue_Kind(handler) == KIND_OBJECT && handler->obj != nullptr) {
    GC_AddGlobalRoot(handler->obj);
  }
  RValue_CopyConstruct(&g_unhandled_handler, handler);
  // The old handler's references pass to previous.
  RValue_Free(previous);
  *previous = old;
}

void VM_HandleUncaughtException(RValue* value) {
  int32_t code = 1;
  const RValue& handler = g_unhandled_handler;
  if (RValue_Kind(&handler) == KIND_OBJECT && JS_IsFunctionObject(handler.obj)) {
    // Called as native code calls any function object, on a copy of the
    // value.
    RValue result;
    RValue_SetUndefined(&result);
    ValueGuard argument;
    RValue_CopyConstruct(&argument.value, value);
    CInstance* global = JS_AsSelf(g_JSGlobalObject);
    JS_CallFunction(global, global, &result, handler.obj, 1, &argument.value);
    g_ErrorSuppressed = true;
    code = RValue_ToInt32(&result);
    RValue_Free(&result);
  } else {
    TErrStreamConsole text;
    if (RValue_Kind(value) == KIND_OBJECT && JS_HasClass(value->obj, "KKVSLException")) {
      AppendExceptionStruct(&text, value->obj);
    } else {
      AppendValueText(&text, value);
    }
    ErrorForm_Show(text.Text(), true);
  }
  g_GameReturnCode = code;
  g_VMExitProcess(code);
  std::exit(code);
}
