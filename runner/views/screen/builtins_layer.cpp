// The layer builtins: the target room, finding, listing, making and
// destroying layers, their properties and scripts, forced draw depth, and
// the elements and instances on a layer.
#include "runner/views/screen/builtins_layer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/views/screen/layer_builtin_args.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/room.h"

namespace {

// Values below this are taken by F_HasInstance as object indices and values at or above it as
// instance ids: 5 searches the layer for instances of object 5 or its children, while 100003 looks
// up that one instance.
constexpr int32_t kFirstInstanceId = 100000;
// Bound for the forced draw depth in both directions, so layer_force_draw_depth(true, 20000)
// stores 16000 and -30000 stores -16000.
constexpr float kDepthLimit = 16000.0f;

// Every builtin below writes its default result through this first, so each early return leaves
// that default in place.
void Real(RValue& result, double value) { LayerBuiltin_SetReal(result, value); }

// Accepts only an exact argument count and reports the caller's own message through
// VM_ReportError. The message goes through "%s" so any percent sign in it is printed, not read as
// a format directive. Builtins that use this carry a custom message, while the others hand their
// builtin name to LayerBuiltin_CheckCount.
bool Count(int32_t argc, int32_t expected, const char* message) {
  if (argc == expected) return true;
  VM_ReportError("%s", message);
  return false;
}

// --- Target room and draw depth -----------------------------------------

// These five take their counts strictly: a missing argument is never read.
void F_SetTargetRoom(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_set_target_room")) return;
  // The room argument is stored as an int32 in the shared layer system state; F_ResetTargetRoom
  // writes -1 back into the same field.
  g_LayerSystem.target_room = Arg_GetInt32(args, 0);
}

void F_GetTargetRoom(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
  if (!LayerBuiltin_CheckCount(argc, 0, "layer_get_target_room")) return;
  // Returns the stored target room as a real, including -1 after a reset.
  Real(result, g_LayerSystem.target_room);
}

void F_ResetTargetRoom(RValue&, CInstance*, CInstance*, int32_t argc, RValue*) {
  if (!LayerBuiltin_CheckCount(argc, 0, "layer_reset_target_room")) return;
  g_LayerSystem.target_room = -1;
}

void F_ForceDrawDepth(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Both the on/off flag and the depth are required; with any other count nothing is changed.
  if (!Count(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
  g_LayerDrawDepth.forced_on = Arg_GetBool(args, 0);
  // The depth is read as an int32, converted to float and clamped to plus or minus kDepthLimit
  // before it is stored.
  g_LayerDrawDepth.forced = std::clamp(float(Arg_GetInt32(args, 1)), -kDepthLimit, kDepthLimit);
}

void F_IsDrawDepthForced(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
  if (!LayerBuiltin_CheckCount(argc, 0, "layer_is_draw_depth_forced")) return;
  // The stored flag is reported as 1.0 or 0.0.
  Real(result, g_LayerDrawDepth.forced_on ? 1.0 : 0.0);
}

void F_GetForcedDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
  if (!LayerBuiltin_CheckCount(argc, 0, "layer_get_forced_depth")) return;
  Real(result, g_LayerDrawDepth.forced);
}

// --- Finding, listing, making and destroying ----------------------------

void F_GetId(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The -1 default is set before the count check, so both a bad count and an unknown name return
  // -1. A found name returns that layer's id.
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_get_id")) return;
  CLayer* layer = LayerManager_GetLayerByName(LayerManager_GetTargetRoom(), Arg_GetString(args, 0));
  if (layer != nullptr) Real(result, layer->id);
}

void F_Exists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Defaults to 0 and becomes 1 only when argument 0 resolves to a layer in the target room.
  Real(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_exists")) return;
  if (LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0) != nullptr) Real(result, 1.0);
}

void F_GetIdAtDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // With no target room the result is a one-element array holding -1, and this happens before the
  // count check runs.
  const double none = -1;
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) {
    LayerBuiltin_SetRealArray(result, &none, 1);
    return;
  }
  if (!Count(argc, 1, "layer_get_id_at_depth() - takes a single argument")) return;
  const int32_t depth = Arg_GetInt32(args, 0);
  std::vector<double> ids;
  // Walks the room's layer list from its head in list order and skips dynamic layers. With layers
  // 3 and 7 at depth 100 and layer 9 at depth 200, an argument of 100 yields [3, 7].
  for (const CLayer* l = room->layers.head; l != nullptr; l = l->next) {
    if (l->depth == depth && !l->dynamic) ids.push_back(l->id);
  }
  // The result is therefore never an empty array: a depth with no matching layer, such as 50 in
  // the example above, yields [-1].
  if (ids.empty()) ids.push_back(-1);
  LayerBuiltin_SetRealArray(result, ids.data(), int32_t(ids.size()));
}

