// The bytecode interpreter's shared definitions: the instruction word, the
// operand types, the stack discipline's helpers, the activation context and
// the call frame, and the signature of the instruction handlers.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class CCode;
class CInstance;
class KKObjectBase;
struct VMBuffer;
struct VMPreparedOp;
struct TryRecord;

// Operand types of the instruction word.
enum VMDataType : uint32_t {
  VM_TYPE_DOUBLE = 0,
  VM_TYPE_FLOAT = 1,
  VM_TYPE_INT = 2,
  VM_TYPE_INT64 = 3,
  VM_TYPE_BOOL = 4,
  VM_TYPE_VARIABLE = 5,
  VM_TYPE_STRING = 6,
  VM_TYPE_DEBUG_STRING = 7,
  VM_TYPE_NONE = 8,
  VM_TYPE_UNDEFINED = 9,
  VM_TYPE_IMMEDIATE = 15,
};

// Fields of the 32-bit instruction word.
inline uint32_t VM_Opcode(uint32_t word) { return word >> 24; }
inline uint32_t VM_HandlerIndex(uint32_t word) { return (word >> 24) & 0x1F; }
inline bool VM_HasOperand(uint32_t word) { return (word & 0x40000000u) != 0; }
// The type of the top item (right operand; the pushed or popped item).
inline uint32_t VM_FirstType(uint32_t word) { return (word >> 16) & 0xF; }
// The type of the item below the top (left operand; target of "conv").
inline uint32_t VM_SecondType(uint32_t word) { return (word >> 20) & 0xF; }
inline uint32_t VM_Mode(uint32_t word) { return (word >> 8) & 0xF; }
inline bool VM_ShiftUnsigned(uint32_t word) { return (word & 0x8000u) != 0; }
inline int32_t VM_Immediate(uint32_t word) { return int16_t(word & 0xFFFF); }
// Signed 23-bit branch offset in words, from the instruction's own address.
inline int32_t VM_BranchOffset(uint32_t word) { return int32_t(word << 9) >> 9; }
// Every word of 0xFF000000 or above is a "break".
inline bool VM_IsBreak(uint32_t word) { return word >= 0xFF000000u; }

// Bytes of the operand that follows a word with bit 30 set, by first type:
// 8 for double and int64, 4 for types 1, 2 and 4 to 7, none for 8 to 15.
inline int32_t VM_InstructionOperandSize(uint32_t first_type) {
  static constexpr uint8_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  return kSizes[first_type & 0xF];
}
// Bytes of a stack item of the type: 4 for float, int and bool, 8 for
// double, int64 and string, 16 for variables, 0 for anything above 6.
inline int32_t VM_OperandSize(uint32_t type) {
  static constexpr uint8_t kSizes[7] = {8, 4, 4, 8, 4, 16, 8};
  return type <= VM_TYPE_STRING ? kSizes[type] : 0;
}
// Turns a stack item into a value (no new references); gives the address
// after the item.
const uint8_t* VM_ReadOperand(RValue* destination, uint32_t type, const uint8_t* item);

constexpr uint32_t VM_FRAME_MAGIC = 0xAABBCCDDu;
constexpr int32_t VM_STACK_BLOCK_SIZE = 32768;
constexpr int32_t VM_STACK_GROWTH = 16384;
constexpr int32_t VM_STACK_LOW_WATER = 1024;

// One per script call, on the interpreter stack directly below the call's
// arguments. Positions are distances from the top of the stack block, so
// they stay valid when the block grows.
struct VMFrameRecord {
  uint32_t magic;
  int32_t saved_pc;
  int32_t saved_caller_word;
  int32_t saved_argc;
  int32_t previous_frame;  // distance from the block's top, or -1
  int32_t saved_locals_supplied;
  int32_t saved_args;  // distance from the block's top
  CInstance* saved_self;
  CInstance* saved_other;
  CCode* saved_code;  // null in the bottom frame
  VMBuffer* saved_buffer;
  VMBuffer* saved_debug_info;
  const char* saved_source;
  const char* saved_name;
  TryRecord* try_record;  // innermost try block of this call, or null
  KKObjectBase* saved_locals;
  KKObjectBase* saved_prototype;  // self's prototype before a constructor call
};

using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand,
                               struct VMContext* context);

// One per activation of the interpreter; lives on the native stack.
struct VMContext {
  VMContext* inner;
  VMContext* outer;
  uint8_t* stack_block;
  int32_t locals_supplied;
  KKObjectBase* locals;
  CInstance* self;
  CInstance* other;
  CCode* code;
  RValue* args;
  int32_t argc;
  const uint8_t* code_bytes;
  VMFrameRecord* frame;
  VMBuffer* buffer;
  int32_t caller_word;
  const char* name;
  VMBuffer* debug_info;
  const char* source;
  int32_t stack_size;
  int32_t pc;
  int32_t prepared_index;
  int32_t call_depth;
  int32_t code_size;
  int32_t current_offset;
  VMHandler* prepared_handlers;
  int32_t* offset_map;
  const VMPreparedOp* prepared_ops;  // the running buffer's (VMBuffer::prepared_ops)
  RValue bound_object;
  // The stack block's tags, one per 4 bytes (vm_items.h), kept as the
  // address the tag of address 0 would have: the tag of `at` lies at
  // item_tag_bias + at / 4.
  uintptr_t item_tag_bias;
};

// The innermost running activation, or null.
extern VMContext* g_CurrentVMContext;

// Handlers by index (opcode & 0x1F); index 31 ("popz") passes break words on.
extern VMHandler g_VMHandlers[32];
