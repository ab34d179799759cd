// Method values, method text and static structs.
#include "runner/core/script/method.h"

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"

KKObjectBase* g_MethodPrototype = nullptr;

namespace {

// Number arguments name this bit as "not a function number".
constexpr int32_t kNotAFunctionBit = 1 << 24;

// Native toString of the method prototype: the receiver is turned into its object and given the
// method text, so an unnamed or non-method receiver reads "function".
void ScriptRef_ToStringBuiltin(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
  ScriptRef_ToString(&result, JS_SelfObject(self));
}

// A permanent extensible struct without prototype, of class "[[Method]]",
// whose "toString" is the given native function.
KKObjectBase* NewMethodClassStruct(BuiltinRoutine to_string) {
  RValue value;
  RValue_SetUndefined(&value);
  RValue_SetNewObject(&value);
  KKObjectBase* object = value.obj;
  object->flags |= OBJECT_FLAG_EXTENSIBLE;
  object->prototype = nullptr;
  object->class_name = "[[Method]]";
  object->AddObjectMember("toString", JS_NewNativeFunction(to_string, 0, false),
                          JS_PROPERTY_HIDDEN);
  object->get_callback = JS_Object_Get;
  // Registered as a global root so the struct outlives every value that refers to it; nothing here
  // removes the root.
  GC_AddGlobalRoot(object);
  return object;
}

// A script and its code object share one static struct, named after the
// script.
KKObjectBase* ScriptStaticObject(CScript* script) {
  // Made once per script: a struct the code object already holds is reused, so a script and its
  // code never end up with two different static structs; otherwise a fresh one is named after the
  // script.
  if (script->static_object == nullptr) {
    KKObjectBase* object = script->code != nullptr ? script->code->static_object : nullptr;
    if (object == nullptr) {
      object = StaticObject_Create();
      object->class_name = script->name;
    }
    script->static_object = object;
    if (script->code != nullptr) script->code->static_object = object;
  }
  return script->static_object;
}

// The bound self is stored as an object value with no flags; the barrier follows the store so the
// collector sees the new reference.
void SetBoundSelf(CScriptRef* method, KKObjectBase* bound) {
  method->bound_self.obj = bound;
  method->bound_self.flags = 0;
  method->bound_self.kind = KIND_OBJECT;
  GC_WriteBarrier(method, bound);
}

}  // namespace

KKObjectBase* Method_GetPrototype() {
  if (g_MethodPrototype == nullptr) {
    g_MethodPrototype = NewMethodClassStruct(ScriptRef_ToStringBuiltin);
  }
  return g_MethodPrototype;
}

void RValue_SetMethod(RValue* value, CompiledScriptFunction function, CInstance* self) {
  RValue_SetNewScriptRef(value);
  auto* method = static_cast<CScriptRef*>(value->obj);
  if (self != nullptr) SetBoundSelf(method, JS_SelfObject(self));
  ScriptRef_SetCompiled(method, function);
  // A linear search of the script table; a function no script owns gets a method with no static
  // struct and no constructor flag.
  CScript* script = Script_FindByCode(function);
  if (script == nullptr) return;
  // Bit 31 of the code index marks a constructor.
  if (script->code_index < 0) method->flags |= OBJECT_FLAG_CONSTRUCTOR;
  method->static_struct = ScriptStaticObject(script);
  GC_WriteBarrier(method, method->static_struct);
}

