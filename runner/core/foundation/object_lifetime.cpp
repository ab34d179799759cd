// The object side of collection: marking and queueing what an object refers
// to, releasing members (directly or through the collector thread's free
// context), recycling unreachable objects into per-kind pools.
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/object_services.h"

static_assert(OBJECT_KIND_COUNT == 21, "the free context keeps one list per object kind");

namespace {

// Linked through pool_link.
KKObjectBase* g_pools[OBJECT_KIND_COUNT];
// One struct given back by KKObjectBase_RecycleSlotted, its slots already
// cleared as a new object's: the next KKObjectBase_AllocSlotted takes it
// as it is (a script call's locals come and go with every call).
KKObjectBase* g_slotted_spare = nullptr;

inline void SetBit(uint32_t* bits, int32_t bit_count, int32_t index) {
  if (index >= 0 && index < bit_count) bits[index >> 5] |= 1u << (index & 31);
}

inline bool IsObjectValue(const RValue* v) {
  uint32_t kind = RValue_Kind(v);
  return (kind == KIND_OBJECT || kind == KIND_ACCESSOR) && v->obj != nullptr;
}

// Member and slot values of a marked object go on the mark list without the
// queue test: reading the referenced object's flags here would be one more
// scattered cache miss per reference. The mark loop makes the test when it
// reaches the entry, with the object fetched ahead (gc_collect.cpp).
inline void PushReferenced(const RValue* v) {
  KKObjectBase* o;
  uint32_t kind = RValue_Kind(v);
  if (kind == KIND_OBJECT || kind == KIND_ACCESSOR) {
    o = v->obj;
  } else if (kind == KIND_ARRAY) {
    o = v->arr;
  } else {
    return;
  }
  if (o == nullptr) return;
  GCMarkList& list = g_GCMarkList;
  if (list.count == list.capacity) GC_GrowMarkList();
  list.entries[list.count++] = GCMarkEntry::Make(o, false);
}

inline bool IsDeferredKind(const RValue* v) {
  uint32_t kind = RValue_Kind(v);
  return kind == KIND_STRING || kind == KIND_ARRAY;
}

}  // namespace

// --- Marking --------------------------------------------------------------------

bool KKObjectBase::Mark(uint32_t* bits, int32_t bit_count) {
  bool forced = g_GC.force_mark;
  g_GC.force_mark = false;
  if (!forced && generation > g_GC.marking_generation) return false;
  if (mark_stamp >= g_GC.cycle_stamp) return false;
  mark_stamp = g_GC.cycle_stamp;
  ++g_GC.touched;
  flags &= ~OBJECT_FLAG_DISPOSED;
  if (object_kind == OBJECT_KIND_SCRIPTREF) {
    auto* method = static_cast<CScriptRef*>(this);
    GC_QueueValue(&method->captured_scope);
    GC_QueueValue(&method->bound_self);
    if (method->static_struct != nullptr) GC_QueueObject(method->static_struct, false);
  }
  SetBit(bits, bit_count, list_index);
  if (prototype != nullptr) GC_QueueObject(prototype, false);
  if (member_map != nullptr) {
    const MemberMapEntry* entries = member_map->entries;
    for (int32_t i = 0; i < member_map->capacity; ++i) {
      if (entries[i].hash != 0) PushReferenced(entries[i].slot);
    }
  }
  if (slots != nullptr) {
    for (int32_t i = 0; i < slot_count; ++i) PushReferenced(&slots[i]);
  }
  for (int32_t i = 0; i < weak_ref_count; ++i) GC_QueueObject(weak_refs[i], false);
  return true;
}

bool KKObjectBase::MarkOnlyThis(uint32_t* bits, int32_t bit_count) {
  if (mark_stamp >= g_GC.cycle_stamp) return false;
  mark_stamp = g_GC.cycle_stamp;
  SetBit(bits, bit_count, list_index);
  return true;
}

bool KKObjectBase::MarkChildren(uint32_t* bits, int32_t bit_count) {
  if (prototype != nullptr) prototype->MarkOnlyThis(bits, bit_count);
  if (member_map != nullptr) {
    const MemberMapEntry* entries = member_map->entries;
    for (int32_t i = 0; i < member_map->capacity; ++i) {
      if (entries[i].hash != 0 && IsObjectValue(entries[i].slot)) {
        entries[i].slot->obj->MarkOnlyThis(bits, bit_count);
      }
    }
  }
  if (slots != nullptr) {
    for (int32_t i = 0; i < slot_count; ++i) {
      if (IsObjectValue(&slots[i])) slots[i].obj->MarkOnlyThis(bits, bit_count);
    }
  }
  return true;
}

