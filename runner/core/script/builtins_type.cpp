// Type tests (real 1 or 0; the kind tests compare the whole kind word),
// typeof and instanceof, the conversions of rvalue.h, method values
// (method.h), weak references (weak_ref.h) and kkAsm.
#include "runner/core/script/builtins_type.h"

#include <cmath>
#include <cstring>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/method.h"
#include "runner/core/script/script_table.h"
#include "runner/core/script/target_services.h"
#include "runner/core/structs/weak_ref.h"

namespace {

// The instance id that may name no instance without an error.
constexpr int32_t kMethodNoInstanceId = -16;
// The size in bytes of the buffer F_String allocates before appending the value's text.
constexpr int32_t kFirstTextBytes = 256;

// Every test returns the real 1.0 or 0.0, not a bool value.
void SetTest(RValue& result, bool test) { RValue_SetReal(&result, test ? 1.0 : 0.0); }

// Bool counts as numeric along with the three number kinds. A string never does, even when it
// holds digits.
bool IsNumericKind(uint32_t kind) {
  return kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL;
}

// A method or function object.
CScriptRef* Callable(const RValue* v) {
  // Only the object kind is checked, so any script reference counts, whether or not it is bound to
  // a self.
  if (RValue_Kind(v) != KIND_OBJECT || v->obj == nullptr ||
      v->obj->object_kind != OBJECT_KIND_SCRIPTREF) {
    return nullptr;
  }
  return static_cast<CScriptRef*>(v->obj);
}

// The same check as Callable, for weak-reference objects.
CWeakRef* WeakRefOf(const RValue* v) {
  if (RValue_Kind(v) != KIND_OBJECT || v->obj == nullptr ||
      v->obj->object_kind != OBJECT_KIND_WEAKREF) {
    return nullptr;
  }
  return static_cast<CWeakRef*>(v->obj);
}

// The script of a function object: its bytecode record, or the script
// bound to its compiled entry.
CScript* ScriptOf(const CScriptRef* function) {
  // The bytecode record is preferred. A compiled entry is mapped back through Script_FindByCode,
  // which may itself find nothing.
  if (CScript* script = ScriptRef_GetScript(function)) return script;
  if (CompiledScriptFunction compiled = ScriptRef_GetCompiled(function)) {
    return Script_FindByCode(compiled);
  }
  return nullptr;
}

// The function number of a method, searched from the last script (or row)
// down; -1 when nothing matches.
int32_t FunctionIndexOf(const CScriptRef* method) {
  // A script with bytecode matches by record, and one without bytecode matches by compiled entry.
  // A match at table index 3 gives SCRIPT_ID_BASE + 3. Searching from the end means the highest
  // matching index wins. A reference with a record or compiled entry that matches nothing gives -1
  // without trying the builtin rows.
  const CScript* record = ScriptRef_GetScript(method);
  CompiledScriptFunction compiled = ScriptRef_GetCompiled(method);
  if (record != nullptr || compiled != nullptr) {
    for (int32_t i = Script_Count(); i-- > 0;) {
      const CScript* script = Script_Get(i);
      if (script == nullptr) continue;
      bool same = script->code != nullptr
                      ? script == record
                      : compiled != nullptr && script->compiled_entry != nullptr &&
                            script->compiled_entry->function == compiled;
      if (same) return i + SCRIPT_ID_BASE;
    }
    return -1;
  }
  // A builtin reference gives its row index itself, with no base added.
  if (BuiltinRoutine builtin = ScriptRef_GetBuiltin(method)) {
    for (int32_t i = g_BuiltinFunctionCount; i-- > 0;) {
      if (g_BuiltinFunctions[i].function == builtin) return i;
    }
  }
  return -1;
}

}  // namespace

void F_IsBool(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetTest(r, a[0].kind == KIND_BOOL);
}
void F_IsReal(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetTest(r, a[0].kind == KIND_NUMBER);
}
void F_IsString(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetTest(r, a[0].kind == KIND_STRING);
}
void F_IsArray(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetTest(r, a[0].kind == KIND_ARRAY);
}
void F_IsUndefined(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetTest(r, a[0].kind == KIND_UNDEFINED);
}
void F_IsInt32(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetTest(r, a[0].kind == KIND_INT32);
}
void F_IsInt64(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetTest(r, a[0].kind == KIND_INT64);
}
void F_IsPtr(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetTest(r, a[0].kind == KIND_PTR);
}
void F_IsVec3(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetTest(r, a[0].kind == KIND_VEC3);
}
void F_IsVec4(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  SetTest(r, a[0].kind == KIND_VEC4);
}
void F_IsNumeric(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) {
  // Unlike the tests above, which compare a[0].kind directly, this one goes through RValue_Kind.
  SetTest(r, IsNumericKind(RValue_Kind(&a[0])));
}

