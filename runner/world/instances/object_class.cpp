// Object classes: reset, names, the event table with inheritance and
// collision-event expansion, ancestry, and the instance lists.
#include "runner/world/instances/object_class.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "runner/base/bucket.h"
#include "runner/base/memory_manager.h"
#include "runner/base/robin_hood.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_event.h"
#include "runner/world/instances/object_table.h"

namespace {

constexpr int32_t kFirstNodesCapacity = 16;

// A list's blocks double from a few nodes to one 16 KB page cell. The first
// node of a block links the older blocks through next and holds no
// instance.
constexpr int64_t kFirstBlockNodes = 4;
constexpr int64_t kLargestBlockNodes = 16384 / sizeof(ObjectInstanceNode);

}  // namespace

// An instance's first node in one list, by the instance. Its slot follows
// the order in which instances were made, which is mostly the order in which
// lists gain and lose them: removals then walk the entries in order rather
// than missing the cache on each. An entry is the first node alone: the
// instance is read through it only when the hashes match, as they do for
// the one sought, whose node the caller reads next anyway. Four entries
// share a cache line.
struct ObjectNodeIndex {
  struct Entry {
    ObjectInstanceNode* key;  // the first node
    int32_t hash;             // 0 = empty
  };

  static int32_t Hash(const CInstance* key) { return RobinHood_StoredHash(key->list_key); }
  struct SameKey {
    bool operator()(const ObjectInstanceNode* a, const CInstance* b) const {
      return a->instance == b;
    }
    bool operator()(const ObjectInstanceNode* a, const ObjectInstanceNode* b) const {
      return a->instance == b->instance;
    }
  };

  ~ObjectNodeIndex() { MM_Free(entries); }

  int32_t Slot(const CInstance* key) const {
    return RobinHood_Find(entries, capacity - 1, Hash(key), key, SameKey{});
  }

  void Insert(ObjectInstanceNode* node) {
    if (count > capacity / 10 * 6) Rebuild(capacity * 2);
    if (capacity > kFirstNodesCapacity && count * 16 < capacity) {
      Rebuild(std::max(capacity / 8, kFirstNodesCapacity));
    }
    Place(node);
  }

  void Place(ObjectInstanceNode* node) {
    RobinHood_Insert(entries, capacity - 1, Entry{node, Hash(node->instance)}, SameKey{});
    ++count;
  }

  // A list that was long and is short again gives most of its index back:
  // at once when it empties, else when it next gains an instance. A
  // rebuild walks the whole large block, so a list being emptied would
  // otherwise walk it on its way down.
  void RemoveAt(int32_t at) {
    RobinHood_RemoveAt(entries, capacity - 1, at);
    --count;
    if (count == 0 && capacity > kFirstNodesCapacity) {
      MM_Free(entries);
      entries = nullptr;
      Rebuild(kFirstNodesCapacity);
    }
  }

  void Rebuild(int32_t new_capacity) {
    Entry* old = entries;
    const int32_t old_capacity = capacity;
    entries = static_cast<Entry*>(
        MemoryManager::Alloc(uint64_t(new_capacity) * sizeof(Entry), __FILE__, __LINE__, true));
    capacity = new_capacity;
    count = 0;
    if (old != nullptr) {
      RobinHood_Reinsert(old, old_capacity, [this](const Entry& e) { Place(e.key); });
    }
    MM_Free(old);
  }

  Entry* entries = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

namespace {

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

void List_Append(ObjectInstanceList* list, CInstance* instance) {
  ObjectInstanceNode* node = List_TakeNode(list);
  *node = ObjectInstanceNode{nullptr, list->tail, instance, nullptr};
  if (list->tail != nullptr) {
    list->tail->next = node;
  } else {
    list->head = node;
  }
  list->tail = node;
  ++list->count;
  ObjectNodeIndex*& index = list->first_nodes;
  if (index == nullptr) {
    index = new ObjectNodeIndex();
    index->Rebuild(kFirstNodesCapacity);
  }
  const int32_t at = index->Slot(instance);
  if (at < 0) {
    index->Insert(node);
    return;
  }
  ObjectInstanceNode* same = index->entries[at].key;
  while (same->next_same != nullptr) same = same->next_same;
  same->next_same = node;
}

// The class's own list is the one the instance records: an instance the
// collector frees after its class is gone must not reach into it.
void List_Forget(ObjectInstanceList* list, const CObjectClass* owner) {
  for (ObjectInstanceNode* node = list->head; node != nullptr; node = node->next) {
    if (node->instance->listed_class == owner) node->instance->listed_class = nullptr;
  }
}

void List_Remove(ObjectInstanceList* list, CInstance* instance) {
  ObjectNodeIndex* index = list->first_nodes;
  const int32_t at = index != nullptr ? index->Slot(instance) : -1;
  if (at < 0) return;
  ObjectInstanceNode* node = index->entries[at].key;
  if (node->next_same != nullptr) {
    index->entries[at].key = node->next_same;
  } else {
    index->RemoveAt(at);
  }
  (node->previous != nullptr ? node->previous->next : list->head) = node->next;
  (node->next != nullptr ? node->next->previous : list->tail) = node->previous;
  --list->count;
  if (list->count == 0) {
    List_ReleaseBlocks(list);
  } else {
    List_GiveNode(list, node);
  }
}

// The hash alone picks the node: checking the instance would wait for the
// very node being asked for. A rare wrong pick only fetches a line in vain.
void List_PrefetchNode(const ObjectInstanceList* list, const CInstance* instance) {
  const ObjectNodeIndex* index = list->first_nodes;
  if (index == nullptr) return;
  const int32_t at = RobinHood_Find(index->entries, index->capacity - 1,
                                    ObjectNodeIndex::Hash(instance), instance,
                                    [](const ObjectInstanceNode*, const CInstance*) { return true; });
  if (at >= 0) __builtin_prefetch(index->entries[at].key, 1);
}

void List_Clear(ObjectInstanceList* list) {
  List_ReleaseBlocks(list);
  delete list->first_nodes;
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
  List_Append(&instances, instance);
  for (CObjectClass* c = this; c != nullptr; c = c->parent) List_Append(&c->all_instances, instance);
}

void CObjectClass::RemoveInstance(CInstance* instance) {
  if (instance->listed_class == this) instance->listed_class = nullptr;
  List_Remove(&instances, instance);
  for (CObjectClass* c = this; c != nullptr; c = c->parent) List_Remove(&c->all_instances, instance);
}

void CObjectClass::PrefetchInstanceNodes(const CInstance* instance) const {
  List_PrefetchNode(&instances, instance);
  for (const CObjectClass* c = this; c != nullptr; c = c->parent) {
    List_PrefetchNode(&c->all_instances, instance);
  }
}

void CObjectClass::ClearInstanceLists() {
  List_Forget(&instances, this);
  List_Clear(&instances);
  List_Clear(&all_instances);
}

void CObjectClass::MarkInCollisionTree() {
  if ((flags & (OBJECT_CLASS_IN_COLLISIONS | OBJECT_CLASS_KEPT_IN_TREE)) != 0) return;
  flags |= OBJECT_CLASS_KEPT_IN_TREE;
  for (int32_t i = 0; i < children.Capacity(); ++i) {
    const ChildMap::Entry& c = children.At(i);
    if (c.hash != 0) c.child->MarkInCollisionTree();
  }
}
