// The script array object: items shared by reference count with
// copy-on-write for their owner, lifetime left to the collector.
#pragma once

#include <cstdint>

#include "runner/core/foundation/kk_object.h"

struct RefDynamicArrayOfRValue : public KKObjectBase {
  RefDynamicArrayOfRValue();
  ~RefDynamicArrayOfRValue() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  void Free(bool keep_map) override;
  void FreeWithContext(bool keep_map, GCFreeContext* context) override;

  // The new count. The count says whether a write may happen in place; it
  // does not decide the array's lifetime.
  int32_t IncRef() { return ++refcount; }
  int32_t DecRef();
  // Takes CurrentArrayOwner when the array has no owner yet.
  void ClaimOwner();
  // No bounds test.
  RValue* GetItem(int32_t i) { return &items[i]; }
  int32_t GetLength() const { return length; }

  int32_t refcount = 0;
  int32_t array_flags = 0;  // bit 0: immutable
  RValue* items = nullptr;  // one memory-manager block, or null
  void* owner = nullptr;    // copy-on-write owner stamp; null = none yet
  int32_t array_visit_stamp = 0;
  int32_t length = 0;
};

constexpr int32_t ARRAY_FLAG_IMMUTABLE = 0x1;

// The running function's self: the owner stamp of arrays it writes.
extern void* CurrentArrayOwner;

// Count 1, no owner, no items.
RefDynamicArrayOfRValue* Array_New();

class CInstance;

// Count 1, the given owner and a copy of every item; the source loses the
// reference of the holder that asked for the copy. Null gives null.
RefDynamicArrayOfRValue* Array_CopyForOwner(RefDynamicArrayOfRValue* array, void* owner);

// The item for compiled code's a[i] = x: the array is copied when shared
// with another owner, a value that holds none becomes a new array, and the
// array grows to i + 1 items (new ones are the number 0). Null for i < 0.
RValue* RValue_GetWritableElement(RValue* value, int32_t index);
// Item i of an array value when it exists, else null; an unset value
// reports "ARRAY argument is unset".
RValue* RValue_TryArrayElement(RValue* value, int32_t index);
// Reads item `index` (or the whole value for WHOLE_VALUE_INDEX) into
// result. With create the item is made an array and result is an element
// reference to it (below) for the caller to write through; with create and
// grow the array grows to reach the index. False, with the index-error
// record filled and result the number 0, when the index is outside the
// array.
bool RValue_GetIndexed(RValue* result, RValue* source, CInstance* self, int32_t index, bool create,
                       bool grow);
// Stores value as item `index` of dest (or as dest itself), copying a shared
// array of another owner first.
void RValue_SetIndexed(RValue* dest, const RValue* value, CInstance* self, int32_t index);
// Stores value as item `index` of the array that array_value holds, growing
// it; value may be an item of the same array.
void Array_SetElement(RValue* array_value, const RValue* value, CInstance* self, int32_t index);
// 0 when both have the same length and equal items, nested arrays compared
// by this rule and other items by the value comparison with the math
// epsilon.
int32_t Array_Compare(const RValue* a, const RValue* b);

void Array_SetCurrentOwner(void* owner);

// Filled by reads outside an array and by negative writes, for the caller to
// report; only meaningful right after the access that set it.
struct ArrayIndexError {
  uint8_t index_error;
  uint8_t no_instance;  // set by variable access when a target names no instance
  int32_t index;
  int32_t zero;
  int32_t length;
  int32_t minus_one;
};
extern ArrayIndexError g_ArrayIndexError;

// The object whose member variable access is reading or writing: the
// container of arrays that a read creates. Null outside such an access.
extern KKObjectBase* g_CurrentAccessObject;
// The outer array of the last read with the create flag: the container the
// interpreter pushes while it writes the item.
extern RefDynamicArrayOfRValue* g_CurrentArrayContainer;
// The container the interpreter set aside ("savearef") while it works out
// an index, until it takes it back ("restorearef").
extern RefDynamicArrayOfRValue* g_SavedArrayContainer;

// Element references: ptr values whose payload is the address of an array
// item, made for a write through the item (the interpreter's element reads
// and "pushac", array_get by reference). Each is recorded with its array and
// index until the collector's next step, and only a recorded one is
// followed: following finds the item by its index again, so a reference
// survives its array growing, and names nothing once the item is gone, the
// collector has stepped, or the ptr was never one (a number made a ptr, a
// buffer's address).
void RValue_SetElementRef(RValue* v, RefDynamicArrayOfRValue* array, int32_t index);
// The item the element reference names now, or null.
RValue* RValue_ElementRefTarget(const RValue* v);
// Forgets every element reference and the containers of the chains in
// progress; the collector calls it before it may free arrays.
void Array_ForgetReferences();

// The array state of the running code back to its start: no owner, no
// containers, no access object, no index error.
void Array_ResetState();
