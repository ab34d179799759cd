// Preparation of bytecode buffers: one handler per instruction (fast forms
// for the most frequent ones) and a map from code offset to instruction
// number, shared by every buffer of the same code through a cache keyed by
// the code's address.
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/script/code_object.h"
#include "runner/script/vm_instructions.h"

namespace {

constexpr int32_t kFunctionScriptBase = 100000;
constexpr int32_t kFunctionScriptFromArgument = 499999;
constexpr int32_t kFunctionExtensionBase = 500000;
constexpr int32_t kScopeLocal = -7;

// A prepared form and the number of buffers using it; it is freed with the
// last of them, so no buffer is left holding freed arrays. The size is part
// of the key: a prepared form fits only code of its own length.
struct PreparedSlot {
  const uint8_t* key;
  int32_t size;
  int32_t hash;  // 0: empty
  int32_t users;
  VMHandler* handlers;
  int32_t* map;
};

struct PreparedCache {
  int32_t capacity = 0;
  int32_t count = 0;
  int32_t mask = 0;
  int32_t grow_threshold = 0;
  PreparedSlot* slots = nullptr;
};

PreparedCache g_cache;

int32_t HashOf(const uint8_t* key) {
  int32_t hash = int32_t((uint32_t(reinterpret_cast<uintptr_t>(key)) + 1) & 0x7FFFFFFF);
  // 0 marks an empty slot.
  return hash != 0 ? hash : 1;
}

int32_t DistanceOf(int32_t slot, int32_t hash) {
  return (g_cache.capacity + slot - (hash & g_cache.mask)) & g_cache.mask;
}

void PreparedCache_Init(int32_t capacity) {
  g_cache.capacity = capacity;
  g_cache.count = 0;
  g_cache.mask = capacity - 1;
  g_cache.grow_threshold = int32_t(capacity * 0.6);
  g_cache.slots = static_cast<PreparedSlot*>(MemoryManager::Alloc(
      uint64_t(capacity) * sizeof(PreparedSlot), "Platform/MemoryManager", 69, true));
}

// Robin Hood placement: an entry closer to its home than the one being
// placed gives way and is placed further on.
void Place(PreparedSlot entry) {
  int32_t at = entry.hash & g_cache.mask;
  int32_t distance = 0;
  for (;;) {
    PreparedSlot& slot = g_cache.slots[at];
    if (slot.hash == 0) {
      slot = entry;
      return;
    }
    int32_t resident = DistanceOf(at, slot.hash);
    if (resident < distance) {
      PreparedSlot displaced = slot;
      slot = entry;
      entry = displaced;
      distance = resident;
    }
    at = (at + 1) & g_cache.mask;
    ++distance;
  }
}

void PreparedCache_Grow() {
  PreparedSlot* old = g_cache.slots;
  int32_t old_capacity = g_cache.capacity;
  int32_t count = g_cache.count;
  PreparedCache_Init(old_capacity * 2);
  g_cache.count = count;
  for (int32_t i = 0; i < old_capacity; ++i) {
    if (old[i].hash != 0) Place(old[i]);
  }
  MM_Free(old);
}

void PreparedCache_Insert(const PreparedSlot& entry) {
  if (g_cache.slots == nullptr) PreparedCache_Init(8);
  if (g_cache.count > g_cache.grow_threshold) PreparedCache_Grow();
  ++g_cache.count;
  Place(entry);
}

// The slot of the key for which matches(slot) holds, or null.
template <typename Matches>
PreparedSlot* Find(const uint8_t* key, Matches matches) {
  if (g_cache.slots == nullptr) return nullptr;
  int32_t hash = HashOf(key);
  int32_t at = hash & g_cache.mask;
  for (int32_t distance = 0;; ++distance) {
    PreparedSlot& slot = g_cache.slots[at];
    if (slot.hash == 0 || DistanceOf(at, slot.hash) < distance) return nullptr;
    if (slot.hash == hash && slot.key == key && matches(slot)) return &slot;
    at = (at + 1) & g_cache.mask;
  }
}

// Backward-shift removal keeps every entry reachable from its home.
void Remove(PreparedSlot* slot) {
  int32_t at = int32_t(slot - g_cache.slots);
  for (;;) {
    int32_t next = (at + 1) & g_cache.mask;
    PreparedSlot& following = g_cache.slots[next];
    if (following.hash == 0 || DistanceOf(next, following.hash) == 0) break;
    g_cache.slots[at] = following;
    at = next;
  }
  g_cache.slots[at] = PreparedSlot{};
  --g_cache.count;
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
// fits inside the code.
template <typename Visit>
void ForEachInstruction(const uint8_t* code, int32_t size, Visit visit) {
  int32_t at = 0;
  while (at + 4 <= size) {
    uint32_t word = ReadWord(code + at);
    int32_t next = at + 4;
    if (VM_HasOperand(word)) next += VM_InstructionOperandSize(VM_FirstType(word));
    if (next > size) return;
    visit(at, word);
    at = next;
  }
}

}  // namespace

VMBuffer::~VMBuffer() { FreePrepared(); }

void VMBuffer::Prepare() {
  if (prepared_handlers != nullptr) return;
  const int32_t length = size;
  auto same_length = [length](const PreparedSlot& slot) { return slot.size == length; };
  if (PreparedSlot* shared = Find(code, same_length)) {
    ++shared->users;
    prepared_handlers = shared->handlers;
    offset_map = shared->map;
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
  ForEachInstruction(code, size, [&](int32_t at, uint32_t word) {
    map[at / 4] = k;
    handlers[k] = HandlerFor(word, code + at + 4);
    ++k;
  });
  prepared_handlers = handlers;
  offset_map = map;
  PreparedCache_Insert(PreparedSlot{code, size, HashOf(code), 1, handlers, map});
}

void VMBuffer::FreePrepared() {
  if (prepared_handlers == nullptr) return;
  VMHandler* handlers = prepared_handlers;
  PreparedSlot* slot = Find(code, [&](const PreparedSlot& s) { return s.handlers == handlers; });
  if (slot != nullptr && --slot->users == 0) {
    MM_Free(slot->handlers);
    MM_Free(slot->map);
    Remove(slot);
  }
  prepared_handlers = nullptr;
  offset_map = nullptr;
}