void F_GetAll(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
  // On a bad count or a missing room the result stays the real -1 rather than an array.
  Real(result, -1.0);
  if (!Count(argc, 0, "layer_get_all() - doesn't take any arguments")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) return;
  std::vector<double> ids;
  for (const CLayer* l = room->layers.head; l != nullptr; l = l->next) {
    // Only non-dynamic layers are listed, so a room whose layers are all dynamic returns an empty
    // array, not -1.
    if (!l->dynamic) ids.push_back(l->id);
  }
  LayerBuiltin_SetRealArray(result, ids.data(), int32_t(ids.size()));
}

void F_Create(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  // The depth argument is required and the name argument is optional. Arguments past the second
  // are never read.
  if (argc < 1) {
    VM_ReportError("layer_create() - must have at least 1 argument");
    return;
  }
  const int32_t depth = Arg_GetInt32(args, 0);
  const char* name = argc >= 2 ? Arg_GetString(args, 1) : nullptr;
  // A null name is handed to the manager when none was given; the name is then generated below
  // from the new layer's id.
  CLayer* layer = LayerManager_CreateLayer(LayerManager_GetTargetRoom(), depth, name);
  if (layer == nullptr) {
    VM_ReportError("layer_create() - can't create layer");
    return;
  }
  // The generated name is "_layer_" followed by the id in lowercase hex, so id 26 becomes
  // "_layer_1a". Seven characters plus at most eight hex digits plus the terminator fill the
  // 16-byte buffer exactly.
  if (name == nullptr) {
    char generated[16];
    std::snprintf(generated, sizeof generated, "%s_%x", "_layer", unsigned(layer->id));
    layer->SetName(generated);
  }
  Real(result, layer->id);
}

void F_Destroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Nothing in this builtin writes the result again, so it returns -1 on success as well as on
  // failure.
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_destroy")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  CLayer* layer = LayerBuiltin_GetLayer(room, args, 0);
  if (layer == nullptr) {
    // A missing layer only prints to the debug console instead of raising a VM error, so the
    // script keeps running.
    DebugOutputConsole->Output("layer_destroy() - layer not found in current room\n");
    return;
  }
  // The layer is destroyed through its id, looked up again within the same room.
  LayerManager_DestroyLayer(room, layer->id);
}

void F_GetName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Each failure path returns -1; only a found layer switches the result to a string.
  Real(result, -1.0);
  if (!Count(argc, 1, "layer_get_name() - takes a layer name or ID")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) return;
  const CLayer* layer = LayerBuiltin_GetLayer(room, args, 0);
  if (layer == nullptr) {
    DebugOutputConsole->Output("layer_get_name() - can't find specified layer\n");
    return;
  }
  // The result already holds the real -1, so it is freed before the string is written into it. A
  // layer with no name yields "" rather than -1.
  RValue_Free(&result);
  RValue_SetString(&result, layer->name != nullptr ? layer->name : "");
}

// --- Properties -----------------------------------------------------------

// The layer of argument 0 after the result's start and the count check.
CLayer* PropertyLayer(RValue& result, double start, int32_t argc, RValue* args, int32_t count,
                      const char* name) {
  // Writes the caller's default first, then checks the count, and returns null on either a count
  // failure or a missing layer. Callers touch the result or the layer only when a layer comes
  // back.
  Real(result, start);
  if (!LayerBuiltin_CheckCount(argc, count, name)) return nullptr;
  return LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
}

