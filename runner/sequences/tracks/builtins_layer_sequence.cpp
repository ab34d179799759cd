// The sequence element builtins.
#include "runner/sequences/tracks/builtins_layer_sequence.h"

#include <cstdint>

#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_playback.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/room.h"

namespace {

// Every builtin calls this first to set its default result. It frees whatever the result held
// before storing the real, so calling it a second time (for example 262, then 279) replaces the
// default rather than leaking it.
void Real(RValue& result, double value) {
  RValue_Free(&result);
  RValue_SetReal(&result, value);
}

// On a wrong count this reports a runtime error naming the builtin and returns false. The caller
// then returns with the default result it has already set.
bool CountIs(int32_t argc, int32_t expected, const char* name) {
  if (argc == expected) return true;
  VM_ReportError("%s() - wrong number of arguments", name);
  return false;
}

// args[0] is taken as an element id in the target room. The result is null when there is no target
// room, no element with that id, or an element of another kind, so a sprite element's id gives
// null.
CLayerSequenceElement* ElementArg(const RValue* args) {
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) return nullptr;
  CLayerElement* e = LayerManager_GetElementById(room, Arg_GetInt32(args, 0), nullptr);
  return e != nullptr && e->kind == LAYER_ELEMENT_SEQUENCE ? static_cast<CLayerSequenceElement*>(e)
                                                           : nullptr;
}

// This goes from the element to its sequence instance through the element's instance_index. It is
// null when either the element or the instance is missing.
CSequenceInstance* InstanceArg(const RValue* args) {
  CLayerSequenceElement* e = ElementArg(args);
  return e != nullptr ? SequenceInstance_Get(e->instance_index) : nullptr;
}

// A string argument is looked up as a layer name. Any other value is converted to an integer and
// looked up as a layer id. A null room always gives null.
CLayer* LayerArg(CRoom* room, const RValue* args) {
  if (room == nullptr) return nullptr;
  if (RValue_Kind(&args[0]) == KIND_STRING) return LayerManager_GetLayerByName(room, Arg_GetString(args, 0));
  return LayerManager_GetLayerById(room, Arg_GetInt32(args, 0));
}

// A name, a sequence object or a sequence index.
CSequence* SequenceArg(const RValue* args, int32_t index) {
  const RValue& v = args[index];
  if (RValue_Kind(&v) == KIND_STRING) return Sequence_FindByName(Arg_GetString(args, index));
  // An object of any other kind gives null. It does not fall through to the index lookup at 169.
  if (RValue_Kind(&v) == KIND_OBJECT) {
    return v.obj != nullptr && v.obj->object_kind == SEQUENCE_KIND_SEQUENCE
               ? static_cast<CSequence*>(v.obj)
               : nullptr;
  }
  return Sequence_Get(Arg_GetInt32(args, index));
}

