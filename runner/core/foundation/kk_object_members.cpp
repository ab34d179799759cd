// Members by name: lookups and the add-member operations of native code,
// which go through the variable-name table for the ids.
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/member_map.h"

// The name is only looked up in the variable-name table, never added to it, so a name no code has
// registered gives null without the object being asked.
RValue* KKObjectBase::FindMemberByName(const char* name) {
  int32_t id = Code_Variable_FindMember(name);
  return id < 0 ? nullptr : GetOrCreateSlot(id);
}

bool KKObjectBase::HasMember(const char* name) {
  // Without a member map the object has no members by name, so the name lookup is skipped.
  if (member_map == nullptr) return false;
  int32_t id = Code_Variable_FindMember(name);
  if (id < 0) return false;
  const RValue* slot = FindSlot(id);
  // A slot that exists but still holds the unset kind counts as absent.
  return slot != nullptr && RValue_Kind(slot) != KIND_UNSET;
}

namespace {

// The own slot of the name with its old content released, or null when the
// object takes no new members.
RValue* ReleasedSlot(KKObjectBase* object, const char* name) {
  // On an object that is not extensible, every Add*Member below does nothing and does not tell the
  // caller.
  if (!object->IsExtensible()) return nullptr;
  // Unlike the lookups above, FindOrAdd registers a new name, so adding always yields an id.
  RValue* slot = object->GetOrCreateSlot(Code_Variable_FindOrAdd(name));
  // The old content is released first, so adding under an existing name overwrites that member in
  // place.
  RValue_Free(slot);
  return slot;
}

}  // namespace

void KKObjectBase::AddStringMember(const char* name, const char* text, uint32_t property_flags) {
  if (RValue* slot = ReleasedSlot(this, name)) {
    RValue_InitString(slot, text);
    slot->flags = property_flags;
  }
}

void KKObjectBase::AddValueMember(const char* name, const RValue* value, uint32_t property_flags) {
  if (RValue* slot = ReleasedSlot(this, name)) {
    // While the copy runs, this object is the top of the owner stack, which value code such as
    // Property_Get passes to its write barrier; the single push is matched by GCOwner_Pop(1).
    GCOwner_Push(this);
    RValue_CopyConstruct(slot, value);
    GCOwner_Pop(1);
    slot->flags = property_flags;
  }
}

void KKObjectBase::AddIntMember(const char* name, int64_t value, uint32_t property_flags) {
  // Integers are stored as reals, so values past 2^53 lose precision: 2^53 + 1 is stored as 2^53.
  AddRealMember(name, double(value), property_flags);
}

void KKObjectBase::AddRealMember(const char* name, double value, uint32_t property_flags) {
  if (RValue* slot = ReleasedSlot(this, name)) {
    RValue_SetReal(slot, value);
    slot->flags = property_flags;
  }
}

void KKObjectBase::AddObjectMember(const char* name, KKObjectBase* object,
                                   uint32_t property_flags) {
  if (RValue* slot = ReleasedSlot(this, name)) {
    // The slot is written directly rather than through a copy, so the barrier below is what
    // records the new reference from this object.
    slot->obj = object;
    slot->kind = KIND_OBJECT;
    GC_WriteBarrier(this, object);
    slot->flags = property_flags;
  }
}

void KKObjectBase::AddPtrMember(const char* name, void* pointer, uint32_t property_flags) {
  if (RValue* slot = ReleasedSlot(this, name)) {
    RValue_SetPtr(slot, pointer);
    slot->flags = property_flags;
  }
}

void KKObjectBase::AddBoolMember(const char* name, bool value, uint32_t property_flags) {
  if (RValue* slot = ReleasedSlot(this, name)) {
    RValue_SetBool(slot, value);
    slot->flags = property_flags;
  }
}

void KKObjectBase::CopyMembersFrom(const KKObjectBase* other) {
  // A source without a map leaves this object's own members as they are; they are not cleared.
  const MemberMap* from = other->member_map;
  if (from == nullptr) return;
  MemberMap* old = member_map;
  // The copies are made before the old members go: other may be this.
  member_map = MemberMap_Create(8);
  GCOwner_Push(this);
  for (int32_t i = 0; i < from->capacity; ++i) {
    const MemberMapEntry& entry = from->entries[i];
    if (entry.hash == 0) continue;
    // Each copy gets a fresh slot, so the two objects never share a slot.
    RValue* slot = SlotPool_Alloc();
    RValue_CopyConstruct(slot, entry.slot);
    member_map->Insert(entry.key, slot);
  }
  GCOwner_Pop(1);
  // An object that had no map of its own has nothing more to release.
  if (old == nullptr) return;
  for (int32_t i = 0; i < old->capacity; ++i) {
    if (old->entries[i].hash == 0) continue;
    // Each old slot is released and then returned to the slot chain before the map that indexed it
    // is freed.
    RValue_Free(old->entries[i].slot);
    SlotChain_Push(old->entries[i].slot, nullptr);
  }
  MemberMap_Free(old);
}
