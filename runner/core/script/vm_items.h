// Items of the interpreter stack, in the stored layout that bytecode's byte
// counts are written for: float, int and bool items take 4 bytes; double,
// int64 and string items 8; variables 16. Items lie on any 4-byte boundary,
// so every item is read and written bytewise.
//
// Bytecode is untrusted, and its items carry no type: each 4-byte unit of
// the stack has a tag byte in the context's tag array that says what the
// last write left there. A variable or string item is tagged while the
// stack owns its references, and only then; reading an item checks the
// tags of its units against its type, taking it clears them, and every
// move of stack bytes moves their tags along. Frame records are guard
// units that match no item, so no read reaches past the running call's
// operand stack. A forged or misread item is a fatal error, not a pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/vm.h"

struct RefCountedString;

constexpr int32_t VM_UNIT_SIZE = 4;
constexpr int32_t VM_VALUE_SIZE = int32_t(sizeof(RValue));

// Tags of the 4-byte units. A multi-unit item numbers its units, so an item
// read from the middle of another matches nothing.
enum VMItemTag : uint8_t {
  VM_TAG_PLAIN = 0x00,   // float, int, bool, double and int64 items; bytes no one owns
  VM_TAG_VALUE = 0x10,   // units 0x10-0x13: a variable item
  VM_TAG_STRING = 0x20,  // units 0x20-0x21: a string item
  VM_TAG_WITH = 0x30,    // units 0x30 + 2 * role, + 1: a word of a with frame
  VM_TAG_PAD = 0xFE,     // the 4 bytes above an argument array moved to alignment
  VM_TAG_GUARD = 0xFF,   // frame records and the block's top: never an item
};

// The words of a with frame, by what they hold.
enum VMWithRole : uint8_t {
  VM_WITH_SINGLE_MARK = 0,  // 0: a single frame (or the rest of a pair)
  VM_WITH_SECOND = 1,       // the second instance of a pair frame
  VM_WITH_LIST_MARK = 2,    // -1: a list frame
  VM_WITH_CURSOR = 3,
  VM_WITH_LIST = 4,  // the list's base, freed with the frame
  VM_WITH_OTHER = 5,
  VM_WITH_SELF = 6,
};

constexpr uint32_t VM_VALUE_TAGS = 0x13121110u;
constexpr uint16_t VM_STRING_TAGS = 0x2120u;
inline constexpr uint16_t VM_WithTags(VMWithRole role) {
  return uint16_t((VM_TAG_WITH + 2 * role) | (VM_TAG_WITH + 2 * role + 1) << 8);
}

// The tag of the unit at an address of the context's stack block.
inline uint8_t* VMItem_Tags(const VMContext* context, const uint8_t* at) {
  return reinterpret_cast<uint8_t*>(context->item_tag_bias +
                                    (reinterpret_cast<uintptr_t>(at) >> 2));
}
// The context's stack block of `size` bytes and its tag array.
inline void VMStack_Use(VMContext* context, uint8_t* block, uint8_t* tags, int32_t size) {
  context->stack_block = block;
  context->stack_size = size;
  context->item_tag_bias =
      reinterpret_cast<uintptr_t>(tags) - (reinterpret_cast<uintptr_t>(block) >> 2);
}
// The tag array of the context's stack block.
inline uint8_t* VMStack_Tags(const VMContext* context) {
  return VMItem_Tags(context, context->stack_block);
}
inline uint16_t VMItem_Tags16(const uint8_t* tags) {
  uint16_t t;
  std::memcpy(&t, tags, sizeof t);
  return t;
}
inline uint32_t VMItem_Tags32(const uint8_t* tags) {
  uint32_t t;
  std::memcpy(&t, tags, sizeof t);
  return t;
}
inline void VMItem_SetTags16(uint8_t* tags, uint16_t t) { std::memcpy(tags, &t, sizeof t); }
inline void VMItem_SetTags32(uint8_t* tags, uint32_t t) { std::memcpy(tags, &t, sizeof t); }

