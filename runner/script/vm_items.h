// Items of the interpreter stack. Every item takes a whole number of 8-byte
// slots: a float, int or bool item fills the first 4 bytes of a slot of its
// own (little-endian) and the other 4 are zero. With the stack block and
// everything laid on it (arguments, frame records) a multiple of 8 bytes,
// every RValue on the stack is 8-byte aligned: argument arrays go to
// builtins as they lie, and values are worked on in place.
#pragma once

#include <cstdint>
#include <cstring>

#include "runner/foundation/rvalue.h"
#include "runner/script/vm.h"

constexpr int32_t VM_SLOT_SIZE = 8;

static_assert(sizeof(RValue) % VM_SLOT_SIZE == 0 && alignof(RValue) <= VM_SLOT_SIZE,
              "values on the stack keep the slot alignment");
static_assert(sizeof(VMFrameRecord) % VM_SLOT_SIZE == 0 && alignof(VMFrameRecord) <= VM_SLOT_SIZE,
              "frame records keep the slot alignment of what lies below them");
static_assert(VM_STACK_BLOCK_SIZE % VM_SLOT_SIZE == 0 && VM_STACK_GROWTH % VM_SLOT_SIZE == 0,
              "distances from the block's top stay whole slots");

// A scalar item (int, float, bool, double, int64, string pointer). Read and
// written bytewise because one slot holds items of every type in turn; the
// copies compile to single loads and stores.
template <typename T>
inline T VMItem_Get(const uint8_t* item) {
  static_assert(sizeof(T) <= VM_SLOT_SIZE, "scalar items fill one slot");
  T value;
  std::memcpy(&value, item, sizeof value);
  return value;
}
// Writes the whole slot, so a 4-byte item leaves no bytes of an older one.
template <typename T>
inline void VMItem_Set(uint8_t* item, T value) {
  static_assert(sizeof(T) <= VM_SLOT_SIZE, "scalar items fill one slot");
  uint64_t slot = 0;
  std::memcpy(&slot, &value, sizeof value);
  std::memcpy(item, &slot, sizeof slot);
}
template <typename T>
inline uint8_t* VMItem_Push(uint8_t* sp, T value) {
  sp -= VM_SLOT_SIZE;
  VMItem_Set(sp, value);
  return sp;
}
template <typename T>
inline T VMItem_Pop(uint8_t** sp) {
  T value = VMItem_Get<T>(*sp);
  *sp += VM_SLOT_SIZE;
  return value;
}

// The variable item (or argument) at an item address.
inline RValue* VMItem_Value(uint8_t* item) { return reinterpret_cast<RValue*>(item); }
inline const RValue* VMItem_Value(const uint8_t* item) {
  return reinterpret_cast<const RValue*>(item);
}
