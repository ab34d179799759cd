// The mp_linear and mp_potential rows: steps move the calling instance,
// paths simulate the steps into a path resource.
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/world/instances/builtins_instance_families.h"
#include "runner/world/instances/motion_plan.h"
#include "runner/world/instances/path_table.h"

namespace {

// Passed as the object argument by the rows that take no object argument.
constexpr int32_t kAll = -3;

using Step = bool (*)(CInstance*, float, float, float, int32_t, bool);

// For the _object rows, argument 3 is the object index and checkall is forced true. For the plain
// rows, argument 3 is read as the checkall bool and obj is kAll. For example, mp_linear_step(x, y,
// s, false) calls step with obj -3 and checkall false. The result is 1 only when step returns
// true.
void RunStep(RValue& result, CInstance* self, const RValue* args, Step step, bool object) {
  const int32_t obj = object ? Arg_GetInt32(args, 3) : kAll;
  // Short-circuiting means argument 3 is never read as a bool on the _object rows.
  const bool checkall = object || Arg_GetBool(args, 3);
  // With a null self, step is not called, its float arguments are not read, and the result is 0.
  const bool reached = self != nullptr && step(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                               Arg_GetFloat(args, 2), obj, checkall);
  RValue_SetReal(&result, reached ? 1.0 : 0.0);
}

void F_LinearStep(RValue& r, CInstance* self, CInstance*, int32_t, RValue* args) {
  RunStep(r, self, args, MotionPlan_LinearStep, false);
}
void F_LinearStepObject(RValue& r, CInstance* self, CInstance*, int32_t, RValue* args) {
  RunStep(r, self, args, MotionPlan_LinearStep, true);
}
void F_PotentialStep(RValue& r, CInstance* self, CInstance*, int32_t, RValue* args) {
  RunStep(r, self, args, MotionPlan_PotentialStep, false);
}
void F_PotentialStepObject(RValue& r, CInstance* self, CInstance*, int32_t, RValue* args) {
  RunStep(r, self, args, MotionPlan_PotentialStep, true);
}

// The path the first argument names, or null after the runtime error.
CPath* PathArg(const RValue* args) {
  CPath* path = Path_Get(Arg_GetInt32(args, 0));
  // The caller returns right after this, leaving the result unset.
  if (path == nullptr) VM_ReportError("Trying to assign to a non-existing path.");
  return path;
}

// Same layout as RunStep, shifted one place by the path index in argument 0: arguments 1 to 3 are
// floats and argument 4 is the object or the checkall flag.
void LinearPath(RValue& result, CInstance* self, const RValue* args, bool object) {
  CPath* path = PathArg(args);
  // A missing path leaves the result untouched, not 0.
  if (path == nullptr) return;
  const int32_t obj = object ? Arg_GetInt32(args, 4) : kAll;
  const bool checkall = object || Arg_GetBool(args, 4);
  const bool found = self != nullptr &&
                     MotionPlan_LinearPath(self, path, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                           Arg_GetFloat(args, 3), obj, checkall);
  RValue_SetReal(&result, found ? 1.0 : 0.0);
}

// Like LinearPath, but with four floats (arguments 1 to 4), so the object or flag moves to
// argument 5.
void PotentialPath(RValue& result, CInstance* self, const RValue* args, bool object) {
  CPath* path = PathArg(args);
  if (path == nullptr) return;
  const int32_t obj = object ? Arg_GetInt32(args, 5) : kAll;
  const bool checkall = object || Arg_GetBool(args, 5);
  const bool found =
      self != nullptr && MotionPlan_PotentialPath(self, path, Arg_GetFloat(args, 1),
                                                  Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                                  Arg_GetFloat(args, 4), obj, checkall);
  RValue_SetReal(&result, found ? 1.0 : 0.0);
}

void F_LinearPath(RValue& r, CInstance* self, CInstance*, int32_t, RValue* args) {
  LinearPath(r, self, args, false);
}
void F_LinearPathObject(RValue& r, CInstance* self, CInstance*, int32_t, RValue* args) {
  LinearPath(r, self, args, true);
}
void F_PotentialPath(RValue& r, CInstance* self, CInstance*, int32_t, RValue* args) {
  PotentialPath(r, self, args, false);
}
void F_PotentialPathObject(RValue& r, CInstance* self, CInstance*, int32_t, RValue* args) {
  PotentialPath(r, self, args, true);
}

// The settings call takes no instance, so self is ignored and the values are not tied to the
// caller.
void F_PotentialSettings(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  MotionPlan_SetPotentialSettings(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                  Arg_GetFloat(args, 2), Arg_GetBool(args, 3));
}

}  // namespace

void Function_MotionPlan_Register() {
  // The argument counts must match the positions read above: 4 for steps, 5 for linear paths, 6
  // for potential paths.
  static constexpr BuiltinRow kRows[] = {
      {"mp_linear_step", F_LinearStep, 4},
      {"mp_linear_step_object", F_LinearStepObject, 4},
      {"mp_potential_step", F_PotentialStep, 4},
      {"mp_potential_step_object", F_PotentialStepObject, 4},
      {"mp_linear_path", F_LinearPath, 5},
      {"mp_linear_path_object", F_LinearPathObject, 5},
      {"mp_potential_path", F_PotentialPath, 6},
      {"mp_potential_path_object", F_PotentialPathObject, 6},
      {"mp_potential_settings", F_PotentialSettings, 4},
  };
  BuiltinRows_Register(kRows);
}
