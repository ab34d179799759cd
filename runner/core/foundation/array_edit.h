// Changing the length of a script array in place: resize, pop, opening and
// closing runs of items, and the range copy of array_copy. Released items
// lose their references (owned pointers are deleted); new items are the
// number 0. None of these copies the array for another owner: they change
// the array they are given.
#pragma once

#include <cstdint>

struct RValue;
struct RefDynamicArrayOfRValue;

// n < 0 counts as 0.
void Array_Resize(RefDynamicArrayOfRValue* array, int32_t n);
// The last item moves into out (released first); out is undefined for an
// empty array.
void Array_Pop(RefDynamicArrayOfRValue* array, RValue* out);
// count new items (the number 0) before index, which must be 0 .. length.
void Array_OpenGap(RefDynamicArrayOfRValue* array, int32_t index, int32_t count);
// Removes up to count items from index (0 .. length); the rest move down.
void Array_RemoveRange(RefDynamicArrayOfRValue* array, int32_t index, int32_t count);
// dest[dest_index + k] = src[src_index + k] for the k in 0 .. count - 1
// where the source item exists and the destination index is not negative,
// from the last k down; dest grows as needed. Within one array the copy
// reads the source as it was before the first write.
void Array_CopyRange(RefDynamicArrayOfRValue* dest, int32_t dest_index,
                     RefDynamicArrayOfRValue* src, int32_t src_index, int32_t count);