// Whether an item of the type (a VMDataType) lies at `at`: plain units for
// the plain types, a whole variable or string item for those. Types without
// a stack item always match.
inline bool VMItem_Is(const VMContext* context, const uint8_t* at, uint32_t type) {
  const uint8_t* tags = VMItem_Tags(context, at);
  switch (type) {
    case VM_TYPE_FLOAT:
    case VM_TYPE_INT:
    case VM_TYPE_BOOL: return tags[0] == VM_TAG_PLAIN;
    case VM_TYPE_DOUBLE:
    case VM_TYPE_INT64: return VMItem_Tags16(tags) == 0;
    case VM_TYPE_VARIABLE: return VMItem_Tags32(tags) == VM_VALUE_TAGS;
    case VM_TYPE_STRING: return VMItem_Tags16(tags) == VM_STRING_TAGS;
    default: return true;
  }
}

// The fatal error of an instruction whose items are not on the stack as its
// word says; gives false.
bool VMItem_Mismatch(VMContext* context, const char* operation, uint32_t type);

// Whether items of the given types lie one above the other from `at`; when
// not, the fatal error naming the operation. Check all of an instruction's
// items before taking any.
inline bool VMItem_Expect(VMContext* context, const uint8_t* at, const char* operation,
                          uint32_t type) {
  return VMItem_Is(context, at, type) || VMItem_Mismatch(context, operation, type);
}
inline bool VMItem_Expect(VMContext* context, const uint8_t* at, const char* operation,
                          uint32_t first, uint32_t second) {
  return VMItem_Expect(context, at, operation, first) &&
         VMItem_Expect(context, at + VM_OperandSize(first), operation, second);
}

// Raw bytes of a scalar item (after its check).
template <typename T>
inline T VMItem_Get(const uint8_t* item) {
  T value;
  std::memcpy(&value, item, sizeof value);
  return value;
}
// A plain item (float, int, bool, double or int64) written, tags included.
template <typename T>
inline void VMItem_Put(const VMContext* context, uint8_t* at, T value) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8, "plain items are 4 or 8 bytes");
  std::memcpy(at, &value, sizeof value);
  uint8_t* tags = VMItem_Tags(context, at);
  if constexpr (sizeof(T) == 4) {
    tags[0] = VM_TAG_PLAIN;
  } else {
    VMItem_SetTags16(tags, 0);
  }
}
template <typename T>
inline uint8_t* VMItem_Push(const VMContext* context, uint8_t* sp, T value) {
  sp -= sizeof(T);
  VMItem_Put(context, sp, value);
  return sp;
}
// A plain item popped (after its check).
template <typename T>
inline T VMItem_Pop(uint8_t** sp) {
  T value = VMItem_Get<T>(*sp);
  *sp += sizeof(T);
  return value;
}

// Variable items. Get copies the 16 bytes (the stack keeps the references);
// Take also ends the stack's ownership; Put writes a value the stack then
// owns.
inline RValue VMItem_GetValue(const uint8_t* at) {
  RValue value;
  std::memcpy(static_cast<void*>(&value), at, sizeof value);
  return value;
}
inline RValue VMItem_TakeValue(const VMContext* context, const uint8_t* at) {
  VMItem_SetTags32(VMItem_Tags(context, at), 0);
  return VMItem_GetValue(at);
}
inline void VMItem_PutValue(const VMContext* context, uint8_t* at, const RValue& value) {
  std::memcpy(at, static_cast<const void*>(&value), sizeof value);
  VMItem_SetTags32(VMItem_Tags(context, at), VM_VALUE_TAGS);
}
inline uint8_t* VMItem_PushValue(const VMContext* context, uint8_t* sp, const RValue& value) {
  sp -= sizeof value;
  VMItem_PutValue(context, sp, value);
  return sp;
}
// A variable item of the kind and payload that ends at `end`; its flags word
// keeps the bytes that lay there, as the typed instructions leave it.
inline uint8_t* VMItem_PutPayload(const VMContext* context, uint8_t* end, uint32_t kind,
                                  const void* payload) {
  uint8_t* at = end - sizeof(RValue);
  std::memcpy(at + offsetof(RValue, i64), payload, sizeof(int64_t));
  std::memcpy(at + offsetof(RValue, kind), &kind, sizeof kind);
  VMItem_SetTags32(VMItem_Tags(context, at), VM_VALUE_TAGS);
  return at;
}

