// Preparation of bytecode buffers: one handler per instruction (fast forms
// for the most frequent ones) and a map from code offset to instruction
// number, shared by every buffer of the same code through a cache keyed by
// the code's address.
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/robin_hood.h"
#include "runner/script/code_object.h"
#include "runner/vm/vm_core.h"
#include "runner/vm/vm_instructions.h"

namespace {

constexpr int32_t kFunctionScriptBase = 100000;
constexpr int32_t kFunctionScriptFromArgument = 499999;
constexpr int32_t kFunctionExtensionBase = 500000;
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
  int32_t users;
  VMHandler* handlers;
  int32_t* map;
  const char* fault;
};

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

int32_t HashOf(const uint8_t* code) {
  return RobinHood_StoredHash(uint32_t(reinterpret_cast<uintptr_t>(code)) + 1u);
}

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
  PreparedCache_Init(old_capacity * 2);
  g_cache.count = count;
  RobinHood_Reinsert(old, old_capacity, Place);
  MM_Free(old);
}

void PreparedCache_Insert(const PreparedSlot& entry) {
  if (g_cache.slots == nullptr) PreparedCache_Init(8);
  if (g_cache.count > g_cache.grow_threshold) PreparedCache_Grow();
  ++g_cache.count;
  Place(entry);
}

PreparedSlot* Find(const PreparedKey& key) {
  if (g_cache.slots == nullptr) return nullptr;
  const int32_t at = RobinHood_Find(g_cache.slots, g_cache.mask, HashOf(key.code), key, SameKey);
  return at >= 0 ? &g_cache.slots[at] : nullptr;
}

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

// Calls visit(offset, word) for every instruction that, with its operand,
// fits inside the code; gives why the code is refused, or null.
template <typename Visit>
const char* ForEachInstruction(const uint8_t* code, int32_t size, Visit visit) {
  if (size % 4 != 0) return "its length is not a whole number of instruction words";
  int32_t at = 0;
  while (at < size) {
    uint32_t word = ReadWord(code + at);
    int32_t next = at + 4;
    if (VM_HasOperand(word)) next += VM_InstructionOperandSize(VM_FirstType(word));
    if (next > size) return "its last instruction runs past its end";
    visit(at, word);
    at = next;
  }
  return nullptr;
}

}  // namespace

VMBuffer::~VMBuffer() { FreePrepared(); }

void VMBuffer::Prepare() {
  if (prepared_handlers != nullptr) return;
  const PreparedKey key{code, size};
  if (PreparedSlot* shared = Find(key)) {
    ++shared->users;
    prepared_handlers = shared->handlers;
    offset_map = shared->map;
    fault = shared->fault;
    return;
  }
  int32_t count = 0;
  ForEachInstruction(code, size, [&](int32_t, uint32_t) { ++count; });
  auto* handlers = static_cast<VMHandler*>(MemoryManager::Alloc(
      uint64_t(count + 1) * sizeof(VMHandler), "Files/Code/VMBuffer", 156, true));
  const int32_t map_entries = size / 4 + 1;
  auto* map = static_cast<int32_t*>(MemoryManager::Alloc(
      uint64_t(map_entries) * sizeof(int32_t), "Files/Code/VMBuffer", 157, false));
  std::memset(map, 0xFF, uint64_t(map_entries) * sizeof(int32_t));
  int32_t k = 0;
  fault = ForEachInstruction(code, size, [&](int32_t at, uint32_t word) {
    map[at / 4] = k;
    handlers[k] = HandlerFor(word, code + at + 4);
    ++k;
  });
  handlers[k] = PastTheEnd;
  prepared_handlers = handlers;
  offset_map = map;
  PreparedCache_Insert(PreparedSlot{key, HashOf(code), 1, handlers, map, fault});
}

void VMBuffer::FreePrepared() {
  if (prepared_handlers == nullptr) return;
  PreparedSlot* slot = Find(PreparedKey{code, size});
  if (slot != nullptr && slot->handlers == prepared_handlers && --slot->users == 0) {
    MM_Free(slot->handlers);
    MM_Free(slot->map);
    Remove(slot);
  }
  prepared_handlers = nullptr;
  offset_map = nullptr;
  fault = nullptr;
}
