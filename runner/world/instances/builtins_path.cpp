// Path rows: queries and edits of the path table's paths; a missing path
// answers the row's neutral value.
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/world/instances/builtins_assets.h"
#include "runner/world/instances/path_table.h"

namespace {

// Unlike the motion-plan PathArg, a missing path reports nothing here; each caller decides.
CPath* PathArg(const RValue* args) { return Path_Get(Arg_GetInt32(args, 0)); }

void F_PathExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Answers 1 or 0 from Path_Exists on argument 0.
  RValue_SetReal(&result, Path_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_PathGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Path_GetName's result goes to RValue_SetString with no null check, unlike object_get_name.
  RValue_SetString(&result, Path_GetName(Arg_GetInt32(args, 0)));
}

// A query of the path, or `missing` when there is none.
template <double (*Query)(const CPath&, const RValue*), int Missing>
void F_PathQuery(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Query receives the whole argument array, so point queries can read argument 1. Missing is an
  // int: path_get_closed on a missing path answers 0, and every other query answers -1.
  const CPath* path = PathArg(args);
  RValue_SetReal(&result, path != nullptr ? Query(*path, args) : Missing);
}

double Length(const CPath& p, const RValue*) { return p.GetLength(); }
double Kind(const CPath& p, const RValue*) { return p.GetKind(); }
double Closed(const CPath& p, const RValue*) { return p.GetClosed() ? 1 : 0; }
double Precision(const CPath& p, const RValue*) { return p.GetPrecision(); }
double Number(const CPath& p, const RValue*) { return p.GetPointCount(); }
// Argument 1 is read as an integer point index and passed to GetPoint unchecked.
double PointX(const CPath& p, const RValue* a) { return p.GetPoint(Arg_GetInt32(a, 1)).x; }
double PointY(const CPath& p, const RValue* a) { return p.GetPoint(Arg_GetInt32(a, 1)).y; }
double PointSpeed(const CPath& p, const RValue* a) {
  return p.GetPoint(Arg_GetInt32(a, 1)).speed;
}
// Here argument 1 is a float position passed to GetX, not a point index.
double X(const CPath& p, const RValue* a) { return p.GetX(Arg_GetFloat(a, 1)); }
double Y(const CPath& p, const RValue* a) { return p.GetY(Arg_GetFloat(a, 1)); }
double Speed(const CPath& p, const RValue* a) { return p.GetSpeed(Arg_GetFloat(a, 1)); }

// An edit of the path; nothing for a missing path.
template <void (*Edit)(CPath&, const RValue*)>
void F_PathEdit(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // A missing path is skipped with no error and no result.
  if (CPath* path = PathArg(args)) Edit(*path, args);
}

void SetKind(CPath& p, const RValue* a) { p.SetKind(Arg_GetInt32(a, 1)); }
void SetClosed(CPath& p, const RValue* a) { p.SetClosed(Arg_GetBool(a, 1)); }
// Precision is read as an integer, unlike the float arguments of the point edits.
void SetPrecision(CPath& p, const RValue* a) { p.SetPrecision(Arg_GetInt32(a, 1)); }
void AddPoint(CPath& p, const RValue* a) {
  // Arguments 1 to 3 give x, y and speed, in that order.
  p.AddPoint(Arg_GetFloat(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3));
}
void InsertPoint(CPath& p, const RValue* a) {
  // Argument 1 is the integer index to insert at, followed by x, y and speed.
  p.InsertPoint(Arg_GetInt32(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4));
}
void ChangePoint(CPath& p, const RValue* a) {
  // Same layout as InsertPoint, but it overwrites the point at that index through SetPoint.
  p.SetPoint(Arg_GetInt32(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4));
}
void DeletePoint(CPath& p, const RValue* a) { p.DeletePoint(Arg_GetInt32(a, 1)); }
void ClearPoints(CPath& p, const RValue*) { p.Clear(); }
void Reverse(CPath& p, const RValue*) { p.Reverse(); }
void Mirror(CPath& p, const RValue*) { p.Mirror(); }
void Flip(CPath& p, const RValue*) { p.Flip(); }
void Rotate(CPath& p, const RValue* a) { p.Rotate(Arg_GetFloat(a, 1)); }
// Two separate scale factors, from arguments 1 and 2.
void Rescale(CPath& p, const RValue* a) { p.Scale(Arg_GetFloat(a, 1), Arg_GetFloat(a, 2)); }
void Shift(CPath& p, const RValue* a) { p.Shift(Arg_GetFloat(a, 1), Arg_GetFloat(a, 2)); }

void F_PathAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Answers the new path's index from Path_Add.
  RValue_SetReal(&result, Path_Add());
}

