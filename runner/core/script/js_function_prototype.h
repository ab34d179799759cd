// The Function prototype: its methods and the `Function` constructor. They
// sit above the struct runtime because toString names a function's script.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// Function.prototype.apply, call, bind and toString (self = the function).
void JS_Function_Apply(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                       RValue* args);
void JS_Function_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
void JS_Function_ToString(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                          RValue* args);
// A new function object with the function's members and code, "length"
// less the bound arguments, the this value (first argument) as its bound
// self and the further arguments in its "[[BoundArgs]]" Array object, which
// the interpreter's calls put before the call's own arguments.
void JS_Function_Bind(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);

// Builds the Function prototype (apply, call, bind, toString) and the
// `Function` constructor, added to the global object when it exists.
void JS_InitFunctionPrototype();
