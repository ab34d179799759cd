// The language builtins that compiled code and bytecode call by row index:
// construction, type tests, literals, for-in iteration, the special names
// and the test-harness names, with the family's registration.
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/js_builtins.h"
#include "runner/core/structs/argument_pointers.h"

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/member_map.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/js_try.h"
#include "runner/core/script/method.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/target_services.h"
#include "runner/core/structs/js_array_object.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_enumeration.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"

namespace {

// The member by which the interpreter marks a static struct whose statics
// have been set.
constexpr int32_t kStaticsInitialisedId = 99999;

// The first message is raised as a reference error when the constructor argument is unset. The
// second is raised as a type error when it is an object but not a function object. F_JS_New and
// F_JS_NewVSLObject both use them.
constexpr const char* kNoConstructor = "Trying to find a constructor which does not exist";
constexpr const char* kNotAFunction = "Trying to construct something that isn't a function";

// Argument i as a view; one the caller did not pass reads as unset.
RValue ArgView(int32_t argc, const RValue* args, int32_t i) {
  // A call passes only argc values, so a missing argument is built here rather than read beyond
  // the passed block.
  if (i < argc) return args[i];
  // The payload and flags are zeroed so the unset marker carries no stale bits.
  RValue v;
  v.i64 = 0;
  v.flags = 0;
  v.kind = KIND_UNSET;
  return v;
}

// Sets the copy-on-write owner for the life of a scope.
class ArrayOwnerScope {
 public:
  // The current owner is saved before it is replaced, so nested scopes restore in reverse order.
  // The destructor passes the saved owner to ArrayOwner_Restore, also when the scope is left by an
  // exception.
  explicit ArrayOwnerScope(void* owner) : saved_(CurrentArrayOwner) { CurrentArrayOwner = owner; }
  ~ArrayOwnerScope() { ArrayOwner_Restore(saved_); }
  // A copy would restore the saved owner a second time.
  ArrayOwnerScope(const ArrayOwnerScope&) = delete;
  ArrayOwnerScope& operator=(const ArrayOwnerScope&) = delete;

 private:
  void* saved_;
};

// The script a method object runs: its script record (bytecode) or the
// script bound to its compiled function.
CScript* ScriptOfMethod(const CScriptRef* method) {
  // The script record is tried first. A method with neither a script record nor a compiled
  // function gives null, and F_JS_NewVSLObject then leaves the class name as JS_NewPlainObject set
  // it.
  if (CScript* script = ScriptRef_GetScript(method)) return script;
  if (CompiledScriptFunction compiled = ScriptRef_GetCompiled(method)) return Script_FindByCode(compiled);
  return nullptr;
}

// The constructor for script id `index`: the global member named after the
// script, made on first use as a method value for the script.
RValue ScriptConstructor(int32_t index) {
  const char* name = Script_GetName(index);
  // An existing global member of that name is returned as it is, even if it is not a function.
  // F_JS_NewVSLObject then rejects such a value with its type error.
  if (g_JSGlobalObject != nullptr && g_JSGlobalObject->HasMember(name)) {
    return *g_JSGlobalObject->FindMemberByName(name);
  }
  RValue method;
  RValue_SetUndefined(&method);
  Method_CreateForIndex(&method, index, nullptr);
  // The method is registered so the next call finds it. With no global object, a fresh method is
  // made on every call.
  if (g_JSGlobalObject != nullptr) g_JSGlobalObject->AddValueMember(name, &method, 0);
  return method;
}

constexpr const char* kForInImbalance =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

// The for-in iterator an argument holds; null (after the runtime error, when
// it returns) for any other kind. An iterator value without iterator holds
// nothing to list.
ForInIterator* IteratorArgument(const RValue& argument) {
  // Any other kind means the argument is not what @@ForInIterator@@ produced. Both callers treat
  // the null return as nothing to do.
  if (RValue_Kind(&argument) != KIND_ITERATOR) {
    VM_ReportError("%s", kForInImbalance);
    return nullptr;
  }
  return static_cast<ForInIterator*>(argument.ptr);
}

// A half of an accessor literal; only a function value can fill one.
void SetAccessorHalf(KKObjectBase* accessor, int32_t half, const RValue& function) {
  // The test is on kind and pointer only: any non-null object value fills the half. Undefined,
  // numbers or a null object leave that half empty, so a literal with only a getter keeps an empty
  // setter half.
  if (RValue_Kind(&function) != KIND_OBJECT || function.obj == nullptr) return;
  RValue v;
  v.obj = function.obj;
  v.flags = 0;
  // The half is stored under the accessor kind, so the slot reads as an accessor half rather than
  // a plain object member.
  v.kind = KIND_ACCESSOR;
  JS_SetInternalSlot(accessor, half, &v, 0);
}

}  // namespace

