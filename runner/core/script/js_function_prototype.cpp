// The Function prototype with its methods apply, call, bind and toString,
// and the `Function` constructor.
#include "runner/core/script/js_function_prototype.h"

#include <cstdio>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/member_map.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

// The this value of apply and call from their first argument: primitives
// are wrapped, undefined, null and other kinds give the global object.
KKObjectBase* ThisFromArgument(int32_t argc, RValue* args) {
  // With no argument at all, the global object is the this value.
  if (argc < 1) return g_JSGlobalObject;
  const RValue* value = &args[0];
  switch (RValue_Kind(value)) {
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_UNDEFINED:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_NULL:
    // Undefined and null go through the same conversion as the other primitives. Whenever it fails
    // or gives no object, the global object is used.
    case KIND_BOOL: {
      RValue wrapped;
      RValue_SetUndefined(&wrapped);
      if (F_JS_ToObject(&wrapped, value) == JS_STATUS_OK && RValue_Kind(&wrapped) == KIND_OBJECT) {
        return wrapped.obj;
      }
      return g_JSGlobalObject;
    }
    case KIND_OBJECT: return value->obj;
    default: return g_JSGlobalObject;
  }
}

// The argument block of apply; its values are released with it, also when a
// script exception leaves the call.
class ArgumentBlock {
 public:
  // Each value starts undefined, so the destructor can free all n of them even if filling stopped
  // early. A zero-length block allocates nothing, and its loops run zero times.
  explicit ArgumentBlock(uint32_t n) : n_(n) {
    if (n > 0) values_ = static_cast<RValue*>(MM_Alloc(uint64_t(n) * sizeof(RValue)));
    for (uint32_t i = 0; i < n; ++i) RValue_SetUndefined(&values_[i]);
  }
  ~ArgumentBlock() {
    for (uint32_t i = 0; i < n_; ++i) RValue_Free(&values_[i]);
    MM_Free(values_);
  }
  ArgumentBlock(const ArgumentBlock&) = delete;
  ArgumentBlock& operator=(const ArgumentBlock&) = delete;
  RValue* Get() { return values_; }

 private:
  uint32_t n_;
  RValue* values_ = nullptr;
};

// This routine is both getter and setter of the accessor that bound functions expose as "caller"
// and "arguments".
void RaiseTypeError(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  JS_ThrowTypeError("NoMessage");
}

// This is the builtin of the Function prototype itself, so calling the prototype yields undefined.
void ReturnUndefined(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Free(&result);
}

// The Function constructor uses this as both its call routine and its construct routine.
void DoNothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// Copies every member of the function, internal slots included, in map
// order.
void CopyMembers(KKObjectBase* from, KKObjectBase* to) {
  const MemberMap* members = from->member_map;
  if (members == nullptr) return;
  for (int32_t i = 0; i < members->capacity; ++i) {
    const MemberMapEntry& entry = members->entries[i];
    // Each member keeps its own flags, so hidden members and internal slots stay hidden on the
    // copy.
    if (entry.hash != 0) JS_SetInternalSlot(to, entry.key, entry.slot, entry.slot->flags);
  }
}

// "length" of a bound function: the target's less the arguments bound.
void ShortenLength(KKObjectBase* bound, int32_t bound_count) {
  RValue* length = bound->FindMemberByName("length");
  // A missing or unset "length" is left alone, as is one that fails conversion below.
  if (length == nullptr || RValue_Kind(length) == KIND_UNSET) return;
  RValue n;
  if (JS_ToInt32(&n, length) != JS_STATUS_OK) return;
  // The subtraction is done in 64 bits. A target length of 3 with 1 bound argument gives 2; with 4
  // bound arguments, 3 - 4 = -1 is clamped to 0.
  const int64_t shortened = int64_t(n.real) - bound_count;
  // The flags are saved and put back, so the new number keeps the member's property flags.
  const uint32_t flags = length->flags;
  RValue_Free(length);
  RValue_SetReal(length, shortened > 0 ? double(shortened) : 0.0);
  length->flags = flags;
}

}  // namespace

void JS_Function_Apply(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* function = JS_SelfObject(self);
  if (!JS_IsFunctionObject(function)) {
    JS_ThrowTypeError("Using Function.prototype.apply on a non-callable object");
    return;
  }
  // The this value serves as both self and other of the call.
  CInstance* this_self = JS_AsSelf(ThisFromArgument(argc, args));
  uint32_t list_kind = argc >= 2 ? RValue_Kind(&args[1]) : uint32_t(KIND_UNDEFINED);
  // A missing, undefined or null list calls the function with no arguments.
  if (list_kind == KIND_UNDEFINED || list_kind == KIND_NULL) {
    JS_CallFunction(this_self, this_self, &result, function, 0, nullptr);
    return;
  }
  if (list_kind != KIND_OBJECT || args[1].obj == nullptr) {
    JS_ThrowTypeError("Second argument to Function.prototype.apply is not an object");
    return;
  }
  KKObjectBase* list = args[1].obj;
  RValue length;
  JS_Get(list, &length, "length");
  RValue n;
  int status = JS_ToUint32(&n, &length);
  RValue_Free(&length);
  // An unwinding status returns at once. Any other failed conversion is treated as a length of 0.
  if (status == JS_STATUS_UNWINDING) return;
  uint32_t count = status == JS_STATUS_OK ? uint32_t(n.real) : 0;

  ArgumentBlock block(count);
  // 16 bytes hold any 32-bit index in decimal, which is at most 10 digits plus the terminator.
  char name[16];
  for (uint32_t i = 0; i < count; ++i) {
    // Elements are read by their decimal names through JS_Get, so any object with a "length" and
    // numbered members serves, not only arrays.
    std::snprintf(name, sizeof name, "%u", i);
    RValue* element = &block.Get()[i];
    JS_Get(list, element, name);
    // A missing element is passed as undefined, never as the unset marker.
    if (RValue_Kind(element) == KIND_UNSET) RValue_SetUndefined(element);
  }
  JS_CallFunction(this_self, this_self, &result, function, int32_t(count), block.Get());
}