// String items: a record pointer, null for no text.
inline RefCountedString* VMItem_GetString(const uint8_t* at) {
  return VMItem_Get<RefCountedString*>(at);
}
inline RefCountedString* VMItem_TakeString(const VMContext* context, const uint8_t* at) {
  VMItem_SetTags16(VMItem_Tags(context, at), 0);
  return VMItem_GetString(at);
}
inline void VMItem_PutString(const VMContext* context, uint8_t* at, RefCountedString* record) {
  std::memcpy(at, &record, sizeof record);
  VMItem_SetTags16(VMItem_Tags(context, at), VM_STRING_TAGS);
}

// Turns the item of the type at `at` into a value and ends the stack's
// ownership of it (after its check); gives the address after the item.
// Type 9 gives undefined; other types leave the value alone.
inline const uint8_t* VMItem_Take(const VMContext* context, RValue* value, uint32_t type,
                                  const uint8_t* at) {
  switch (type) {
    case VM_TYPE_VARIABLE: *value = VMItem_TakeValue(context, at); return at + VM_VALUE_SIZE;
    case VM_TYPE_STRING:
      value->str = VMItem_TakeString(context, at);
      value->flags = 0;
      value->kind = KIND_STRING;
      return at + sizeof(RefCountedString*);
    default: return VM_ReadOperand(value, type, at);
  }
}

// Releases what the stack owns in [from, to) (values, strings, with lists),
// items that start there and reach past `to` included, and leaves those
// units plain: values undefined, strings null.
void VMStack_Release(const VMContext* context, uint8_t* from, uint8_t* to);
// Units that the stack pointer moves down over without writing them: plain
// bytes, since what lay there is gone.
inline void VMStack_Expose(const VMContext* context, uint8_t* from, uint8_t* to) {
  if (to > from) std::memset(VMItem_Tags(context, from), VM_TAG_PLAIN, size_t(to - from) / 4);
}
// Moves n bytes of the stack with their tags, as memmove does.
inline void VMStack_Move(const VMContext* context, uint8_t* to, const uint8_t* from, int64_t n) {
  if (n <= 0) return;
  uint8_t* to_tags = VMItem_Tags(context, to);
  const uint8_t* from_tags = VMItem_Tags(context, from);
  if (n == VM_VALUE_SIZE) {
    // One value (a call's one argument) as one 16-byte access: read whole
    // before written, as the ranges may overlap, and without a library call.
    typedef long long Bits __attribute__((vector_size(16)));
    Bits bits;
    uint32_t tags;
    std::memcpy(&bits, from, sizeof bits);
    std::memcpy(&tags, from_tags, sizeof tags);
    std::memcpy(to, &bits, sizeof bits);
    std::memcpy(to_tags, &tags, sizeof tags);
    return;
  }
  std::memmove(to, from, size_t(n));
  std::memmove(to_tags, from_tags, size_t(n) / 4);
}

// Whether an item may begin at `at`: the unit there is no later unit of a
// variable, string or with word.
inline bool VMStack_IsItemBoundary(const VMContext* context, const uint8_t* at) {
  const uint8_t tag = *VMItem_Tags(context, at);
  if (tag >= VM_TAG_VALUE && tag < VM_TAG_VALUE + 4) return tag == VM_TAG_VALUE;
  if (tag >= VM_TAG_STRING && tag < VM_TAG_STRING + 2) return tag == VM_TAG_STRING;
  if (tag >= VM_TAG_WITH && tag < VM_TAG_WITH + 16) return (tag & 1) == 0;
  return true;
}
// Whether [from, to) holds a word of a with frame.
bool VMStack_HoldsWith(const VMContext* context, const uint8_t* from, const uint8_t* to);
// Tags n bytes from `at` as guard units (a frame record, the block's top).
inline void VMStack_Guard(const VMContext* context, uint8_t* at, int64_t n) {
  if (n > 0) std::memset(VMItem_Tags(context, at), VM_TAG_GUARD, size_t(n) / 4);
}

// Bytes of the tag array of a stack block of `size` bytes.
constexpr int32_t VMStack_TagBytes(int32_t size) { return size / VM_UNIT_SIZE; }
