// The array builtins, registered by the math family's registrar, and the
// checked element access that compiled code calls directly. Where an
// argument may be an array variable passed by reference (a by-reference
// ptr, rvalue.h), the builtin works on the referenced value.
#pragma once

#include <cstdint>

#include "runner/core/foundation/function_types.h"

struct RValue;

// The array_get read: a value that is not a non-null array gives undefined;
// an index outside the array reports. By reference, the element (made an
// array when it is not one) comes back as a by-reference ptr to it.
RValue& Array_GetChecked(RValue& result, RValue* array, int32_t index, bool by_reference);
// The array_set write, in place (the array grows to index + 1).
void Array_SetChecked(RValue* array, int32_t index, const RValue* value);
// The array_set_2D write: array[i][j] = value, array[i] made an array when it
// is not one.
void Array_Set2D(RValue* array, int32_t i, int32_t j, const RValue* value);

void F_ArrayLength(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayLength2D(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args);
void F_ArrayHeight2D(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args);
void F_ArrayGet(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySet(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySetPre(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySetPost(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayGet2D(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySet2D(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySet2DPre(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args);
void F_ArraySet2DPost(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
void F_ArrayEquals(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayCreate(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayCopy(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayResize(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayPush(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayPop(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayInsert(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayDelete(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySort(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySetOwner(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                     RValue* args);
