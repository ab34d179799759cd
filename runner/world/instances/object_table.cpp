// The object table, its internal object, parent linking and the handlers
// it owns.
#include "runner/world/instances/object_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/int_hash.h"
#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"
#include "runner/data/chunk_walk.h"
#include "runner/world/instances/object_event.h"

// Set while reading records in CObjectClass::LoadFromChunk and reset only by Object_Free.
bool g_ObjectSpriteMarked = false;

namespace {

constexpr int32_t kBucketCount = 512;
// A parent index above this, like a negative one, leaves the class without a linked parent.
constexpr int32_t kLastLinkedParent = 99999;
constexpr const char* kUndefinedName = "<undefined>";

IntHash g_table;
// Counts every record slot of the chunk, empty ones included, plus each internal object added, so
// it can exceed the number of classes present.
int32_t g_object_count = 0;
int32_t g_internal_index = 0;

// Every handler read into the table: classes and their heirs share them,
// so they outlive any one class.
ObjectEvent** g_events = nullptr;
int32_t g_event_count = 0;
int32_t g_event_capacity = 0;

CObjectClass* ClassOf(const IntHashNode* node) { return static_cast<CObjectClass*>(node->value); }

// Visits every class in table order.
template <typename F>
void ForEachClass(F visit) {
  // Nodes holding a null value are skipped, so visitors always get a class.
  for (IntHashNode* node = IntHash_First(&g_table); node != nullptr;
       node = IntHash_Next(&g_table, node)) {
    if (node->value != nullptr) visit(ClassOf(node));
  }
}

// A parent chain longer than the table holds classes runs in a circle.
bool ParentsFormCycle(const CObjectClass* object) {
  // Each step follows one parent link; a chain that ends on an index not in the table stops the
  // walk. With 3 classes where A's parent is B and B's is A, the steps reach 4, above 3, and
  // report a cycle.
  int32_t steps = 0;
  for (const CObjectClass* a = Object_FindByIndex(object->parent_index); a != nullptr;
       a = Object_FindByIndex(a->parent_index)) {
    if (++steps > g_table.count) return true;
  }
  return false;
}

}  // namespace

void Object_Init() {
  Object_Free();
  IntHash_Init(&g_table, kBucketCount);
}

bool Object_Load(const DataImage& image, uint64_t body, uint64_t length) {
  uint32_t count = 0;
  DataImage_ReadU32(image, body, &count);
  // Length is checked first so length - 4 cannot wrap; a 12-byte chunk allows at most 2 offsets
  // after the count.
  if (length < 4 || count > (length - 4) / 4) {
    return DataFile_Reject("OBJT", "count larger than the chunk");
  }
  // Objects sharing one record would multiply the work of inheritance and
  // collision expansion far past what the file holds.
  std::vector<uint32_t> records;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    DataImage_ReadU32(image, body + 4 + uint64_t(i) * 4, &at);
    if (at != 0) records.push_back(at);
  }
  // Sorting puts equal offsets side by side, so adjacent_find detects a shared record in one pass.
  std::sort(records.begin(), records.end());
  if (std::adjacent_find(records.begin(), records.end()) != records.end()) {
    return DataFile_Reject("OBJT", "two objects share one record");
  }
  // An event entry takes at least 12 bytes of the file.
  int64_t entry_budget = int64_t(image.size / 12);
  // Set before the loop so each class index equals its slot number, empty slots included.
  g_object_count = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    DataImage_ReadU32(image, body + 4 + uint64_t(i) * 4, &at);
    if (at == 0) continue;  // no object with this index
    auto* object = new CObjectClass(int32_t(i));
    // Inserted before its fields are read, so a rejected class is still in the table and
    // Object_Free deletes it.
    ObjectHash_Insert(int32_t(i), object);
    uint32_t name_at = 0;
    const char* name = nullptr;
    // An offset of 0 leaves the name null; a nonzero offset must point at readable text.
    if (!DataImage_ReadU32(image, at, &name_at) ||
        (name_at != 0 && (name = DataImage_Text(image, name_at)) == nullptr)) {
      return DataFile_Reject("OBJT", "object %u: name outside the data file", i);
    }
    object->SetName(name);
    if (const char* fault = object->LoadFromChunk(image, at, &entry_budget)) {
      return DataFile_Reject("OBJT", "object %u: %s", i, fault);
    }
  }
  // Linking waits until every class is in the table, since a parent may sit in a later slot.
  if (!Object_LinkParents()) return false;
  // The internal object takes the index just past the last slot.
  g_internal_index = Object_AddInternal();
  return true;
}

bool Object_Prepare() {
  SilentConsole->Output("Preparing %d objects:\n", g_object_count);
  return true;
}

CObjectClass* Object_FindByIndex(int32_t index) {
  IntHashNode* node = IntHash_Find(&g_table, index);
  return node != nullptr ? ClassOf(node) : nullptr;
}

void Object_ForEach(void (*visit)(CObjectClass* object, void* context), void* context) {
  ForEachClass([&](CObjectClass* object) { visit(object, context); });
}

