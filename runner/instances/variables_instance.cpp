// Getters and setters of the instance-level builtin variables. Setters
// convert the assigned value by their rule before touching the instance,
// so a conversion error leaves it unchanged.
#include "runner/instances/variables_instance.h"

#include "runner/foundation/builtin_args.h"
#include "runner/foundation/kk_object.h"
#include "runner/foundation/rvalue.h"
#include "runner/foundation/variable_builtin.h"
#include "runner/foundation/variable_convert.h"
#include "runner/instances/current_room.h"
#include "runner/instances/instance.h"

namespace {

using Instance = CInstance;

// Every getter stores a real value and reports success through this helper.
bool Real(RValue* out, double x) {
  RValue_SetReal(out, x);
  return true;
}

// Each flag-backed variable is one bit of instance_flags.
bool Flag(const Instance* self, uint32_t bit) { return (self->instance_flags & bit) != 0; }

// Only the given bit changes, and the other flags keep their values.
void SetFlag(Instance* self, uint32_t bit, bool on) {
  self->instance_flags = on ? self->instance_flags | bit : self->instance_flags & ~bit;
}

// The path-and-timeline state, made with its first values on first need.
PathTimelineState* PathTimeline(Instance* self) {
  // The state is created only on the first write. Readers look at s->path_timeline directly
  // instead, so a read never allocates it.
  if (self->path_timeline == nullptr) self->path_timeline = new PathTimelineState();
  return self->path_timeline;
}

// Used for path positions: 1.5 becomes 1 and -0.2 becomes 0.
float Clamp01(float f) { return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f; }

// Alarm indexes run from 0 to 11.
constexpr int32_t kAlarmCount = 12;

// Position.
bool GetX(Instance* s, int32_t, RValue* out) { return Real(out, s->x); }
// The position goes through SetPosition, not the field, so whatever that method keeps in step with
// x also follows a script write. y is passed back unchanged.
bool SetX(Instance* s, int32_t, RValue* v) {
  s->SetPosition(VariableValue_Single(v), s->y);
  return true;
}
bool GetY(Instance* s, int32_t, RValue* out) { return Real(out, s->y); }
bool SetY(Instance* s, int32_t, RValue* v) {
  s->SetPosition(s->x, VariableValue_Single(v));
  return true;
}

// Rows that read and store one single-precision field.
template <float Instance::*Field>
bool GetSingle(Instance* s, int32_t, RValue* out) {
  // One getter instance is made per field pointer, so each row names its field at compile time.
  return Real(out, s->*Field);
}
// A plain store with no follow-up. Fields such as the image scales, which need their instance
// method, have their own setters below.
template <float Instance::*Field>
bool SetSingle(Instance* s, int32_t, RValue* v) {
  s->*Field = VariableValue_Single(v);
  return true;
}

// Rows that read one flag bit and set it by the switch-single rule.
template <uint32_t Bit>
bool GetFlag(Instance* s, int32_t, RValue* out) {
  // The bit reads as 1 or 0.
  return Real(out, Flag(s, Bit) ? 1.0 : 0.0);
}
// Visible and persistent convert by the switch-single rule, while the timeline flags use the
// switch rule below.
template <uint32_t Bit>
bool SetFlagSwitchSingle(Instance* s, int32_t, RValue* v) {
  SetFlag(s, Bit, VariableValue_SwitchSingle(v));
  return true;
}
template <uint32_t Bit>
bool SetFlagSwitch(Instance* s, int32_t, RValue* v) {
  SetFlag(s, Bit, VariableValue_Switch(v));
  return true;
}

bool GetObjectIndex(Instance* s, int32_t, RValue* out) { return Real(out, s->object_index); }
// A plain struct has no id.
bool GetId(Instance* s, int32_t, RValue* out) {
  // Any other object kind reads -1.
  return Real(out, s->object_kind == OBJECT_KIND_INSTANCE ? s->id : -1);
}

// An index outside 0 to 11 falls back to alarm 0: both 12 and -1 read or write alarm 0.
int32_t AlarmIndex(int32_t index) { return index >= 0 && index < kAlarmCount ? index : 0; }
bool GetAlarm(Instance* s, int32_t index, RValue* out) {
  return Real(out, s->GetAlarm(AlarmIndex(index)));
}
bool SetAlarm(Instance* s, int32_t index, RValue* v) {
  // The value is truncated to a whole step count before it is stored.
  s->SetAlarm(AlarmIndex(index), VariableValue_Truncated(v));
  return true;
}

bool GetDepth(Instance* s, int32_t, RValue* out) { return Real(out, s->depth); }
// The value is converted before any change, so a conversion error leaves the depth and the list
// alone.
bool SetDepth(Instance* s, int32_t, RValue* v) {
  const float depth = VariableValue_Single(v);
  // An unchanged depth queues nothing.
  if (depth == s->depth) return true;
  s->depth = depth;
  DeferredInstanceList* list = &g_DeferredInstanceLists.depth_changes;
  // The Contains check keeps one entry per instance when the depth changes several times before
  // the list is handled.
  if (!DeferredInstanceList_Contains(list, s)) DeferredInstanceList_Append(list, s);
  return true;
}

// The image scales and angle go through instance methods, so whatever those methods update follows
// the script write.
bool SetImageXScale(Instance* s, int32_t, RValue* v) {
  s->SetImageXScale(VariableValue_Single(v));
  return true;
}
bool SetImageYScale(Instance* s, int32_t, RValue* v) {
  s->SetImageYScale(VariableValue_Single(v));
  return true;
}
bool SetImageAngle(Instance* s, int32_t, RValue* v) {
  s->SetImageAngle(VariableValue_Single(v));
  return true;
}
// The field is stored first because UpdateSimpleDrawFlag reads the new alpha.
bool SetImageAlpha(Instance* s, int32_t, RValue* v) {
  s->image_alpha = VariableValue_Single(v);
  s->UpdateSimpleDrawFlag();
  return true;
}

bool GetImageBlend(Instance* s, int32_t, RValue* out) { return Real(out, s->image_blend); }
bool SetImageBlend(Instance* s, int32_t, RValue* v) {
  // The colour is read as an unsigned 32-bit value from argument 0 of the value, and then the draw
  // flag is recomputed like alpha.
  s->image_blend = Arg_GetUint32(v, 0);
  s->UpdateSimpleDrawFlag();
  return true;
}

// Path and timeline: without the state the first values are read.
template <typename T, T PathTimelineState::*Field>
bool GetState(Instance* s, int32_t, RValue* out) {
  // Without the state, the path rows read a default-constructed state, giving the same first
  // values that PathTimeline would create.
  static const PathTimelineState kFirst{};
  const PathTimelineState* state = s->path_timeline != nullptr ? s->path_timeline : &kFirst;
  return Real(out, state->*Field);
}
template <float PathTimelineState::*Field>
bool SetStateSingle(Instance* s, int32_t, RValue* v) {
  // The value is converted before PathTimeline, so a conversion error neither changes the state
  // nor creates it.
  const float f = VariableValue_Single(v);
  PathTimeline(s)->*Field = f;
  return true;
}
template <int32_t PathTimelineState::*Field>
bool SetStateNearestSingle(Instance* s, int32_t, RValue* v) {
  // Whole-number fields use the nearest-single rule.
  const int32_t n = VariableValue_NearestSingle(v);
  PathTimeline(s)->*Field = n;
  return true;
}
template <float PathTimelineState::*Field>
bool SetStateClamped(Instance* s, int32_t, RValue* v) {
  // A path position is clamped to the range 0 to 1.
  const float f = Clamp01(VariableValue_Single(v));
  PathTimeline(s)->*Field = f;
  return true;
}
// The timeline rows read -1 without the state.
template <typename T, T PathTimelineState::*Field>
bool GetTimeline(Instance* s, int32_t, RValue* out) {
  // The timeline rows read -1 when there is no state, unlike the path rows, which read first
  // values.
  return Real(out, s->path_timeline != nullptr ? double(s->path_timeline->*Field) : -1.0);
}

// Game-wide values that stand in the instance list.
bool GetMinusOne(Instance*, int32_t, RValue* out) { return Real(out, -1.0); }
// Fixed values that ignore the instance.
bool GetOne(Instance*, int32_t, RValue* out) { return Real(out, 1.0); }

}  // namespace

