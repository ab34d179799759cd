// The method object (`CScriptRef`, declared with the object base because
// marking reads its fields): typed access to its untyped function fields,
// and the callback type of [[HasInstance]].
#pragma once

#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/kk_object.h"

class CScript;

// [[HasInstance]] of a function object: 0 false, 1 true, 2 the caller raises
// a TypeError.
using JSHasInstanceCallback = int (*)(KKObjectBase* function, const RValue* value);

inline CScript* ScriptRef_GetScript(const CScriptRef* f) {
  return static_cast<CScript*>(f->script);
}
inline BuiltinRoutine ScriptRef_GetBuiltin(const CScriptRef* f) {
  return reinterpret_cast<BuiltinRoutine>(f->builtin_function);
}
inline void ScriptRef_SetBuiltin(CScriptRef* f, BuiltinRoutine routine) {
  f->builtin_function = reinterpret_cast<void*>(routine);
}
inline CompiledScriptFunction ScriptRef_GetCompiled(const CScriptRef* f) {
  return reinterpret_cast<CompiledScriptFunction>(f->compiled_function);
}
inline void ScriptRef_SetCompiled(CScriptRef* f, CompiledScriptFunction function) {
  f->compiled_function = reinterpret_cast<void*>(function);
}
inline JSHasInstanceCallback ScriptRef_GetHasInstance(const CScriptRef* f) {
  return reinterpret_cast<JSHasInstanceCallback>(f->has_instance_callback);
}
inline void ScriptRef_SetHasInstance(CScriptRef* f, JSHasInstanceCallback callback) {
  f->has_instance_callback = reinterpret_cast<void*>(callback);
}
// [[Construct]] has the builtin signature, with the function object as self.
inline BuiltinRoutine ScriptRef_GetConstruct(const CScriptRef* f) {
  return reinterpret_cast<BuiltinRoutine>(f->construct_callback);
}
inline void ScriptRef_SetConstruct(CScriptRef* f, BuiltinRoutine routine) {
  f->construct_callback = reinterpret_cast<void*>(routine);
}