void F_TestHarnessPrint(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The text is passed as the argument of a "%s" format, so a '%' in it is printed rather than
  // read as a conversion. F_TestHarnessFail does the same.
  DebugOutputConsole->Output("%s", Arg_GetString(args, 0));
}

void F_TestHarnessFail(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  VM_ReportError("%s", Arg_GetString(args, 0));
}

void F_JS_TypeOf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // A call with no argument reads as unset, which the switch reports as "undefined".
  RValue value = ArgView(argc, args, 0);
  const char* name;
  switch (RValue_Kind(&value)) {
    case KIND_NUMBER:
    case KIND_INT32:
    case KIND_INT64: name = "number"; break;
    case KIND_STRING: name = "string"; break;
    case KIND_UNDEFINED:
    case KIND_UNSET: name = "undefined"; break;
    // An object is split on whether it is a function object. Any kind not listed, such as
    // KIND_ARRAY or KIND_ITERATOR, gives "[[unknown]]".
    case KIND_OBJECT: name = JS_IsFunctionObject(value.obj) ? "function" : "object"; break;
    case KIND_NULL: name = "object"; break;
    case KIND_BOOL: name = "boolean"; break;
    default: name = "[[unknown]]"; break;
  }
  RValue_SetString(&result, name);
}

void F_JS_New(RValue& result, CInstance*, CInstance* other, int32_t argc, RValue* args) {
  RValue target = ArgView(argc, args, 0);
  uint32_t kind = RValue_Kind(&target);
  if (kind != KIND_OBJECT) {
    // Unset means the name never resolved to a value, which is raised as a reference error. Every
    // other non-object kind is raised as a type error.
    if (kind == KIND_UNSET) {
      JS_ThrowReferenceError(kNoConstructor);
    } else {
      JS_ThrowTypeError("Trying to construct something which isn't an object");
    }
    return;
  }
  if (!JS_IsFunctionObject(target.obj)) {
    JS_ThrowTypeError(kNotAFunction);
    return;
  }
  auto* function = static_cast<CScriptRef*>(target.obj);
  BuiltinRoutine construct = ScriptRef_GetConstruct(function);
  // A function object may lack a construct routine. Such an object is refused rather than called.
  if (construct == nullptr) {
    JS_ThrowTypeError("Trying to construct something that does not have a constructor");
    return;
  }
  GCOwnerScope owner(function);
  // argc is at least 1 here, since a missing argument would have read as unset. Dropping the
  // function itself gives the constructor only its own arguments: with argc 1 it receives 0
  // arguments. The constructor writes its result straight into result.
  construct(result, JS_AsSelf(function), other, argc - 1, args + 1);
}

void F_JS_Delete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Only args[0] is released. A call with no arguments does nothing.
  if (argc >= 1) RValue_Free(&args[0]);
}