// Expands into a getter that takes one argument and defaults to 0.0, and a setter that takes two,
// defaults to -1.0 and stores argument 1 as a float in FIELD. The setter's result stays -1 even
// when it succeeds, and the getter returns 0 for a layer it cannot find.
#define LAYER_FLOAT_PROPERTY(GETTER, SETTER, FIELD, GETTER_NAME, SETTER_NAME)              \
  void GETTER(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {        \
    if (CLayer* l = PropertyLayer(result, 0.0, argc, args, 1, GETTER_NAME)) {              \
      Real(result, l->FIELD);                                                              \
    }                                                                                      \
  }                                                                                        \
  void SETTER(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {        \
    if (CLayer* l = PropertyLayer(result, -1.0, argc, args, 2, SETTER_NAME)) {             \
      l->FIELD = Arg_GetFloat(args, 1);                                                    \
    }                                                                                      \
  }
// layer_x and layer_get_x share the x_offset field; the three lines below pair the remaining
// fields with their builtin names in the same way.
LAYER_FLOAT_PROPERTY(F_GetX, F_SetX, x_offset, "layer_get_x", "layer_x")
LAYER_FLOAT_PROPERTY(F_GetY, F_SetY, y_offset, "layer_get_y", "layer_y")
LAYER_FLOAT_PROPERTY(F_GetHSpeed, F_SetHSpeed, hspeed, "layer_get_hspeed", "layer_hspeed")
LAYER_FLOAT_PROPERTY(F_GetVSpeed, F_SetVSpeed, vspeed, "layer_get_vspeed", "layer_vspeed")
#undef LAYER_FLOAT_PROPERTY

void F_GetDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_get_depth")) return;
  const CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer == nullptr) {
    DebugOutputConsole->Output("layer_get_depth() - layer not found in current room\n");
    return;
  }
  Real(result, layer->depth);
}

void F_SetDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  // A bad count reports a VM error, while a missing room returns -1 without any message.
  if (!Count(argc, 2, "layer_depth() - wrong number of parameters")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) return;
  CLayer* layer = LayerBuiltin_GetLayer(room, args, 0);
  if (layer == nullptr) {
    DebugOutputConsole->Output("layer_depth() - can't find specified layer\n");
    return;
  }
  const int32_t depth = Arg_GetInt32(args, 1);
  // Setting the depth a layer already has returns early, so the manager is not called and the
  // instances are not queued.
  if (depth == layer->depth) return;
  // The layer's depth is changed through the manager with its last flag set to false.
  LayerManager_SetLayerDepth(room, layer, depth, false);
  // Each instance element on the layer whose instance pointer is set takes the new depth as a
  // float, and that instance is queued on the deferred depth-change list. Elements of other kinds,
  // and instance elements with no instance, are skipped.
  for (CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
    if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
    CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
    if (instance == nullptr) continue;
    instance->depth = float(depth);
    DeferredInstanceList_AppendDepthChange(instance);
  }
}

void F_GetVisible(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // An unknown layer reports 0, the same value as a hidden layer, with a console note as the only
  // difference.
  Real(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_get_visible")) return;
  const CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer == nullptr) {
    DebugOutputConsole->Output(
        "layer_get_visible() - could not find specified layer in current room\n");
    return;
  }
  Real(result, layer->visible ? 1.0 : 0.0);
}

void F_SetVisible(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_set_visible")) return;
  CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer == nullptr) {
    DebugOutputConsole->Output(
        "layer_set_visible() - could not find specified layer in current room\n");
    return;
  }
  // Argument 1 is read as a bool and stored directly; the result stays -1.
  layer->visible = Arg_GetBool(args, 1);
}

void F_GetShader(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CLayer* l = PropertyLayer(result, -1.0, argc, args, 1, "layer_get_shader")) {
    // Returns the stored shader value, or -1 when the count is wrong or the layer is not found.
    Real(result, l->shader);
  }
}

void F_SetShader(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CLayer* l = PropertyLayer(result, -1.0, argc, args, 2, "layer_shader")) {
    // Argument 1 is stored as an int32 with no check against any shader table.
    l->shader = Arg_GetInt32(args, 1);
  }
}

void F_ScriptBegin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CLayer* l = PropertyLayer(result, -1.0, argc, args, 2, "layer_script_begin")) {
    // The layer receives a pointer to the argument RValue itself. LayerScript_EnsureInstance is
    // called only if the layer reports a begin script after the set, so clearing the script does
    // not call it.
    l->SetBeginScript(&args[1]);
    if (l->HasBeginScript()) LayerScript_EnsureInstance();
  }
}

void F_ScriptEnd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CLayer* l = PropertyLayer(result, -1.0, argc, args, 2, "layer_script_end")) {
    // Mirrors F_ScriptBegin for the end script and calls LayerScript_EnsureInstance only when an
    // end script is present.
    l->SetEndScript(&args[1]);
    if (l->HasEndScript()) LayerScript_EnsureInstance();
  }
}