// Placement: the setter sets the field and its changed flag, the getter
// reads it back (-1 when there is no such element).
#define PLACEMENT(GETTER, SETTER, FIELD, FLAG, GETTER_NAME, SETTER_NAME)                      \
  void SETTER(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {           \
    Real(result, -1.0);                                                                       \
    if (!CountIs(argc, 2, SETTER_NAME)) return;                                               \
    CLayerSequenceElement* e = ElementArg(args);                                              \
    if (e == nullptr) {                                                                       \
      DebugOutputConsole->Output("%s() - invalid sequence element specified", SETTER_NAME);   \
      return;                                                                                 \
    }                                                                                         \
    e->FIELD = Arg_GetFloat(args, 1);                                                         \
    e->changed |= FLAG;                                                                       \
  }                                                                                           \
  void GETTER(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {           \
    Real(result, -1.0);                                                                       \
    if (!CountIs(argc, 1, GETTER_NAME)) return;                                               \
    if (CLayerSequenceElement* e = ElementArg(args)) Real(result, e->FIELD);                  \
  }
// Each expansion defines a setter and a getter. A setter's result stays -1 even on success. A
// missing element in a setter goes to the debug console, not VM_ReportError. x and y share
// SEQUENCE_CHANGED_POSITION, and xscale and yscale share SEQUENCE_CHANGED_SCALE. For example,
// layer_sequence_x(id, 100) stores 100.0 in x and ORs the position flag into changed. A getter
// returns the field, or -1 when there is no such element.
PLACEMENT(F_GetX, F_X, x, SEQUENCE_CHANGED_POSITION, "layer_sequence_get_x", "layer_sequence_x")
PLACEMENT(F_GetY, F_Y, y, SEQUENCE_CHANGED_POSITION, "layer_sequence_get_y", "layer_sequence_y")
PLACEMENT(F_GetXScale, F_XScale, xscale, SEQUENCE_CHANGED_SCALE, "layer_sequence_get_xscale",
          "layer_sequence_xscale")
PLACEMENT(F_GetYScale, F_YScale, yscale, SEQUENCE_CHANGED_SCALE, "layer_sequence_get_yscale",
          "layer_sequence_yscale")
PLACEMENT(F_GetAngle, F_Angle, angle, SEQUENCE_CHANGED_ANGLE, "layer_sequence_get_angle",
          "layer_sequence_angle")
#undef PLACEMENT

// The playback builtins of one element id: `missing` when there is no
// element or sequence instance.
#define PLAYBACK(NAME, STRING, COUNT, MISSING, BODY)                                  \
  void NAME(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {    \
    Real(result, MISSING);                                                           \
    if (!CountIs(argc, COUNT, STRING)) return;                                       \
    CSequenceInstance* s = InstanceArg(args);                                        \
    if (s == nullptr) return;                                                        \
    BODY                                                                             \
  }

PLAYBACK(F_HeadPos, "layer_sequence_headpos", 2, -1.0, {
  float p = Arg_GetFloat(args, 1);
  if (!(p > 0.0f)) p = 0.0f;
  CSequence* sequence = Sequence_Get(s->sequenceIndex);
  if (sequence != nullptr && !(sequence->length > p)) p = sequence->length;
  s->headPosition = s->lastHeadPosition = p;
})
PLAYBACK(F_HeadDir, "layer_sequence_headdir", 2, -1.0, {
  const float d = Arg_GetFloat(args, 1);
  if (d > 0.0f) s->headDirection = 1.0f;
  if (d < 0.0f) s->headDirection = -1.0f;
})
PLAYBACK(F_Pause, "layer_sequence_pause", 1, -1.0, { SequenceInstance_Pause(s); })
PLAYBACK(F_Play, "layer_sequence_play", 1, -1.0, {
  SequenceInstance_Resume(s);
  if (s->finished) {
    // Resume always runs first. A finished instance is then also rewound, to the end it plays
    // from. A paused instance that has not finished keeps its head position.
    CSequence* sequence = Sequence_Get(s->sequenceIndex);
    // When playing backwards, the head goes to the last frame, length - 1; a length of 60 puts it
    // at 59. If the sequence index no longer resolves, the head stays where it was, but finished
    // is still cleared at 234.
    if (s->headDirection < 0.0f) {
      if (sequence != nullptr) s->headPosition = s->lastHeadPosition = sequence->length - 1.0f;
    } else {
      // Forward or stopped (headDirection 0 or above), play starts again from frame 0.
      // lastHeadPosition is set to the same value so the next step starts from there.
      s->headPosition = s->lastHeadPosition = 0.0f;
    }
    s->finished = false;
  }
})
PLAYBACK(F_SpeedScale, "layer_sequence_speedscale", 2, -1.0,
         { s->speedScale = Arg_GetFloat(args, 1); })
PLAYBACK(F_GetHeadPos, "layer_sequence_get_headpos", 1, -1.0, { Real(result, s->headPosition); })
PLAYBACK(F_GetHeadDir, "layer_sequence_get_headdir", 1, 1.0, { Real(result, s->headDirection); })
PLAYBACK(F_GetSpeedScale, "layer_sequence_get_speedscale", 1, -1.0,
         { Real(result, s->speedScale); })
PLAYBACK(F_IsPaused, "layer_sequence_is_paused", 1, -1.0, { Real(result, s->paused ? 1.0 : 0.0); })
PLAYBACK(F_IsFinished, "layer_sequence_is_finished", 1, -1.0,
         { Real(result, s->finished ? 1.0 : 0.0); })
PLAYBACK(F_GetLength, "layer_sequence_get_length", 1, -1.0, {
  if (CSequence* sequence = Sequence_Get(s->sequenceIndex)) Real(result, sequence->length);
})
PLAYBACK(F_GetSequence, "layer_sequence_get_sequence", 1, -1.0, {
  if (CSequence* sequence = Sequence_Get(s->sequenceIndex)) {
    // The result becomes the sequence object only when the instance's sequenceIndex still
    // resolves. Otherwise it stays -1.
    RValue_Free(&result);
    RValue_SetObject(&result, sequence);
  }
})
PLAYBACK(F_GetInstance, "layer_sequence_get_instance", 1, -1.0, {
  RValue_Free(&result);
  RValue_SetObject(&result, s);
})
#undef PLAYBACK

void F_Create(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  // The arguments are (layer, x, y, sequence). The layer is a name or id, and the sequence is a
  // name, sequence object or index.
  if (!CountIs(argc, 4, "layer_sequence_create")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  // If there is no target room, LayerArg returns null and this is reported as a missing layer.
  CLayer* layer = LayerArg(room, args);
  if (layer == nullptr) {
    VM_ReportError("layer_sequence_create() - could not find specified layer in current room");
    return;
  }
  CSequence* sequence = SequenceArg(args, 3);
  if (sequence == nullptr) {
    VM_ReportError("layer_sequence_create() - couldn't find specified sequence\n");
    return;
  }
  // The element is filled in before it is added: x and y come from args 1 and 2. Only the
  // sequence's index is stored, not the pointer.
  CLayerSequenceElement* element = LayerManager_NewSequenceElement();
  element->x = float(Arg_GetReal(args, 1));
  element->y = float(Arg_GetReal(args, 2));
  element->sequence_index = sequence->index;
  // The result is whatever LayerManager_AddElement returns. Its last argument is true only when
  // the target room is the room currently running.
  Real(result, LayerManager_AddElement(room, layer, element, room == g_CurrentRoom));
}

void F_Destroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!CountIs(argc, 1, "layer_sequence_destroy")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) return;
  // The id is read before the destroy event runs, because the lookup at 293 must use the same id
  // after the event.
  const int32_t id = Arg_GetInt32(args, 0);
  if (CSequenceInstance* s = InstanceArg(args)) {
    // The DESTROY lifecycle event is sent to the instance first, and only when the element has an
    // instance.
    Sequence_DispatchLifecycleEvent(s, EVENT_DESTROY, 0);
  }
  // The destroy member may have removed it already.
  CLayer* layer = nullptr;
  // The element is looked up again after the event, this time also getting the layer that holds
  // it.
  CLayerElement* element = LayerManager_GetElementById(room, id, &layer);
  // If the element is already gone, nothing more happens and the result stays -1.
  if (element == nullptr) return;
  LayerManager_RemoveElement(room, layer, element, false);
  // A dynamic layer left with no elements is destroyed as well. Non-dynamic layers stay even when
  // empty.
  if (layer != nullptr && layer->dynamic && layer->elements.count == 0) {
    LayerManager_DestroyLayer(room, layer->id);
  }
}

void F_Exists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, 0.0);
  if (!CountIs(argc, 2, "layer_sequence_exists")) return;
  const CLayer* layer = LayerArg(LayerManager_GetTargetRoom(), args);
  if (layer == nullptr) return;
  const int32_t id = Arg_GetInt32(args, 1);
  // Only the given layer's element list is searched. The first element with a matching id decides
  // the result. If that element is not a sequence element, the result is 0 and the search stops; a
  // sprite element with id 5 gives 0.
  for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
    if (e->id != id) continue;
    if (e->kind == LAYER_ELEMENT_SEQUENCE) Real(result, 1.0);
    return;
  }
}

