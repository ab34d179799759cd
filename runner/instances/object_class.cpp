// Object classes: reset, names, the event table with inheritance and
// collision-event expansion, ancestry, and the instance lists.
#include "runner/instances/object_class.h"

#include <utility>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/foundation/ref_string.h"
#include "runner/instances/instance.h"
#include "runner/instances/object_event.h"
#include "runner/instances/object_table.h"

namespace {

// Each list allocates its own node, so an instance in several lists has one node in each.
void List_Append(ObjectInstanceList* list, CInstance* instance) {
  auto* node = new ObjectInstanceNode{nullptr, list->tail, instance};
  if (list->tail != nullptr) {
    list->tail->next = node;
  } else {
    list->head = node;
  }
  list->tail = node;
  ++list->count;
}

// The class's own list is the one the instance records: an instance the
// collector frees after its class is gone must not reach into it.
void List_Forget(ObjectInstanceList* list, const CObjectClass* owner) {
  // Only entries whose recorded class is this owner are cleared; an instance recorded under
  // another class keeps it.
  for (ObjectInstanceNode* node = list->head; node != nullptr; node = node->next) {
    if (node->instance->listed_class == owner) node->instance->listed_class = nullptr;
  }
}

// Only the first node that holds the instance is removed, and its neighbours or the list ends are
// relinked. An absent instance leaves the list unchanged.
void List_Remove(ObjectInstanceList* list, CInstance* instance) {
  for (ObjectInstanceNode* node = list->head; node != nullptr; node = node->next) {
    if (node->instance != instance) continue;
    (node->previous != nullptr ? node->previous->next : list->head) = node->next;
    (node->next != nullptr ? node->next->previous : list->tail) = node->previous;
    --list->count;
    delete node;
    return;
  }
}

// Frees the nodes but not the instances, then resets head, tail and count.
void List_Clear(ObjectInstanceList* list) {
  ObjectInstanceNode* node = list->head;
  while (node != nullptr) {
    ObjectInstanceNode* next = node->next;
    delete node;
    node = next;
  }
  *list = ObjectInstanceList{};
}

bool HasChildren(const CObjectClass* object) {
  return object != nullptr && object->children.Count() > 0;
}

}  // namespace

CObjectClass::CObjectClass(int32_t object_index) : index(object_index) { Reset(); }

// Reset frees the name and the list nodes. The physics points are freed only here, so Reset keeps
// them.
CObjectClass::~CObjectClass() {
  Reset();
  MM_Free(physics_points);
}

// Leaves a visible class marked in the tree, with no sprite, mask, parent or name. The instance
// lists are forgotten and cleared, and the event map is emptied.
void CObjectClass::Reset() {
  flags = OBJECT_CLASS_IN_TREE | OBJECT_CLASS_VISIBLE;
  sprite_index = -1;
  depth = 0;
  parent_index = -1;
  mask_index = -1;
  parent = nullptr;
  MM_Free(name);
  name = nullptr;
  ClearInstanceLists();
  events.Clear();
}

// A null or empty text leaves no name; any other text is kept as the class's own copy.
void CObjectClass::SetName(const char* text) {
  MM_Free(name);
  name = text != nullptr && text[0] != '\0' ? String_Duplicate(text) : nullptr;
}

ObjectEvent* CObjectClass::FindEvent(int32_t type, int32_t number) const {
  return events.Find(EventMap_Key(type, number));
}

// A handler reached through inheritance has another owner index, so this gives null for it.
ObjectEvent* CObjectClass::FindOwnEvent(int32_t type, int32_t number) const {
  ObjectEvent* handler = FindEvent(type, number);
  return handler != nullptr && handler->owner == index ? handler : nullptr;
}

bool CObjectClass::HasEvent(int32_t type, int32_t number) const {
  return FindEvent(type, number) != nullptr;
}

void CObjectClass::AddEvent(int32_t type, int32_t number, ObjectEvent* handler) {
  events.Insert(EventMap_Key(type, number), handler);
}

// Walks up by parent index. Each key keeps the first handler met, so the class's own handlers and
// those of nearer ancestors win over farther ones. A hash of 0 marks an empty slot.
void CObjectClass::InheritParentEvents() {
  for (const CObjectClass* ancestor = Object_FindByIndex(parent_index); ancestor != nullptr;
       ancestor = Object_FindByIndex(ancestor->parent_index)) {
    for (int32_t i = 0; i < ancestor->events.Capacity(); ++i) {
      const EventMap::Entry& e = ancestor->events.At(i);
      if (e.hash != 0 && events.Find(e.key) == nullptr) events.Insert(e.key, e.handler);
    }
  }
}