void F_JS_InstanceOf(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The left-hand side of instanceof is args[1] and is tested first, so with both arguments
  // missing the "lhs" error is the one raised.
  RValue constructor = ArgView(argc, args, 0);
  RValue value = ArgView(argc, args, 1);
  if (RValue_Kind(&value) == KIND_UNSET) {
    JS_ThrowReferenceError("lhs of instanceof does not exist");
    return;
  }
  if (RValue_Kind(&constructor) == KIND_UNSET) {
    JS_ThrowReferenceError("rhs of instanceof does not exist");
    return;
  }
  // Result is preset to false. A null constructor object therefore yields false, as does any
  // has_instance outcome other than 1 and 2.
  RValue_SetBool(&result, false);
  if (RValue_Kind(&constructor) != KIND_OBJECT) {
    JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
    return;
  }
  if (constructor.obj == nullptr) return;
  if (!JS_IsFunctionObject(constructor.obj)) {
    JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
    return;
  }
  auto* function = static_cast<CScriptRef*>(constructor.obj);
  JSHasInstanceCallback has_instance = ScriptRef_GetHasInstance(function);
  if (has_instance == nullptr) {
    JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
    return;
  }
  // The callback returns 1 for an instance, 2 when the prototype slot holds no object, and any
  // other value for "not an instance".
  switch (has_instance(function, &value)) {
    case 1: RValue_SetBool(&result, true); break;
    // The function's prototype slot holds no object.
    case 2: JS_ThrowTypeError("Left-hand side of instanceof is not an object"); break;
    default: break;
  }
}

void F_JS_This(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  RValue_SetObject(&result, JS_SelfObject(self));
}

void F_JS_Other(RValue& result, CInstance*, CInstance* other, int32_t, RValue*) {
  RValue_SetObject(&result, JS_SelfObject(other));
}

void F_JS_Global(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetObject(&result, g_JSGlobalObject);
}

void F_JS_GlobalScope(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetObject(&result, g_JSGlobalScope);
}

void F_JS_Null(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // What result held is released before the kind is overwritten. Only the kind marks the value as
  // null.
  RValue_Free(&result);
  result.kind = KIND_NULL;
}

void F_JS_NullObject(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetObject(&result, nullptr);
}

void F_JS_GetInstance(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args) {
  // Without an argument, the lookup is made for TARGET_NOONE.
  int32_t target = argc > 0 ? Arg_GetInt32(args, 0) : TARGET_NOONE;
  CInstance* instance = g_TargetServices.find_first(self, other, target);
  RValue_Free(&result);
  RValue_SetObject(&result, JS_SelfObject(instance));
}

void F_JS_ScriptRef(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // With no argument, result is left as the caller had it. The same holds for an id that names no
  // script.
  if (argc < 1) return;
  // Compared before the subtraction, which a number far below the script
  // ids would overflow.
  const int32_t id = Arg_GetInt32(args, 0);
  CScript* script = id >= FUNCTION_INDEX_SCRIPT_BASE ? Script_Get(id - FUNCTION_INDEX_SCRIPT_BASE)
                                                     : nullptr;
  if (script == nullptr) return;
  RValue_Free(&result);
  // The new reference is set up as an ordinary extensible object of class "Function". It gets the
  // common object get, put and delete callbacks, and JS_HasInstance so that @@instanceof@@ accepts
  // it as a constructor.
  RValue_SetNewScriptRef(&result);
  auto* function = static_cast<CScriptRef*>(result.obj);
  function->prototype = g_JSFunctionPrototype;
  // Each store of an object pointer into a collected object in this function is followed by
  // GC_WriteBarrier on the same pair.
  GC_WriteBarrier(function, g_JSFunctionPrototype);
  function->flags |= OBJECT_FLAG_EXTENSIBLE;
  function->class_name = "Function";
  function->get_callback = JS_Object_Get;
  function->put_callback = JS_Object_Put;
  function->delete_callback = JS_Object_Delete;
  ScriptRef_SetHasInstance(function, JS_HasInstance);
  // Only a running interpreter frame has locals to capture.
  RValue_SetObject(&function->captured_scope, nullptr);
  function->script = script;
  CCode* code = script->GetCode();
  // "length" is the code's argument count. A script with no code object gets 0.
  function->AddRealMember("length", code != nullptr ? code->argument_count : 0, 0);
  // This is the routine F_JS_New later finds through ScriptRef_GetConstruct.
  ScriptRef_SetConstruct(function, JS_ConstructScriptFunction);

  RValue holder;
  RValue_SetUndefined(&holder);
  // Each script function gets its own prototype object of class "FunctionPrototype". It inherits
  // from the Object prototype and links back through a hidden "constructor". It is kept in the
  // function's internal slot 0, as JS_InitFunctionPrototype does for the Function constructor.
  RValue_SetNewObject(&holder);
  KKObjectBase* prototype = holder.obj;
  prototype->class_name = "FunctionPrototype";
  prototype->prototype = g_JSObjectPrototype;
  GC_WriteBarrier(prototype, g_JSObjectPrototype);
  prototype->AddObjectMember("constructor", function, JS_PROPERTY_HIDDEN);
  JS_SetInternalSlot(function, JS_INTERNAL_SLOT_0, &holder, JS_PROPERTY_HIDDEN);
}

