// The shape and point query builtins (collision_*, instance_position,
// position_empty, position_meeting) and their _list forms, which append
// the ids they find to a script list and give their count.
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/target_services.h"
#include "runner/ds/ds_table.h"
#include "runner/world/instances/builtins_instance_families.h"
#include "runner/world/instances/collision_queries.h"
#include "runner/world/instances/instance.h"

namespace {

// The id given when a query finds nothing (noone).
constexpr double kNoone = -4.0;

// Stores the found instance's id as a real, or noone for null.
void SetFound(RValue* result, const CInstance* found) {
  RValue_SetReal(result, found != nullptr ? double(found->id) : kNoone);
}

// The list named by the argument, or null after the data-structure error.
CDS_List* ListArg(RValue* args, int32_t index) { return DsList_Get(Arg_GetInt32(args, index)); }

// Fills the list from the hits, ordered from (cx, cy) when ordered is true. The result is the
// number of hits.
void Fill(RValue* result, const InstanceHits& hits, CDS_List* list, float cx, float cy,
          bool ordered) {
  Instance_FillListFromQuery(hits, list, cx, cy, ordered);
  RValue_SetReal(result, double(hits.size()));
}

// Arguments 3 and 4 go to the query unchanged as booleans. Only the first hit is reported.
void F_CollisionPoint(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  SetFound(&result, Command_CollisionPoint(self, x, y, Arg_GetInt32(args, 2), Arg_GetBool(args, 3),
                                           Arg_GetBool(args, 4)));
}

// The list comes from argument 5 and the order flag from argument 6. An invalid list returns
// before the query, leaving the result unchanged.
void F_CollisionPointList(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  CDS_List* list = ListArg(args, 5);
  if (list == nullptr) return;
  InstanceHits hits;
  Command_CollisionPoint(self, x, y, Arg_GetInt32(args, 2), Arg_GetBool(args, 3),
                         Arg_GetBool(args, 4), &hits);
  Fill(&result, hits, list, x, y, Arg_GetBool(args, 6));
}

// The four corner-given shapes share their argument layout.
using AreaCommand = CInstance* (*)(CInstance*, float, float, float, float, int32_t, bool, bool,
                                   InstanceHits*);

// Passes nullptr for the hits, so only the first instance found is reported. Serves the rectangle,
// ellipse and line builtins with the same seven-argument layout.
template <AreaCommand kCommand>
void F_Area(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float x1 = Arg_GetFloat(args, 0);
  const float y1 = Arg_GetFloat(args, 1);
  const float x2 = Arg_GetFloat(args, 2);
  const float y2 = Arg_GetFloat(args, 3);
  SetFound(&result, kCommand(self, x1, y1, x2, y2, Arg_GetInt32(args, 4), Arg_GetBool(args, 5),
                             Arg_GetBool(args, 6), nullptr));
}

// The line's list is ordered from its first endpoint, the others' from
// their centre.
template <AreaCommand kCommand, bool kFromFirstEnd>
void F_AreaList(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  // The list sits at argument 7 and the order flag at 8, after the seven query arguments.
  const float x1 = Arg_GetFloat(args, 0);
  const float y1 = Arg_GetFloat(args, 1);
  const float x2 = Arg_GetFloat(args, 2);
  const float y2 = Arg_GetFloat(args, 3);
  CDS_List* list = ListArg(args, 7);
  if (list == nullptr) return;
  InstanceHits hits;
  kCommand(self, x1, y1, x2, y2, Arg_GetInt32(args, 4), Arg_GetBool(args, 5), Arg_GetBool(args, 6),
           &hits);
  // Example: a rectangle from (0,0) to (10,20) orders its list from (5,10). A line with the same
  // points orders from (0,0).
  const float cx = kFromFirstEnd ? x1 : (x1 + x2) / 2.0f;
  const float cy = kFromFirstEnd ? y1 : (y1 + y2) / 2.0f;
  Fill(&result, hits, list, cx, cy, Arg_GetBool(args, 8));
}

// The circle is queried as an ellipse in its bounding square. For example, x=100, y=50, r=10 gives
// corners (90,40) and (110,60).
void F_CollisionCircle(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  const float r = Arg_GetFloat(args, 2);
  SetFound(&result, Command_CollisionEllipse(self, x - r, y - r, x + r, y + r,
                                             Arg_GetInt32(args, 3), Arg_GetBool(args, 4),
                                             Arg_GetBool(args, 5)));
}

// The list is argument 6 and the order flag 7. Hits are ordered from the circle's centre.
void F_CollisionCircleList(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  const float r = Arg_GetFloat(args, 2);
  CDS_List* list = ListArg(args, 6);
  if (list == nullptr) return;
  InstanceHits hits;
  Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, Arg_GetInt32(args, 3),
                           Arg_GetBool(args, 4), Arg_GetBool(args, 5), &hits);
  Fill(&result, hits, list, x, y, Arg_GetBool(args, 7));
}

// Position queries take no self: only the point and target reach the query.
void F_InstancePosition(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  SetFound(&result, Command_InstancePosition(x, y, Arg_GetInt32(args, 2)));
}

// The list is argument 3 and the order flag 4. Hits are ordered from the queried point.
void F_InstancePositionList(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  const int32_t target = Arg_GetInt32(args, 2);
  CDS_List* list = ListArg(args, 3);
  if (list == nullptr) return;
  InstanceHits hits;
  Command_InstancePosition(x, y, target, &hits);
  Fill(&result, hits, list, x, y, Arg_GetBool(args, 4));
}

// There is no target argument; the query always runs against every instance.
void F_PositionEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  RValue_SetReal(&result, Command_PositionEmpty(x, y, TARGET_ALL) ? 0.0 : 1.0);
}

// Self and other stand for their ids here only; a boolean, not a real.
void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int32_t,
                       RValue* args) {
  // Starts false. A self or other that is no instance returns false before any query; there is no
  // separate noone check here.
  const float x = Arg_GetFloat(args, 0);
  const float y = Arg_GetFloat(args, 1);
  int32_t target = Arg_GetInt32(args, 2);
  RValue_SetBool(&result, false);
  if (target == TARGET_SELF || target == TARGET_OTHER) {
    const CInstance* named = target == TARGET_SELF ? self : other;
    if (named == nullptr || named->object_kind != OBJECT_KIND_INSTANCE) return;
    target = named->id;
  }
  RValue_SetBool(&result, Command_PositionMeeting(x, y, target));
}

}  // namespace

// Each _list form takes two more arguments than its base form: the list id and the order flag.
void Function_CollisionShape_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"collision_point", F_CollisionPoint, 5},
      {"collision_point_list", F_CollisionPointList, 7},
      {"collision_rectangle", F_Area<Command_CollisionRectangle>, 7},
      {"collision_rectangle_list", F_AreaList<Command_CollisionRectangle, false>, 9},
      {"collision_circle", F_CollisionCircle, 6},
      {"collision_circle_list", F_CollisionCircleList, 8},
      {"collision_ellipse", F_Area<Command_CollisionEllipse>, 7},
      {"collision_ellipse_list", F_AreaList<Command_CollisionEllipse, false>, 9},
      {"collision_line", F_Area<Command_CollisionLine>, 7},
      {"collision_line_list", F_AreaList<Command_CollisionLine, true>, 9},
      {"instance_position", F_InstancePosition, 3},
      {"instance_position_list", F_InstancePositionList, 5},
      {"position_empty", F_PositionEmpty, 2},
      {"position_meeting", F_PositionMeeting, 3},
  };
  BuiltinRows_Register(kRows);
}