void F_IsMatrix(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const RValue* v = &args[0];
  // A vec44 value passes, and so does an array of exactly 16 items whose items are each a number,
  // int32 or int64. Bool items fail here, unlike in is_numeric, and an array of 15 numbers fails.
  bool matrix = RValue_Kind(v) == KIND_VEC44;
  if (RValue_Kind(v) == KIND_ARRAY && v->arr != nullptr && v->arr->items != nullptr &&
      v->arr->length == 16) {
    matrix = true;
    for (int32_t i = 0; i < 16 && matrix; ++i) {
      uint32_t kind = RValue_Kind(&v->arr->items[i]);
      matrix = kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64;
    }
  }
  SetTest(result, matrix);
}

void F_IsStruct(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const RValue* v = &args[0];
  // Only plain structs pass. Instances, script references and weak references are objects of other
  // kinds and give 0.
  SetTest(result, v->kind == KIND_OBJECT && v->obj != nullptr &&
                      v->obj->object_kind == OBJECT_KIND_STRUCT);
}

void F_IsMethod(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Any script reference object passes, whether it is a method value or a function object.
  SetTest(result, args[0].kind == KIND_OBJECT && Callable(&args[0]) != nullptr);
}

void F_IsNaN(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  double x;
  {
    // The conversion runs with errors suppressed, so an argument that is not a number gives a test
    // result instead of an error report.
    ErrorSuppressScope quiet;
    x = Arg_GetReal(args, 0);
  }
  SetTest(result, std::isnan(x));
}

void F_IsInfinity(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  double x;
  {
    ErrorSuppressScope quiet;
    x = Arg_GetReal(args, 0);
  }
  SetTest(result, std::isinf(x));
}

void F_Typeof(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetString(&result, RValue_KindName(&args[0]));
}

void F_Instanceof(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Exactly one argument is accepted.
  if (argc != 1) {
    VM_ReportError("too many arguments to instanceof");
    return;
  }
  const RValue* v = &args[0];
  // Values that are not objects, and null objects, leave the result as it was, as do object kinds
  // not listed below.
  if (RValue_Kind(v) != KIND_OBJECT || v->obj == nullptr) return;
  const KKObjectBase* object = v->obj;
  switch (object->object_kind) {
    case OBJECT_KIND_INSTANCE: RValue_SetString(&result, "instance"); return;
    case OBJECT_KIND_ACCESSOR: RValue_SetString(&result, "accessor"); return;
    case OBJECT_KIND_SCRIPTREF: RValue_SetString(&result, "function"); return;
    case OBJECT_KIND_WEAKREF: RValue_SetString(&result, "weakref"); return;
    case OBJECT_KIND_STRUCT: break;
    default: return;
  }
  // For structs, a null class name gives "global" for the global object and "<unknown>" for any
  // other. Otherwise the script prefix is stripped, so "vsl_Script_Player" gives "Player", and a
  // name that then starts with the struct prefix gives "struct".
  const char* name = object->class_name;
  if (name == nullptr) {
    RValue_SetString(&result, object == g_JSGlobalObject ? "global" : "<unknown>");
    return;
  }
  constexpr const char kScriptPrefix[] = "vsl_Script_";
  constexpr const char kStructPrefix[] = "___struct___";
  if (std::strncmp(name, kScriptPrefix, sizeof kScriptPrefix - 1) == 0) {
    name += sizeof kScriptPrefix - 1;
  }
  if (std::strncmp(name, kStructPrefix, sizeof kStructPrefix - 1) == 0) name = "struct";
  RValue_SetString(&result, name);
}

void F_Real(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const RValue* v = &args[0];
  // Number values pass through directly; every other kind goes through RValue_ToReal.
  RValue_SetReal(&result, RValue_Kind(v) == KIND_NUMBER ? v->real : RValue_ToReal(v));
}

void F_Bool(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetBool(&result, RValue_ToBool(&args[0]));
}

void F_String(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  struct Made {
    GrowingText text{};
    ~Made() { CodeMain_Free(text.base); }
  } made;
  // The buffer starts empty, with pos at its start and a capacity of kFirstTextBytes, before the
  // value's text is appended. Made frees it when the builtin returns.
  made.text.base = static_cast<char*>(CodeMain_Alloc(kFirstTextBytes));
  made.text.base[0] = '\0';
  made.text.pos = made.text.base;
  made.text.capacity = kFirstTextBytes;
  RValue_AppendText(&made.text, &args[0]);
  RValue_SetString(&result, made.text.base);
}

void F_Int64(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetInt64(&result, RValue_ToInt64(&args[0]));
}

void F_Ptr(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetPtr(&result, RValue_ToPtr(&args[0]));
}