void F_JS_NewVSLArray(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // Result is overwritten below, so its previous contents are released first.
  RValue_Free(&result);
  // One reference more than its holder: the literal counts as shared, so a
  // write from anywhere but its owner copies it first. The collector, not
  // the count, frees arrays, so the extra reference keeps nothing alive.
  result.arr = Array_New();
  result.arr->IncRef();
  result.flags = 0;
  result.kind = KIND_ARRAY;
  // The literal's array belongs to no owner until someone writes to it.
  ArrayOwnerScope owner(nullptr);
  GCOwnerScope container(JS_SelfObject(self));
  // Last item first: the array is sized once.
  for (int32_t i = argc - 1; i >= 0; --i) Array_SetElement(&result, &args[i], self, i);
}

void F_JS_NewArray(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                   RValue* args) {
  // A negative count is treated as an empty literal.
  if (argc < 0) argc = 0;
  // The size asked for is argc or 8, whichever is larger: 3 items ask for 8, 20 items ask for 20.
  // The loop then writes store->slots[0..argc) directly, with no growth step.
  JS_NewArrayObject(&result, self, other, argc > 8 ? argc : 8);
  KKObjectBase* store = JS_Array_GetStore(result.obj);
  GCOwnerScope owner(store);
  // Last item first, as the other literals are filled.
  for (int32_t i = argc - 1; i >= 0; --i) {
    RValue_CopyConstruct(&store->slots[i], &args[i]);
    // The flags are set after the copy, so each element carries the default property flags
    // whatever flags the source value had.
    store->slots[i].flags = JS_PROPERTY_DEFAULT;
  }
  // The count is set once, after all argc slots are filled.
  store->slot_count = argc;
}

void F_JS_NewObject(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  JS_NewPlainObject(&result);
  KKObjectBase* object = result.obj;
  GCOwnerScope owner(object);
  // Whole (name, value) pairs; a name without its value is left out.
  for (int32_t i = 0; i + 1 < argc; i += 2) {
    // Each name is turned into a variable id by Code_Variable_FindOrAdd, and that id is the slot's
    // key.
    RValue* slot = object->GetOrCreateSlot(Code_Variable_FindOrAdd(Arg_GetString(args, i)));
    RValue_Copy(slot, &args[i + 1]);
    slot->flags = JS_PROPERTY_DEFAULT;
  }
}

