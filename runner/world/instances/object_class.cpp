// Object classes: reset, names, the event table with inheritance and
// collision-event expansion, ancestry, and the instance lists.
#include "runner/world/instances/object_class.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "runner/base/bucket.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_event.h"
#include "runner/world/instances/object_table.h"

namespace {

// A list's blocks double from a few nodes to one 16 KB page cell. The first
// node of a block links the older blocks through next and holds no
// instance.
constexpr int64_t kFirstBlockNodes = 4;
constexpr int64_t kLargestBlockNodes = 16384 / sizeof(ObjectInstanceNode);

// Four lines, some six nodes.
constexpr int64_t kRemovalFetchAheadBytes = 256;

void List_AddBlock(ObjectInstanceList* list) {
  const int64_t last = list->blocks != nullptr ? list->fresh_end - list->blocks : 0;
  const int64_t nodes = last == 0 ? kFirstBlockNodes : std::min(last * 2, kLargestBlockNodes);
  auto* block = static_cast<ObjectInstanceNode*>(
      ::operator new(size_t(nodes) * sizeof(ObjectInstanceNode)));
  block->next = list->blocks;
  list->blocks = block;
  list->fresh = block + 1;
  list->fresh_end = block + nodes;
  BUCKET_POISON(list->fresh, size_t(nodes - 1) * sizeof(ObjectInstanceNode));
}

// A removed node first (the most recently used memory), else the next of the
// newest block.
ObjectInstanceNode* List_TakeNode(ObjectInstanceList* list) {
  ObjectInstanceNode* node = list->free_nodes;
  if (node != nullptr) {
    list->free_nodes = node->next;
  } else {
    if (list->fresh == list->fresh_end) List_AddBlock(list);
    node = list->fresh++;
  }
  BUCKET_UNPOISON(node, sizeof *node);
  return node;
}

// Past the link, a waiting node is poisoned, as a freed cell is.
void List_GiveNode(ObjectInstanceList* list, ObjectInstanceNode* node) {
  node->next = list->free_nodes;
  list->free_nodes = node;
  BUCKET_POISON(&node->previous, sizeof *node - sizeof node->next);
}

void List_ReleaseBlocks(ObjectInstanceList* list) {
  for (ObjectInstanceNode *block = list->blocks, *older; block != nullptr; block = older) {
    older = block->next;
    ::operator delete(block);
  }
  list->blocks = nullptr;
  list->fresh = nullptr;
  list->fresh_end = nullptr;
  list->free_nodes = nullptr;
}

// Appends a node for the instance and links it into the instance's chain
// at `link`; the link after it.
ObjectInstanceNode** List_Append(ObjectInstanceList* list, CInstance* instance,
                                 ObjectInstanceNode** link) {
  ObjectInstanceNode* node = List_TakeNode(list);
  *node = ObjectInstanceNode{nullptr, list->tail, instance, nullptr, list};
  if (list->tail != nullptr) {
    list->tail->next = node;
  } else {
    list->head = node;
  }
  list->tail = node;
  ++list->count;
  *link = node;
  return &node->next_of_instance;
}

// Out of the list, the node out of its instance's chain already.
void List_Unlink(ObjectInstanceList* list, ObjectInstanceNode* node) {
  (node->previous != nullptr ? node->previous->next : list->head) = node->next;
  (node->next != nullptr ? node->next->previous : list->tail) = node->previous;
  --list->count;
  if (list->count == 0) {
    List_ReleaseBlocks(list);
  } else {
    List_GiveNode(list, node);
  }
}

// A removal takes the nodes of an instance in the order they were added,
// so the one sought is mostly the first of the chain.
// Large lists are mostly emptied in the order they were filled, which is
// the order of their nodes in a block: the nodes a few removals on are asked
// for now. Only the chain says where the next list's node lies, so without
// this each of an instance's nodes but the first waits on memory in turn.
void List_Remove(ObjectInstanceList* list, CInstance* instance) {
  ObjectInstanceNode** link = &instance->class_nodes;
  while (*link != nullptr && (*link)->list != list) link = &(*link)->next_of_instance;
  ObjectInstanceNode* node = *link;
  if (node == nullptr) return;
  *link = node->next_of_instance;
  __builtin_prefetch(reinterpret_cast<const char*>(node) + kRemovalFetchAheadBytes, 1);
  List_Unlink(list, node);
}

// Each node leaves its instance's chain before the blocks go. The class's
// own list, whose owner is given, is the one the instance records: an
// instance the collector frees after its class is gone must not reach into
// it.
void List_Clear(ObjectInstanceList* list, const CObjectClass* owner) {
  for (ObjectInstanceNode* node = list->head; node != nullptr; node = node->next) {
    CInstance* instance = node->instance;
    if (instance->listed_class == owner) instance->listed_class = nullptr;
    ObjectInstanceNode** link = &instance->class_nodes;
    while (*link != node) link = &(*link)->next_of_instance;
    *link = node->next_of_instance;
  }
  List_ReleaseBlocks(list);
  *list = ObjectInstanceList{};
}

bool HasChildren(const CObjectClass* object) {
  return object != nullptr && object->children.Count() > 0;
}

}  // namespace

