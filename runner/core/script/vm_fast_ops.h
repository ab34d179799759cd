// The instructions the prepared loop runs inline, without a handler call:
// the operation chosen for each instruction at preparation, and the inline
// forms. Each inline form does exactly what its handler does, on the items
// and values it was made for (numbers in locals and on the stack, ints,
// bools); anything else (another kind, a tag that does not match, a branch
// target to check, a value with references) makes it decline with nothing
// changed, and the loop calls the instruction's handler instead.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runner/base/int_arith.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_items.h"

// The prepared operation of an instruction; VM_FAST_HANDLER calls the
// prepared handler.
enum VMFastOp : uint8_t {
  VM_FAST_HANDLER = 0,
  VM_FAST_END,             // the entry after the last instruction: the code ends
  VM_FAST_PUSH_IMMEDIATE,  // "push.i"; arg: the immediate
  VM_FAST_PUSH_4,          // "push" of an int, float or bool operand; arg: the operand
  VM_FAST_PUSH_8,          // "push" of a double or int64 operand
  VM_FAST_PUSH_LOCAL,      // "push.l" of a variable; arg: its slot (id - 100000)
  VM_FAST_POP_LOCAL,       // "pop" of a whole variable into a local (DoPopLocal's form); arg: slot
  VM_FAST_CONV_INT,        // "conv" of an int to a variable
  VM_FAST_ADD,             // typed "add", "sub", "mul" of int and variable items
  VM_FAST_SUB,
  VM_FAST_MUL,
  VM_FAST_AND,  // typed "and", "or", "xor" of int and variable items
  VM_FAST_OR,
  VM_FAST_XOR,
  VM_FAST_COMPARE,  // typed "set" of kinds 1-6 on int and variable items
  VM_FAST_BRANCH,   // "b", "bt", "bf"; arg: the target's instruction number, or
  VM_FAST_BRANCH_TRUE,  // -1 for a target the handler checks
  VM_FAST_BRANCH_FALSE,
  VM_FAST_CALL_SCRIPT,  // "call" of a script by number; arg: its index (VM_CallScriptPrepared)
  VM_FAST_RET_VALUE,    // "ret" of a variable from a script call (VM_ReturnValue)
  VM_FAST_OP_COUNT,
};

// One entry per instruction of a prepared form, and one after the last.
struct VMPreparedOp {
  uint8_t op;     // VMFastOp
  uint32_t word;  // the instruction word as prepared
  int32_t at;     // its byte offset; the next entry's is where it ends
  int32_t arg;
};
static_assert(sizeof(VMPreparedOp) == 16, "prepared entries are 16 bytes");

// The operation and argument preparation chooses for the instruction at
// `at` (its operand fits inside the code). map: the offset map of the whole
// code; end_instruction: the number of the entry after the last instruction
// and end_at its offset (the code's size when the code is whole).
void VMFast_Prepare(VMPreparedOp* entry, const uint8_t* code, int32_t size, const int32_t* map,
                    int32_t end_instruction, int32_t end_at);

// The inline forms give the new stack pointer, or null when they decline.
#define VM_FAST_INLINE [[gnu::always_inline]] inline

// What the inline forms read of the running activation, kept in registers
// by the loop and refreshed after every handler call.
struct VMFastFrame {
  uintptr_t tag_bias;  // VMContext::item_tag_bias
  KKObjectBase* locals;
};

inline uint8_t* VMFast_Tags(const VMFastFrame& f, const uint8_t* at) {
  return reinterpret_cast<uint8_t*>(f.tag_bias + (reinterpret_cast<uintptr_t>(at) >> 2));
}

// The kinds a copy or release of which moves no reference and runs nothing:
// their values copy as their 16 bytes.
inline bool VMFast_IsPlainKind(uint32_t kind) {
  switch (kind & KIND_MASK) {
    case KIND_NUMBER:
    case KIND_UNDEFINED:
    case KIND_INT64:
    case KIND_BOOL: return true;
    default: return false;
  }
}

inline bool VMFast_IsValue(const VMFastFrame& f, const uint8_t* at) {
  return VMItem_Tags32(VMFast_Tags(f, at)) == VM_VALUE_TAGS;
}
inline bool VMFast_IsPlainUnit(const VMFastFrame& f, const uint8_t* at) {
  return *VMFast_Tags(f, at) == VM_TAG_PLAIN;
}