void F_GetScriptBegin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CLayer* l = PropertyLayer(result, -1.0, argc, args, 1, "layer_get_script_begin")) {
    // The -1 default is freed before the stored script RValue is copied into the result.
    RValue_Free(&result);
    RValue_Copy(&result, &l->begin_script);
  }
}

void F_GetScriptEnd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  if (CLayer* l = PropertyLayer(result, -1.0, argc, args, 1, "layer_get_script_end")) {
    RValue_Free(&result);
    RValue_Copy(&result, &l->end_script);
  }
}

// --- Elements -------------------------------------------------------------

void F_GetAllElements(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Lists elements of every kind in list order starting from the head. A layer with no elements
  // gives an empty array, while a bad count or a missing room gives the real -1.
  Real(result, -1.0);
  if (!Count(argc, 1, "layer_get_all_elements() - takes one argument")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) return;
  const CLayer* layer = LayerBuiltin_GetLayer(room, args, 0);
  if (layer == nullptr) {
    DebugOutputConsole->Output("layer_get_all_elements() - can't find specified layer\n");
    return;
  }
  std::vector<double> ids;
  for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
    ids.push_back(e->id);
  }
  LayerBuiltin_SetRealArray(result, ids.data(), int32_t(ids.size()));
}

void F_GetElementLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Passes 0 as the last argument of the element lookup, where layer_instance_get_instance passes
  // LAYER_ELEMENT_INSTANCE.
  Real(result, -1.0);
  if (!Count(argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) {
    DebugOutputConsole->Output("layer_get_element_layer() - room is invalid\n");
    return;
  }
  const CLayerElement* element = LayerBuiltin_GetElement(room, args, 0, 0);
  if (element == nullptr) {
    DebugOutputConsole->Output("layer_get_element_layer() - can't find specified element\n");
  } else if (element->layer == nullptr) {
    DebugOutputConsole->Output("layer_get_element_layer() - element is not on a valid layer\n");
  } else {
    Real(result, element->layer->id);
  }
}

void F_GetElementType(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!Count(argc, 1, "layer_get_element_type() - takes a single parameter")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) {
    DebugOutputConsole->Output("layer_get_element_type() - room is invalid\n");
    return;
  }
  const CLayerElement* element = LayerBuiltin_GetElement(room, args, 0, 0);
  if (element == nullptr) {
    DebugOutputConsole->Output("layer_get_element_type() - can't find specified element\n");
    return;
  }
  // The element's kind value is returned as a real number.
  Real(result, element->kind);
}

void F_ElementMove(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!Count(argc, 2, "layer_element_move() - takes two parameters")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) {
    DebugOutputConsole->Output("layer_element_move() - room is invalid\n");
    return;
  }
  CLayerElement* element = LayerBuiltin_GetElement(room, args, 0, 0);
  if (element == nullptr) {
    DebugOutputConsole->Output("layer_element_move() - can't find specified element\n");
    return;
  }
  // The target is found by reading argument 1 as an int32 id and calling
  // LayerManager_GetLayerById, not through LayerBuiltin_GetLayer as argument 0 is.
  CLayer* target = LayerManager_GetLayerById(room, Arg_GetInt32(args, 1));
  if (target == nullptr) {
    DebugOutputConsole->Output("layer_element_move() - can't find target layer\n");
    return;
  }
  // The manager performs the move within the target room, and the result stays -1 in every path.
  LayerManager_MoveElement(room, element, target);
}

// --- Instances on layers --------------------------------------------------

void F_InstanceGetInstance(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // -4 is returned when the count is wrong or no instance element matches.
  Real(result, -4.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "layer_instance_get_instance")) return;
  const CLayerElement* element =
      LayerBuiltin_GetElement(LayerManager_GetTargetRoom(), args, 0, LAYER_ELEMENT_INSTANCE);
  if (element != nullptr) {
    // Returns the id stored in the element, not anything read from its instance pointer.
    Real(result, static_cast<const CLayerInstanceElement*>(element)->instance_id);
  }
}