void JS_Function_Call(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  KKObjectBase* function = JS_SelfObject(self);
  if (!JS_IsFunctionObject(function)) {
    JS_ThrowTypeError("Using Function.prototype.call on a non-callable object");
    return;
  }
  CInstance* this_self = JS_AsSelf(ThisFromArgument(argc, args));
  // call(thisArg, a, b) passes a and b: the argument block is shifted by one. With no argument,
  // the function gets none.
  if (argc < 1) {
    JS_CallFunction(this_self, this_self, &result, function, 0, nullptr);
  } else {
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
  auto* f = static_cast<CScriptRef*>(object);
  // snprintf truncates a longer script name to fit the 1024-byte buffer.
  char text[1024];
  if (CScript* script = ScriptRef_GetScript(f)) {
    std::snprintf(text, sizeof text, "function %s() {}", script->name);
  } else {
    // A function without a script record is named by the address of its builtin routine.
    std::snprintf(text, sizeof text, "function %p() {}",
                  reinterpret_cast<void*>(ScriptRef_GetBuiltin(f)));
  }
  RValue_SetString(&result, text);
}

void JS_Function_Bind(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args) {
  KKObjectBase* function = JS_SelfObject(self);
  if (!JS_IsFunctionObject(function)) {
    JS_ThrowTypeError("Using Function.prototype.bind on a non-callable object");
    return;
  }
  auto* target = static_cast<CScriptRef*>(function);
  RValue bound_value;
  RValue_SetUndefined(&bound_value);
  RValue_SetNewScriptRef(&bound_value);
  auto* bound = static_cast<CScriptRef*>(bound_value.obj);
  // Members are copied first, so the bound function starts with the target's "length" and internal
  // slots. The three callable fields follow.
  CopyMembers(target, bound);
  bound->script = target->script;
  bound->builtin_function = target->builtin_function;
  bound->compiled_function = target->compiled_function;

  // One accessor object is shared by both poisoned members.
  KKObjectBase* poison = JS_NewFunctionAccessor(RaiseTypeError, RaiseTypeError);
  bound->AddObjectMember("caller", poison, 0);
  bound->AddObjectMember("arguments", poison, 0);

  // Without any argument nothing is bound: the first argument is the this
  // value, the rest are bound arguments.
  const int32_t bound_count = argc > 1 ? argc - 1 : 0;
  ShortenLength(bound, bound_count);

  // The this value follows the same rules as apply and call, and is always stored with the object
  // kind.
  KKObjectBase* this_object = ThisFromArgument(argc, args);
  bound->bound_self.obj = this_object;
  bound->bound_self.flags = 0;
  bound->bound_self.kind = KIND_OBJECT;
  GC_WriteBarrier(bound, this_object);

  RValue bound_args;
  RValue_SetUndefined(&bound_args);
  // args[1..argc) become elements 0..bound_count-1 of an array object kept under "[[BoundArgs]]".
  JS_NewArrayObject(&bound_args, self, other, bound_count);
  KKObjectBase* store = JS_Array_GetStore(bound_args.obj);
  for (int32_t i = 0; i < bound_count; ++i) JS_ArrayStore_Put(store, i, &args[i + 1]);
  bound->AddObjectMember("[[BoundArgs]]", bound_args.obj, 0);

  RValue_SetObject(&result, bound);
}

void JS_InitFunctionPrototype() {
  RValue value;
  RValue_SetUndefined(&value);
  RValue_SetNewScriptRef(&value);
  auto* prototype = static_cast<CScriptRef*>(value.obj);
  // The Object prototype does not exist yet; its set-up links this one.
  prototype->prototype = nullptr;
  prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
  prototype->class_name = "[[Function]]";
  prototype->get_callback = JS_Object_Get;
  prototype->put_callback = JS_Object_Put;
  prototype->delete_callback = JS_Object_Delete;
  // The prototype is itself callable and yields undefined.
  ScriptRef_SetBuiltin(prototype, ReturnUndefined);
  prototype->AddRealMember("length", 0, 0);
  g_JSFunctionPrototype = prototype;

  static const struct {
    const char* name;
    BuiltinRoutine function;
    int32_t length;
  } kMethods[] = {{"toString", JS_Function_ToString, 0},
                  {"apply", JS_Function_Apply, 1},
                  {"call", JS_Function_Call, 1},
                  {"bind", JS_Function_Bind, 1}};
  // The methods are added as hidden members of the prototype.
  for (const auto& method : kMethods) {
    prototype->AddObjectMember(
        method.name, JS_NewNativeFunction(method.function, method.length, false),
        JS_PROPERTY_HIDDEN);
  }

  CScriptRef* constructor = JS_NewNativeFunction(DoNothing, 0, false);
  ScriptRef_SetConstruct(constructor, DoNothing);
  RValue slot;
  slot.obj = prototype;
  slot.flags = 0;
  slot.kind = KIND_OBJECT;
  // Internal slot 0 holds the Function prototype. F_JS_ScriptRef likewise keeps each script
  // function's prototype object in slot 0.
  JS_SetInternalSlot(constructor, JS_INTERNAL_SLOT_0, &slot, JS_PROPERTY_HIDDEN);
  prototype->AddObjectMember("constructor", constructor, 0);
  // "Function" is made global only when the global object already exists at this point.
  if (g_JSGlobalObject != nullptr) g_JSGlobalObject->AddObjectMember("Function", constructor, 0);
}