void Method_CreateForIndex(RValue* value, int32_t index, KKObjectBase* bound_self) {
  RValue_Free(value);
  if (index == -1) return;
  // Builtin rows come first: index 5, when there are more than 5 rows, gives a native function
  // with row 5's argument count, and the row is marked as referenced.
  if (index >= 0 && index < g_BuiltinFunctionCount) {
    Code_Function_MarkReferenced(index);
    const BuiltinFunctionEntry& row = g_BuiltinFunctions[index];
    RValue_SetObject(value, JS_NewNativeFunction(row.function, row.argument_count, false));
    return;
  }
  // Past the builtin rows, an index with bit 24 (16777216) set names no function.
  if ((index & kNotAFunctionBit) != 0) return;
  // Example: 100003 is script id 3, read straight from the table; 42, if it is not a builtin row,
  // is code entry 42, found by searching the scripts' code objects.
  CScript* script = index < SCRIPT_ID_BASE ? Script_FindByCodeIndex(index)
                                           : Script_Get(index - SCRIPT_ID_BASE);
  if (script == nullptr) return;
  Method_CreateForScript(value, script, bound_self);
}

void Method_CreateForScript(RValue* value, CScript* script, KKObjectBase* bound_self) {
  RValue_Free(value);
  RValue_SetNewScriptRef(value);
  auto* method = static_cast<CScriptRef*>(value->obj);
  method->class_name = "method";
  method->prototype = Method_GetPrototype();
  method->name = script->name;
  method->static_struct = ScriptStaticObject(script);
  GC_WriteBarrier(method, method->static_struct);
  if (script->code_index < 0) method->flags |= OBJECT_FLAG_CONSTRUCTOR;
  // Bytecode scripts are referenced through the script itself; a script with only a compiled entry
  // gets its function; with neither, the method has no code.
  if (script->code != nullptr) {
    method->script = script;
  } else if (script->compiled_entry != nullptr) {
    ScriptRef_SetCompiled(method, script->compiled_entry->function);
  }
  if (bound_self != nullptr) SetBoundSelf(method, bound_self);
}

void ScriptRef_ToString(RValue* result, KKObjectBase* self) {
  const char* name = nullptr;
  // Only script-reference objects carry a name; any other self, or null, yields plain "function".
  if (self != nullptr && self->object_kind == OBJECT_KIND_SCRIPTREF) {
    name = static_cast<CScriptRef*>(self)->name;
  }
  StringBuilder text;
  text.Append("function");
  if (name != nullptr) {
    text.Append(" ");
    text.Append(name);
  }
  RValue_SetString(result, text.data);
  text.Free();
}

// Script identity is tried first, by the script or else by the compiled function's owner, and its
// table position gives the id; only then is a builtin routine matched to its row. Both searches
// are linear.
int32_t Method_GetFunctionId(const RValue* value) {
  if (RValue_Kind(value) != KIND_OBJECT || value->obj == nullptr ||
      value->obj->object_kind != OBJECT_KIND_SCRIPTREF) {
    return -1;
  }
  const auto* method = static_cast<const CScriptRef*>(value->obj);
  const CScript* script = ScriptRef_GetScript(method);
  if (script == nullptr && method->compiled_function != nullptr) {
    script = Script_FindByCode(ScriptRef_GetCompiled(method));
  }
  for (int32_t i = 0; script != nullptr && i < Script_Count(); ++i) {
    if (Script_Get(i) == script) return SCRIPT_ID_BASE + i;
  }
  const BuiltinRoutine builtin = ScriptRef_GetBuiltin(method);
  for (int32_t row = 0; builtin != nullptr && row < g_BuiltinFunctionCount; ++row) {
    if (g_BuiltinFunctions[row].function == builtin) return row;
  }
  return -1;
}

KKObjectBase* StaticObject_Create() { return NewMethodClassStruct(Struct_ToStringBuiltin); }

// Example: 100007 gives script 7's struct when that slot holds a script, otherwise the struct of
// the code object whose index is 7; indices below 100000 give null.
KKObjectBase* Script_GetStaticObject(int32_t index) {
  if (index < SCRIPT_ID_BASE) return nullptr;
  if (CScript* script = Script_Get(index - SCRIPT_ID_BASE)) return ScriptStaticObject(script);
  for (CCode* code = g_CodeList; code != nullptr; code = code->next) {
    if (code->index == index - SCRIPT_ID_BASE) return code->GetStaticObject();
  }
  return nullptr;
}
