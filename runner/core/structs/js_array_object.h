// Array objects of the struct runtime (not the script arrays of array.h):
// their layout, creation, the `Array` constructor and `isArray`, the
// "length" accessor, the element store's indexed write, and the element
// access callbacks through which numeric property names reach the store.
//
// An Array object keeps in internal slot 1 its element store: an object
// whose slot array holds the elements in index order, its slot count being
// the array's length (holes included) and its slot capacity the allocated
// slots. Holes, and every slot from the length up to the capacity, are
// unset.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class KKObjectBase;
class CInstance;

// The store's slot count is an int32: lengths beyond it are refused.
constexpr int64_t JS_ARRAY_MAX_LENGTH = INT32_MAX;

// result (its old content released) becomes a new, empty Array object with
// room for `capacity` elements (negative counts as 0).
void JS_NewArrayObject(RValue* result, CInstance* self, CInstance* other, int32_t capacity);

// The element store of an Array object, or null for anything else.
KKObjectBase* JS_Array_GetStore(KKObjectBase* object);

// The `Array` constructor, called or constructed alike.
void JS_Array_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args);
// `isArray`: true for an object value of class "Array".
void JS_Array_IsArray(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
// Getter of "length": out (overwritten) becomes the store's length, 0 for
// anything but an Array object.
void JS_Array_GetLength(RValue* out, KKObjectBase* object);
// Setter of "length" (self = the array): truncates or extends the store.
void JS_Array_SetLength(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args);

// Writes a copy of the value at the index with flag word 6, growing the
// store by half its capacity (at least to index + 1). False, and nothing
// written, for an index outside 0 .. JS_ARRAY_MAX_LENGTH - 1.
bool JS_ArrayStore_Put(KKObjectBase* store, int64_t index, const RValue* value);

// Element access. A numeric name is made only of decimal digits (the empty
// name reads as index 0). Get callbacks give borrowed views, as the default
// one does.
void JS_Array_GetCallback(KKObjectBase* object, RValue* out, const char* name);
int JS_Array_PutCallback(KKObjectBase* object, const char* name, RValue* descriptor,
                         bool throw_flag);
// [[Put]] of an Array object's existing property: numeric names go to the
// store, others to the first put callback along the chain.
int JS_Array_PutByName(KKObjectBase* object, const RValue* value, const char* name);
// The element at the key (an Array object) or the own member named by the
// key's text (other objects); true when found. A key outside the store
// gives undefined, a hole unset.
bool JS_Array_GetIndexed(const RValue* object, const RValue* key, RValue* out);
// An Array object and a number key with an integral value >= 0: the store's
// indexed write. False when nothing was written.
bool JS_Array_PutIndexed(const RValue* object, const RValue* key, const RValue* value);

// Arguments objects: numeric names below the store length read elements;
// writes to such names replace the element.
void JS_Arguments_GetCallback(KKObjectBase* object, RValue* out, const char* name);
int JS_Arguments_PutByName(KKObjectBase* object, const RValue* value, const char* name);
