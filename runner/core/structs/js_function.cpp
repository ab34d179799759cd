// Function objects: the one call path of native code into any function
// object, arguments objects, [[HasInstance]], [[Construct]] and the native
// function objects the runtime makes.
#include "runner/base/hook_tables.h"
#include "runner/core/structs/argument_pointers.h"
#include "runner/core/structs/js_function.h"

#include <algorithm>
#include <climits>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

// The defaults report no script code and a run that does nothing, so every call falls through to
// the builtin or compiled paths until real services are hooked in.
CCode* NoScriptCode(const CScriptRef*) { return nullptr; }
void NoRun(CScriptRef*, CCode*, CInstance*, CInstance*, RValue*, int32_t, RValue*, VMFunctionCall) {}

// Padding of native calls stays on the stack: up to this many declared
// arguments, far more than builtin rows declare.
constexpr int32_t kPaddedArguments = 32;

// A bare object view, without taking a reference.
inline void SetObjectView(RValue* v, KKObjectBase* object, uint32_t flags) {
  v->obj = object;
  v->flags = flags;
  v->kind = KIND_OBJECT;
}

// A numeric member read as a count: anything else, NaN and negatives give 0.
int32_t CountOf(const RValue* v) {
  double x;
  switch (RValue_Kind(v)) {
    case KIND_NUMBER:
    case KIND_BOOL: x = v->real; break;
    case KIND_INT32: x = v->i32; break;
    case KIND_INT64: x = double(v->i64); break;
    default: return 0;
  }
  // The test is negated so that NaN fails it too. For example, 2.7 gives 2, -1 and NaN give 0, and
  // 1e12 is clamped to INT32_MAX. A bool is read through the real field.
  if (!(x > 0)) return 0;
  return x >= double(INT32_MAX) ? INT32_MAX : int32_t(x);
}

// The value starts undefined so that creating the script reference releases nothing; the function
// object is the one the value now holds.
CScriptRef* NewFunctionObject() {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetNewScriptRef(&v);
  return static_cast<CScriptRef*>(v.obj);
}

}  // namespace

constexpr FunctionScriptServices kFunctionScriptServicesDefaults = {NoScriptCode, NoRun};
FunctionScriptServices g_FunctionScriptServices = kFunctionScriptServicesDefaults;
const HookTable kFunctionScriptServicesHooks("g_FunctionScriptServices", g_FunctionScriptServices,
                                             kFunctionScriptServicesDefaults,
                                             {"script_code", "run"});

// Dispatch order is script code first (run as a call), then a builtin, then a compiled function;
// with none of them, result is left untouched. A bound self replaces self but not other, and a
// negative count becomes 0.
int JS_CallFunction(CInstance* self, CInstance* other, RValue* result, KKObjectBase* function,
                    int32_t argc, RValue* args) {
  auto* f = static_cast<CScriptRef*>(function);
  if (RValue_Kind(&f->bound_self) == KIND_OBJECT) self = JS_AsSelf(f->bound_self.obj);
  if (argc < 0) argc = 0;
  if (CCode* code = g_FunctionScriptServices.script_code(f)) {
    g_FunctionScriptServices.run(f, code, self, other, result, argc, args, VMFunctionCall::kCall);
  } else if (BuiltinRoutine native = ScriptRef_GetBuiltin(f)) {
    GCOwnerScope owner(JS_SelfObject(self));
    // A builtin reads the arguments its row declares ("length") whatever
    // the count: a shorter list is padded with undefined, bit copies before
    // it, and the builtin still sees the count it was given.
    RValue padded[kPaddedArguments];
    RValue* values = args;
    RValue declared;
    JS_GetProperty(f, &declared, "length");
    // Example: with declared length 3 and argc 1, padded[0] is args[0] and padded[1..2] are
    // undefined, while the builtin still sees argc 1. The length is capped at 32, and argc at or
    // above it passes args unchanged.
    const int32_t length = std::min(CountOf(&declared), kPaddedArguments);
    if (argc < length) {
      // These are bit copies, so the padded array is never released.
      for (int32_t i = 0; i < argc; ++i) padded[i] = args[i];
      for (int32_t i = argc; i < length; ++i) RValue_SetUndefined(&padded[i]);
      values = padded;
    }
    native(*result, self, other, argc, values);
  } else if (CompiledScriptFunction compiled = ScriptRef_GetCompiled(f)) {
    GCOwnerScope owner(JS_SelfObject(self));
    // A compiled function receives pointers to the values rather than the value array itself.
    ArgumentPointers pointers(argc, args);
    compiled(self, other, *result, argc, pointers.Get());
  }
  // The status is 2 while a thrown script value is unwinding, else 0.
  return g_ExceptionUnwinding ? 2 : 0;
}

int JS_CallMethodValue(CInstance* self, RValue* result, const RValue* function, int32_t argc,
                       RValue* args) {
  // Returns 1 without calling for anything that is not a function object; self doubles as other.
  if (RValue_Kind(function) != KIND_OBJECT || !JS_IsFunctionObject(function->obj)) return 1;
  return JS_CallFunction(self, self, result, function->obj, argc, args);
}