CObjectClass::CObjectClass(int32_t object_index) : index(object_index) { Reset(); }

CObjectClass::~CObjectClass() {
  Reset();
  MM_Free(physics_points);
}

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

void CObjectClass::SetName(const char* text) {
  MM_Free(name);
  name = text != nullptr && text[0] != '\0' ? String_Duplicate(text) : nullptr;
}

ObjectEvent* CObjectClass::FindEvent(int32_t type, int32_t number) const {
  return events.Find(EventMap_Key(type, number));
}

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
  if ((flags & OBJECT_CLASS_COLLISIONS_EXPANDED) != 0) return;
  if (parent != nullptr) parent->ExpandCollisionEvents();

  // Collected first: the additions change the map being read.
  std::vector<std::pair<ObjectEvent*, const CObjectClass*>> targets;
  for (int32_t i = 0; i < events.Capacity(); ++i) {
    const EventMap::Entry& e = events.At(i);
    if (e.hash == 0 || EventMap_KeyType(e.key) != EVENT_COLLISION) continue;
    const CObjectClass* target = Object_FindByIndex(EventMap_KeyNumber(e.key));
    if (HasChildren(target)) targets.emplace_back(e.handler, target);
  }
  for (const auto& [handler, target] : targets) AddCollisionEventForDescendants(handler, target);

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
  for (int32_t i = 0; i < target->children.Capacity(); ++i) {
    const ChildMap::Entry& c = target->children.At(i);
    if (c.hash == 0) continue;
    const int64_t key = EventMap_Key(EVENT_COLLISION, c.key);
    if (events.Find(key) != nullptr) continue;
    events.Insert(key, handler);
    AddCollisionEventForDescendants(handler, c.child);
  }
}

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

bool CObjectClass::IsChildOf(int32_t object_index) const {
  for (const CObjectClass* ancestor = Object_FindByIndex(parent_index); ancestor != nullptr;
       ancestor = Object_FindByIndex(ancestor->parent_index)) {
    if (ancestor->index == object_index) return true;
  }
  return false;
}

void CObjectClass::AddInstance(CInstance* instance) {
  instance->listed_class = this;
  ObjectInstanceNode** link = &instance->class_nodes;
  while (*link != nullptr) link = &(*link)->next_of_instance;
  link = List_Append(&instances, instance, link);
  for (CObjectClass* c = this; c != nullptr; c = c->parent) {
    link = List_Append(&c->all_instances, instance, link);
  }
}

void CObjectClass::RemoveInstance(CInstance* instance) {
  if (instance->listed_class == this) instance->listed_class = nullptr;
  List_Remove(&instances, instance);
  for (CObjectClass* c = this; c != nullptr; c = c->parent) List_Remove(&c->all_instances, instance);
}

void CObjectClass::PrefetchInstanceNodes(const CInstance* instance) const {
  if (instance->class_nodes != nullptr) __builtin_prefetch(instance->class_nodes, 1);
}

void CObjectClass::ClearInstanceLists() {
  List_Clear(&instances, this);
  List_Clear(&all_instances, nullptr);
}

void CObjectClass::MarkInCollisionTree() {
  if ((flags & (OBJECT_CLASS_IN_COLLISIONS | OBJECT_CLASS_KEPT_IN_TREE)) != 0) return;
  flags |= OBJECT_CLASS_KEPT_IN_TREE;
  for (int32_t i = 0; i < children.Capacity(); ++i) {
    const ChildMap::Entry& c = children.At(i);
    if (c.hash != 0) c.child->MarkInCollisionTree();
  }
}

void ObjectClass_UnlistInstance(CInstance* instance) {
  while (ObjectInstanceNode* node = instance->class_nodes) {
    instance->class_nodes = node->next_of_instance;
    List_Unlink(node->list, node);
  }
}