// --- Releasing members --------------------------------------------------------

void KKObjectBase::FreeMembers(bool keep_map, GCFreeContext* context) {
  if (slots != nullptr) {
    if (context != nullptr) {
      // The collector thread must not touch string or array counts: those
      // values wait in the context, and so does the block that holds them.
      for (int32_t i = 0; i < slot_capacity; ++i) {
        if (IsDeferredKind(&slots[i])) {
          context->DeferValue(&slots[i], false);
        } else {
          RValue_Free(&slots[i]);
        }
      }
      context->DeferSlotArray(slots);
    } else {
      for (int32_t i = 0; i < slot_capacity; ++i) RValue_Free(&slots[i]);
      MM_Free(slots);
    }
    slots = nullptr;
    slot_count = 0;
    slot_capacity = 0;
  }
  if (member_map != nullptr) {
    MemberMapEntry* entries = member_map->entries;
    for (int32_t i = 0; i < member_map->capacity; ++i) {
      if (entries[i].hash == 0) continue;
      RValue* slot = entries[i].slot;
      if (keep_map) {
        --member_map->count;
        entries[i].hash = 0;
      }
      if (context != nullptr && IsDeferredKind(slot)) {
        context->DeferValue(slot, true);
      } else {
        RValue_Free(slot);
        SlotChain_Push(slot, context);
      }
    }
    if (!keep_map || member_map->capacity > 8) {
      MemberMap_Free(member_map);
      member_map = nullptr;
    }
  }
  prototype = nullptr;
}

void KKObjectBase::Free(bool keep_map) {
  DetachWeakRefs();
  FreeMembers(keep_map, nullptr);
}

void KKObjectBase::FreeWithContext(bool keep_map, GCFreeContext* context) {
  FreeMembers(keep_map, context);
}

// --- Recycling ------------------------------------------------------------------

void KKObjectBase::Recycle(bool keep_map) {
  if (object_kind == OBJECT_KIND_SCRIPTREF) {
    if (list_index >= 0) g_GCObjectList.Remove(this);
    DetachWeakRefs();
    delete this;
    return;
  }
  if (list_index >= 0) {
    g_GCObjectList.Remove(this);
    generation = 0;
  }
  if (object_kind == OBJECT_KIND_STRUCT && slots == nullptr) g_ObjectServices.call_dispose(this);
  class_name = nullptr;
  prototype = nullptr;
  flags = OBJECT_FLAG_EXTENSIBLE;
  int32_t kind = object_kind;
  // A pooled object keeps its slot block, released: the next object taken
  // from the pool with as many slots or fewer needs no new one (a script
  // call's locals come and go with every call).
  RValue* kept_slots = nullptr;
  int32_t kept_capacity = 0;
  if (ObjectKind_IsPooled(kind) && slots != nullptr) {
    // Read once: releasing a value cannot move the block.
    kept_slots = slots;
    kept_capacity = slot_capacity;
    for (int32_t i = 0; i < kept_capacity; ++i) RValue_Free(&kept_slots[i]);
    slots = nullptr;
    slot_count = 0;
    slot_capacity = 0;
  }
  Free(keep_map);
  // Free has deleted the object when its class does so.
  if (ObjectKind_IsPooled(kind)) {
    slots = kept_slots;
    slot_capacity = kept_capacity;
    KKObjectBase_SplicePool(kind, this, this);
  } else if (!ObjectKind_FreeDeletes(kind)) {
    delete this;
  }
}