void F_JS_NewVSLObject(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  // The plain object is made before the constructor is checked, so result already holds it on
  // every error path below.
  JS_NewPlainObject(&result);
  KKObjectBase* created = result.obj;
  RValue constructor = ArgView(argc, args, 0);
  if (RValue_Kind(&constructor) != KIND_OBJECT) {
    if (RValue_Kind(&constructor) == KIND_UNSET) {
      JS_ThrowReferenceError(kNoConstructor);
      return;
    }
    // A non-object argument is read as a script id. Only an id at or above SCRIPT_ID_BASE that
    // names an existing script is replaced by that script's constructor. Anything else stays
    // non-object and falls to the type error below.
    int32_t index = Arg_GetInt32(args, 0);
    if (index >= SCRIPT_ID_BASE && Script_Exists(index)) constructor = ScriptConstructor(index);
  }
  if (RValue_Kind(&constructor) != KIND_OBJECT || !JS_IsFunctionObject(constructor.obj)) {
    JS_ThrowTypeError(kNotAFunction);
    return;
  }
  auto* function = static_cast<CScriptRef*>(constructor.obj);
  // The new struct inherits from the constructor's static struct. This is the object
  // @@CopyStatic@@ writes into when the new struct is its self.
  created->prototype = function->static_struct;
  GC_WriteBarrier(created, function->static_struct);
  GCOwnerScope owner(created);
  // Only the payload: an unbound constructor stays unbound.
  function->bound_self.obj = created;
  // The barrier is needed only when bound_self actually holds an object reference.
  if (RValue_Kind(&function->bound_self) == KIND_OBJECT) GC_WriteBarrier(function, created);
  if (CScript* script = ScriptOfMethod(function)) created->class_name = script->name;
  // When error reporting returns, the call below still runs.
  if ((function->flags & OBJECT_FLAG_CONSTRUCTOR) == 0) {
    VM_ReportError("target function for 'new' must be a constructor");
  }
  // The constructor itself is not counted, so argc 0 or 1 gives 0 arguments.
  int32_t count = argc > 1 ? argc - 1 : 0;
  ArgumentPointers pointers(count, args + 1);
  // What the constructor returns is dropped: `new` yields the new struct.
  ValueGuard scratch;
  // The new struct is the callee's self and the caller's self becomes its other. Result still
  // holds the new struct.
  VM_CallMethodValue(JS_AsSelf(created), self, scratch.value, count, constructor, pointers.Get());
}

void F_JS_NewProperty(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The pooled object has two slots, one for each half of the accessor.
  KKObjectBase* accessor = KKObjectBase_AllocPooled(2, KIND_UNSET, OBJECT_KIND_ACCESSOR, false);
  // The arguments come as (setter, getter): the getter (args[1]) fills half 0 and the setter
  // (args[0]) fills half 1.
  SetAccessorHalf(accessor, 0, ArgView(argc, args, 1));
  SetAccessorHalf(accessor, 1, ArgView(argc, args, 0));
  RValue_SetObject(&result, accessor);
}

void F_JS_CopyStatic(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  int32_t index = Arg_GetInt32(args, 0);
  // Both a script id and a bare script index are accepted. SCRIPT_ID_BASE + 4 and 4 both name
  // script 4.
  CScript* script = Script_Get(index >= SCRIPT_ID_BASE ? index - SCRIPT_ID_BASE : index);
  // Without a script or a self, nothing is copied.
  if (script == nullptr || self == nullptr) return;
  // A compiled script has no code object; its own static struct is the
  // one its code object would share.
  KKObjectBase* statics = script->code != nullptr ? script->code->static_object : nullptr;
  if (statics == nullptr) statics = script->static_object;
  // Statics without a member map have nothing to copy.
  if (statics == nullptr || statics->member_map == nullptr) return;
  KKObjectBase* prototype = JS_SelfObject(self)->prototype;
  // A prototype that already has the marker member is treated as done, so the copy happens at most
  // once per prototype.
  if (prototype == nullptr || prototype->FindSlot(kStaticsInitialisedId) != nullptr) return;
  GCOwnerScope owner(prototype);
  const MemberMap* members = statics->member_map;
  // Every entry of the map's capacity is visited. An entry with hash 0 is empty, and the marker
  // itself is not copied.
  for (int32_t i = 0; i < members->capacity; ++i) {
    const MemberMapEntry& entry = members->entries[i];
    if (entry.hash == 0 || entry.key == kStaticsInitialisedId) continue;
    // A value the prototype already has under the same key is overwritten by the static value.
    RValue_Copy(prototype->GetOrCreateSlot(entry.key), entry.slot);
  }
}

