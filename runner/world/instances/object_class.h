// An object class: one of the game's object definitions with its defaults
// for new instances, its parent and children, its event table of own and
// inherited handlers, its physics shape and the lists of its live
// instances.
#pragma once

#include <cstdint>

#include "runner/world/instances/event_types.h"
#include "runner/world/instances/object_maps.h"

struct DataImage;
class CInstance;

// Class flag bits.
constexpr uint32_t OBJECT_CLASS_SOLID = 0x01;       // copied to new instances
constexpr uint32_t OBJECT_CLASS_VISIBLE = 0x02;     // copied to new instances
constexpr uint32_t OBJECT_CLASS_PERSISTENT = 0x04;  // copied to new instances
// Takes part in collision events, as owner or target.
constexpr uint32_t OBJECT_CLASS_IN_COLLISIONS = 0x08;
// Its instances may enter the collision tree.
constexpr uint32_t OBJECT_CLASS_IN_TREE = 0x10;
// Its instances stay in the collision tree: a query named it or an ancestor.
constexpr uint32_t OBJECT_CLASS_KEPT_IN_TREE = 0x20;
constexpr uint32_t OBJECT_CLASS_COLLISIONS_EXPANDED = 0x40;


struct ObjectInstanceList;

struct ObjectInstanceNode {
  ObjectInstanceNode* next;
  ObjectInstanceNode* previous;
  CInstance* instance;
  // The instance's next node, in whichever list: an instance's nodes in all
  // lists form one chain in the order they were added, so that a removal
  // finds its node among a few without looking the instance up, and an
  // instance added twice is removed node by node, first added first.
  ObjectInstanceNode* next_of_instance;
  ObjectInstanceList* list;
};

// Nodes in the order the instances were added.
// The list takes its nodes from blocks of its own, so that nodes added one
// after another lie one after another however the cells of other lists
// were freed, and a walk along a large list reads memory in order. A
// removed node waits in the list's free chain for the next addition; the
// blocks go when the list empties.
struct ObjectInstanceList {
  ObjectInstanceNode* head = nullptr;
  ObjectInstanceNode* tail = nullptr;
  int32_t count = 0;
  ObjectInstanceNode* free_nodes = nullptr;  // chained through next
  ObjectInstanceNode* fresh = nullptr;       // the newest block's unused nodes
  ObjectInstanceNode* fresh_end = nullptr;
  ObjectInstanceNode* blocks = nullptr;  // newest first, see object_class.cpp
};

class CObjectClass {
 public:
  // Empty maps and lists, then Reset.
  explicit CObjectClass(int32_t index);
  // Reset, then the maps and lists go. The handlers belong to the table.
  ~CObjectClass();
  CObjectClass(const CObjectClass&) = delete;
  CObjectClass& operator=(const CObjectClass&) = delete;

  // Flags 0x12, sprite -1, depth 0, parent index -1, mask -1, no parent, no
  // name, empty instance lists (the instances stay), empty event map. The
  // children and the physics fields are not touched.
  void Reset();
  // Fills the class from the object record at image offset `at` (name
  // aside) in the layout of the header's format version; the handlers it
  // makes go to the table. Each event entry read takes one from the budget
  // of entries the file can hold. Null, or the fault.
  const char* LoadFromChunk(const DataImage& image, uint64_t at, int64_t* entry_budget);
  // A copy of the text; null or empty leaves the class unnamed.
  void SetName(const char* text);

  // The handler of (type, number), own or inherited, or null.
  ObjectEvent* FindEvent(int32_t type, int32_t number) const;
  // The handler when this class defines it, else null.
  ObjectEvent* FindOwnEvent(int32_t type, int32_t number) const;
  bool HasEvent(int32_t type, int32_t number) const;
  void AddEvent(int32_t type, int32_t number, ObjectEvent* handler);
  // Takes every key it lacks from each ancestor in turn through the parent
  // indices, nearest first.
  void InheritParentEvents();
  // A collision handler for a target also serves the target's descendants
  // (once per class; the parent goes first).
  void ExpandCollisionEvents();
  // Keeps only the handlers this class defines.
  void RemoveInheritedEvents();
  // A strict ancestor, through the parent indices, has the index.
  bool IsChildOf(int32_t index) const;

  // Appends to the own list and to the all-instances lists of this class
  // and of every ancestor.
  void AddInstance(CInstance* instance);
  // Unlinks the first node of the instance from each of those lists.
  void RemoveInstance(CInstance* instance);
  // Fetches the first node a RemoveInstance of this instance unlinks.
  void PrefetchInstanceNodes(const CInstance* instance) const;
  // Both lists emptied; the instances stay, out of them.
  void ClearInstanceLists();
  // Keeps the instances of this class and of its descendants in the
  // collision tree, unless the class is already in collisions or kept.
  void MarkInCollisionTree();

  char* name = nullptr;
  CObjectClass* parent = nullptr;
  ChildMap children;
  EventMap events;
  float* physics_points = nullptr;  // x, y pairs
  bool uses_physics = false;
  bool physics_sensor = false;
  bool physics_awake = false;
  bool physics_kinematic = false;
  int32_t physics_shape = 0;
  int32_t physics_group = 0;
  float physics_density = 0.0f;
  float physics_restitution = 0.0f;
  float physics_linear_damping = 0.0f;
  float physics_angular_damping = 0.0f;
  float physics_friction = 0.0f;
  int32_t physics_point_count = 0;
  ObjectInstanceList instances;      // instances of exactly this class
  ObjectInstanceList all_instances;  // this class's and its descendants'
  uint32_t flags = 0;
  int32_t sprite_index = -1;
  int32_t depth = 0;
  int32_t parent_index = -1;
  int32_t mask_index = -1;
  int32_t index;

 private:
  void AddCollisionEventForDescendants(ObjectEvent* handler, const CObjectClass* target);
};

// An instance that goes leaves every list still holding it, so that no list
// keeps a node of a freed instance.
void ObjectClass_UnlistInstance(CInstance* instance);