// Values move as one 16-byte access: a read of a whole value then takes it
// straight from the store that wrote it, which a value written in parts
// would stall.
typedef long long VMFastValueBits __attribute__((vector_size(16)));
static_assert(sizeof(VMFastValueBits) == sizeof(RValue), "a value is 16 bytes");
inline void VMFast_CopyValue(void* to, const void* from) {
  VMFastValueBits bits;
  std::memcpy(&bits, from, sizeof bits);
  std::memcpy(to, &bits, sizeof bits);
}

// A value made in registers and stored at once: payload, then the flags
// and kind words.
static_assert(std::endian::native == std::endian::little && offsetof(RValue, flags) == 8 &&
                  offsetof(RValue, kind) == 12,
              "a value's second half is its flags, then its kind");
inline void VMFast_PutValue(const VMFastFrame& f, uint8_t* at, uint64_t payload, uint32_t flags,
                            uint32_t kind) {
  const VMFastValueBits bits = {static_cast<long long>(payload),
                                static_cast<long long>(uint64_t(kind) << 32 | flags)};
  std::memcpy(at, &bits, sizeof bits);
  VMItem_SetTags32(VMFast_Tags(f, at), VM_VALUE_TAGS);
}
template <typename T>
inline uint8_t* VMFast_Push(const VMFastFrame& f, uint8_t* sp, T value) {
  sp -= sizeof(T);
  std::memcpy(sp, &value, sizeof value);
  uint8_t* tags = VMFast_Tags(f, sp);
  if constexpr (sizeof(T) == 4) {
    tags[0] = VM_TAG_PLAIN;
  } else {
    VMItem_SetTags16(tags, 0);
  }
  return sp;
}

// "push.l": a counted copy of a local held in the slot array.
VM_FAST_INLINE uint8_t* VMFast_PushLocal(const VMFastFrame& f, uint8_t* sp, int32_t slot) {
  KKObjectBase* locals = f.locals;
  if (locals == nullptr || locals->slots == nullptr) return nullptr;
  if (uint32_t(slot) >= uint32_t(locals->slot_count)) return nullptr;
  const RValue* value = &locals->slots[slot];
  if (!VMFast_IsPlainKind(value->kind)) return nullptr;
  sp -= sizeof(RValue);
  VMFast_CopyValue(sp, value);
  VMItem_SetTags32(VMFast_Tags(f, sp), VM_VALUE_TAGS);
  return sp;
}

// "pop" of a whole plain value into a local whose slot holds no reference.
VM_FAST_INLINE uint8_t* VMFast_PopLocal(const VMFastFrame& f, uint8_t* sp, int32_t slot) {
  KKObjectBase* locals = f.locals;
  if (locals == nullptr || locals->slots == nullptr || !VMFast_IsValue(f, sp)) return nullptr;
  if (uint32_t(slot) >= uint32_t(locals->slot_count)) return nullptr;
  RValue* dest = &locals->slots[slot];
  uint32_t kind;
  std::memcpy(&kind, sp + offsetof(RValue, kind), sizeof kind);
  const uint32_t dest_kind = dest->kind & KIND_MASK;
  if (!VMFast_IsPlainKind(kind) ||
      !(VMFast_IsPlainKind(dest_kind) || dest_kind == KIND_UNSET || dest_kind == KIND_INT32)) {
    return nullptr;
  }
  VMFast_CopyValue(dest, sp);
  VMItem_SetTags32(VMFast_Tags(f, sp), 0);
  return sp + sizeof(RValue);
}

// "conv" of the int on top to a number value ending where the int ended.
VM_FAST_INLINE uint8_t* VMFast_ConvInt(const VMFastFrame& f, uint8_t* sp) {
  if (!VMFast_IsPlainUnit(f, sp)) return nullptr;
  const double number = VMItem_Get<int32_t>(sp);
  sp = sp + sizeof(int32_t) - sizeof(RValue);
  VMFast_PutValue(f, sp, std::bit_cast<uint64_t>(number), 0, KIND_NUMBER);
  return sp;
}

// One operand of the typed instructions: an int item, or a variable item
// holding a number or a bool (which read as doubles). d holds an int's
// value too, exactly.
struct VMFastOperand {
  bool variable;
  int32_t i;
  double d;
  bool IsInt() const { return !variable; }
};

VM_FAST_INLINE bool VMFast_Read(const VMFastFrame& f, uint32_t type, const uint8_t* at,
                        VMFastOperand* out) {
  if (type == VM_TYPE_INT) {
    if (!VMFast_IsPlainUnit(f, at)) return false;
    const int32_t i = VMItem_Get<int32_t>(at);
    *out = VMFastOperand{false, i, double(i)};
    return true;
  }
  if (type != VM_TYPE_VARIABLE || !VMFast_IsValue(f, at)) return false;
  uint32_t kind;
  std::memcpy(&kind, at + offsetof(RValue, kind), sizeof kind);
  kind &= KIND_MASK;
  if (kind != KIND_NUMBER && kind != KIND_BOOL) return false;
  *out = VMFastOperand{true, 0, VMItem_Get<double>(at)};
  return true;
}

