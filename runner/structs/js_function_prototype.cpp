// The methods of the Function prototype: apply, call and toString.
#include <cstdio>

#include "runner/foundation/memory_manager.h"
#include "runner/foundation/script_ref.h"
#include "runner/script/script_table.h"
#include "runner/structs/js_conversions.h"
#include "runner/structs/js_errors.h"
#include "runner/structs/js_function.h"
#include "runner/structs/js_globals.h"
#include "runner/structs/js_object.h"

namespace {

// The this value of apply and call from their first argument: primitives
// are wrapped, undefined, null and other kinds give the global object.
KKObjectBase* ThisFromArgument(int32_t argc, RValue* args) {
  // With no arguments the global object is used, as it is for undefined.
  if (argc < 1) return g_JSGlobalObject;
  const RValue* value = &args[0];
  switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL: {
      RValue wrapped;
      RValue_SetUndefined(&wrapped);
      // Every primitive kind, undefined and null included, goes through ToObject. When that fails
      // or gives no object, the global object is used instead; a number 5, for example, gives its
      // wrapper object.
      if (F_JS_ToObject(&wrapped, value) == JS_STATUS_OK && RValue_Kind(&wrapped) == VALUE_OBJECT) {
        return wrapped.pObj;
      }
      return g_JSGlobalObject;
    }
    case VALUE_OBJECT: return value->pObj;
    default: return g_JSGlobalObject;
  }
}

// The argument block of apply; its values are released with it, also when a
// script exception leaves the call.
class ArgumentBlock {
 public:
  // With n of 0 nothing is allocated and values_ stays null. Every slot starts undefined, so the
  // destructor can free all n of them whether or not each one was filled.
  explicit ArgumentBlock(uint32_t n) : n_(n) {
    if (n > 0) values_ = static_cast<RValue*>(MM_Alloc(uint64_t(n) * sizeof(RValue)));
    for (uint32_t i = 0; i < n; ++i) RValue_SetUndefined(&values_[i]);
  }
  ~ArgumentBlock() {
    for (uint32_t i = 0; i < n_; ++i) RValue_Free(&values_[i]);
    MM_Free(values_);
  }
  // Copying is deleted so that the values are released exactly once.
  ArgumentBlock(const ArgumentBlock&) = delete;
  ArgumentBlock& operator=(const ArgumentBlock&) = delete;
  RValue* Get() { return values_; }

 private:
  uint32_t n_;
  RValue* values_ = nullptr;
};

}  // namespace

void JS_Function_Apply(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // The function being applied arrives as self, not as an argument.
  KKObjectBase* function = JS_SelfObject(self);
  if (!JS_IsFunctionObject(function)) {
    JS_ThrowTypeError("Using Function.prototype.apply on a non-callable object");
    return;
  }
  CInstance* this_self = JS_AsSelf(ThisFromArgument(argc, args));
  // With fewer than two arguments the list counts as undefined, and the function is called with no
  // arguments.
  uint32_t list_kind = argc >= 2 ? RValue_Kind(&args[1]) : uint32_t(VALUE_UNDEFINED);
  if (list_kind == VALUE_UNDEFINED || list_kind == VALUE_NULL) {
    JS_CallFunction(this_self, this_self, &result, function, 0, nullptr);
    return;
  }
  // Any other kind, or an object value with a null pointer, is a TypeError.
  if (list_kind != VALUE_OBJECT || args[1].pObj == nullptr) {
    JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
    return;
  }
  KKObjectBase* list = args[1].pObj;
  RValue length;
  JS_Get(list, &length, "length");
  RValue n;
  // The length is converted with ToUint32. An unwinding status returns at once so the exception
  // passes on; any other failure gives 0 elements. A list with length 2 holding only "0" gives
  // that value and undefined.
  int status = JS_ToUint32(&n, &length);
  RValue_Free(&length);
  if (status == JS_STATUS_UNWINDING) return;
  uint32_t count = status == JS_STATUS_OK ? uint32_t(n.val) : 0;

  ArgumentBlock block(count);
  char name[16];
  for (uint32_t i = 0; i < count; ++i) {
    // Elements are read by their decimal index name. The largest uint32, 4294967295, is 10 digits,
    // so it fits in 16 bytes with the terminator.
    std::snprintf(name, sizeof name, "%u", i);
    RValue* element = &block.Get()[i];
    JS_Get(list, element, name);
    // A missing element is passed as undefined, never as the unset marker.
    if (RValue_Kind(element) == VALUE_UNSET) RValue_SetUndefined(element);
  }
  // The block is freed when this method returns, after the call has finished.
  JS_CallFunction(this_self, this_self, &result, function, int32_t(count), block.Get());
}

void JS_Function_Call(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* function = JS_SelfObject(self);
  if (!JS_IsFunctionObject(function)) {
    JS_ThrowTypeError("Using Function.prototype.call on a non-callable object");
    return;
  }
  CInstance* this_self = JS_AsSelf(ThisFromArgument(argc, args));
  if (argc < 1) {
    JS_CallFunction(this_self, this_self, &result, function, 0, nullptr);
  } else {
    // call passes the arguments after the first one directly from args, without building a block.
    JS_CallFunction(this_self, this_self, &result, function, argc - 1, args + 1);
  }
}

void JS_Function_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  KKObjectBase* object = JS_SelfObject(self);
  // Only method objects carry the fields read below, whatever their class.
  if (!JS_HasClass(object, "Function") || !JS_IsFunctionObject(object)) {
    JS_ThrowTypeError("NoMessage");
    return;
  }
  // The object is read as a CScriptRef. When it refers to a script, that script's name is used;
  // otherwise the builtin's address is printed with %p.
  auto* f = static_cast<CScriptRef*>(object);
  // snprintf cuts any text longer than 1023 characters.
  char text[1024];
  if (CScript* script = ScriptRef_GetScript(f)) {
    std::snprintf(text, sizeof text, "function %s() {}", script->name);
  } else {
    std::snprintf(text, sizeof text, "function %p() {}",
                  reinterpret_cast<void*>(ScriptRef_GetBuiltin(f)));
  }
  RValue_SetString(&result, text);
}