void F_AddInstance(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Only a bad count or a missing layer raise VM errors, and the result stays -1 in every path.
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_add_instance")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  CLayer* layer = LayerBuiltin_GetLayer(room, args, 0);
  if (layer == nullptr) {
    VM_ReportError("layer_add_instance() - could not find specified layer in current room");
    return;
  }
  const int32_t id = Arg_GetInt32(args, 1);
  // In the running room the live instance is moved now; in any other target room only a waiting
  // element keyed by the instance id is recorded.
  if (room == g_CurrentRoom) {
    CInstance* instance = Instance_FindByID(id);
    if (instance == nullptr) {
      VM_ReportError("layer_add_instance() - could not find specified instance");
      return;
    }
    // The instance is removed from its current layer before it is added, so it ends up in only one
    // layer's list.
    LayerManager_RemoveInstance(room, instance);
    LayerManager_AddInstanceToLayer(room, layer, instance);
    return;
  }
  // A stored room: the element waits for the instance until the room starts.
  auto* waiting =
      static_cast<CLayerInstanceElement*>(room->instance_element_map.Find(id));
  // An earlier waiting element for the same id is removed from its layer first, so a stored room
  // keeps at most one pending element for each instance id.
  if (waiting != nullptr && waiting->layer != nullptr) {
    LayerManager_RemoveInstanceIdElement(room, waiting->layer, id);
  }
  auto* element =
      static_cast<CLayerInstanceElement*>(LayerManager_NewElement(LAYER_ELEMENT_INSTANCE));
  // The new element carries only the instance id and a freshly issued element id; its instance
  // pointer is not set here.
  element->instance_id = id;
  element->id = LayerManager_NewElementId();
  LayerManager_InsertElement(room, layer, element, false);
}

bool InstanceOfObject(const CInstance* instance, int32_t object_index) {
  // Matches the exact object first and then falls back to IsChildOf. An instance whose object
  // index finds no class counts as no match.
  if (instance->object_index == object_index) return true;
  const CObjectClass* object = Object_FindByIndex(instance->object_index);
  return object != nullptr && object->IsChildOf(object_index);
}

void F_HasInstance(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!LayerBuiltin_CheckCount(argc, 2, "layer_has_instance")) return;
  const CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer == nullptr) {
    DebugOutputConsole->Output(
        "layer_has_instance() - could not find specified layer in current room\n");
    return;
  }
  // For example, 5 checks whether any instance element's instance is of object 5 or a child of it,
  // and 100003 checks that one instance.
  const int32_t value = Arg_GetInt32(args, 1);
  bool found = false;
  if (value < kFirstInstanceId) {
    // The loop condition stops the scan at the first matching element.
    for (const CLayerElement* e = layer->elements.head; e != nullptr && !found; e = e->next) {
      if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
      const CInstance* instance = static_cast<const CLayerInstanceElement*>(e)->instance;
      found = instance != nullptr && InstanceOfObject(instance, value);
    }
  } else {
    const CInstance* instance = Instance_FindByID(value);
    if (instance == nullptr) {
      DebugOutputConsole->Output("layer_has_instance() - could not find specified instance\n");
      return;
    }
    // A found instance counts only if it is flagged as on a layer and its layer field equals this
    // layer's id.
    found = (instance->instance_flags & INSTANCE_FLAG_ON_LAYER) != 0 &&
            instance->layer == layer->id;
  }
  // A negative answer leaves the result at -1, the same value a bad count, a missing layer or a
  // missing instance gives.
  if (found) Real(result, 1.0);
}

void F_DestroyInstances(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, -1.0);
  if (!Count(argc, 1, "layer_destroy_instances() - takes one argument")) return;
  CRoom* room = LayerManager_GetTargetRoom();
  if (room == nullptr) return;
  CLayer* layer = LayerBuiltin_GetLayer(room, args, 0);
  if (layer == nullptr) {
    DebugOutputConsole->Output("layer_destroy_instances() - can't find specified layer\n");
    return;
  }
  // Destroy events may change the list: go on from the element before the
  // removed one, which is still linked.
  CLayerElement* e = layer->elements.head;
  while (e != nullptr) {
    if (e->kind != LAYER_ELEMENT_INSTANCE) {
      e = e->next;
      continue;
    }
    // The previous link is saved before removal because e itself may be unlinked by it. Afterwards
    // the walk resumes from previous->next, or from the head when e was first. With instance
    // elements A then B, removing A makes the head B, which is handled next.
    CLayerElement* previous = e->previous;
    CLayer* owner = nullptr;
    // The element is looked up again by its id to get its owning layer, and then removed with the
    // last flag set to true.
    if (CLayerElement* again = LayerManager_GetElementById(room, e->id, &owner)) {
      LayerManager_RemoveElement(room, owner, again, true);
    }
    e = previous != nullptr ? previous->next : layer->elements.head;
  }
}

