// KKObjectBase: construction, member lookup by variable id, class name and
// weak referrers.
#include "runner/core/foundation/kk_object.h"

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"

namespace {
// Starting capacity of the member map made on an object's first member access.
constexpr int32_t kInitialMapCapacity = 8;
}

CInstanceBase::~CInstanceBase() = default;

KKObjectBase::KKObjectBase(int32_t n, int32_t k)
    : slot_count(n),
      slot_capacity(n),
      creation_stamp(g_GC.gc_frame),
      default_slot_kind(k) {}

KKObjectBase::~KKObjectBase() {
  // An object deleted while listed must not leave a dangling list entry.
  if (list_index >= 0) g_GCObjectList.Remove(this);
  // Each weak referrer's target is set to null before the object's memory goes, so referrers never
  // hold a pointer to the deleted object.
  KKObjectBase::DetachWeakRefs();
  // With no free context, members are released right here on the calling thread, and the map is
  // not kept.
  FreeMembers(false, nullptr);
}

void KKObjectBase::CreateMemberMap() { member_map = MemberMap_Create(kInitialMapCapacity); }

RValue* KKObjectBase::GetOrCreateSlot(int32_t id) {
  if (member_map == nullptr) CreateMemberMap();
  int32_t index = HashMap_FindInt(member_map, id);
  if (index >= 0) return member_map->entries[index].slot;
  // A new slot has a zero payload and the object's default kind, so a first read of a missing id
  // gives that kind rather than stale bytes.
  RValue* slot = SlotPool_Alloc();
  slot->i64 = 0;
  slot->flags = 0;
  slot->kind = uint32_t(default_slot_kind);
  member_map->Insert(id, slot);
  return slot;
}

RValue* KKObjectBase::GetMemberSlot(int32_t id) {
  if (RValue* own = FindSlot(id)) return own;
  // Only the direct prototype is searched, and its own slot is returned, so a write through this
  // slot would change the prototype.
  if (prototype != nullptr) {
    if (RValue* inherited = prototype->FindSlot(id)) return inherited;
  }
  return GetOrCreateSlot(id);
}

RValue* KKObjectBase::GetMemberSlotForWrite(int32_t id) {
  if (RValue* own = FindSlot(id)) return own;
  RValue* inherited = prototype != nullptr ? prototype->FindSlot(id) : nullptr;
  RValue* slot = GetOrCreateSlot(id);
  // The slot is fresh (default kind), so there is nothing to release first.
  if (inherited != nullptr) RValue_CopyConstruct(slot, inherited);
  return slot;
}

void KKObjectBase::SetClassNameOnce(KKObjectBase* object, const char* name) {
  if (object == nullptr || (object->flags & OBJECT_FLAG_CLASS_FIXED) != 0) return;
  object->class_name = name;
  object->flags |= OBJECT_FLAG_CLASS_FIXED;
}

void KKObjectBase::AddWeakRef(CWeakRef* ref) {
  // The list grows by exactly one entry per call, and the same reference can be added twice.
  weak_refs = static_cast<CWeakRef**>(
      MM_ReAlloc(weak_refs, uint64_t(weak_ref_count + 1) * sizeof(CWeakRef*)));
  weak_refs[weak_ref_count++] = ref;
}

void KKObjectBase::PrefetchForFreeing(bool links) const {
  if (links) return;
  const auto* bytes = reinterpret_cast<const char*>(this);
  // Walks the object in 64-byte steps, one request per cache line.
  for (uint32_t at = 0; at < sizeof(KKObjectBase); at += 64) __builtin_prefetch(bytes + at, 1);
}

void KKObjectBase::DetachWeakRefs() {
  if (weak_refs == nullptr) return;
  for (int32_t i = 0; i < weak_ref_count; ++i) weak_refs[i]->target = nullptr;
  MM_Free(weak_refs);
  weak_refs = nullptr;
  weak_ref_count = 0;
}

void KKObjectBase::EnterObjectList() {
  list_index = g_GCObjectList.Add(this);
  if (GC_GENERATIONAL) {
    generation = GC_GetNewObjectGeneration();
    creation_stamp = g_GC.gc_frame;
    // Uses list_index, so the Add call above must come first.
    g_GCGenerations[generation].ExtendRange(list_index);
  }
}
