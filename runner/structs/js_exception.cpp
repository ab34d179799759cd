// The struct that runtime errors throw.
#include "runner/structs/js_exception.h"

#include "runner/foundation/array.h"
#include "runner/foundation/gc.h"
#include "runner/foundation/kk_object.h"
#include "runner/foundation/memory_manager.h"
#include "runner/structs/js_function.h"
#include "runner/structs/js_object.h"

namespace {

// Each exception struct gets a prototype of its own that gives it a text.
KKObjectBase* NewExceptionPrototype() {
  RValue holder;
  RValue_SetUndefined(&holder);
  RValue_SetNewObject(&holder);
  KKObjectBase* prototype = holder.pObj;
  // Setting the prototype to null ends the lookup chain here, so a name that neither the exception
  // nor this object holds is not sought any further.
  prototype->prototype = nullptr;
  prototype->class_name = "[[KKVSLException]]";
  prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
  prototype->get_callback = JS_Object_Get;
  RValue to_string;
  // toString is a native function taking 0 parameters and is marked hidden. Each exception gets
  // its own copy through NewExceptionPrototype.
  RValue_SetObject(&to_string, JS_NewNativeFunction(Struct_ToStringBuiltin, 0, false));
  prototype->AddValueMember("toString", &to_string, JS_PROPERTY_HIDDEN);
  return prototype;
}

// Builds an array of count strings copied from texts. A count of zero or less gives an empty array
// with no item storage allocated.
RefDynamicArrayOfRValue* NewTextArray(const char* const* texts, int32_t count) {
  RefDynamicArrayOfRValue* array = Array_New();
  if (count <= 0) return array;
  array->items = static_cast<RValue*>(MM_Alloc(uint64_t(count) * sizeof(RValue)));
  array->length = count;
  for (int32_t i = count - 1; i >= 0; --i) RValue_InitString(&array->items[i], texts[i]);
  return array;
}

}  // namespace

void VM_CreateExceptionStruct(RValue* out, const char* message, const char* long_message,
                              const char* script, int32_t line, const char* const* stack,
                              int32_t count) {
  // Any value out held before is released first, because out is then overwritten with the new
  // struct.
  RValue_Free(out);
  JS_NewPlainObject(out);
  KKObjectBase* exception = out->pObj;
  exception->class_name = "KKVSLException";
  KKObjectBase* prototype = NewExceptionPrototype();
  exception->prototype = prototype;
  // The barrier records the newly stored prototype pointer against the exception, so the collector
  // sees the new reference.
  GC_WriteBarrier(exception, prototype);

  exception->AddStringMember("message", message, 0);
  exception->AddStringMember("longMessage", long_message, 0);
  exception->AddStringMember("script", script, 0);
  // The line is stored as a real, so scripts read it as an ordinary number.
  exception->AddRealMember("line", double(line), 0);
  RValue trace;
  // The array value is assembled field by field: flags 0 and kind VALUE_ARRAY around the new array
  // pointer.
  trace.pRefArray = NewTextArray(stack, count);
  trace.flags = 0;
  trace.kind = VALUE_ARRAY;
  exception->AddValueMember("stacktrace", &trace, 0);
  RValue_Free(&trace);
}