void JS_CreateArgumentsObject(RValue* out, KKObjectBase* function, int32_t argc, RValue* args,
                              bool strict) {
  if (argc < 0) argc = 0;
  JS_NewPlainObject(out);
  KKObjectBase* arguments = out->obj;
  arguments->class_name = "Arguments";
  arguments->get_callback = JS_Arguments_GetCallback;
  arguments->AddRealMember("length", argc, JS_PROPERTY_HIDDEN);

  RValue declared;
  JS_GetProperty(function, &declared, "length");
  int32_t count = CountOf(&declared);
  // The store holds max(declared length, argc) slots. With length 3 and one argument, slot 0
  // copies args[0] and slots 1 and 2 stay undefined.
  if (count < argc) count = argc;
  KKObjectBase* store = KKObjectBase_AllocPooled(count, KIND_UNDEFINED, OBJECT_KIND_STRUCT, true);
  // A fresh slot array holds nothing to release; every slot reads undefined
  // until an argument fills it.
  for (int32_t i = 0; i < count; ++i) RValue_SetUndefined(&store->slots[i]);
  {
    // The copies are made under store as collector owner. Each slot is released before the copy,
    // and the copied flags are then replaced by JS_PROPERTY_DEFAULT.
    GCOwnerScope owner(store);
    for (int32_t i = argc - 1; i >= 0; --i) {
      RValue_Free(&store->slots[i]);
      RValue_CopyConstruct(&store->slots[i], &args[i]);
      store->slots[i].flags = JS_PROPERTY_DEFAULT;
    }
  }
  RValue store_value;
  SetObjectView(&store_value, store, 0);
  // Internal slot 1 is the element store that for-in lists as indices.
  JS_SetInternalSlot(arguments, JS_INTERNAL_SLOT_1, &store_value, 0);

  // Only non-strict calls get a hidden "callee" pointing at the function.
  if (!strict) {
    RValue callee;
    SetObjectView(&callee, function, JS_PROPERTY_HIDDEN);
    arguments->put_callback(arguments, "callee", &callee, false);
  }
}

// Returns 0 for a non-object or no match, 2 when slot 0 holds no prototype object, and 1 on a
// match. The walk starts at the value's own prototype, so a prototype is not an instance of its
// own constructor.
int JS_HasInstance(KKObjectBase* function, const RValue* value) {
  if (RValue_Kind(value) != KIND_OBJECT || value->obj == nullptr) return 0;
  const RValue* slot = JS_GetInternalSlot(function, JS_INTERNAL_SLOT_0);
  if (slot == nullptr || RValue_Kind(slot) != KIND_OBJECT || slot->obj == nullptr) return 2;
  for (KKObjectBase* o = value->obj->prototype; o != nullptr; o = o->prototype) {
    if (o == slot->obj) return 1;
  }
  return 0;
}

void JS_ConstructScriptFunction(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                RValue* args) {
  JS_NewPlainObject(&result);
  KKObjectBase* created = result.obj;
  KKObjectBase* function = JS_SelfObject(self);
  // A self that is not a function yields a plain object with the usual prototype left in place.
  if (!JS_IsFunctionObject(function)) return;
  const RValue* slot = JS_GetInternalSlot(function, JS_INTERNAL_SLOT_0);
  KKObjectBase* prototype =
      slot != nullptr && RValue_Kind(slot) == KIND_OBJECT ? slot->obj : nullptr;
  created->prototype = prototype;
  GC_WriteBarrier(created, prototype);
  // The script's return value is discarded; the new object is the result.
  if (static_cast<CScriptRef*>(function)->script != nullptr) {
    // Whatever the script returns, `new` yields the new object.
    RValue scratch;
    RValue_SetUndefined(&scratch);
    JS_CallFunction(JS_AsSelf(created), other, &scratch, function, argc, args);
    RValue_Free(&scratch);
  }
}

// All arguments are ignored.
void JS_DefaultConstruct(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  JS_NewPlainObject(&result);
}

CScriptRef* JS_NewNativeFunction(BuiltinRoutine function, int32_t length, bool constructible) {
  CScriptRef* f = NewFunctionObject();
  f->prototype = g_JSFunctionPrototype;
  GC_WriteBarrier(f, g_JSFunctionPrototype);
  f->flags |= OBJECT_FLAG_EXTENSIBLE;
  f->class_name = "Function";
  f->get_callback = JS_Object_Get;
  f->put_callback = JS_Object_Put;
  f->delete_callback = JS_Object_Delete;
  ScriptRef_SetBuiltin(f, function);
  ScriptRef_SetHasInstance(f, JS_HasInstance);
  // Only constructible functions get a construct routine. "length" is the argument count that
  // JS_CallFunction pads to.
  if (constructible) ScriptRef_SetConstruct(f, JS_DefaultConstruct);
  f->AddRealMember("length", length, 0);
  return f;
}

CScriptRef* JS_NewCppBuiltinFunction(void* function, int32_t length) {
  CScriptRef* f = NewFunctionObject();
  // The "[[Call_Cpp_Builtin]]" name starts with "[[", so for-in leaves it out unless internal
  // names are included. No prototype or callbacks are set on this object.
  f->AddPtrMember("[[Call_Cpp_Builtin]]", function, 0);
  ScriptRef_SetHasInstance(f, JS_HasInstance);
  ScriptRef_SetConstruct(f, JS_DefaultConstruct);
  f->AddRealMember("length", length, 0);
  return f;
}
