// Draw-type events over the room's layers, the default draw and layer
// scripts.
#include "runner/views/screen/draw_event.h"

#include <cstring>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_function.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/input/window/window_control.h"
#include "runner/render/draw_states.h"
#include "runner/render/view_projection.h"
#include "runner/views/screen/camera_manager.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/object_lists.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"

namespace {

// View_InstanceDrawable wants only VISIBLE among these three flags: a visible but deactivated
// instance masks to more than VISIBLE and is not drawn.
constexpr uint32_t kDrawnMask =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_VISIBLE;

bool HasEvent(const CInstance* instance, int32_t type, int32_t number) {
  return instance->object_class != nullptr && instance->object_class->HasEvent(type, number);
}

// Runs the event, first clearing the window when one is still owed.
struct EventRun {
  int32_t type;
  int32_t number;
  // Whether each layer's draw depth is applied before its instances run.
  bool set_depth;
  // clear means a window clear is owed before the first handler; cleared means it has been done,
  // and View_RunDrawEventClearing reads it back.
  bool clear;
  bool cleared;

  // The clear happens at most once per run, so a run that finds no handler never clears.
  void Perform(CInstance* instance) {
    if (clear && !cleared) {
      Draw_Clear(WindowClearColour());
      cleared = true;
    }
    Event_Perform(instance, instance, type, number);
  }
};

void SetVisibleRect(const DrawRect& rect) {
  ViewState& state = g_ViewState;
  state.visible_left = rect.left;
  state.visible_top = rect.top;
  state.visible_right = rect.right;
  state.visible_bottom = rect.bottom;
  // The view bounds are invalidated so later drawing works from the new rectangle.
  GR_D3D_InvalidateViewBounds();
}

// The only instance of the only object that has the event, or none; false
// when the walk over the layers is needed instead.
bool FindSingleCandidate(int32_t type, int32_t number, CInstance** candidate) {
  *candidate = nullptr;
  // An event outside the lists has no objects: true with no candidate, so Walk runs nothing on a
  // room with layers.
  if (type < 0 || type >= EVENT_TYPE_COUNT || number < 0 || number >= EVENT_LIST_NUMBERS) {
    return true;
  }
  const EventObjectList& list = g_EventObjectLists[type][number];
  // The first listed object with a live first instance decides: with list.count 2, an empty first
  // object and a second holding one instance still give false, since the list holds two objects.
  for (int32_t k = 0; k < list.count; ++k) {
    const CObjectClass* object = Object_FindByIndex(list.objects[k]);
    if (object == nullptr || object->instances.head == nullptr) continue;
    CInstance* first = object->instances.head->instance;
    if (first == nullptr || (first->instance_flags & INSTANCE_FLAG_DELETED) != 0) continue;
    if (list.count == 1 && object->instances.count == 1) {
      *candidate = first;
      return true;
    }
    return false;
  }
  return true;
}

void RunOnLayer(CLayer* layer, EventRun* run) {
  // Order: shader, begin script, depth, instances, end script, shader reset; the end script and
  // reset run even when no instance does.
  Layer_SetShader(layer->shader);
  Layer_RunScript(layer->id, &layer->begin_script, run->type, run->number);
  if (run->set_depth) Layer_ApplyDrawDepth(layer);
  // The loop ends at the first element that is not an instance, so instance elements after one are
  // never reached.
  for (CLayerElement* e = layer->elements.head;
       e != nullptr && e->kind == LAYER_ELEMENT_INSTANCE; e = e->next) {
    CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
    if (instance == nullptr) continue;
    // Elements of deactivated instances are kept at the layer's tail.
    if (instance->IsDeactivated()) break;
    if (View_InstanceDrawable(instance) && HasEvent(instance, run->type, run->number)) {
      run->Perform(instance);
    }
  }
  Layer_RunScript(layer->id, &layer->end_script, run->type, run->number);
  Layer_ResetShader(layer->shader);
}

// Calls the builtin row of that name (scripts of the name do not count);
// without the row nothing happens.
void CallBuiltinByName(const char* name, int32_t argc, RValue** args) {
  // A linear strcmp search over the builtin table on each call; the call gets no self or other,
  // and the guard frees the result.
  for (int32_t index = 0; index < g_BuiltinFunctionCount; ++index) {
    if (std::strcmp(g_BuiltinFunctions[index].name, name) != 0) continue;
    ValueGuard result;
    VM_CallBuiltin(nullptr, nullptr, result.value, argc, index, args);
    return;
  }
}

void Walk(const DrawRect& rect, EventRun* run) {
  SetVisibleRect(rect);
  CRoom* room = g_CurrentRoom;
  if (room == nullptr) return;
  if (room->layers.count == 0) {
    // The link is taken before the event runs, so the walk does not read a link the event itself
    // changes; the active list runs tail to head.
    for (CInstance *i = room->active.tail, *previous; i != nullptr; i = previous) {
      previous = i->room_previous;
      if (View_InstanceDrawable(i) && HasEvent(i, run->type, run->number)) run->Perform(i);
    }
    return;
  }
  // The one-instance shortcut is tried only while LayerScript_Instance gives none; otherwise every
  // visible layer is walked.
  if (LayerScript_Instance() == nullptr) {
    CInstance* candidate = nullptr;
    if (FindSingleCandidate(run->type, run->number, &candidate)) {
      if (candidate == nullptr) return;
      CLayer* layer = LayerManager_GetLayerById(room, candidate->layer);
      // A missing or hidden layer runs nothing, not even its scripts.
      if (layer == nullptr || !layer->visible) return;
      Layer_SetShader(layer->shader);
      Layer_RunScript(layer->id, &layer->begin_script, run->type, run->number);
      if (View_InstanceDrawable(candidate) && HasEvent(candidate, run->type, run->number)) {
        // Unlike RunOnLayer, the depth is applied only when the candidate's event actually runs.
        if (run->set_depth) Layer_ApplyDrawDepth(layer);
        run->Perform(candidate);
      }
      Layer_RunScript(layer->id, &layer->end_script, run->type, run->number);
      Layer_ResetShader(layer->shader);
      return;
    }
  }
  // Layers run from the tail to the head, the link again taken before the layer runs.
  for (CLayer *layer = room->layers.tail, *previous; layer != nullptr; layer = previous) {
    previous = layer->previous;
    if (layer->visible) RunOnLayer(layer, run);
  }
}

}  // namespace

