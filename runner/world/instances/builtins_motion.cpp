// The motion builtins: each reads its arguments and moves the calling
// instance or changes its motion; none gives a result.
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/world/instances/builtins_instance_families.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/motion_commands.h"

namespace {

// Returns self only when it is a real instance (object_kind is OBJECT_KIND_INSTANCE). A null self
// or any other kind gives null, so the rows that use it skip the motion without an error.
CInstance* AsInstance(CInstance* self) {
  return self != nullptr && self->object_kind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// Direction comes from argument 0 and speed from argument 1. Both are read even when self is not
// an instance, and the direction is set before the speed.
void F_MotionSet(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float direction = Arg_GetFloat(args, 0);
  const float speed = Arg_GetFloat(args, 1);
  if (CInstance* i = AsInstance(self)) {
    i->SetDirection(direction);
    i->SetSpeed(speed);
  }
}

// The raw direction and speed go to AddMotion; how they combine with the current motion is left to
// AddMotion.
void F_MotionAdd(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float direction = Arg_GetFloat(args, 0);
  const float speed = Arg_GetFloat(args, 1);
  if (CInstance* i = AsInstance(self)) i->AddMotion(direction, speed);
}

// Arguments 0 and 1 give the target point and argument 2 the speed; a non-instance self skips the
// command.
void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  const float speed = Arg_GetFloat(args, 2);
  if (CInstance* i = AsInstance(self)) Command_MoveTowardsPoint(i, x, y, speed);
}

// Unlike the rows around it, this passes self and arguments 0 and 1 straight to Command_MoveSnap
// without the AsInstance filter, so a null or non-instance self reaches the command as it is.
void F_MoveSnap(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  Command_MoveSnap(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  const bool horizontal = Arg_GetBool(args, 0);
  const bool vertical = Arg_GetBool(args, 1);
  const float margin = Arg_GetFloat(args, 2);
  if (CInstance* i = AsInstance(self)) Instance_MoveWrap(i, horizontal, vertical, margin);
}

void F_MoveRandom(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  const int32_t hsnap = Arg_GetInt32(args, 0);
  const int32_t vsnap = Arg_GetInt32(args, 1);
  if (CInstance* i = AsInstance(self)) Instance_MoveRandom(i, hsnap, vsnap);
}

// kAll picks the row: true serves move_contact_all and false serves move_contact_solid, so one
// body backs both names. The same holds for the outside and bounce templates below, and none of
// the three filters self.
template <bool kAll>
void F_MoveContact(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  Command_MoveContact(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), kAll);
}

template <bool kAll>
void F_MoveOutside(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  Command_MoveOutside(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), kAll);
}

template <bool kAll>
void F_MoveBounce(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  Command_MoveBounce(self, Arg_GetBool(args, 0), kAll);
}

// The four script arguments are mapped onto StartPath's six parameters, with 1.0f and 0.0f fixed
// and absolute negated. For example, path_start(p, 4, 0, true) calls StartPath(p, 4, 1.0f, 0.0f,
// false, 0).
void F_PathStart(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  const int32_t path = Arg_GetInt32(args, 0);
  const float speed = Arg_GetFloat(args, 1);
  const int32_t end_action = Arg_GetInt32(args, 2);
  const bool absolute = Arg_GetBool(args, 3);
  if (CInstance* i = AsInstance(self)) i->StartPath(path, speed, 1.0f, 0.0f, !absolute, end_action);
}

// Ending a path reuses StartPath with path index -1, speed 0 and no relative flag.
void F_PathEnd(RValue&, CInstance* self, CInstance*, int32_t, RValue*) {
  if (CInstance* i = AsInstance(self)) i->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

// self is ignored: the command takes the point, the object index and argument 3 read as a bool.
void F_PositionChange(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  const int32_t object = Arg_GetInt32(args, 2);
  Command_PositionChange(x, y, object, Arg_GetBool(args, 3));
}

// Also ignores self; only the two coordinates are passed.
void F_PositionDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  Command_PositionDestroy(x, Arg_GetFloat(args, 1));
}

}  // namespace

void Function_Motion_Register() {
  // Each row pairs a script name with its handler and argument count. The array is static, so it
  // outlives the call to BuiltinRows_Register.
  static constexpr BuiltinRow kRows[] = {
      {"motion_set", F_MotionSet, 2},
      {"motion_add", F_MotionAdd, 2},
      {"move_towards_point", F_MoveTowardsPoint, 3},
      {"move_snap", F_MoveSnap, 2},
      {"move_wrap", F_MoveWrap, 3},
      {"move_random", F_MoveRandom, 2},
      {"move_contact_all", F_MoveContact<true>, 2},
      {"move_contact_solid", F_MoveContact<false>, 2},
      {"move_outside_all", F_MoveOutside<true>, 2},
      {"move_outside_solid", F_MoveOutside<false>, 2},
      {"move_bounce_all", F_MoveBounce<true>, 1},
      {"move_bounce_solid", F_MoveBounce<false>, 1},
      {"path_start", F_PathStart, 4},
      {"path_end", F_PathEnd, 0},
      {"position_change", F_PositionChange, 4},
      {"position_destroy", F_PositionDestroy, 2},
  };
  BuiltinRows_Register(kRows);
}
