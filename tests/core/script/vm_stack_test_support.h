// The interpreter stack for tests that run handlers directly: a stack block
// with its tags, laid out at its top as an activation lays it (guard bytes,
// then a bottom frame record without arguments), the context a handler
// sees, typed items pushed below the stack pointer, and the items read back.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/script/vm_stack.h"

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

// A variable reference: the scope is the instruction's immediate unless
// scope_on_stack; no index unless index_on_stack.
struct Ref {
  int32_t id;
  bool index_on_stack = false;
  bool scope_on_stack = false;
  bool element = false;
  bool instance_scope = false;
  uint32_t Bits() const {
    return (uint32_t(id) & 0x07FFFFFFu) | (element ? 0x10000000u : 0) |
           (scope_on_stack ? 0 : 0x20000000u) | (instance_scope ? 0x40000000u : 0) |
           (index_on_stack ? 0 : 0x80000000u);
  }
};

// Handlers see an outermost activation whose operand stack ends at the
// bottom frame record. The items left on it are the test's to release.
class TestStack {
 public:
  static constexpr int32_t kTopGuard = 16;

  explicit TestStack(int32_t code_size = 64, int32_t pc = 4) {
    std::memset(static_cast<void*>(&context), 0, sizeof context);
    uint8_t* tags;
    uint8_t* block = VMStack_Take(VM_STACK_BLOCK_SIZE, &tags);
    std::memset(block, 0xA5, VM_STACK_BLOCK_SIZE);
    std::memset(tags, VM_TAG_PLAIN, size_t(VMStack_TagBytes(VM_STACK_BLOCK_SIZE)));
    VMStack_Use(&context, block, tags, VM_STACK_BLOCK_SIZE);
    context.code_size = code_size;
    context.pc = pc;
    uint8_t* top = block + VM_STACK_BLOCK_SIZE;
    uint8_t* frame_at = top - kTopGuard - sizeof(VMFrameRecord);
    auto* frame = new (frame_at) VMFrameRecord{};
    frame->magic = VM_FRAME_MAGIC;
    frame->previous_frame = -1;
    frame->saved_args = kTopGuard;
    VMStack_Guard(&context, frame_at, top - frame_at);
    context.frame = frame;
    sp = frame_at;
  }
  ~TestStack() {
    VMStack_GiveBack(context.stack_block, VMStack_Tags(&context), context.stack_size);
  }
  TestStack(const TestStack&) = delete;
  TestStack& operator=(const TestStack&) = delete;

  // Plain items.
  void PushInt(int32_t v) { sp = VMItem_Push(&context, sp, v); }
  void PushFloat(float v) { sp = VMItem_Push(&context, sp, v); }
  void PushDouble(double v) { sp = VMItem_Push(&context, sp, v); }
  void PushInt64(int64_t v) { sp = VMItem_Push(&context, sp, v); }
  // A variable item; the stack takes the value's references.
  void PushValue(const RValue& v) { sp = VMItem_PushValue(&context, sp, v); }
  // A string item holding a record of its own (count 1), or null.
  RefCountedString* PushString(const char* text) {
    RefCountedString* record = text != nullptr ? RefCountedString_FromText(text) : nullptr;
    sp -= sizeof record;
    VMItem_PutString(&context, sp, record);
    return record;
  }
  // Pushes the item; string items get a record of their own (count 1), and
  // so do variables made by VS. Types without a stack item push nothing.
  void Push(const Item& item) {
    switch (item.type) {
      case VM_TYPE_DOUBLE: PushDouble(item.d); break;
      case VM_TYPE_FLOAT: PushFloat(float(item.d)); break;
      case VM_TYPE_INT:
      case VM_TYPE_BOOL: PushInt(int32_t(item.l)); break;
      case VM_TYPE_INT64: PushInt64(item.l); break;
      case VM_TYPE_STRING: PushString(item.text); break;
      case VM_TYPE_VARIABLE: {
        RValue v = item.value;
        if (item.variable_string) RValue_InitString(&v, item.text);
        PushValue(v);
        break;
      }
      default: break;
    }
  }

  template <typename T>
  T At(size_t offset = 0) const {
    T v;
    std::memcpy(static_cast<void*>(&v), sp + offset, sizeof v);
    return v;
  }
  RValue Value(size_t offset = 0) const { return At<RValue>(offset); }
  int32_t IntAt(const uint8_t* at) const { return VMItem_Get<int32_t>(at); }
  RValue ValueAt(const uint8_t* at) const { return VMItem_GetValue(at); }

  // Where the operand stack starts (the bottom frame record).
  uint8_t* Top() { return reinterpret_cast<uint8_t*>(context.frame); }
  int64_t Used() { return Top() - sp; }

  // Runs one handler; sp follows. Operand: the bytes after the word.
  uint8_t* Run(VMHandler handler, uint32_t word, const void* operand = nullptr) {
    sp = handler(word, sp, static_cast<const uint8_t*>(operand), &context);
    return sp;
  }
  // A variable instruction naming the reference.
  uint8_t* Run(VMHandler handler, uint32_t word, const Ref& ref) {
    uint32_t bits = ref.Bits();
    return Run(handler, word | 0x40000000u, &bits);
  }
  // Pushes left then right and runs the instruction on them.
  uint8_t* Run(VMHandler handler, uint32_t word, const Item& left, const Item& right) {
    Push(left);
    Push(right);
    return Run(handler, word);
  }
  uint8_t* RunUnary(VMHandler handler, uint32_t word, const Item& item) {
    Push(item);
    return Run(handler, word);
  }
  // Whether the fatal error ended the running code.
  bool Ended() const { return context.pc == context.code_size && context.call_depth == 0; }

  VMContext context;
  uint8_t* sp;
};

}  // namespace vm_stack_test