void KKObjectBase_RecycleSlotted(KKObjectBase* object, bool keep_map) {
  if (object->object_kind != OBJECT_KIND_STRUCT || object->slots == nullptr ||
      object->member_map != nullptr || object->weak_refs != nullptr || object->list_index < 0) {
    object->Recycle(keep_map);
    return;
  }
  // What Recycle does for such an object, whose Free has nothing left to
  // release once the slot values are; the slots are left as a new object's
  // start, so that the next one made takes the object as it is.
  g_GCObjectList.Remove(object);
  object->generation = 0;
  object->class_name = nullptr;
  object->prototype = nullptr;
  object->flags = OBJECT_FLAG_EXTENSIBLE;
  RValue* slots = object->slots;
  const int32_t capacity = object->slot_capacity;
  RValue cleared{};
  cleared.kind = KIND_UNSET;
  for (int32_t i = 0; i < capacity; ++i) {
    RValue_Free(&slots[i]);
    slots[i] = cleared;
  }
  object->slot_count = 0;
  object->default_slot_kind = KIND_UNSET;
  object->scope_link = nullptr;
  object->get_callback = nullptr;
  object->delete_callback = nullptr;
  object->put_callback = nullptr;
  if (g_slotted_spare == nullptr) {
    g_slotted_spare = object;
  } else {
    KKObjectBase_SplicePool(OBJECT_KIND_STRUCT, object, object);
  }
}

KKObjectBase* KKObjectBase_AllocSlotted(int32_t slot_count) {
  KKObjectBase* object = g_slotted_spare;
  if (object == nullptr || slot_count <= 0 || object->slot_capacity < slot_count) {
    return KKObjectBase_AllocPooled(slot_count, KIND_UNSET, OBJECT_KIND_STRUCT, slot_count > 0);
  }
  g_slotted_spare = nullptr;
  object->slot_count = slot_count;
  object->EnterObjectList();
  return object;
}

void KKObjectBase::RecycleWithContext(bool keep_map, GCFreeContext* context) {
  int32_t kind = object_kind;
  class_name = nullptr;
  flags = OBJECT_FLAG_EXTENSIBLE;
  FreeWithContext(keep_map, context);
  if (!ObjectKind_FreeDeletes(kind)) context->AddFreedObject(this);
}

KKObjectBase* KKObjectBase_AllocPooled(int32_t n, int32_t k, int32_t kind, bool allocate_slots) {
  KKObjectBase* object = g_pools[kind];
  if (object != nullptr) {
    g_pools[kind] = object->pool_link;
    // The block it kept serves when it is large enough, cleared as a new
    // block comes; an object made without slots starts without one.
    if (object->slots != nullptr) {
      if (allocate_slots && object->slot_capacity >= n) {
        // Cleared and given the default kind in one pass.
        RValue cleared{};
        cleared.kind = k != KIND_UNDEFINED ? uint32_t(k) : 0u;
        RValue* slots = object->slots;
        const int32_t capacity = object->slot_capacity;
        for (int32_t i = 0; i < capacity; ++i) slots[i] = cleared;
      } else {
        MM_Free(object->slots);
        object->slots = nullptr;
        object->slot_capacity = 0;
      }
    }
    if (object->slot_capacity < n) {
      object->slot_capacity = n;
      if (allocate_slots) {
        object->slots = static_cast<RValue*>(MM_ReAlloc(object->slots, uint64_t(n) * sizeof(RValue)));
        if (k != KIND_UNDEFINED) {
          for (int32_t i = 0; i < n; ++i) object->slots[i].kind = uint32_t(k);
        }
      }
    }
    object->slot_count = n;
    object->default_slot_kind = k;
    object->object_kind = kind;
    object->pool_link = nullptr;
    object->scope_link = nullptr;
    object->prototype = nullptr;
    // A pooled object starts like a constructed one, whatever it served as.
    object->class_name = nullptr;
    object->get_callback = nullptr;
    object->delete_callback = nullptr;
    object->put_callback = nullptr;
  } else {
    object = new KKObjectBase(n, k);
    object->object_kind = kind;
  }
  if (allocate_slots && object->slots == nullptr) {
    object->slots = static_cast<RValue*>(MM_Alloc(uint64_t(n) * sizeof(RValue)));
    object->slot_capacity = n;
    if (k != KIND_UNDEFINED) {
      for (int32_t i = 0; i < n; ++i) object->slots[i].kind = uint32_t(k);
    }
  }
  object->EnterObjectList();
  object->flags = OBJECT_FLAG_EXTENSIBLE;
  return object;
}

void KKObjectBase_SplicePool(int32_t kind, KKObjectBase* head, KKObjectBase* tail) {
  if (head == nullptr) return;
  tail->pool_link = g_pools[kind];
  g_pools[kind] = head;
}

void KKObjectBase_FreePools() {
  delete g_slotted_spare;
  g_slotted_spare = nullptr;
  for (KKObjectBase*& pool : g_pools) {
    while (pool != nullptr) {
      KKObjectBase* next = pool->pool_link;
      delete pool;
      pool = next;
    }
  }
}
