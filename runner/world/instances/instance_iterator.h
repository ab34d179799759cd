// The instances a target names: -1 self, -2 other, -3 every instance of the
// current room's active list, -5 the global object, 100000 and up one
// instance id, any other value the instances of that object index and of
// its descendant objects (then those whose object was changed to exactly
// that index, then those pending activation). Flags are not filtered.
#pragma once

#include <cstdint>

#include "runner/core/script/target_services.h"

class CInstance;
class CObjectClass;
struct ObjectInstanceNode;

// Use: Init, then { x = Current(); stop on null; use x; Advance(); }.
struct InstanceIterator {
  void Init(int32_t target, CInstance* self, CInstance* other);
  CInstance* Current();
  void Advance();

  ObjectInstanceNode* class_cursor;
  CInstance* room_cursor;
  CObjectClass* target_class;
  CInstance* single;
  int32_t target;
  int32_t stage;
  int32_t position;
};

// The first instance the target names, or null.
CInstance* Instance_FindFirst(CInstance* self, CInstance* other, int32_t target);
