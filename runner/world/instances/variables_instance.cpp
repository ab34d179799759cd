// Getters and setters of the instance-level builtin variables. Setters
// convert the assigned value by their rule before touching the instance,
// so a conversion error leaves it unchanged.
#include "runner/world/instances/variables_instance.h"

#include <initializer_list>
#include <utility>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/foundation/variable_convert.h"
#include "runner/ds/ds_entry.h"
#include "runner/render/display.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/physics_services.h"

namespace {

using Instance = CInstance;

// Every getter answers a real number through this and always reports success.
bool Real(RValue* out, double x) {
  RValue_SetReal(out, x);
  return true;
}

bool Flag(const Instance* self, uint32_t bit) { return (self->instance_flags & bit) != 0; }

// Each flag change is followed by Instance_NoteFlags, once the new bits are stored.
void SetFlag(Instance* self, uint32_t bit, bool on) {
  self->instance_flags = on ? self->instance_flags | bit : self->instance_flags & ~bit;
  Instance_NoteFlags(self);
}

// Alarm slots run from 0 to 11. AlarmIndex sends any other index to slot 0, so alarm[12] and
// alarm[-1] both reach alarm[0].
constexpr int32_t kAlarmCount = 12;

// Setters that change what the box covers queue the box and tree update
// when they changed anything.
void QueueWhenDirtied(Instance* s, uint32_t flags_before) {
  // Only a change of the dirty bit from clear to set queues an update. When the box was already
  // dirty before the setter, a second setter before the recompute does not queue again.
  if ((flags_before & INSTANCE_FLAG_BBOX_DIRTY) == 0 &&
      (s->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) {
    s->QueueBBoxUpdate();
  }
}

// Position.
bool GetX(Instance* s, int32_t, RValue* out) { return Real(out, s->x); }
bool SetX(Instance* s, int32_t, RValue* v) {
  const float x = VariableValue_Single(v);
  // The flags are sampled after the conversion and before SetPosition, which may mark the box
  // dirty. The difference tells QueueWhenDirtied whether this call dirtied it.
  const uint32_t before = s->instance_flags;
  s->SetPosition(x, s->y);
  QueueWhenDirtied(s, before);
  return true;
}
bool GetY(Instance* s, int32_t, RValue* out) { return Real(out, s->y); }
bool SetY(Instance* s, int32_t, RValue* v) {
  const float y = VariableValue_Single(v);
  const uint32_t before = s->instance_flags;
  // Only y changes; x is passed back unchanged.
  s->SetPosition(s->x, y);
  QueueWhenDirtied(s, before);
  return true;
}

// Rows that read and store one single-precision field.
template <float Instance::*Field>
bool GetSingle(Instance* s, int32_t, RValue* out) {
  // The float field is widened to a double for the script value.
  return Real(out, s->*Field);
}
template <float Instance::*Field>
bool SetSingle(Instance* s, int32_t, RValue* v) {
  // A plain store with no box, speed or flag follow-up. Rows such as xprevious, friction and
  // image_speed change only their field.
  s->*Field = VariableValue_Single(v);
  return true;
}

// Rows that read one flag bit and set it by the switch-single rule.
template <uint32_t Bit>
bool GetFlag(Instance* s, int32_t, RValue* out) {
  // A set bit reads as 1, a clear one as 0.
  return Real(out, Flag(s, Bit) ? 1.0 : 0.0);
}
template <uint32_t Bit>
bool SetFlagSwitchSingle(Instance* s, int32_t, RValue* v) {
  SetFlag(s, Bit, VariableValue_SwitchSingle(v));
  return true;
}
template <uint32_t Bit>
bool SetFlagSwitch(Instance* s, int32_t, RValue* v) {
  // The timeline flags convert with VariableValue_Switch, while visible and persistent use
  // VariableValue_SwitchSingle.
  SetFlag(s, Bit, VariableValue_Switch(v));
  return true;
}

bool SetHSpeed(Instance* s, int32_t, RValue* v) {
  // The speed rows read their fields directly but write through the instance's setters, so related
  // motion values are kept in step by those methods.
  s->SetHSpeed(VariableValue_Single(v));
  return true;
}
bool SetVSpeed(Instance* s, int32_t, RValue* v) {
  s->SetVSpeed(VariableValue_Single(v));
  return true;
}
bool SetDirection(Instance* s, int32_t, RValue* v) {
  s->SetDirection(VariableValue_Single(v));
  return true;
}
bool SetSpeed(Instance* s, int32_t, RValue* v) {
  s->SetSpeed(VariableValue_Single(v));
  return true;
}

bool SetSolid(Instance* s, int32_t, RValue* v) {
  // Turning solid on sets the solid and dirty bits and queues the box update unconditionally, not
  // through QueueWhenDirtied.
  if (VariableValue_SwitchSingle(v)) {
    s->instance_flags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY;
    s->QueueBBoxUpdate();
    return true;
  }
  // Turning solid off only clears the bit. The instance leaves the collision tree unless the tree
  // holds everything or its object class is marked for collisions; a missing class counts as
  // unmarked.
  s->instance_flags &= ~INSTANCE_FLAG_SOLID;
  const uint32_t class_flags = s->object_class != nullptr ? s->object_class->flags : 0;
  if (!g_CollisionTreeHoldsAll && (class_flags & OBJECT_CLASS_IN_COLLISIONS) == 0) {
    CollisionTree_RemoveInstance(s);
  }
  return true;
}

// The box is brought up to date before an edge is read.
template <int32_t Instance::*Edge>
bool GetBBox(Instance* s, int32_t, RValue* out) {
  // Reading an edge of a dirty box recomputes the whole box, so the other edge getters then read
  // fresh values too.
  if (Flag(s, INSTANCE_FLAG_BBOX_DIRTY)) s->ComputeBoundingBox(true);
  return Real(out, s->*Edge);
}

bool GetSpriteIndex(Instance* s, int32_t, RValue* out) { return Real(out, s->sprite_index); }
bool SetSpriteIndex(Instance* s, int32_t, RValue* v) {
  // The sprite number converts with RValue_ToInt32, while the mask row uses
  // VariableValue_NearestSingle.
  const int32_t sprite = RValue_ToInt32(v);
  const uint32_t before = s->instance_flags;
  s->SetSpriteIndex(sprite);
  QueueWhenDirtied(s, before);
  return true;
}
bool GetImageIndex(Instance* s, int32_t, RValue* out) { return Real(out, s->GetImageIndex()); }
bool SetImageIndex(Instance* s, int32_t, RValue* v) {
  s->SetImageIndex(VariableValue_Single(v));
  return true;
}
// -1 while the image runs (a NaN speed counts as running).
bool GetImageSingle(Instance* s, int32_t, RValue* out) {
  // This reads image_index as stored, not through GetImageIndex.
  return Real(out, s->image_speed == 0.0f ? double(s->image_index) : -1.0);
}
bool SetImageSingle(Instance* s, int32_t, RValue* v) {
  const double n = VariableValue_Number(v);
  // Example: image_single = -1 sets the speed to 1 and leaves the frame alone. image_single = 3
  // sets the speed to 0 and the frame to 3.
  if (n < 0) {
    s->image_speed = 1.0f;
  } else {
    s->image_speed = 0.0f;
    s->SetImageIndex(float(n));
  }
  return true;
}
bool GetMaskIndex(Instance* s, int32_t, RValue* out) { return Real(out, s->mask_index); }
bool SetMaskIndex(Instance* s, int32_t, RValue* v) {
  const int32_t mask = VariableValue_NearestSingle(v);
  const uint32_t before = s->instance_flags;
  s->SetMaskIndex(mask);
  QueueWhenDirtied(s, before);
  return true;
}

// The phy_* rows act on the instance's body, which lives in the physics
// layer above: its services answer them.
template <PhysicsVariable V>
bool GetPhysics(Instance* s, int32_t index, RValue* out) {
  // The array index is passed through, and the services' answer is the row's success.
  return g_PhysicsServices.get_variable(V, s, index, out);
}
template <PhysicsVariable V>
bool SetPhysics(Instance* s, int32_t index, RValue* v) {
  return g_PhysicsServices.set_variable(V, s, index, v);
}
template <int32_t... V>
void AddPhysicsRows(std::integer_sequence<int32_t, V...>) {
  (Variable_BuiltIn_Add(PhysicsVariable_Name(PhysicsVariable(V)),
                        GetPhysics<PhysicsVariable(V)>,
                        V < PHY_FIRST_READ_ONLY ? SetPhysics<PhysicsVariable(V)> : nullptr,
                        V < PHY_FIRST_READ_ONLY),
   ...);
}

bool GetObjectIndex(Instance* s, int32_t, RValue* out) { return Real(out, s->object_index); }
// A plain struct has no id.
bool GetId(Instance* s, int32_t, RValue* out) {
  // A plain struct reads -1.
  return Real(out, s->object_kind == OBJECT_KIND_INSTANCE ? s->id : -1);
}

int32_t AlarmIndex(int32_t index) { return index >= 0 && index < kAlarmCount ? index : 0; }
bool GetAlarm(Instance* s, int32_t index, RValue* out) {
  return Real(out, s->GetAlarm(AlarmIndex(index)));
}
bool SetAlarm(Instance* s, int32_t index, RValue* v) {
  // The alarm value is truncated to a whole number before storing.
  s->SetAlarm(AlarmIndex(index), VariableValue_Truncated(v));
  return true;
}

bool GetDepth(Instance* s, int32_t, RValue* out) { return Real(out, s->depth); }
bool SetDepth(Instance* s, int32_t, RValue* v) {
  const float depth = VariableValue_Single(v);
  // Assigning the same depth queues nothing. A change stores the depth and puts the instance on
  // the deferred depth-change list, so any reordering waits for that list to be processed.
  if (depth == s->depth) return true;
  s->depth = depth;
  DeferredInstanceList_AppendDepthChange(s);
  return true;
}

bool SetImageXScale(Instance* s, int32_t, RValue* v) {
  const float f = VariableValue_Single(v);
  const uint32_t before = s->instance_flags;
  // The scale and angle setters follow the same pattern as x and y: convert, sample the flags,
  // apply, then queue only if the box became dirty.
  s->SetImageXScale(f);
  QueueWhenDirtied(s, before);
  return true;
}
bool SetImageYScale(Instance* s, int32_t, RValue* v) {
  const float f = VariableValue_Single(v);
  const uint32_t before = s->instance_flags;
  s->SetImageYScale(f);
  QueueWhenDirtied(s, before);
  return true;
}
bool SetImageAngle(Instance* s, int32_t, RValue* v) {
  const float f = VariableValue_Single(v);
  const uint32_t before = s->instance_flags;
  s->SetImageAngle(f);
  QueueWhenDirtied(s, before);
  return true;
}
bool SetImageAlpha(Instance* s, int32_t, RValue* v) {
  s->image_alpha = VariableValue_Single(v);
  // Alpha and blend both feed the simple-draw flag, so it is recomputed right after either store.
  s->UpdateSimpleDrawFlag();
  return true;
}

bool GetImageBlend(Instance* s, int32_t, RValue* out) { return Real(out, s->image_blend); }
bool SetImageBlend(Instance* s, int32_t, RValue* v) {
  // The blend value converts with the argument reader for a 32-bit unsigned value, at argument
  // slot 0.
  s->image_blend = Arg_GetUint32(v, 0);
  s->UpdateSimpleDrawFlag();
  return true;
}

// Path and timeline: without the state the first values are read.
template <typename T, T PathTimelineState::*Field>
bool GetState(Instance* s, int32_t, RValue* out) {
  // A read never creates the state. Without one, the getters read the values of a
  // default-constructed PathTimelineState.
  static const PathTimelineState kFirst{};
  const PathTimelineState* state = s->path_timeline != nullptr ? s->path_timeline : &kFirst;
  return Real(out, state->*Field);
}
// The instance's setters make the state when it is missing.
template <void (Instance::*Setter)(float)>
bool SetStateSingle(Instance* s, int32_t, RValue* v) {
  (s->*Setter)(VariableValue_Single(v));
  return true;
}
template <void (Instance::*Setter)(int32_t)>
bool SetStateNearestSingle(Instance* s, int32_t, RValue* v) {
  (s->*Setter)(VariableValue_NearestSingle(v));
  return true;
}
// The timeline rows read -1 without the state.
template <typename T, T PathTimelineState::*Field>
bool GetTimeline(Instance* s, int32_t, RValue* out) {
  // Unlike the path rows, a missing state reads -1 here, not the default field value.
  return Real(out, s->path_timeline != nullptr ? double(s->path_timeline->*Field) : -1.0);
}

// Game-wide values that stand in the instance list.
bool GetMinusOne(Instance*, int32_t, RValue* out) { return Real(out, -1.0); }
bool GetOne(Instance*, int32_t, RValue* out) { return Real(out, 1.0); }
// The game-wide rows ignore the instance and read globals or fixed values.
bool GetAsyncLoad(Instance*, int32_t, RValue* out) { return Real(out, g_AsyncLoad); }
bool GetEventData(Instance*, int32_t, RValue* out) { return Real(out, g_EventData); }
bool GetDisplayAA(Instance*, int32_t, RValue* out) {
  return Real(out, g_D3DDisplay.multisample_support);
}
bool GetDeltaTime(Instance*, int32_t, RValue* out) { return Real(out, double(g_DeltaTime)); }

// The sprite rows read the sprite table, which lives above the instances:
// its layer provides them. Without it no sprite exists.
bool GetNoSprite(Instance*, int32_t, RValue* out) { return Real(out, 0.0); }

// The layer row reads the room's layers, which live above the instances:
// the rooms provide it. Without them the instance is on no layer.
bool GetNoLayer(Instance*, int32_t, RValue* out) { return Real(out, -1.0); }
bool SetLayerId(Instance* s, int32_t, RValue* v) {
  // The truncated number is stored straight into layer, with no check against the room's layers.
  s->layer = VariableValue_Truncated(v);
  return true;
}
bool GetSequenceInstance(Instance* s, int32_t, RValue* out) {
  // A missing sequence instance reads as undefined, not as a number.
  if (s->sequence_instance == nullptr) {
    RValue_SetUndefined(out);
  } else {
    RValue_SetObject(out, s->sequence_instance);
  }
  return true;
}

}  // namespace

void Variable_BuiltIn_RegisterInstance() {
  using S = PathTimelineState;
  using I = Instance;
  // Registration order is the row order. The last argument is true exactly for the rows given a
  // setter.
  Variable_BuiltIn_Add("x", GetX, SetX, true);
  Variable_BuiltIn_Add("y", GetY, SetY, true);
  Variable_BuiltIn_Add("xprevious", GetSingle<&I::xprevious>, SetSingle<&I::xprevious>, true);
  Variable_BuiltIn_Add("yprevious", GetSingle<&I::yprevious>, SetSingle<&I::yprevious>, true);
  Variable_BuiltIn_Add("xstart", GetSingle<&I::xstart>, SetSingle<&I::xstart>, true);
  Variable_BuiltIn_Add("ystart", GetSingle<&I::ystart>, SetSingle<&I::ystart>, true);
  Variable_BuiltIn_Add("hspeed", GetSingle<&I::hspeed>, SetHSpeed, true);
  Variable_BuiltIn_Add("vspeed", GetSingle<&I::vspeed>, SetVSpeed, true);
  Variable_BuiltIn_Add("direction", GetSingle<&I::direction>, SetDirection, true);
  Variable_BuiltIn_Add("speed", GetSingle<&I::speed>, SetSpeed, true);
  Variable_BuiltIn_Add("friction", GetSingle<&I::friction>, SetSingle<&I::friction>, true);
  Variable_BuiltIn_Add("gravity", GetSingle<&I::gravity>, SetSingle<&I::gravity>, true);
  Variable_BuiltIn_Add("gravity_direction", GetSingle<&I::gravity_direction>,
                       SetSingle<&I::gravity_direction>, true);
  Variable_BuiltIn_Add("in_collision_tree", GetFlag<INSTANCE_FLAG_IN_COLLISION_TREE>, nullptr,
                       false);
  Variable_BuiltIn_Add("object_index", GetObjectIndex, nullptr, false);
  Variable_BuiltIn_Add("id", GetId, nullptr, false);
  Variable_BuiltIn_Add("alarm", GetAlarm, SetAlarm, true);
  Variable_BuiltIn_Add("solid", GetFlag<INSTANCE_FLAG_SOLID>, SetSolid, true);
  Variable_BuiltIn_Add("visible", GetFlag<INSTANCE_FLAG_VISIBLE>,
                       SetFlagSwitchSingle<INSTANCE_FLAG_VISIBLE>, true);
  Variable_BuiltIn_Add("persistent", GetFlag<INSTANCE_FLAG_PERSISTENT>,
                       SetFlagSwitchSingle<INSTANCE_FLAG_PERSISTENT>, true);
  Variable_BuiltIn_Add("depth", GetDepth, SetDepth, true);
  Variable_BuiltIn_Add("bbox_left", GetBBox<&I::bbox_left>, nullptr, false);
  Variable_BuiltIn_Add("bbox_right", GetBBox<&I::bbox_right>, nullptr, false);
  Variable_BuiltIn_Add("bbox_top", GetBBox<&I::bbox_top>, nullptr, false);
  Variable_BuiltIn_Add("bbox_bottom", GetBBox<&I::bbox_bottom>, nullptr, false);
  Variable_BuiltIn_Add("sprite_index", GetSpriteIndex, SetSpriteIndex, true);
  Variable_BuiltIn_Add("image_index", GetImageIndex, SetImageIndex, true);
  Variable_BuiltIn_Add("image_single", GetImageSingle, SetImageSingle, true);
  for (const char* name : {"image_number", "sprite_width", "sprite_height", "sprite_xoffset",
                           "sprite_yoffset"}) {
    // These five rows go through Variable_BuiltIn_AddProvided with a getter that answers 0 and no
    // setter.
    Variable_BuiltIn_AddProvided(name, GetNoSprite, nullptr);
  }
  Variable_BuiltIn_Add("image_xscale", GetSingle<&I::image_xscale>, SetImageXScale, true);
  Variable_BuiltIn_Add("image_yscale", GetSingle<&I::image_yscale>, SetImageYScale, true);
  Variable_BuiltIn_Add("image_angle", GetSingle<&I::image_angle>, SetImageAngle, true);
  Variable_BuiltIn_Add("image_alpha", GetSingle<&I::image_alpha>, SetImageAlpha, true);
  Variable_BuiltIn_Add("image_blend", GetImageBlend, SetImageBlend, true);
  Variable_BuiltIn_Add("image_speed", GetSingle<&I::image_speed>, SetSingle<&I::image_speed>,
                       true);
  Variable_BuiltIn_Add("mask_index", GetMaskIndex, SetMaskIndex, true);
  Variable_BuiltIn_Add("path_index", GetState<int32_t, &S::path_index>, nullptr, false);
  Variable_BuiltIn_Add("path_position", GetState<float, &S::path_position>,
                       SetStateSingle<&I::SetPathPosition>, true);
  Variable_BuiltIn_Add("path_positionprevious", GetState<float, &S::path_position_previous>,
                       SetStateSingle<&I::SetPathPositionPrevious>, true);
  Variable_BuiltIn_Add("path_speed", GetState<float, &S::path_speed>,
                       SetStateSingle<&I::SetPathSpeed>, true);
  Variable_BuiltIn_Add("path_scale", GetState<float, &S::path_scale>,
                       SetStateSingle<&I::SetPathScale>, true);
  Variable_BuiltIn_Add("path_orientation", GetState<float, &S::path_orientation>,
                       SetStateSingle<&I::SetPathOrientation>, true);
  Variable_BuiltIn_Add("path_endaction", GetState<int32_t, &S::path_end_action>,
                       SetStateNearestSingle<&I::SetPathEndAction>, true);
  Variable_BuiltIn_Add("timeline_index", GetTimeline<int32_t, &S::timeline_index>,
                       SetStateNearestSingle<&I::SetTimelineIndex>, true);
  Variable_BuiltIn_Add("timeline_position", GetTimeline<float, &S::timeline_position>,
                       SetStateSingle<&I::SetTimelinePosition>, true);
  Variable_BuiltIn_Add("timeline_speed", GetTimeline<float, &S::timeline_speed>,
                       SetStateSingle<&I::SetTimelineSpeed>, true);
  Variable_BuiltIn_Add("timeline_running", GetFlag<INSTANCE_FLAG_TIMELINE_RUNNING>,
                       SetFlagSwitch<INSTANCE_FLAG_TIMELINE_RUNNING>, true);
  Variable_BuiltIn_Add("timeline_loop", GetFlag<INSTANCE_FLAG_TIMELINE_LOOP>,
                       SetFlagSwitch<INSTANCE_FLAG_TIMELINE_LOOP>, true);
  Variable_BuiltIn_Add("async_load", GetAsyncLoad, nullptr, false);
  // Only gesture events set it: no sequence or sprite broadcast event is
  // ever performed here.
  Variable_BuiltIn_Add("event_data", GetEventData, nullptr, false);
  Variable_BuiltIn_Add("iap_data", GetMinusOne, nullptr, false);
  // The physics rows sit between iap_data and display_aa in the row order.
  AddPhysicsRows(std::make_integer_sequence<int32_t, PHY_VARIABLE_COUNT>());
  Variable_BuiltIn_Add("display_aa", GetDisplayAA, nullptr, false);
  Variable_BuiltIn_Add("delta_time", GetDeltaTime, nullptr, false);
  Variable_BuiltIn_Add("webgl_enabled", GetOne, nullptr, false);
  // The layer row is registered through AddProvided: its getter answers -1, and its setter stores
  // the number.
  Variable_BuiltIn_AddProvided("layer", GetNoLayer, SetLayerId);
  Variable_BuiltIn_Add("in_sequence", GetFlag<INSTANCE_FLAG_IN_SEQUENCE>, nullptr, false);
  Variable_BuiltIn_Add("sequence_instance", GetSequenceInstance, nullptr, false);
}