// Both operands of a typed two-operand instruction, right at sp, left above
// it; *end is where the left item ends.
VM_FAST_INLINE bool VMFast_ReadPair(const VMFastFrame& f, uint32_t word, const uint8_t* sp,
                            VMFastOperand* left, VMFastOperand* right, uint8_t** end) {
  const uint32_t right_type = VM_FirstType(word);
  const uint32_t left_type = VM_SecondType(word);
  const uint8_t* left_item = sp + VM_OperandSize(right_type);
  if (!VMFast_Read(f, right_type, sp, right) || !VMFast_Read(f, left_type, left_item, left)) {
    return false;
  }
  *end = const_cast<uint8_t*>(left_item) + VM_OperandSize(left_type);
  return true;
}

// The stack's ownership of the variable operands ends as the instruction
// takes them.
inline void VMFast_TakePair(const VMFastFrame& f, const uint8_t* sp, uint32_t word,
                            const VMFastOperand& left, const VMFastOperand& right) {
  if (right.variable) VMItem_SetTags32(VMFast_Tags(f, sp), 0);
  if (left.variable) {
    VMItem_SetTags32(VMFast_Tags(f, sp + VM_OperandSize(VM_FirstType(word))), 0);
  }
}

// The result where the operands lay: a number value when either was a
// variable (its flags word keeps the bytes that lay there), else an int.
inline uint8_t* VMFast_PutNumber(const VMFastFrame& f, uint8_t* end, double d) {
  uint8_t* at = end - sizeof(RValue);
  uint32_t flags;
  std::memcpy(&flags, at + offsetof(RValue, flags), sizeof flags);
  VMFast_PutValue(f, at, std::bit_cast<uint64_t>(d), flags, KIND_NUMBER);
  return at;
}

// "add", "sub", "mul": doubles with anything give a double, two ints an
// int (wrapping).
template <typename Real, typename Int>
VM_FAST_INLINE uint8_t* VMFast_Arith(const VMFastFrame& f, uint32_t word, uint8_t* sp, Real real,
                                     Int int32) {
  VMFastOperand l, r;
  uint8_t* end;
  if (!VMFast_ReadPair(f, word, sp, &l, &r, &end)) return nullptr;
  VMFast_TakePair(f, sp, word, l, r);
  if (l.IsInt() && r.IsInt()) return VMFast_Push(f, end, int32(l.i, r.i));
  // Otherwise one of them is a variable: the result is one too.
  return VMFast_PutNumber(f, end, real(l.d, r.d));
}

// "and", "or", "xor": doubles take part truncated to int64 and give the
// double of the 64-bit result; two ints give an int.
template <typename Op>
VM_FAST_INLINE uint8_t* VMFast_Bitwise(const VMFastFrame& f, uint32_t word, uint8_t* sp, Op op) {
  VMFastOperand l, r;
  uint8_t* end;
  if (!VMFast_ReadPair(f, word, sp, &l, &r, &end)) return nullptr;
  VMFast_TakePair(f, sp, word, l, r);
  if (l.IsInt() && r.IsInt()) return VMFast_Push(f, end, int32_t(op(int64_t(l.i), int64_t(r.i))));
  return VMFast_PutNumber(f, end, double(op(IntArith_TruncInt64(l.d), IntArith_TruncInt64(r.d))));
}

// "set" of kinds 1-6: the difference of the two numbers against the math
// epsilon; a bool item takes the operands' place.
VM_FAST_INLINE uint8_t* VMFast_Compare(const VMFastFrame& f, uint32_t word, uint8_t* sp) {
  VMFastOperand l, r;
  uint8_t* end;
  if (!VMFast_ReadPair(f, word, sp, &l, &r, &end)) return nullptr;
  VMFast_TakePair(f, sp, word, l, r);
  // Exact for two ints. Two equal infinities are equal.
  double d = l.d - r.d;
  if (d != d && l.d == r.d) d = 0.0;
  const double e = Math_GetEpsilon();
  bool result;
  switch (VM_Mode(word)) {
    case 1: result = d < -e; break;
    case 2: result = d <= e; break;
    case 3: result = d >= -e && d <= e; break;
    case 4: result = d < -e || d > e; break;
    case 5: result = d >= -e; break;
    default: result = d > e; break;
  }
  return VMFast_Push<int32_t>(f, end, result ? 1 : 0);
}
