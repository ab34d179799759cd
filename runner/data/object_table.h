// The object table: the game's object classes by object index, each with its
// parent link and the lists of its live instances.
#pragma once

#include <cstdint>

class CInstance;

// Class flag bits copied to new instances.
constexpr uint32_t OBJECT_CLASS_SOLID = 0x01;
constexpr uint32_t OBJECT_CLASS_VISIBLE = 0x02;
constexpr uint32_t OBJECT_CLASS_PERSISTENT = 0x04;

struct ObjectInstanceNode {
  ObjectInstanceNode* next;
  ObjectInstanceNode* previous;
  CInstance* instance;
};

// Nodes in the order the instances were added.
struct ObjectInstanceList {
  ObjectInstanceNode* head = nullptr;
  ObjectInstanceNode* tail = nullptr;
  int32_t count = 0;
};

class CObjectClass {
 public:
  explicit CObjectClass(int32_t index);
  ~CObjectClass();
  CObjectClass(const CObjectClass&) = delete;
  CObjectClass& operator=(const CObjectClass&) = delete;

  // A copy of the text; null or empty leaves the class unnamed.
  void SetName(const char* text);
  // Appends to the own list and to the all-instances lists of this class and
  // of every ancestor.
  void AddInstance(CInstance* instance);
  // Unlinks the first node of the instance from each of those lists.
  void RemoveInstance(CInstance* instance);
  // True when this class or one of its ancestors has the index.
  bool IsOrDescendsFrom(int32_t index) const;

  char* name = nullptr;
  CObjectClass* parent = nullptr;
  ObjectInstanceList instances;      // instances of exactly this class
  ObjectInstanceList all_instances;  // this class's and its descendants'
  uint32_t flags = OBJECT_CLASS_VISIBLE;
  int32_t sprite_index = -1;
  int32_t depth = 0;
  int32_t parent_index = -1;
  int32_t mask_index = -1;
  int32_t index;
};

// Adds a class under the index (replacing none: the first one added under an
// index is the one found). For the loader and for tests.
CObjectClass* Object_Add(int32_t index, const char* name, int32_t parent_index);
// Points every class at the class its parent index names, when one does.
void Object_LinkParents();
// Null for an index that is not in the table.
CObjectClass* Object_FindByIndex(int32_t index);
bool Object_Exists(int32_t index);
// The class's name (null for an unnamed class), or "<undefined>" for an
// index that is not in the table.
const char* Object_GetName(int32_t index);
// Deletes every class; the table is empty afterwards. Instances bound to a
// class must be gone first.
void Object_Free();
