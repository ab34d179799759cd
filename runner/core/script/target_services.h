// Targets: the numbers by which code names the instances it reads, writes,
// runs "with" over and passes to builtins. -1 self, -2 other, -3 every
// instance of the current room, -4 no one, -5 the global object, 100000 and
// up one instance id, any other value the instances of that object index.
// What the numbers name lives in the instance world above the script
// runtime, which installs these entries at start-up; until then a target
// names only self, other or the global object.
#pragma once

#include <cstdint>

class CInstance;
class KKObjectBase;
struct RValue;

constexpr int32_t TARGET_SELF = -1;
constexpr int32_t TARGET_OTHER = -2;
constexpr int32_t TARGET_ALL = -3;
constexpr int32_t TARGET_NOONE = -4;
constexpr int32_t TARGET_GLOBAL = -5;
constexpr int32_t TARGET_INSTANCE_ID_BASE = 100000;

// Visits stop when this returns false.
using TargetVisitor = bool (*)(CInstance* instance, void* data);

struct TargetServices {
  // The first of what the target names, or null.
  CInstance* (*find_first)(CInstance* self, CInstance* other, int32_t target);
  // Visits what the target names, in the target's order.
  void (*for_each)(int32_t target, CInstance* self, CInstance* other, TargetVisitor visit,
                   void* data);
  // The instance of an id when it is active (neither destroyed nor
  // deactivated), else null.
  CInstance* (*find_active)(int32_t id);
  // Links the active instances of the room (TARGET_ALL) or of an object
  // index onto the with-collection list, in the order "with" runs them;
  // gives how many there are.
  int32_t (*link_for_with)(int32_t target);
  // False only for an instance that is destroyed or deactivated.
  bool (*is_live)(KKObjectBase* object);
  // The name of an object index, or null.
  const char* (*object_name)(int32_t object_index);
  // An instance's id and the name of its object (or null), for messages.
  int32_t (*instance_id)(KKObjectBase* instance);
  const char* (*instance_object_name)(KKObjectBase* instance);
  // Member access through a target number (Variable_GetFromTarget and
  // Variable_SetOnTarget of the instance world).
  bool (*get_from_target)(int32_t target, int32_t id, int32_t array_index, RValue* out,
                          bool create, bool grow);
  bool (*set_on_target)(int32_t target, int32_t id, int32_t array_index, const RValue* value);
  // The number of instances of the current room, or -1 when no room is
  // current.
  int32_t (*room_instance_count)();
};
extern TargetServices g_TargetServices;
