// Function objects of the struct runtime: calling any function object from
// native code, arguments objects, [[HasInstance]] and [[Construct]], and the
// native function objects the runtime makes (the Function prototype's
// methods are in runner/core/script/js_function_prototype.h).
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/kk_object.h"

class CCode;
class CInstance;
class CScriptRef;
struct RValue;

enum class VMFunctionCall {
  // A call: the arguments are padded with undefined to the function's
  // "length", and locals that an arguments object may reach are kept.
  kCall,
  // A getter or setter: the arguments as given.
  kAccessor,
};

// The interpreter's part in calling a function object whose script is
// bytecode, installed by the interpreter at start-up; until then no
// function has bytecode to run.
struct FunctionScriptServices {
  // The function's bytecode, or null.
  CCode* (*script_code)(const CScriptRef* function);
  void (*run)(CScriptRef* function, CCode* code, CInstance* self, CInstance* other, RValue* result,
              int32_t argc, RValue* args, VMFunctionCall call);
};
extern FunctionScriptServices g_FunctionScriptServices;

inline bool JS_IsFunctionObject(const KKObjectBase* object) {
  return object != nullptr && object->IsFunction();
}

// Calls a function object: its bound self, when it has one, replaces self;
// a native function gets the values, a compiled one pointers to them. 0, or
// 2 when a script exception is unwinding.
int JS_CallFunction(CInstance* self, CInstance* other, RValue* result, KKObjectBase* function,
                    int32_t argc, RValue* args);
// 1 when the value is not a function object, else JS_CallFunction with
// other = self.
int JS_CallMethodValue(CInstance* self, RValue* result, const RValue* function, int32_t argc,
                       RValue* args);

// out (its old content released) becomes a new arguments object over the
// values: "length", "callee" unless strict, and the element store in
// internal slot 1, padded with undefined to the function's "length".
void JS_CreateArgumentsObject(RValue* out, KKObjectBase* function, int32_t argc, RValue* args,
                              bool strict);
// [[HasInstance]]: 0 false, 1 true, 2 the function's prototype slot holds no
// object (a TypeError for the caller).
int JS_HasInstance(KKObjectBase* function, const RValue* value);

// [[Construct]] entries (self = the function object).
void JS_ConstructScriptFunction(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                RValue* args);
void JS_DefaultConstruct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                         RValue* args);

// A function object around a native function: class "Function", Function
// prototype, default callbacks, "length" with flag word 0.
CScriptRef* JS_NewNativeFunction(BuiltinRoutine function, int32_t length, bool constructible);
// A bare function object around a builtin-variable getter or setter, which
// getter and setter calls of accessors call as such.
CScriptRef* JS_NewCppBuiltinFunction(void* function, int32_t length);
