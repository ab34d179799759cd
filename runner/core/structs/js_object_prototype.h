// The `Object` constructor with its functions and the Object prototype with
// its methods: the root of every prototype chain of the struct runtime.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// `Object` called as a function and constructed.
void JS_Object_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Object_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                         RValue* args);

// Makes the Object prototype and the `Object` constructor, links the
// Function prototype to it and adds "Object" to the global object when it
// exists.
void JS_InitObjectPrototype();
