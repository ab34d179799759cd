// Preparation of bytecode buffers: one handler per instruction (fast forms
// for the most frequent ones) and a map from code offset to instruction
// number, shared by every buffer of the same code through a cache keyed by
// the code's address.
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/robin_hood.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_fast_ops.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_variable_ref.h"

namespace {

// Call function numbers: below this a builtin; from here up to kFunctionExtensionBase inclusive a
// script function, except kFunctionScriptFromArgument.
constexpr int32_t kFunctionScriptBase = 100000;
constexpr int32_t kFunctionScriptFromArgument = 499999;
constexpr int32_t kFunctionExtensionBase = 500000;
// The immediate of a "pop" that names the local scope.
constexpr int32_t kScopeLocal = -7;

// The size is part of the key: a prepared form fits only code of its own
// length.
struct PreparedKey {
  const uint8_t* code;
  int32_t size;
};

// A prepared form and the number of buffers using it; it is freed with the
// last of them, so no buffer is left holding freed arrays.
struct PreparedSlot {
  PreparedKey key;
  int32_t hash;  // 0: empty
  // Buffers sharing this form; the arrays are freed when it drops to 0.
  int32_t users;
  VMHandler* handlers;
  int32_t* map;
  VMPreparedOp* ops;
  // Why ForEachInstruction refused the code, or null; handed to every buffer that shares the form.
  const char* fault;
};

// Robin hood table whose capacity stays a power of two (8 at first, then doubled), so mask =
// capacity - 1 picks a slot.
struct PreparedCache {
  int32_t capacity = 0;
  int32_t count = 0;
  int32_t mask = 0;
  int32_t grow_threshold = 0;
  PreparedSlot* slots = nullptr;
};

PreparedCache g_cache;

inline bool SameKey(const PreparedKey& a, const PreparedKey& b) {
  return a.code == b.code && a.size == b.size;
}

// Only the code's address is hashed (its low 32 bits plus one). Buffers at one address with
// different sizes share a probe chain and are told apart by SameKey.
int32_t HashOf(const uint8_t* code) {
  return RobinHood_StoredHash(uint32_t(reinterpret_cast<uintptr_t>(code)) + 1u);
}

// The threshold is 60% of capacity, rounded down: 8 slots give 4, 16 give 9.
void PreparedCache_Init(int32_t capacity) {
  g_cache.capacity = capacity;
  g_cache.count = 0;
  g_cache.mask = capacity - 1;
  g_cache.grow_threshold = int32_t(capacity * 0.6);
  g_cache.slots = static_cast<PreparedSlot*>(MemoryManager::Alloc(
      uint64_t(capacity) * sizeof(PreparedSlot), "Platform/MemoryManager", 69, true));
}

void Place(const PreparedSlot& entry) {
  RobinHood_Insert(g_cache.slots, g_cache.mask, entry, SameKey);
}

void PreparedCache_Grow() {
  PreparedSlot* old = g_cache.slots;
  const int32_t old_capacity = g_cache.capacity;
  const int32_t count = g_cache.count;
  // Init resets count to 0, so it is restored before the old entries are placed again; Place does
  // not count them.
  PreparedCache_Init(old_capacity * 2);
  g_cache.count = count;
  RobinHood_Reinsert(old, old_capacity, Place);
  MM_Free(old);
}

void PreparedCache_Insert(const PreparedSlot& entry) {
  if (g_cache.slots == nullptr) PreparedCache_Init(8);
  // Growth is checked before counting the new entry: with 8 slots, inserts 1 to 5 fit, and the 6th
  // (count 5 > 4) doubles to 16 first.
  if (g_cache.count > g_cache.grow_threshold) PreparedCache_Grow();
  ++g_cache.count;
  Place(entry);
}

// Null before the first insert; otherwise the slot holding both code and size, or null.
PreparedSlot* Find(const PreparedKey& key) {
  if (g_cache.slots == nullptr) return nullptr;
  const int32_t at = RobinHood_Find(g_cache.slots, g_cache.mask, HashOf(key.code), key, SameKey);
  return at >= 0 ? &g_cache.slots[at] : nullptr;
}

// The pointer must lie in the current slot array and is stale afterwards.
void Remove(PreparedSlot* slot) {
  RobinHood_RemoveAt(g_cache.slots, g_cache.mask, int32_t(slot - g_cache.slots));
  --g_cache.count;
}

// The entry after a prepared form's last instruction: the loop never
// dispatches it, as it stops at the end of the code first.
VM_HANDLER(PastTheEnd) {
  (void)word;
  (void)operand;
  VM_FatalError(context, "Prepared code :: ran past its last instruction in %s",
                context->name != nullptr ? context->name : "<unknown>");
  return sp;
}

uint32_t ReadWord(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// A specialised handler when the word and its operand match one of three shapes, otherwise the
// table's handler for the opcode.
VMHandler HandlerFor(uint32_t word, const uint8_t* operand) {
  const uint32_t index = VM_HandlerIndex(word);
  const uint32_t types = (word >> 16) & 0xFF;  // second type, first type
  switch (index) {
    case 7:  // "conv" of an int to a variable
      if ((word & 0xF00) == 0 && types == 0x52) return DoConvIntToVariable;
      break;
    case 25:  // "call" with a function number
      if (VM_HasOperand(word) && VM_FirstType(word) == VM_TYPE_INT) {
        int32_t function;
        std::memcpy(&function, operand, sizeof function);
        // For example 42 gives DoCallBuiltin, 100000 and 500000 give DoCallScript, while 499999
        // and 500001 fall through to the table handler.
        if (function < kFunctionScriptBase) return DoCallBuiltin;
        if (function <= kFunctionExtensionBase && function != kFunctionScriptFromArgument) {
          return DoCallScript;
        }
      }
      break;
    case 5:  // "pop" of a variable into a local
      if (VM_HasOperand(word) && types == 0x55 && VM_Immediate(word) == kScopeLocal) {
        return DoPopLocal;
      }
      break;
    default:
      break;
  }
  return g_VMHandlers[index];
}

}  // namespace

// Picks the inline form the prepared loop runs for one entry, and its argument: a pushed constant,
// a local's id offset from VARIABLE_ID_INSTANCE_BASE, an immediate, a target instruction number,
// or a script function's offset from kFunctionScriptBase. VM_FAST_HANDLER leaves the instruction
// to its prepared handler.
void VMFast_Prepare(VMPreparedOp* entry, const uint8_t* code, int32_t size, const int32_t* map,
                    int32_t end_instruction, int32_t end_at) {
  const uint32_t word = entry->word;
  const uint8_t* operand = code + entry->at + 4;
  const uint32_t type = VM_FirstType(word);
  auto operand_int = [&] {
    int32_t value;
    std::memcpy(&value, operand, sizeof value);
    return value;
  };
  // The typed instructions inline only over int and variable items.
  const bool int_or_variable = (type == VM_TYPE_INT || type == VM_TYPE_VARIABLE) &&
                               (VM_SecondType(word) == VM_TYPE_INT ||
                                VM_SecondType(word) == VM_TYPE_VARIABLE);
  // Arithmetic and bitwise forms also need mode 0.
  const bool typed = VM_Mode(word) == 0 && int_or_variable;
  uint8_t op = VM_FAST_HANDLER;
  int32_t arg = 0;
  switch (VM_HandlerIndex(word)) {
    case 0:  // "push" of a constant operand
      if (!VM_HasOperand(word)) break;
      if (type == VM_TYPE_INT || type == VM_TYPE_FLOAT || type == VM_TYPE_BOOL) {
        op = VM_FAST_PUSH_4;
        // Float and bool operands keep their four bytes as they are. VM_FAST_PUSH_8 leaves arg at
        // 0, because the loop reads the eight bytes from the code.
        arg = operand_int();
      } else if (type == VM_TYPE_DOUBLE || type == VM_TYPE_INT64) {
        op = VM_FAST_PUSH_8;
      }
      break;
    case 1:  // "push.l" naming its variable
      if (VM_HasOperand(word) && VM_InstructionOperandSize(type) >= 4) {
        op = VM_FAST_PUSH_LOCAL;
        arg = VMVariableRef{uint32_t(operand_int())}.Id() - VARIABLE_ID_INSTANCE_BASE;
      }
      break;
    case 4:
      op = VM_FAST_PUSH_IMMEDIATE;
      arg = VM_Immediate(word);
      break;
    case 5:
      if (HandlerFor(word, operand) == DoPopLocal) {
        const VMVariableRef ref{uint32_t(operand_int())};
        // Only a plain local: no index taken from the stack, an immediate scope and no element
        // access.
        if (!ref.IndexOnStack() && ref.ScopeIsImmediate() && !ref.Element()) {
          op = VM_FAST_POP_LOCAL;
          arg = ref.Id() - VARIABLE_ID_INSTANCE_BASE;
        }
      }
      break;
    case 7:
      if (HandlerFor(word, operand) == DoConvIntToVariable) op = VM_FAST_CONV_INT;
      break;
    case 8: op = typed ? VM_FAST_MUL : VM_FAST_HANDLER; break;
    case 12: op = typed ? VM_FAST_ADD : VM_FAST_HANDLER; break;
    case 13: op = typed ? VM_FAST_SUB : VM_FAST_HANDLER; break;
    case 14: op = typed ? VM_FAST_AND : VM_FAST_HANDLER; break;
    case 15: op = typed ? VM_FAST_OR : VM_FAST_HANDLER; break;
    case 16: op = typed ? VM_FAST_XOR : VM_FAST_HANDLER; break;
    case 21: {
      const uint32_t kind = VM_Mode(word);
      if (kind >= 1 && kind <= 6 && int_or_variable) op = VM_FAST_COMPARE;
      break;
    }
    case 22:
    case 23:
    case 24: {
      op = VM_HandlerIndex(word) == 22   ? VM_FAST_BRANCH
           : VM_HandlerIndex(word) == 23 ? VM_FAST_BRANCH_TRUE
                                         : VM_FAST_BRANCH_FALSE;
      // Targets outside the instructions are the handler's fatal error.
      const int64_t target = int64_t(entry->at) + 4 * int64_t(VM_BranchOffset(word));
      arg = -1;
      if (target == end_at && end_at == size) {
        arg = end_instruction;
      } else if (target >= 0 && target < size && (target & 3) == 0) {
        arg = map[target / 4];
      }
      break;
    }
    case 25:
      // 500000 itself keeps its handler even though HandlerFor picks DoCallScript for it.
      if (HandlerFor(word, operand) == DoCallScript && operand_int() < kFunctionExtensionBase) {
        op = VM_FAST_CALL_SCRIPT;
        arg = operand_int() - kFunctionScriptBase;
      }
      break;
    case 28:
      if (((word >> 16) & 0xFF) == VM_TYPE_VARIABLE) op = VM_FAST_RET_VALUE;
      break;
    default: break;
  }
  entry->op = op;
  entry->arg = arg;
}

namespace {

// Calls visit(offset, word) for every instruction that, with its operand,
// fits inside the code; gives why the code is refused, or null.
template <typename Visit>
const char* ForEachInstruction(const uint8_t* code, int32_t size, Visit visit) {
  // Refused before any instruction is visited, so a prepared form of such code has no
  // instructions.
  if (size % 4 != 0) return "its length is not a whole number of instruction words";
  int32_t at = 0;
  while (at < size) {
    uint32_t word = ReadWord(code + at);
    int32_t next = at + 4;
    if (VM_HasOperand(word)) next += VM_InstructionOperandSize(VM_FirstType(word));
    // The instructions before this one have already been visited and stay prepared.
    if (next > size) return "its last instruction runs past its end";
    visit(at, word);
    at = next;
  }
  return nullptr;
}

}  // namespace

VMBuffer::~VMBuffer() { FreePrepared(); }

// Does nothing when already prepared. Otherwise it takes the cached form for the same code and
// size, or builds one and caches it with one user.
void VMBuffer::Prepare() {
  if (prepared_handlers != nullptr) return;
  const PreparedKey key{code, size};
  if (PreparedSlot* shared = Find(key)) {
    ++shared->users;
    prepared_handlers = shared->handlers;
    offset_map = shared->map;
    prepared_ops = shared->ops;
    fault = shared->fault;
    return;
  }
  int32_t count = 0;
  // A count pass first. The second pass stops at the same refusal, so k ends equal to count.
  ForEachInstruction(code, size, [&](int32_t, uint32_t) { ++count; });
  auto* handlers = static_cast<VMHandler*>(MemoryManager::Alloc(
      uint64_t(count + 1) * sizeof(VMHandler), "Files/Code/VMBuffer", 156, true));
  // One slot per word, so any pc that passes the loop's bounds check indexes inside the map, even
  // when size is not a multiple of 4.
  const int32_t map_entries = size / 4 + 1;
  auto* map = static_cast<int32_t*>(MemoryManager::Alloc(
      uint64_t(map_entries) * sizeof(int32_t), "Files/Code/VMBuffer", 157, false));
  // Every byte 0xFF makes each entry -1, meaning no instruction starts at that offset.
  std::memset(map, 0xFF, uint64_t(map_entries) * sizeof(int32_t));
  auto* ops = static_cast<VMPreparedOp*>(MemoryManager::Alloc(
      uint64_t(count + 1) * sizeof(VMPreparedOp), "Files/Code/VMBuffer", 158, true));
  int32_t k = 0;
  int32_t end_at = 0;
  fault = ForEachInstruction(code, size, [&](int32_t at, uint32_t word) {
    map[at / 4] = k;
    handlers[k] = HandlerFor(word, code + at + 4);
    ops[k].word = word;
    ops[k].at = at;
    end_at = at + 4 + (VM_HasOperand(word) ? VM_InstructionOperandSize(VM_FirstType(word)) : 0);
    ++k;
  });
  handlers[k] = PastTheEnd;
  // The end entry sits where the last whole instruction ends (0 for empty code). Its at is the
  // e[1].at that the loop reads for the last instruction.
  ops[k] = VMPreparedOp{VM_FAST_END, 0, end_at, 0};
  // Branch targets need the whole map.
  for (int32_t i = 0; i < k; ++i) VMFast_Prepare(&ops[i], code, size, map, k, end_at);
  prepared_handlers = handlers;
  offset_map = map;
  prepared_ops = ops;
  PreparedCache_Insert(PreparedSlot{key, HashOf(code), 1, handlers, map, ops, fault});
}

// A slot is only released when it holds this buffer's handlers; the buffer's own pointers are
// always cleared.
void VMBuffer::FreePrepared() {
  if (prepared_handlers == nullptr) return;
  PreparedSlot* slot = Find(PreparedKey{code, size});
  if (slot != nullptr && slot->handlers == prepared_handlers && --slot->users == 0) {
    MM_Free(slot->handlers);
    MM_Free(slot->map);
    MM_Free(slot->ops);
    Remove(slot);
  }
  prepared_handlers = nullptr;
  offset_map = nullptr;
  prepared_ops = nullptr;
  fault = nullptr;
}
