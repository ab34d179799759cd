// Array.prototype: its methods and the set-up of the prototype, the `Array`
// constructor and "Array" on the global object.
//
// Generic methods (toString, toLocaleString, join, pop, push with other than
// one argument, reverse, shift, slice, splice) work on any object through
// "length" and numeric property names; concat reads Array objects through
// their stores and converts everything else to a string; store methods
// (indexOf, lastIndexOf, sort, unshift, push of one value and the iteration
// methods) work on an Array object's element store and raise a TypeError on
// any other `this`.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// Called once by the global set-up, after the Object and Function
// prototypes exist.
void JS_InitArrayPrototype();

void JS_Array_ToString(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                       RValue* args);
void JS_Array_ToLocaleString(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                             RValue* args);
void JS_Array_Concat(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_Join(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_Pop(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_Push(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_Reverse(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
void JS_Array_Shift(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_Slice(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_Splice(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_Unshift(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
void JS_Array_IndexOf(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
void JS_Array_LastIndexOf(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                          RValue* args);

// The iteration methods: callback (element, index, array), or (accumulator,
// element, index, array) for the reductions.
void JS_Array_Every(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_Some(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_ForEach(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
void JS_Array_Map(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_Filter(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_Reduce(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Array_ReduceRight(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                          RValue* args);