bool Object_AnyHandles(int32_t type, int32_t number) {
  for (IntHashNode* node = IntHash_First(&g_table); node != nullptr;
       node = IntHash_Next(&g_table, node)) {
    if (node->value != nullptr && ClassOf(node)->FindEvent(type, number) != nullptr) return true;
  }
  return false;
}

bool Object_Exists(int32_t index) { return Object_FindByIndex(index) != nullptr; }

const char* Object_GetName(int32_t index) {
  const CObjectClass* object = Object_FindByIndex(index);
  return object != nullptr ? object->name : kUndefinedName;
}

int32_t Object_FindByName(const char* name) {
  if (name == nullptr) return -1;
  int32_t found = -1;
  // The loop stops at the first match, so a later class with the same name is never returned.
  for (IntHashNode* node = IntHash_First(&g_table); node != nullptr && found < 0;
       node = IntHash_Next(&g_table, node)) {
    const CObjectClass* object = ClassOf(node);
    if (object != nullptr && object->name != nullptr && std::strcmp(object->name, name) == 0) {
      found = object->index;
    }
  }
  return found;
}

int32_t Object_AddInternal() {
  const int32_t index = g_object_count;
  char name[48];
  // The 48-byte buffer holds the 20-character prefix plus any int32 value and the terminator.
  std::snprintf(name, sizeof name, "__KKInternalObject__%d", index);
  auto* object = new CObjectClass(index);
  object->SetName(name);
  ObjectHash_Insert(index, object);
  ++g_object_count;
  return index;
}

bool Object_Delete(int32_t index) {
  IntHashNode* node = IntHash_Find(&g_table, index);
  if (node == nullptr) return true;
  CObjectClass* object = ClassOf(node);
  // The node leaves the table before the walk, so the visitor never sees the deleted class itself.
  // Its handlers stay with the table's handler list.
  IntHash_DeleteNode(&g_table, node);
  // No class may keep pointing at it.
  ForEachClass([object](CObjectClass* c) {
    if (c->parent == object) c->parent = nullptr;
    c->children.Remove(object->index);
  });
  delete object;
  return true;
}

void Object_ClearAllInstanceLists() {
  ForEachClass([](CObjectClass* c) { c->ClearInstanceLists(); });
}

void Object_Free() {
  g_ObjectSpriteMarked = false;
  // Classes are deleted through the table walk, which must come before IntHash_Free releases the
  // nodes.
  ForEachClass([](CObjectClass* c) { delete c; });
  IntHash_Free(&g_table);
  g_object_count = 0;
  g_internal_index = 0;
  for (int32_t i = 0; i < g_event_count; ++i) delete g_events[i];
  MM_Free(g_events);
  g_events = nullptr;
  g_event_count = 0;
  g_event_capacity = 0;
}

void ObjectHash_Insert(int32_t index, CObjectClass* object) {
  // Lazy initialisation lets inserts work even when Object_Init has not run.
  if (g_table.buckets == nullptr) IntHash_Init(&g_table, kBucketCount);
  IntHash_Insert(&g_table, index, object);
}

void Object_KeepEvent(ObjectEvent* handler) {
  if (g_event_count == g_event_capacity) {
    // Capacity doubles from 64: 64, 128, 256.
    g_event_capacity = g_event_capacity > 0 ? g_event_capacity * 2 : 64;
    g_events = static_cast<ObjectEvent**>(
        MM_ReAlloc(g_events, uint64_t(g_event_capacity) * sizeof(ObjectEvent*)));
  }
  g_events[g_event_count++] = handler;
}

bool Object_LinkParents() {
  // Parents that form a cycle would send inheritance and the ancestors'
  // instance lists round forever: the chunk is refused before any linking.
  bool cycle = false;
  // Only the first class found in a cycle is reported; the reject result is ignored here and false
  // is returned below.
  ForEachClass([&cycle](CObjectClass* c) {
    if (!cycle && ParentsFormCycle(c)) {
      cycle = true;
      DataFile_Reject("OBJT", "the parents of object %d form a cycle", c->index);
    }
  });
  if (cycle) return false;

  ForEachClass([](CObjectClass* c) {
    if (c->parent_index < 0 || c->parent_index > kLastLinkedParent) return;
    if (CObjectClass* parent = Object_FindByIndex(c->parent_index)) {
      c->parent = parent;
      parent->children.Insert(c->index, c);
    }
  });
  // Every class inherits its parents' events before any class expands collision events; the logged
  // time covers both passes.
  const int64_t start = Timing_Time();
  ForEachClass([](CObjectClass* c) { c->InheritParentEvents(); });
  ForEachClass([](CObjectClass* c) { c->ExpandCollisionEvents(); });
  OutputConsole->Output("Collision Event time(microsecs)=%ld\n", long(Timing_Time() - start));
  return true;
}

int32_t Object_Count() { return g_object_count; }

int32_t Object_InternalIndex() { return g_internal_index; }
