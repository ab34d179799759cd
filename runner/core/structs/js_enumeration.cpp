// The for-in iterator: own members in member-map order, element indices of
// an element store, then the prototypes.
#include "runner/core/structs/js_enumeration.h"

#include <cstdio>
#include <new>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/member_map.h"
#include "runner/core/structs/js_object.h"

static_assert(sizeof(ForInIterator) == 40, "the iterator record is 40 bytes");

namespace {

inline void SetUnset(RValue* v) {
  v->i64 = 0;
  v->flags = 0;
  v->kind = KIND_UNSET;
}

// The first occupied entry at or after `index`, or -1.
int32_t OccupiedFrom(const MemberMap* map, int32_t index) {
  for (int32_t i = index; i < map->capacity; ++i) {
    if (map->entries[i].hash != 0) return i;
  }
  return -1;
}

// The element store of an array-like object (internal slot 1), or null.
KKObjectBase* ElementStore(KKObjectBase* object) {
  const RValue* slot = JS_GetInternalSlot(object, JS_INTERNAL_SLOT_1);
  if (slot == nullptr || RValue_Kind(slot) != KIND_OBJECT || slot->obj == nullptr ||
      slot->obj->slots == nullptr) {
    return nullptr;
  }
  return slot->obj;
}

// Internal names ("[[BoundArgs]]" and the like) are never listed.
inline bool IsInternalName(const char* name) {
  return name[0] == '[' && name[1] == '[' && name[2] != '\0';
}

}  // namespace

ForInIterator::ForInIterator(KKObjectBase* o, int32_t mask)
    : object(o),
      state(o != nullptr && o->member_map != nullptr ? kListingMembers : kDone),
      position(0),
      attribute_mask(mask),
      walk_prototypes(false),
      include_internal_names(false),
      shadow_object(nullptr),
      prototype_iterator(nullptr) {}

ForInIterator::~ForInIterator() { ForInIterator_Delete(prototype_iterator); }

void ForInIterator::NextEntry(const char** name, char (&digits)[64], RValue* value) {
  *name = "";
  SetUnset(value);
  if (state == kListingMembers) {
    // The position is the map entry to look at next, so a whole listing is
    // one pass over the entries. The map is read afresh on every step: it
    // may have grown meanwhile, and then members added or moved may be
    // listed or not, but nothing is read past its entries.
    const MemberMap* map = object->member_map;
    const int32_t entry = map != nullptr ? OccupiedFrom(map, position) : -1;
    if (entry < 0) {
      state = kListingElements;
      position = 0;
      return;
    }
    *name = Code_Variable_GetName(map->entries[entry].key);
    *value = *map->entries[entry].slot;
    position = entry + 1;
    return;
  }
  if (state == kListingElements) {
    // The store is looked up on every step: the loop body may have shrunk
    // or replaced it.
    KKObjectBase* store = ElementStore(object);
    if (store == nullptr || position >= store->slot_count) {
      state = kDone;
      return;
    }
    std::snprintf(digits, sizeof digits, "%d", position);
    *name = digits;
    *value = store->slots[position];
    if (++position >= store->slot_count) state = kDone;
  }
}

bool ForInIterator::GetNext(RValue* out) {
  char digits[64];
  while (state != kDone) {
    const char* name;
    RValue value;
    NextEntry(&name, digits, &value);
    if (RValue_Kind(&value) == KIND_UNSET) continue;
    if (!include_internal_names && IsInternalName(name)) continue;
    if ((attribute_mask & 1) != 0 && (attribute_mask & value.flags) == 0) continue;
    if (shadow_object != nullptr) {
      // Listed only when the name reads the same from the object the
      // enumeration started at: otherwise a nearer object shadows it.
      RValue seen_first, seen_here;
      JS_GetProperty(shadow_object, &seen_first, name);
      JS_GetProperty(object, &seen_here, name);
      if (seen_first.kind != seen_here.kind || seen_first.i64 != seen_here.i64) continue;
    }
    RValue_SetUndefined(out);
    RValue_SetString(out, name);
    return true;
  }
  if (!walk_prototypes) return false;
  if (prototype_iterator == nullptr) {
    KKObjectBase* prototype = object != nullptr ? object->prototype : nullptr;
    if (prototype == nullptr) {
      walk_prototypes = false;
      return false;
    }
    prototype_iterator = ForInIterator_New(prototype, attribute_mask);
    prototype_iterator->walk_prototypes = true;
    prototype_iterator->shadow_object = shadow_object != nullptr ? shadow_object : object;
  }
  if (prototype_iterator->GetNext(out)) return true;
  ForInIterator_Delete(prototype_iterator);
  prototype_iterator = nullptr;
  // Once the chain is done it stays done: a further call lists nothing.
  walk_prototypes = false;
  return false;
}

ForInIterator* ForInIterator_New(KKObjectBase* object, int32_t attribute_mask) {
  void* block = MM_AllocNoZero(sizeof(ForInIterator));
  return new (block) ForInIterator(object, attribute_mask);
}

void ForInIterator_Delete(ForInIterator* iterator) {
  if (iterator == nullptr) return;
  iterator->~ForInIterator();
  MM_Free(iterator);
}