// The last argument is true exactly for the rows that have a setter.
void Variable_BuiltIn_RegisterInstance() {
  using S = PathTimelineState;
  Variable_BuiltIn_Add("x", GetX, SetX, true);
  Variable_BuiltIn_Add("y", GetY, SetY, true);
  Variable_BuiltIn_Add("xprevious", GetSingle<&Instance::xprevious>,
                       SetSingle<&Instance::xprevious>, true);
  Variable_BuiltIn_Add("yprevious", GetSingle<&Instance::yprevious>,
                       SetSingle<&Instance::yprevious>, true);
  Variable_BuiltIn_Add("xstart", GetSingle<&Instance::xstart>, SetSingle<&Instance::xstart>, true);
  Variable_BuiltIn_Add("ystart", GetSingle<&Instance::ystart>, SetSingle<&Instance::ystart>, true);
  Variable_BuiltIn_Add("friction", GetSingle<&Instance::friction>, SetSingle<&Instance::friction>,
                       true);
  Variable_BuiltIn_Add("gravity", GetSingle<&Instance::gravity>, SetSingle<&Instance::gravity>,
                       true);
  Variable_BuiltIn_Add("gravity_direction", GetSingle<&Instance::gravity_direction>,
                       SetSingle<&Instance::gravity_direction>, true);
  Variable_BuiltIn_Add("in_collision_tree", GetFlag<INSTANCE_FLAG_IN_COLLISION_TREE>, nullptr,
                       false);
  Variable_BuiltIn_Add("object_index", GetObjectIndex, nullptr, false);
  Variable_BuiltIn_Add("id", GetId, nullptr, false);
  // One row serves all twelve alarms, and the element index arrives as the getter's and setter's
  // int argument.
  Variable_BuiltIn_Add("alarm", GetAlarm, SetAlarm, true);
  Variable_BuiltIn_Add("visible", GetFlag<INSTANCE_FLAG_VISIBLE>,
                       SetFlagSwitchSingle<INSTANCE_FLAG_VISIBLE>, true);
  Variable_BuiltIn_Add("persistent", GetFlag<INSTANCE_FLAG_PERSISTENT>,
                       SetFlagSwitchSingle<INSTANCE_FLAG_PERSISTENT>, true);
  Variable_BuiltIn_Add("depth", GetDepth, SetDepth, true);
  Variable_BuiltIn_Add("image_xscale", GetSingle<&Instance::image_xscale>, SetImageXScale, true);
  Variable_BuiltIn_Add("image_yscale", GetSingle<&Instance::image_yscale>, SetImageYScale, true);
  Variable_BuiltIn_Add("image_angle", GetSingle<&Instance::image_angle>, SetImageAngle, true);
  Variable_BuiltIn_Add("image_alpha", GetSingle<&Instance::image_alpha>, SetImageAlpha, true);
  Variable_BuiltIn_Add("image_blend", GetImageBlend, SetImageBlend, true);
  Variable_BuiltIn_Add("image_speed", GetSingle<&Instance::image_speed>,
                       SetSingle<&Instance::image_speed>, true);
  // path_index is read-only here.
  Variable_BuiltIn_Add("path_index", GetState<int32_t, &S::path_index>, nullptr, false);
  Variable_BuiltIn_Add("path_position", GetState<float, &S::path_position>,
                       SetStateClamped<&S::path_position>, true);
  Variable_BuiltIn_Add("path_positionprevious", GetState<float, &S::path_position_previous>,
                       SetStateClamped<&S::path_position_previous>, true);
  Variable_BuiltIn_Add("path_speed", GetState<float, &S::path_speed>,
                       SetStateSingle<&S::path_speed>, true);
  Variable_BuiltIn_Add("path_scale", GetState<float, &S::path_scale>,
                       SetStateSingle<&S::path_scale>, true);
  Variable_BuiltIn_Add("path_orientation", GetState<float, &S::path_orientation>,
                       SetStateSingle<&S::path_orientation>, true);
  Variable_BuiltIn_Add("path_endaction", GetState<int32_t, &S::path_end_action>,
                       SetStateNearestSingle<&S::path_end_action>, true);
  // timeline_index is set by the nearest-single rule and reads -1 until the state exists.
  Variable_BuiltIn_Add("timeline_index", GetTimeline<int32_t, &S::timeline_index>,
                       SetStateNearestSingle<&S::timeline_index>, true);
  Variable_BuiltIn_Add("timeline_position", GetTimeline<float, &S::timeline_position>,
                       SetStateSingle<&S::timeline_position>, true);
  Variable_BuiltIn_Add("timeline_speed", GetTimeline<float, &S::timeline_speed>,
                       SetStateSingle<&S::timeline_speed>, true);
  // The timeline flags convert by the switch rule, unlike visible and persistent.
  Variable_BuiltIn_Add("timeline_running", GetFlag<INSTANCE_FLAG_TIMELINE_RUNNING>,
                       SetFlagSwitch<INSTANCE_FLAG_TIMELINE_RUNNING>, true);
  Variable_BuiltIn_Add("timeline_loop", GetFlag<INSTANCE_FLAG_TIMELINE_LOOPS>,
                       SetFlagSwitch<INSTANCE_FLAG_TIMELINE_LOOPS>, true);
  Variable_BuiltIn_Add("iap_data", GetMinusOne, nullptr, false);
  Variable_BuiltIn_Add("webgl_enabled", GetOne, nullptr, false);
  Variable_BuiltIn_Add("in_sequence", GetFlag<INSTANCE_FLAG_IN_SEQUENCE>, nullptr, false);
}
