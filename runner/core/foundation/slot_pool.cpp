// The private pools of member slots and interpreter stacks, and the chain of
// returned member slots that is used before the pool.
#include "runner/base/bucket.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"

namespace {

// 65535 16-byte cells per page.
CBucket<16, 1048576, false> g_slot_pool;
// 31 32768-byte cells per page.
CBucket<32768, 1048576, false> g_vm_stack_pool;

// Returned slots, linked through their first word.
RValue* g_slot_chain = nullptr;

inline RValue*& NextSlot(RValue* slot) { return *reinterpret_cast<RValue**>(slot); }

// Past its link word a returned slot is off limits until handed out again.
inline void PoisonReturned(RValue* slot) { BUCKET_POISON(&slot->flags, 8); }
inline void UnpoisonReturned(RValue* slot) { BUCKET_UNPOISON(&slot->flags, 8); }

}  // namespace

RValue* SlotPool_Alloc() {
  if (RValue* slot = g_slot_chain) {
    UnpoisonReturned(slot);
    g_slot_chain = NextSlot(slot);
    return slot;
  }
  return static_cast<RValue*>(g_slot_pool.Alloc(false));
}

void SlotChain_Push(RValue* slot, GCFreeContext* context) {
  if (context != nullptr) {
    NextSlot(slot) = context->slot_head;
    if (context->slot_head == nullptr) context->slot_tail = slot;
    context->slot_head = slot;
  } else {
    NextSlot(slot) = g_slot_chain;
    g_slot_chain = slot;
  }
  PoisonReturned(slot);
}

void SlotChain_Splice(RValue* head, RValue* tail) {
  if (head == nullptr) return;
  NextSlot(tail) = g_slot_chain;
  g_slot_chain = head;
}

bool SlotPool_AddPage() { return g_slot_pool.AddPage(); }

int64_t SlotPool_FreeBytes() { return int64_t(g_slot_pool.free_count) * 16; }

bool VMStackPool_AddPage() { return g_vm_stack_pool.AddPage(); }

void* VMStackPool_Alloc() { return g_vm_stack_pool.Alloc(false); }

void VMStackPool_Free(void* stack) { g_vm_stack_pool.Free(stack); }