// Existence is checked first; on failure the error is reported and the result left unset.
void F_PathDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  if (!Path_Exists(index)) {
    VM_ReportErrorText("Trying to duplicate non-existing path.");
    return;
  }
  RValue_SetReal(&result, Path_Duplicate(index));
}

void F_PathAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Arguments 0 and 1 go to Path_Assign in order; a false return gives one generic error.
  if (!Path_Assign(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1))) {
    VM_ReportErrorText("Error assigning a path.");
  }
}

void F_PathAppend(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The target is checked before the source, so a call with both missing reports only the target.
  CPath* target = PathArg(args);
  if (target == nullptr) {
    VM_ReportErrorText("Appending to non-existing path.");
    return;
  }
  const CPath* source = Path_Get(Arg_GetInt32(args, 1));
  if (source == nullptr) {
    VM_ReportErrorText("Appending a non-existing path.");
    return;
  }
  // Reached only when both paths exist.
  target->Append(source);
}

void F_PathDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Answers 1 on success; a failed delete reports an error and leaves the result unset.
  if (!Path_Delete(Arg_GetInt32(args, 0))) {
    VM_ReportErrorText("Trying to delete non-existing path.");
    return;
  }
  RValue_SetReal(&result, 1);
}

}  // namespace

void Function_Path_Register() {
  // path_name and path_get_name share one handler. Rows reading argument 1 declare at least 2
  // arguments.
  static constexpr BuiltinRow kRows[] = {
      {"path_name", F_PathGetName, 1},
      {"path_exists", F_PathExists, 1},
      {"path_get_name", F_PathGetName, 1},
      {"path_get_length", F_PathQuery<Length, -1>, 1},
      {"path_get_kind", F_PathQuery<Kind, -1>, 1},
      {"path_get_closed", F_PathQuery<Closed, 0>, 1},
      {"path_get_precision", F_PathQuery<Precision, -1>, 1},
      {"path_get_number", F_PathQuery<Number, -1>, 1},
      {"path_get_point_x", F_PathQuery<PointX, -1>, 2},
      {"path_get_point_y", F_PathQuery<PointY, -1>, 2},
      {"path_get_point_speed", F_PathQuery<PointSpeed, -1>, 2},
      {"path_get_x", F_PathQuery<X, -1>, 2},
      {"path_get_y", F_PathQuery<Y, -1>, 2},
      {"path_get_speed", F_PathQuery<Speed, -1>, 2},
      {"path_set_kind", F_PathEdit<SetKind>, 2},
      {"path_set_closed", F_PathEdit<SetClosed>, 2},
      {"path_set_precision", F_PathEdit<SetPrecision>, 2},
      {"path_add", F_PathAdd, 0},
      {"path_duplicate", F_PathDuplicate, 1},
      {"path_assign", F_PathAssign, 2},
      {"path_append", F_PathAppend, 2},
      {"path_delete", F_PathDelete, 1},
      {"path_add_point", F_PathEdit<AddPoint>, 4},
      {"path_insert_point", F_PathEdit<InsertPoint>, 5},
      {"path_change_point", F_PathEdit<ChangePoint>, 5},
      {"path_delete_point", F_PathEdit<DeletePoint>, 2},
      {"path_clear_points", F_PathEdit<ClearPoints>, 1},
      {"path_reverse", F_PathEdit<Reverse>, 1},
      {"path_mirror", F_PathEdit<Mirror>, 1},
      {"path_flip", F_PathEdit<Flip>, 1},
      {"path_rotate", F_PathEdit<Rotate>, 2},
      {"path_rescale", F_PathEdit<Rescale>, 3},
      {"path_shift", F_PathEdit<Shift>, 3},
  };
  BuiltinRows_Register(kRows);
}