void F_InstanceExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Unlike the other builtins here, the result is a bool, false by default.
  RValue_Free(&result);
  RValue_SetBool(&result, false);
  if (!CountIs(argc, 1, "sequence_instance_exists")) return;
  // The argument is compared with each element's sequence_index. It is a sequence index, not an
  // instance or element id.
  const int32_t sequence = Arg_GetInt32(args, 0);
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) return;
  // This walks the room's list of sequence element ids. Ids that no longer resolve to a sequence
  // element are skipped, and the first match returns true.
  for (int32_t i = 0; i < room->sequence_element_count; ++i) {
    CLayerElement* e = LayerManager_GetElementById(room, room->sequence_element_ids[i], nullptr);
    if (e != nullptr && e->kind == LAYER_ELEMENT_SEQUENCE &&
        static_cast<CLayerSequenceElement*>(e)->sequence_index == sequence) {
      RValue_SetBool(&result, true);
      return;
    }
  }
}

}  // namespace

void LayerSequence_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"layer_sequence_create", F_Create, 4},
      {"layer_sequence_destroy", F_Destroy, 1},
      {"layer_sequence_exists", F_Exists, 2},
      {"layer_sequence_x", F_X, 2},
      {"layer_sequence_y", F_Y, 2},
      {"layer_sequence_angle", F_Angle, 2},
      {"layer_sequence_xscale", F_XScale, 2},
      {"layer_sequence_yscale", F_YScale, 2},
      {"layer_sequence_headpos", F_HeadPos, 2},
      {"layer_sequence_headdir", F_HeadDir, 2},
      {"layer_sequence_pause", F_Pause, 1},
      {"layer_sequence_play", F_Play, 1},
      {"layer_sequence_speedscale", F_SpeedScale, 2},
      {"layer_sequence_get_x", F_GetX, 1},
      {"layer_sequence_get_y", F_GetY, 1},
      {"layer_sequence_get_angle", F_GetAngle, 1},
      {"layer_sequence_get_xscale", F_GetXScale, 1},
      {"layer_sequence_get_yscale", F_GetYScale, 1},
      {"layer_sequence_get_headpos", F_GetHeadPos, 1},
      {"layer_sequence_get_headdir", F_GetHeadDir, 1},
      {"layer_sequence_get_sequence", F_GetSequence, 1},
      {"layer_sequence_get_instance", F_GetInstance, 1},
      {"layer_sequence_is_paused", F_IsPaused, 1},
      {"layer_sequence_is_finished", F_IsFinished, 1},
      {"layer_sequence_get_speedscale", F_GetSpeedScale, 1},
      {"layer_sequence_get_length", F_GetLength, 1},
      {"sequence_instance_exists", F_InstanceExists, 1},
  };
  // Each row gives the script name, the function and its argument count. The counts match the ones
  // the functions check themselves through CountIs or argc.
  BuiltinRows_Register(kRows);
}
