// Method values, method text and static structs.
#include "runner/foundation/method.h"

#include "runner/foundation/gc.h"
#include "runner/foundation/gc_container.h"
#include "runner/foundation/kk_object.h"
#include "runner/foundation/ref_string.h"
#include "runner/foundation/script_ref.h"
#include "runner/script/script_table.h"
#include "runner/structs/js_function.h"
#include "runner/structs/js_object.h"

namespace {

// Scripts name their static struct after themselves.
KKObjectBase* ScriptStaticObject(CScript* script) {
  // The static struct is made on first request and cached on the script. Its class name is the
  // script's name instead of "[[Method]]".
  if (script->static_object == nullptr) {
    KKObjectBase* object = StaticObject_Create();
    object->class_name = script->name;
    script->static_object = object;
  }
  return script->static_object;
}

// The first script, in index order, whose compiled entry is the function.
CScript* ScriptOfFunction(PFUNC_YYGMLScript function) {
  // This scans every script on each call and returns the lowest index that matches.
  int32_t count = Script_Count();
  for (int32_t i = 0; i < count; ++i) {
    CScript* script = Script_Get(i);
    if (script != nullptr && script->compiled_entry != nullptr &&
        script->compiled_entry->function == function) {
      return script;
    }
  }
  return nullptr;
}

}  // namespace

void RValue_SetMethod(RValue* value, PFUNC_YYGMLScript function, CInstance* self) {
  RValue_SetNewScriptRef(value);
  auto* method = static_cast<CScriptRef*>(value->pObj);
  if (self != nullptr) {
    // The instance is bound through its struct view. The barrier is raised once the method holds
    // that pointer.
    KKObjectBase* bound = JS_SelfObject(self);
    method->bound_self.pObj = bound;
    method->bound_self.flags = 0;
    method->bound_self.kind = VALUE_OBJECT;
    GC_WriteBarrier(method, bound);
  }
  ScriptRef_SetCompiled(method, function);
  CScript* script = ScriptOfFunction(function);
  // A function with no script behind it gets no static struct and no constructor flag.
  if (script == nullptr) return;
  // Bit 31 of the code index marks a constructor.
  if (script->code_index < 0) method->flags |= OBJECT_FLAG_CONSTRUCTOR;
  method->static_struct = ScriptStaticObject(script);
  GC_WriteBarrier(method, method->static_struct);
}

void ScriptRef_ToString(RValue* result, KKObjectBase* self) {
  const char* name = nullptr;
  // A self that is null, or that is not a method, gives plain "function".
  if (self != nullptr && self->object_kind == OBJECT_KIND_SCRIPTREF) {
    name = static_cast<CScriptRef*>(self)->name;
  }
  StringBuilder text;
  text.Append("function");
  if (name != nullptr) {
    text.Append(" ");
    text.Append(name);
  }
  // The builder's text is released only after the string value has been made from it.
  RValue_SetString(result, text.data);
  text.Free();
}

KKObjectBase* StaticObject_Create() {
  RValue value;
  // The value starts undefined because RValue_SetNewObject releases the old content first. A local
  // left uninitialized would be released as garbage.
  RValue_SetUndefined(&value);
  RValue_SetNewObject(&value);
  KKObjectBase* object = value.pObj;
  object->flags |= OBJECT_FLAG_EXTENSIBLE;
  // With no prototype, member lookups end at this struct.
  object->prototype = nullptr;
  object->class_name = "[[Method]]";
  object->AddObjectMember("toString", JS_NewNativeFunction(Struct_ToStringBuiltin, 0, false),
                          JS_PROPERTY_HIDDEN);
  object->get_callback = JS_Object_Get;
  // The struct is registered as a global root, so the collector keeps it for the rest of the run.
  GC_AddGlobalRoot(object);
  return object;
}

KKObjectBase* Script_GetStaticObject(int32_t index) {
  // Numbers below SCRIPT_ID_BASE are builtins. The number SCRIPT_ID_BASE + 3 looks up script 3.
  if (index < SCRIPT_ID_BASE) return nullptr;
  CScript* script = Script_Get(index - SCRIPT_ID_BASE);
  return script != nullptr ? ScriptStaticObject(script) : nullptr;
}
