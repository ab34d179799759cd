// The instance builtins: each reads its arguments and calls the instance
// commands, or the rooms' for creating and copying. Ids and counts are
// reals; in the object runtime the creating and finding rows give the
// instance itself.
#include "runner/world/rooms/builtins_instance.h"

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/target_services.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/rooms/instance_create.h"

namespace {

// The id given when no instance is found or made by the layer, find, nearest and furthest rows;
// instance_id_get also falls back to it.
constexpr double kNoone = -4.0;

// In the object runtime the result is the instance's self object, or a null object when there is
// no instance. Otherwise it is the instance id as a real, or `none`. Callers choose `none`:
// instance_create_depth gives -1, while layer creation and instance_find give kNoone.
void SetInstanceOr(RValue& result, CInstance* instance, double none) {
  if (g_GameHeaderFlags.object_runtime) {
    RValue_SetObject(&result, instance != nullptr ? JS_SelfObject(instance) : nullptr);
  } else {
    RValue_SetReal(&result, instance != nullptr ? double(instance->id) : none);
  }
}

// The result is always a real id whatever the object runtime flag says, and kNoone on null;
// nearest and furthest use it.
void SetIdOrNoone(RValue& result, const CInstance* instance) {
  RValue_SetReal(&result, instance != nullptr ? double(instance->id) : kNoone);
}

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  const int32_t depth = Arg_GetInt32(args, 2);
  const int32_t object = Arg_GetInt32(args, 3);
  // The arguments are x, y, depth and object, in that order; a failed creation gives -1, not
  // kNoone.
  SetInstanceOr(result, Instance_CreateDepth(object, x, y, depth), -1.0);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  const int32_t object = Arg_GetInt32(args, 3);
  // Argument 2 may be a layer name or a numeric layer id, and the kind of that RValue picks the
  // creator. The object is argument 3 in both cases.
  CInstance* made = RValue_Kind(&args[2]) == KIND_STRING
                        ? Instance_CreateLayerByName(object, x, y, Arg_GetString(args, 2))
                        : Instance_CreateLayer(object, x, y, Arg_GetInt32(args, 2));
  SetInstanceOr(result, made, kNoone);
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const bool perform_events = Arg_GetBool(args, 0);
  const CInstance* copy = Instance_Copy(self, perform_events);
  // The result is always a real id, or -1 when nothing was copied, even in the object runtime.
  RValue_SetReal(&result, copy != nullptr ? double(copy->id) : -1.0);
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  Command_InstanceChange(self, Arg_GetInt32(args, 0), Arg_GetBool(args, 1));
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
  // The row takes any number of arguments (-1), so the raw argc and args are passed through and
  // VSL_instance_destroy decides what they mean.
  VSL_instance_destroy(self, other, argc, args);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
  RValue_SetReal(&result, VSL_instance_exists(self, other, Arg_GetInt32(args, 0)));
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
  const int32_t target = Arg_GetInt32(args, 0);
  int32_t n;
  // Self and other are answered directly, 1 when that instance is live and 0 otherwise. Any other
  // target is counted by Command_InstanceNumber.
  if (target == TARGET_SELF || target == TARGET_OTHER) {
    n = Instance_IsLive(target == TARGET_SELF ? self : other) ? 1 : 0;
  } else {
    n = Command_InstanceNumber(target);
  }
  RValue_SetReal(&result, n);
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
  const int32_t target = Arg_GetInt32(args, 0);
  const int32_t n = Arg_GetInt32(args, 1);
  // Self and other go along so the target can name them as well as an object or an instance.
  SetInstanceOr(result, Instance_Find(self, other, target, n), kNoone);
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The arguments are x, y and object; the result is a real id even in the object runtime.
  SetIdOrNoone(result, Command_InstanceNearest(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                               Arg_GetInt32(args, 2)));
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetIdOrNoone(result, Command_InstanceFurthest(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                                Arg_GetInt32(args, 2)));
}

// The builtin variable instance_id[n].
void F_InstanceIdGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const int32_t n = Arg_GetInt32(args, 0);
  // The builtin variable's row is looked up by name on every call. When there is no such row, or
  // the read fails, the result is kNoone.
  const int32_t row = Variable_BuiltIn_Find("instance_id");
  if (row < 0 || !Variable_BuiltIn_Get(self, row, n, &result)) RValue_SetReal(&result, kNoone);
}

void F_InstanceDeactivateAll(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  Instance_DeactivateAll(self, Arg_GetBool(args, 0));
}

void F_InstanceDeactivateObject(RValue&, CInstance* self, CInstance* other, int32_t,
                                RValue* args) {
  Instance_DeactivateTarget(self, other, Arg_GetInt32(args, 0));
}

void F_InstanceDeactivateRegion(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float left = Arg_GetFloat(args, 0);
  const float top = Arg_GetFloat(args, 1);
  const float width = Arg_GetFloat(args, 2);
  const float height = Arg_GetFloat(args, 3);
  const bool inside = Arg_GetBool(args, 4);
  // The region is left, top, width and height (arguments 0 to 3), followed by two flags; argument
  // 5 is read inline as the last parameter.
  Instance_DeactivateRegion(self, left, top, width, height, inside, Arg_GetBool(args, 5));
}

void F_InstanceActivateAll(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  Instance_ActivateAll();
}

void F_InstanceActivateObject(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
  Instance_ActivateTarget(self, other, Arg_GetInt32(args, 0));
}

void F_InstanceActivateRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const float left = Arg_GetFloat(args, 0);
  const float top = Arg_GetFloat(args, 1);
  const float width = Arg_GetFloat(args, 2);
  const float height = Arg_GetFloat(args, 3);
  // Unlike deactivation, activation by region takes no caller instance and reads one flag,
  // argument 4.
  Instance_ActivateRegion(left, top, width, height, Arg_GetBool(args, 4));
}

}  // namespace

void Function_Instance_Register() {
  // Each row holds the script name, the handler and the argument count. The count must cover the
  // highest index the handler reads, for example 6 for instance_deactivate_region, which reads
  // arguments 0 to 5. A count of -1 lets instance_destroy take any number of arguments.
  static constexpr BuiltinRow kRows[] = {
      {"instance_create_depth", F_InstanceCreateDepth, 4},
      {"instance_create_layer", F_InstanceCreateLayer, 4},
      {"instance_copy", F_InstanceCopy, 1},
      {"instance_change", F_InstanceChange, 2},
      {"instance_destroy", F_InstanceDestroy, -1},
      {"instance_exists", F_InstanceExists, 1},
      {"instance_number", F_InstanceNumber, 1},
      {"instance_find", F_InstanceFind, 2},
      {"instance_nearest", F_InstanceNearest, 3},
      {"instance_furthest", F_InstanceFurthest, 3},
      {"instance_id_get", F_InstanceIdGet, 1},
      {"instance_deactivate_all", F_InstanceDeactivateAll, 1},
      {"instance_deactivate_object", F_InstanceDeactivateObject, 1},
      {"instance_deactivate_region", F_InstanceDeactivateRegion, 6},
      {"instance_activate_all", F_InstanceActivateAll, 0},
      {"instance_activate_object", F_InstanceActivateObject, 1},
      {"instance_activate_region", F_InstanceActivateRegion, 5},
  };
  // All seventeen rows are registered in one call, and the array's length gives the count.
  BuiltinRows_Register(kRows);
}