void F_DeactivateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Returns 0 in every path, and a missing layer is silent.
  Real(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "instance_deactivate_layer")) return;
  const CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer == nullptr) return;
  // The elements of deactivated instances sit at the tail.
  for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) {
    if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
    CInstance* instance = static_cast<const CLayerInstanceElement*>(e)->instance;
    if (instance == nullptr) continue;
    // The walk stops at the first deactivated instance it finds, since the elements after it are
    // taken to be deactivated already. Every instance it changes is queued on the
    // activation-change list.
    if (instance->IsDeactivated()) break;
    instance->SetDeactivated(true);
    DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, instance);
  }
}

void F_ActivateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Real(result, 0.0);
  if (!LayerBuiltin_CheckCount(argc, 1, "instance_activate_layer")) return;
  const CLayer* layer = LayerBuiltin_GetLayer(LayerManager_GetTargetRoom(), args, 0);
  if (layer == nullptr) return;
  // Mirror of F_DeactivateLayer: the walk runs from the tail backwards and stops at the first
  // instance that is still active, reactivating and queuing each deactivated one before it.
  for (const CLayerElement* e = layer->elements.tail; e != nullptr; e = e->previous) {
    if (e->kind != LAYER_ELEMENT_INSTANCE) continue;
    CInstance* instance = static_cast<const CLayerInstanceElement*>(e)->instance;
    if (instance == nullptr) continue;
    if (!instance->IsDeactivated()) break;
    instance->SetDeactivated(false);
    DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, instance);
  }
}

}  // namespace

void Layer_RegisterFunctions() {
  // Each row holds a builtin name, its handler and a count. For layer_create the count is 2, while
  // the handler accepts either 1 or 2 arguments.
  static constexpr BuiltinRow kRows[] = {
      {"layer_get_id", F_GetId, 1},
      {"layer_get_id_at_depth", F_GetIdAtDepth, 1},
      {"layer_get_depth", F_GetDepth, 1},
      {"layer_create", F_Create, 2},
      {"layer_destroy", F_Destroy, 1},
      {"layer_destroy_instances", F_DestroyInstances, 1},
      {"layer_add_instance", F_AddInstance, 2},
      {"layer_has_instance", F_HasInstance, 2},
      {"layer_set_visible", F_SetVisible, 2},
      {"layer_get_visible", F_GetVisible, 1},
      {"layer_exists", F_Exists, 1},
      {"layer_x", F_SetX, 2},
      {"layer_y", F_SetY, 2},
      {"layer_get_x", F_GetX, 1},
      {"layer_get_y", F_GetY, 1},
      {"layer_hspeed", F_SetHSpeed, 2},
      {"layer_vspeed", F_SetVSpeed, 2},
      {"layer_get_hspeed", F_GetHSpeed, 1},
      {"layer_get_vspeed", F_GetVSpeed, 1},
      {"layer_script_begin", F_ScriptBegin, 2},
      {"layer_script_end", F_ScriptEnd, 2},
      {"layer_shader", F_SetShader, 2},
      {"layer_get_script_begin", F_GetScriptBegin, 1},
      {"layer_get_script_end", F_GetScriptEnd, 1},
      {"layer_get_shader", F_GetShader, 1},
      {"layer_set_target_room", F_SetTargetRoom, 1},
      {"layer_get_target_room", F_GetTargetRoom, 0},
      {"layer_reset_target_room", F_ResetTargetRoom, 0},
      {"layer_get_all", F_GetAll, 0},
      {"layer_get_all_elements", F_GetAllElements, 1},
      {"layer_get_name", F_GetName, 1},
      {"layer_depth", F_SetDepth, 2},
      {"layer_get_element_layer", F_GetElementLayer, 1},
      {"layer_get_element_type", F_GetElementType, 1},
      {"layer_element_move", F_ElementMove, 2},
      {"layer_force_draw_depth", F_ForceDrawDepth, 2},
      {"layer_is_draw_depth_forced", F_IsDrawDepthForced, 0},
      {"layer_get_forced_depth", F_GetForcedDepth, 0},
      {"instance_activate_layer", F_ActivateLayer, 1},
      {"instance_deactivate_layer", F_DeactivateLayer, 1},
      {"layer_instance_get_instance", F_InstanceGetInstance, 1},
  };
  // The whole table is handed to BuiltinRows_Register in one call, in the order the rows are
  // written.
  BuiltinRows_Register(kRows);
}
