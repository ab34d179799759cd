// The position query builtins: each reads its arguments and calls the
// collision queries. Ids are reals, noone when nothing is found.
#include <cmath>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/target_services.h"
#include "runner/ds/ds_table.h"
#include "runner/world/instances/builtins_instance_families.h"
#include "runner/world/instances/collision_queries.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/instance_iterator.h"

namespace {

// The id given when a query finds nothing (noone).
constexpr double kNoone = -4.0;

// Rejects null and objects of any kind other than instance before their position or box is read.
bool IsInstance(const CInstance* object) {
  return object != nullptr && object->object_kind == OBJECT_KIND_INSTANCE;
}

// Only a whole grid step away from every multiple counts as off the grid.
bool OffGrid(double v, double snap) {
  // A snap of zero or below never counts as off the grid. Example: v=33, snap=16 gives
  // nearbyint(2.0625)=2, and 33-32=1 is at least 0.001, so off. For v=32 the remainder is 0, so on
  // the grid.
  return snap > 0.0 && std::fabs(v - std::nearbyint(v / snap) * snap) >= 0.001;
}

// Gives the id of the instance Command_InstancePlace finds, or noone.
void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  const CInstance* found = Command_InstancePlace(self, x, y, Arg_GetInt32(args, 2));
  RValue_SetReal(&result, found != nullptr ? double(found->id) : kNoone);
}

// All arguments are read before the list check. An invalid list returns with the result unchanged
// and runs no query. Otherwise the hits fill the list, ordered from (x, y) when argument 4 is
// true, and the result is their count.
void F_InstancePlaceList(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  const int32_t target = Arg_GetInt32(args, 2);
  CDS_List* list = DsList_Get(Arg_GetInt32(args, 3));
  const bool ordered = Arg_GetBool(args, 4);
  if (list == nullptr) return;
  InstanceHits hits;
  Command_InstancePlace(self, x, y, target, &hits);
  Instance_FillListFromQuery(hits, list, x, y, ordered);
  RValue_SetReal(&result, double(hits.size()));
}

// Noone gives 0 with no query. Self or other is replaced by its own id, so only that instance is
// tested. A non-instance self or other gives 0.
void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  int32_t target = Arg_GetInt32(args, 2);
  RValue_SetReal(&result, 0.0);
  if (target == TARGET_NOONE) return;
  if (target == TARGET_SELF || target == TARGET_OTHER) {
    const CInstance* named = target == TARGET_SELF ? self : other;
    if (!IsInstance(named)) return;
    target = named->id;
  }
  RValue_SetReal(&result, Command_PlaceMeeting(self, target, x, y) ? 1.0 : 0.0);
}

// The target is optional: with two arguments every instance is tested.
void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  const int32_t target = argc > 2 ? Arg_GetInt32(args, 2) : TARGET_ALL;
  RValue_SetReal(&result, Command_PlaceEmpty(self, x, y, target) ? 1.0 : 0.0);
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  RValue_SetReal(&result, Command_PlaceFree(self, x, y) ? 1.0 : 0.0);
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const double hsnap = Arg_GetReal(args, 0);
  const double vsnap = Arg_GetReal(args, 1);
  // With no instance self, the result is left untouched.
  if (!IsInstance(self)) return;
  const bool off = OffGrid(self->x, hsnap) || OffGrid(self->y, vsnap);
  RValue_SetReal(&result, off ? 0.0 : 1.0);
}

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const double x = Arg_GetReal(args, 0);
  const double y = Arg_GetReal(args, 1);
  if (!IsInstance(self)) return;
  // A dirty bounding box is recomputed first, so distances use the current box.
  if ((self->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) self->ComputeBoundingBox(true);
  // Distance outside the interval, zero inside. Example: box 10..20 gives 5 for x=25 and 0 for
  // x=15, so a point inside the box gives distance 0.
  auto gap = [](double v, double low, double high) {
    return v < low ? v - low : v > high ? v - high : 0.0;
  };
  const double dx = gap(x, self->bbox_left, self->bbox_right);
  const double dy = gap(y, self->bbox_top, self->bbox_bottom);
  RValue_SetReal(&result, std::sqrt(dx * dx + dy * dy));
}

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int32_t,
                        RValue* args) {
  const int32_t target = Arg_GetInt32(args, 0);
  // This start value is the result when self is no instance or no live instance matches the
  // target.
  float distance = 1000000.0f;
  if (IsInstance(self)) {
    InstanceIterator iterator;
    iterator.Init(target, self, other);
    // Walks every instance the target names. The minimum box distance to self is kept, skipping
    // instances that are not live.
    for (CInstance* i; (i = iterator.Current()) != nullptr; iterator.Advance()) {
      if (!Instance_IsLive(i)) continue;
      distance = std::fmin(distance, Instance_BoxDistance(i, self));
    }
  }
  RValue_SetReal(&result, distance);
}

}  // namespace

// The third column is the registered argument count. place_empty is registered with 2, though
// F_PlaceEmpty reads a third argument when argc passes one.
void Function_Collision_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"instance_place", F_InstancePlace, 3},
      {"instance_place_list", F_InstancePlaceList, 5},
      {"place_meeting", F_PlaceMeeting, 3},
      {"place_empty", F_PlaceEmpty, 2},
      {"place_free", F_PlaceFree, 2},
      {"place_snapped", F_PlaceSnapped, 2},
      {"distance_to_point", F_DistanceToPoint, 2},
      {"distance_to_object", F_DistanceToObject, 1},
  };
  BuiltinRows_Register(kRows);
}
