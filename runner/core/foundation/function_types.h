// The two native calling conventions of script-callable code: builtins
// write into a result value, compiled script functions return one.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;
class KKObjectBase;

// Self and other of a call are instances or any other script object; the
// object base sits at the start of every such class.
inline KKObjectBase* JS_SelfObject(CInstance* self) {
  return reinterpret_cast<KKObjectBase*>(self);
}
inline CInstance* JS_AsSelf(KKObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// Arguments are count contiguous values; the result arrives undefined.
using BuiltinRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                          RValue* args);
// Arguments are count pointers to values; the result reference is returned.
using CompiledScriptFunction = RValue& (*)(CInstance* self, CInstance* other, RValue& result,
                                      int32_t argc, RValue** args);