void Layer_SetShader(int32_t shader) {
  // -1 is no shader: no builtin is called, and Layer_ResetShader skips it the same way.
  if (shader == -1) return;
  RValue id;
  RValue_SetReal(&id, shader);
  RValue* args[] = {&id};
  CallBuiltinByName("shader_set", 1, args);
}

void Layer_ResetShader(int32_t shader) {
  if (shader != -1) CallBuiltinByName("shader_reset", 0, nullptr);
}

uint32_t WindowClearColour() { return g_WindowControl.colour; }

bool View_InstanceDrawable(const CInstance* instance) {
  return (instance->instance_flags & kDrawnMask) == INSTANCE_FLAG_VISIBLE;
}

// Walk's ways of running nothing.
bool View_DrawEventRunsNothing(int32_t type, int32_t number) {
  const CRoom* room = g_CurrentRoom;
  if (room == nullptr) return true;
  if (room->layers.count == 0) {
    for (const CInstance* i = room->active.tail; i != nullptr; i = i->room_previous) {
      if (View_InstanceDrawable(i) && HasEvent(i, type, number)) return false;
    }
    return true;
  }
  // With layers, only the shortcut's empty result counts as nothing: a candidate, even on a hidden
  // layer, or a full layer walk counts as running something.
  CInstance* candidate = nullptr;
  return LayerScript_Instance() == nullptr && FindSingleCandidate(type, number, &candidate) &&
         candidate == nullptr;
}

void View_RunDrawEvent(const DrawRect& rect, int32_t type, int32_t number) {
  EventRun run = {type, number, true, false, false};
  Walk(rect, &run);
}

bool View_RunDrawEventClearing(const DrawRect& rect, int32_t type, int32_t number, bool clear) {
  EventRun run = {type, number, false, clear, false};
  Walk(rect, &run);
  return run.cleared;
}

void Layer_ApplyDrawDepth(const CLayer* layer) {
  // A forced depth goes both to the layer state and straight to the draw states; otherwise the
  // layer's integer depth goes through Layer_SetCurrentDrawDepth as a float.
  if (g_LayerDrawDepth.forced_on) {
    g_LayerDrawDepth.current = g_LayerDrawDepth.forced;
    g_DrawStates.draw_depth = g_LayerDrawDepth.forced;
  } else {
    Layer_SetCurrentDrawDepth(float(layer->depth));
  }
}

void Layer_RunScript(int32_t layer_id, const RValue* script, int32_t type, int32_t number) {
  CurrentEventContext& context = g_CurrentEventContext;
  const CurrentEventContext saved = context;
  // The destructor puts back only the object index and the event type and number, on every return
  // path, the method call's included.
  struct Restore {
    const CurrentEventContext& saved;
    ~Restore() {
      g_CurrentEventContext.object_index = saved.object_index;
      g_CurrentEventContext.event_type = saved.event_type;
      g_CurrentEventContext.event_number = saved.event_number;
    }
  } restore{saved};
  if (RValue_Kind(script) == KIND_OBJECT) {
    context.object_index = layer_id;
    context.event_type = type;
    context.event_number = number;
    ValueGuard result;
    // A method runs with the camera manager's script instance as self and no arguments.
    JS_CallMethodValue(g_CameraManager.script_self, &result.value, script, 0, nullptr);
    return;
  }
  const int32_t index = Arg_GetInt32(script, 0);
  // Index -1 is no script: nothing is called, and the context is still unchanged.
  if (index == -1) return;
  context.object_index = layer_id;
  context.event_type = type;
  context.event_number = number;
  // With the object runtime the global JS object is self; otherwise LayerScript_EnsureInstance
  // supplies the instance.
  CInstance* self = g_GameHeaderFlags.object_runtime ? JS_AsSelf(g_JSGlobalObject)
                                                     : LayerScript_EnsureInstance();
  ValueGuard result;
  Script_Perform(index, self, self, 0, &result.value, nullptr);
}

void View_DefaultDraw(CInstance* instance) {
  // An object's own Draw event replaces the sprite drawing; with no sprite nothing is drawn, and
  // SIMPLE_DRAW picks the simple sprite path.
  if (HasEvent(instance, EVENT_DRAW, DRAW_EVENT_DRAW)) {
    Event_Perform(instance, instance, EVENT_DRAW, DRAW_EVENT_DRAW);
    return;
  }
  CSprite* sprite = Sprite_Get(instance->sprite_index);
  if (sprite == nullptr) return;
  if ((instance->instance_flags & INSTANCE_FLAG_SIMPLE_DRAW) != 0) {
    sprite->DrawInstanceSimple(instance);
  } else {
    sprite->DrawInstance(instance);
  }
}