void F_JS_ForInIterator(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue value = ArgView(argc, args, 0);
  const uint32_t kind = RValue_Kind(&value);
  // Freeing result leaves it undefined. F_JS_ForInIteratorDelete returns early on an undefined
  // value, so no iterator is ever looked for in this case.
  if (kind == KIND_UNDEFINED || kind == KIND_NULL || kind == KIND_UNSET) {
    RValue_Free(&result);
    return;
  }
  ValueGuard object;
  // Primitives are converted to wrapper objects. A failing status, a non-object or a null object
  // is raised as a type error instead.
  if (F_JS_ToObject(&object.value, &value) != JS_STATUS_OK ||
      RValue_Kind(&object.value) != KIND_OBJECT || object.value.obj == nullptr) {
    JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
    return;
  }
  ForInIterator* iterator = ForInIterator_New(object.value.obj, 1);
  // Names inherited through the prototype chain are listed too, not only the object's own.
  iterator->walk_prototypes = true;
  RValue_Free(&result);
  // The iterator pointer travels in the payload under the iterator kind. IteratorArgument reads it
  // back from there.
  result.ptr = iterator;
  result.flags = 0;
  result.kind = KIND_ITERATOR;
}

void F_JS_ForInIteratorGetNext(RValue& result, CInstance*, CInstance*, int32_t argc,
                               RValue* args) {
  ForInIterator* iterator = IteratorArgument(ArgView(argc, args, 0));
  // Result is released whether or not the argument held an iterator, so after the imbalance error
  // the result is left empty.
  RValue_Free(&result);
  if (iterator != nullptr) iterator->GetNext(&result);
}

void F_JS_ForInIteratorDelete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue value = ArgView(argc, args, 0);
  // Undefined is what @@ForInIterator@@ leaves for undefined and null, so there is nothing to
  // free. Any other non-iterator kind reports the imbalance error and passes null on.
  if (RValue_Kind(&value) == KIND_UNDEFINED) return;
  ForInIterator_Delete(IteratorArgument(value));
}

void JS_RegisterLanguageBuiltins() {
  // Some names share a routine: "$FAIL", "$ERROR", "ERROR" and "testFailed" all map to
  // F_TestHarnessFail. The try, throw and unhandled-handler rows point at routines declared in
  // js_try.h and js_builtins.h.
  static constexpr BuiltinRow kRows[] = {
      {"$PRINT", F_TestHarnessPrint, 1},
      {"$FAIL", F_TestHarnessFail, 1},
      {"$ERROR", F_TestHarnessFail, 1},
      {"ERROR", F_TestHarnessFail, 1},
      {"testFailed", F_TestHarnessFail, 1},
      {"@@typeof@@", F_JS_TypeOf, 1},
      {"@@new@@", F_JS_New, 1},
      {"@@delete@@", F_JS_Delete, 1},
      {"@@try_hook@@", F_JS_TryHook, 2},
      {"@@try_unhook@@", F_JS_TryUnhook, 0},
      {"exception_unhandled_handler", F_ExceptionUnhandledHandler, 1},
      {"@@throw@@", F_JS_Throw, 1},
      {"@@finish_catch@@", F_JS_FinishCatch, 0},
      {"@@finish_finally@@", F_JS_FinishFinally, 0},
      {"@@script_ref@@", F_JS_ScriptRef, 0},
      {"@@instanceof@@", F_JS_InstanceOf, 2},
      {"@@This@@", F_JS_This, 0},
      {"@@Null@@", F_JS_Null, 0},
      {"@@NullObject@@", F_JS_NullObject, 0},
      {"@@Other@@", F_JS_Other, 0},
      {"@@Global@@", F_JS_Global, 0},
      {"@@GetInstance@@", F_JS_GetInstance, 1},
      {"@@GlobalScope@@", F_JS_GlobalScope, 0},
      {"@@NewVSLArray@@", F_JS_NewVSLArray, 0},
      {"@@NewArray@@", F_JS_NewArray, 0},
      {"@@NewObject@@", F_JS_NewObject, 0},
      {"@@NewVSLObject@@", F_JS_NewVSLObject, 0},
      {"@@NewProperty@@", F_JS_NewProperty, 0},
      {"@@CopyStatic@@", F_JS_CopyStatic, 1},
      {"@@ForInIterator@@", F_JS_ForInIterator, 0},
      {"@@ForInIteratorGetNext@@", F_JS_ForInIteratorGetNext, 0},
      {"@@ForInIteratorDelete@@", F_JS_ForInIteratorDelete, 0},
  };
  // The whole table is handed over at once, so a new builtin of this family is added by adding a
  // row above.
  BuiltinRows_Register(kRows);
}