void F_Method(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
  // The first argument picks the bound self. An object binds directly and undefined binds nothing.
  // Any other value is read as an instance id and looked up through the target services; an id
  // that finds nothing reports an error, except kMethodNoInstanceId, which binds nothing.
  const RValue* context = &args[0];
  KKObjectBase* bound = nullptr;
  if (RValue_Kind(context) == KIND_OBJECT) {
    bound = context->obj;
  } else if (RValue_Kind(context) != KIND_UNDEFINED) {
    int32_t id = Arg_GetInt32(args, 0);
    bound = JS_SelfObject(g_TargetServices.find_first(self, other, id));
    if (bound == nullptr && id != kMethodNoInstanceId) {
      VM_ReportError("Unable to find instance for id %d", id);
      return;
    }
  }
  const RValue* function = &args[1];
  // An object second argument must be a script reference whose script can be found; otherwise the
  // result is left unset. A number second argument goes to Method_CreateForIndex.
  if (RValue_Kind(function) == KIND_OBJECT) {
    const CScriptRef* callable = Callable(function);
    CScript* script = callable != nullptr ? ScriptOf(callable) : nullptr;
    if (script != nullptr) Method_CreateForScript(&result, script, bound);
    return;
  }
  Method_CreateForIndex(&result, Arg_GetInt32(args, 1), bound);
}

void F_MethodGetIndex(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CScriptRef* method = Callable(&args[0]);
  // A value that is not a method leaves the result unset; a method matching no function gives -1.
  if (method != nullptr) RValue_SetReal(&result, FunctionIndexOf(method));
}

void F_MethodGetSelf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const CScriptRef* method = Callable(&args[0]);
  // A bound instance gives its id number, and any other bound object is returned itself. Unbound
  // methods, and values that are not methods, leave the result unset.
  if (method == nullptr || RValue_Kind(&method->bound_self) != KIND_OBJECT) return;
  KKObjectBase* bound = method->bound_self.obj;
  if (bound == nullptr) return;
  if (bound->object_kind == OBJECT_KIND_INSTANCE) {
    RValue_SetReal(&result, g_TargetServices.instance_id(bound));
  } else {
    RValue_SetObject(&result, bound);
  }
}

void F_WeakRefCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 1) {
    VM_ReportError("incorrect number of arguments to weak_ref_create");
    return;
  }
  // Any non-null object is accepted as the target, whatever its kind.
  if (RValue_Kind(&args[0]) != KIND_OBJECT || args[0].obj == nullptr) {
    VM_ReportError("invalid argument passed to weak_ref_create");
    return;
  }
  RValue_SetObject(&result, WeakRef_Create(args[0].obj));
}

void F_WeakRefAlive(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc != 1) {
    VM_ReportError("incorrect number of arguments to weak_ref_alive");
    return;
  }
  // A reference is alive while its target pointer is set. An argument that is not a weak reference
  // leaves the result unset.
  if (const CWeakRef* ref = WeakRefOf(&args[0])) RValue_SetBool(&result, ref->target != nullptr);
}

void F_WeakRefAnyAlive(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (argc < 1 || argc > 3) {
    VM_ReportError("incorrect number of arguments to weak_ref_any_alive");
    return;
  }
  if (RValue_Kind(&args[0]) != KIND_ARRAY) {
    VM_ReportError("first argument to weak_ref_any_alive is not an array");
    return;
  }
  const RefDynamicArrayOfRValue* array = args[0].arr;
  if (array == nullptr) {
    VM_ReportError("array passed to weak_ref_any_alive is invalid");
    return;
  }
  // The start and length are optional and default to the whole array. A negative start shortens
  // the length by the same amount: with 5 items, start -2 and length 4 give start 0 and length 2.
  // The length is then clipped to the array's end. A start past the end, or a range left empty,
  // returns with the result unset.
  int64_t index = argc > 1 ? Arg_GetInt32(args, 1) : 0;
  int64_t length = argc > 2 ? Arg_GetInt32(args, 2) : array->length;
  if (index < 0) {
    length += index;
    index = 0;
  }
  if (index >= array->length) return;
  if (length > array->length - index) length = array->length - index;
  if (length < 1) return;
  bool any_other = false;
  bool any_alive = false;
  for (int64_t i = index; i < index + length; ++i) {
    const CWeakRef* ref = WeakRefOf(&array->items[i]);
    if (ref == nullptr) {
      any_other = true;
    } else if (ref->target != nullptr) {
      any_alive = true;
    }
  }
  // The result is set only when every value in the range is a weak reference. Any other value
  // leaves it unset, even if some reference is alive.
  if (!any_other) RValue_SetBool(&result, any_alive);
}

// Reads the string argument and discards it; the result stays as the caller passed it.
void F_KkAsm(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Arg_GetString(args, 0); }