void CObjectClass::ExpandCollisionEvents() {
  // Runs once per class because of the flag. The parent is expanded first so that its added
  // collision keys exist when they are copied below.
  if ((flags & OBJECT_CLASS_COLLISIONS_EXPANDED) != 0) return;
  if (parent != nullptr) parent->ExpandCollisionEvents();

  // Collected first: the additions change the map being read.
  std::vector<std::pair<ObjectEvent*, const CObjectClass*>> targets;
  // A collision with a class that has children is also listed for each descendant: a collision
  // with A, whose child B has child C, gains keys for B and C.
  for (int32_t i = 0; i < events.Capacity(); ++i) {
    const EventMap::Entry& e = events.At(i);
    if (e.hash == 0 || EventMap_KeyType(e.key) != EVENT_COLLISION) continue;
    const CObjectClass* target = Object_FindByIndex(EventMap_KeyNumber(e.key));
    if (HasChildren(target)) targets.emplace_back(e.handler, target);
  }
  for (const auto& [handler, target] : targets) AddCollisionEventForDescendants(handler, target);

  // Then the parent's collision keys that this class lacks are added, including those just
  // expanded, but only for objects that exist.
  if (parent != nullptr) {
    for (int32_t i = 0; i < parent->events.Capacity(); ++i) {
      const EventMap::Entry& e = parent->events.At(i);
      if (e.hash == 0 || EventMap_KeyType(e.key) != EVENT_COLLISION) continue;
      if (Object_Exists(EventMap_KeyNumber(e.key)) && events.Find(e.key) == nullptr) {
        events.Insert(e.key, e.handler);
      }
    }
  }
  flags |= OBJECT_CLASS_COLLISIONS_EXPANDED;
}

// A child that already has a key of its own keeps it, and so do its
// descendants (the nearer handler wins).
void CObjectClass::AddCollisionEventForDescendants(ObjectEvent* handler,
                                                   const CObjectClass* target) {
  // A hash of 0 marks an empty slot of the child map; grandchildren come in through the recursive
  // call.
  for (int32_t i = 0; i < target->children.Capacity(); ++i) {
    const ChildMap::Entry& c = target->children.At(i);
    if (c.hash == 0) continue;
    const int64_t key = EventMap_Key(EVENT_COLLISION, c.key);
    if (events.Find(key) != nullptr) continue;
    events.Insert(key, handler);
    AddCollisionEventForDescendants(handler, c.child);
  }
}

// Keeps only handlers whose owner is this class's index, which drops what InheritParentEvents
// added.
void CObjectClass::RemoveInheritedEvents() {
  // A removal shifts the following entries back: the slot is read again.
  for (int32_t i = 0; i < events.Capacity();) {
    const EventMap::Entry& e = events.At(i);
    if (e.hash != 0 && e.handler->owner != index) {
      events.RemoveAt(i);
    } else {
      ++i;
    }
  }
}

// Strict ancestry, so a class is not its own child. It follows parent indices, not the parent
// pointer.
bool CObjectClass::IsChildOf(int32_t object_index) const {
  for (const CObjectClass* ancestor = Object_FindByIndex(parent_index); ancestor != nullptr;
       ancestor = Object_FindByIndex(ancestor->parent_index)) {
    if (ancestor->index == object_index) return true;
  }
  return false;
}

// The instance enters this class's own list once, and the all_instances list of this class and of
// each ancestor by parent pointer. A parent's all_instances therefore holds its descendants'
// instances.
void CObjectClass::AddInstance(CInstance* instance) {
  instance->listed_class = this;
  List_Append(&instances, instance);
  for (CObjectClass* c = this; c != nullptr; c = c->parent) List_Append(&c->all_instances, instance);
}

// Walks the current parent chain, so the ancestor lists are left right only when the chain is the
// same as when the instance was added.
void CObjectClass::RemoveInstance(CInstance* instance) {
  if (instance->listed_class == this) instance->listed_class = nullptr;
  List_Remove(&instances, instance);
  for (CObjectClass* c = this; c != nullptr; c = c->parent) List_Remove(&c->all_instances, instance);
}

void CObjectClass::ClearInstanceLists() {
  // Forgets before clearing, while the nodes can still reach their instances.
  List_Forget(&instances, this);
  List_Clear(&instances);
  List_Clear(&all_instances);
}

// Stops at a class already in collisions or already kept, so each subtree is marked once.
// Otherwise it sets the kept bit and recurses into every child.
void CObjectClass::MarkInCollisionTree() {
  if ((flags & (OBJECT_CLASS_IN_COLLISIONS | OBJECT_CLASS_KEPT_IN_TREE)) != 0) return;
  flags |= OBJECT_CLASS_KEPT_IN_TREE;
  for (int32_t i = 0; i < children.Capacity(); ++i) {
    const ChildMap::Entry& c = children.At(i);
    if (c.hash != 0) c.child->MarkInCollisionTree();
  }
}
