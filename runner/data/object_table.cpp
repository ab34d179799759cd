// The object table (a chained int map of 512 buckets keyed by object index)
// and the instance lists of object classes.
#include "runner/data/object_table.h"

#include "runner/base/int_hash.h"
#include "runner/base/memory_manager.h"
#include "runner/foundation/ref_string.h"

namespace {

// The table is created with this many buckets on the first Object_Add; every look-up first checks
// whether it exists yet.
constexpr int32_t kBucketCount = 512;
constexpr const char* kUndefinedName = "<undefined>";

IntHash g_object_table;

// Links the new node after the current tail, so a list keeps insertion order; in an empty list the
// node becomes both head and tail.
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

// Unlinks only the first node that holds the instance; an instance not in the list leaves the list
// and its count unchanged.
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

// Frees the nodes only, not the instances they point at, and leaves the list empty.
void List_Clear(ObjectInstanceList* list) {
  ObjectInstanceNode* node = list->head;
  while (node != nullptr) {
    ObjectInstanceNode* next = node->next;
    delete node;
    node = next;
  }
  *list = ObjectInstanceList{};
}

}  // namespace

CObjectClass::CObjectClass(int32_t object_index) : index(object_index) {}

CObjectClass::~CObjectClass() {
  MM_Free(name);
  List_Clear(&instances);
  List_Clear(&all_instances);
}

void CObjectClass::SetName(const char* text) {
  MM_Free(name);
  name = text != nullptr && text[0] != '\0' ? String_Duplicate(text) : nullptr;
}

void CObjectClass::AddInstance(CInstance* instance) {
  List_Append(&instances, instance);
  // Walks the parent chain, so with C under B under A the instance enters C's own list and the
  // all-instances lists of C, B and A; a class whose parent is not yet linked adds it only to its
  // own lists.
  for (CObjectClass* c = this; c != nullptr; c = c->parent) List_Append(&c->all_instances, instance);
}

void CObjectClass::RemoveInstance(CInstance* instance) {
  List_Remove(&instances, instance);
  // Walks the same parent chain as AddInstance, so the removal reaches the same lists only while
  // the parent links are unchanged.
  for (CObjectClass* c = this; c != nullptr; c = c->parent) List_Remove(&c->all_instances, instance);
}

bool CObjectClass::IsOrDescendsFrom(int32_t object_index) const {
  for (const CObjectClass* c = this; c != nullptr; c = c->parent) {
    if (c->index == object_index) return true;
  }
  return false;
}

CObjectClass* Object_Add(int32_t index, const char* name, int32_t parent_index) {
  if (g_object_table.buckets == nullptr) IntHash_Init(&g_object_table, kBucketCount);
  auto* object = new CObjectClass(index);
  object->SetName(name);
  object->parent_index = parent_index;
  IntHash_Insert(&g_object_table, index, object);
  return object;
}

// Runs after every class is added, because a parent may be added after its child; a parent index
// not in the table, such as -1, leaves the parent null.
void Object_LinkParents() {
  if (g_object_table.buckets == nullptr) return;
  for (IntHashNode* node = IntHash_First(&g_object_table); node != nullptr;
       node = IntHash_Next(&g_object_table, node)) {
    auto* object = static_cast<CObjectClass*>(node->value);
    object->parent = Object_FindByIndex(object->parent_index);
  }
}

CObjectClass* Object_FindByIndex(int32_t index) {
  if (g_object_table.buckets == nullptr) return nullptr;
  IntHashNode* node = IntHash_Find(&g_object_table, index);
  return node != nullptr ? static_cast<CObjectClass*>(node->value) : nullptr;
}

bool Object_Exists(int32_t index) { return Object_FindByIndex(index) != nullptr; }

// Unlike Object_FindByIndex, this tells a missing class (the placeholder text) from an unnamed one
// (null).
const char* Object_GetName(int32_t index) {
  if (g_object_table.buckets == nullptr) return kUndefinedName;
  IntHashNode* node = IntHash_Find(&g_object_table, index);
  if (node == nullptr || node->value == nullptr) return kUndefinedName;
  return static_cast<CObjectClass*>(node->value)->name;
}

// Each class is deleted during the table walk, with its node lists, before the table itself is
// freed.
void Object_Free() {
  if (g_object_table.buckets == nullptr) return;
  for (IntHashNode* node = IntHash_First(&g_object_table); node != nullptr;
       node = IntHash_Next(&g_object_table, node)) {
    delete static_cast<CObjectClass*>(node->value);
  }
  IntHash_Free(&g_object_table);
}
