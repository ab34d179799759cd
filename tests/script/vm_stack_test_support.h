// Typed items of the interpreter stack for tests that run handlers on a
// stack buffer of their own: what an item holds, and writing it below the
// stack pointer in the stack's layout.
#pragma once

#include <cstdint>
#include <cstring>

#include "runner/foundation/ref_string.h"
#include "runner/foundation/rvalue.h"
#include "runner/script/vm.h"

namespace vm_stack_test {

// An item to push: its type and the value it holds.
struct Item {
  uint32_t type;
  double d = 0;
  int64_t l = 0;
  const char* text = nullptr;  // string items and variables holding strings
  RValue value = {};           // other variables
  bool variable_string = false;
};

inline Item D(double x) { return {VM_TYPE_DOUBLE, x}; }
inline Item F(float x) { return {VM_TYPE_FLOAT, x}; }
inline Item I(int32_t x) { return {VM_TYPE_INT, 0, x}; }
inline Item L(int64_t x) { return {VM_TYPE_INT64, 0, x}; }
inline Item B(int32_t x) { return {VM_TYPE_BOOL, 0, x}; }
// A string item; a null text makes an item without a record.
inline Item S(const char* text) { return {VM_TYPE_STRING, 0, 0, text}; }
inline Item V(RValue value) { return {VM_TYPE_VARIABLE, 0, 0, nullptr, value}; }
// A variable holding a new string.
inline Item VS(const char* text) { return {VM_TYPE_VARIABLE, 0, 0, text, {}, true}; }

// Writes n bytes as an item of the type below sp; gives the new sp. The
// item takes the stack's size for its type: a 4-byte value fills the first
// half of its slot and the rest is zero.
inline uint8_t* PushBytes(uint8_t* sp, uint32_t type, const void* bytes, size_t n) {
  const auto size = size_t(VM_OperandSize(type));
  sp -= size;
  std::memset(sp, 0, size);
  std::memcpy(sp, bytes, n);
  return sp;
}

// Pushes the item; string items get a record of their own (count 1), and
// so do variables made by VS. Types without a stack item push nothing.
inline uint8_t* PushItem(uint8_t* sp, const Item& item) {
  switch (item.type) {
    case VM_TYPE_DOUBLE: return PushBytes(sp, item.type, &item.d, 8);
    case VM_TYPE_FLOAT: {
      float f = float(item.d);
      return PushBytes(sp, item.type, &f, 4);
    }
    case VM_TYPE_INT:
    case VM_TYPE_BOOL: {
      int32_t i = int32_t(item.l);
      return PushBytes(sp, item.type, &i, 4);
    }
    case VM_TYPE_INT64: return PushBytes(sp, item.type, &item.l, 8);
    case VM_TYPE_STRING: {
      RefCountedString* s = item.text != nullptr ? RefCountedString_FromText(item.text) : nullptr;
      return PushBytes(sp, item.type, &s, 8);
    }
    case VM_TYPE_VARIABLE: {
      RValue v = item.value;
      if (item.variable_string) RValue_InitString(&v, item.text);
      return PushBytes(sp, item.type, &v, 16);
    }
    default: return sp;
  }
}

}  // namespace vm_stack_test
