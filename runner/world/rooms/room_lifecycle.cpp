// The game and room lifecycle and the carry list of persistent instances.
#include "runner/world/rooms/room_lifecycle.h"

#include "runner/base/console.h"
#include "runner/base/frame_timer.h"
#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/script/code_object.h"
#include "runner/core/structs/js_exception.h"
#include "runner/data/audio_services.h"
#include "runner/data/game_header.h"
#include "runner/data/options.h"
#include "runner/render/draw_states.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_snapshots.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_lists.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/instances/physics_services.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/particle_room_services.h"
#include "runner/world/rooms/pending_instances.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"
#include "runner/world/rooms/room_view_services.h"
#include "runner/world/rooms/run_globals.h"
#include "runner/world/rooms/run_state.h"

bool g_DebuggerHold = false;

namespace {

constexpr int32_t kGameStart = 2;
constexpr int32_t kGameEnd = 3;
constexpr int32_t kRoomStart = 4;
constexpr int32_t kRoomEnd = 5;
// The carry list restarts at 10 slots at every room end and grows by 5 when full, so the 11th
// append grows it to 15.
constexpr int32_t kCarryStartCapacity = 10;
constexpr int32_t kCarryGrowth = 5;
// An instance with either flag is neither carried nor cleaned out of a persistent room's class
// lists at its end.
constexpr uint32_t kGone = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED;

// The persistent instances leaving a room for the next one, in the room's
// list order, each with an owned copy of its named layer's name (null on a
// dynamic layer or none). They stay collector roots while they wait.
struct CarryList {
  // instances and layer_names are parallel arrays indexed together, and count stays at or below
  // capacity.
  CInstance** instances = nullptr;
  char** layer_names = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
CarryList g_carry;

// Only the name strings are freed; the arrays and count stay as they are.
void CarryList_FreeNames() {
  for (int32_t k = 0; k < g_carry.count; ++k) {
    MM_Free(g_carry.layer_names[k]);
    g_carry.layer_names[k] = nullptr;
  }
}

// Returns the list to its empty state with null arrays, so the next resize starts from nothing.
void CarryList_Free() {
  CarryList_FreeNames();
  MM_Free(g_carry.instances);
  MM_Free(g_carry.layer_names);
  g_carry = CarryList{};
}

// Both arrays are reallocated to the same capacity and count is left alone. EndRoom zeroes count
// before resizing, so no live entry is cut off.
void CarryList_Size(int32_t capacity) {
  g_carry.instances = static_cast<CInstance**>(
      MM_ReAlloc(g_carry.instances, uint64_t(capacity) * sizeof(CInstance*)));
  g_carry.layer_names =
      static_cast<char**>(MM_ReAlloc(g_carry.layer_names, uint64_t(capacity) * sizeof(char*)));
  g_carry.capacity = capacity;
}

void CarryList_Append(CInstance* instance, const char* layer_name) {
  if (g_carry.count == g_carry.capacity) CarryList_Size(g_carry.count + kCarryGrowth);
  g_carry.instances[g_carry.count] = instance;
  g_carry.layer_names[g_carry.count] =
      layer_name != nullptr ? String_Duplicate(layer_name) : nullptr;
  ++g_carry.count;
}

// The name of the instance's layer when it is a named one of the room.
const char* NamedLayerOf(CRoom* room, const CInstance* instance) {
  // An instance not on a layer, or on a dynamic layer, carries no name and enters the next room
  // without a layer (id -1).
  if ((instance->instance_flags & INSTANCE_FLAG_ON_LAYER) == 0) return nullptr;
  const CLayer* layer = LayerManager_GetLayerById(room, instance->layer);
  return layer != nullptr && !layer->dynamic ? layer->name : nullptr;
}

// The layer a carried instance goes to: the room's layer of its old
// layer's name, made at its depth when the room has none; -1 without one.
int32_t CarriedLayerId(CRoom* room, const CInstance* carried, const char* name) {
  if (name == nullptr) return -1;
  CLayer* layer = LayerManager_GetLayerByName(room, name);
  // The new layer is made at the carried instance's truncated depth, so a missing layer appears
  // where the instance was drawn.
  if (layer == nullptr) layer = LayerManager_CreateLayer(room, Room_TruncToInt32(carried->depth), name);
  return layer != nullptr ? layer->id : -1;
}

// On its layer the instance takes that layer's depth.
void PlaceCarried(CRoom* room, CInstance* instance, int32_t layer_id) {
  // The id is stored before LayerManager_AddInstance, which works from the instance's layer. With
  // -1 no layer is found and the instance keeps its own depth.
  instance->layer = layer_id;
  LayerManager_AddInstance(room, instance);
  if (const CLayer* layer = LayerManager_GetLayerById(room, instance->layer)) {
    instance->depth = float(layer->depth);
  }
}

// Instances that no room will take in are handed to the collector.
void CarryList_Drop() {
  // Each carried instance stops being a collector root, which is how it is released; nothing is
  // deleted here. The arrays and names are then freed.
  for (int32_t k = 0; k < g_carry.count; ++k) GCContainer_RemoveObject(g_carry.instances[k]);
  CarryList_Free();
}

void DeferredStepAndPurge() {
  // Instances queued during the events are processed first, so ones created and destroyed in the
  // same step are also purged.
  ProcessPendingInstances();
  if (g_CurrentRoom != nullptr) g_CurrentRoom->PurgeDeletedInstances();
}

void SetCurrentRoomIndex(int32_t index) {
  g_CurrentRoomIndex = index;
  // The index is kept in two places; they are set together so they never disagree.
  g_CurrentEventContext.room_index = index;
}

// A linear search by id that returns the first match, or null.
CInstance* FindInList(const RoomInstanceList& list, int32_t id) {
  for (CInstance* i = list.head; i != nullptr; i = i->room_next) {
    if (i->id == id) return i;
  }
  return nullptr;
}

// A kept room's instances go back into their class lists and the id map.
void ReenterKeptRoom(CRoom* room) {
  for (CInstance* i = room->active.head; i != nullptr; i = i->room_next) {
    if (i->object_class != nullptr) i->object_class->AddInstance(i);
    InstanceTable_Insert(i);
    // The tree was reset when this persistent room ended, so the flag is cleared first to let the
    // instance register again.
    i->instance_flags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    CollisionTree_RegisterInstance(i);
  }
  // Deactivated instances only lose the flag; they are not registered, and the rebuild below works
  // from the registered ones.
  for (CInstance* i = room->deactivated.head; i != nullptr; i = i->room_next) {
    i->instance_flags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
  }
  CollisionTree_Rebuild(true);
}

// Each carried instance either hands its state to the room's own instance
// of its id, or enters the room itself.
void BringInCarried(CRoom* room) {
  for (int32_t k = 0; k < g_carry.count; ++k) {
    CInstance* carried = g_carry.instances[k];
    // The layer is resolved before either branch, because both the own-instance path and the enter
    // path place the instance on it.
    const int32_t layer_id = CarriedLayerId(room, carried, g_carry.layer_names[k]);
    const CLayerInstanceElement* waiting = static_cast<const CLayerInstanceElement*>(
        room->instance_element_map.Find(carried->id));
    // The room already holds an instance with this id, as a kept room or one made from the same
    // record. That instance takes the carried state and the carried one is released to the
    // collector.
    if (CInstance* own = FindInList(room->active, carried->id)) {
      // Under the newer runtime the carried depth wins, and the instance waiting in the room's
      // layer element is taken off its layer before being re-placed.
      if (g_GameHeaderFlags.newer_runtime) {
        own->depth = carried->depth;
        if (waiting != nullptr && waiting->instance != nullptr) {
          LayerManager_RemoveInstance(room, waiting->instance);
        }
      }
      own->CopyFrom(carried, true);
      // ON_LAYER is cleared so PlaceCarried adds the instance afresh. CARRIED makes
      // RunCreationEvents skip its create events once.
      own->instance_flags = (own->instance_flags & ~INSTANCE_FLAG_ON_LAYER) | INSTANCE_FLAG_CARRIED;
      PlaceCarried(room, own, layer_id);
      own->instance_flags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
      GCContainer_RemoveObject(carried);
      continue;
    }
    if (carried->object_class != nullptr) carried->object_class->AddInstance(carried);
    carried->instance_flags |= INSTANCE_FLAG_BBOX_DIRTY;
    carried->QueueBBoxUpdate();
    // A layer element waiting for this id is removed so the carried instance does not appear twice
    // on the layers.
    if (waiting != nullptr) LayerManager_RemoveElementById(room, waiting->id, true, false);
    InstanceDepthList_Insert(&room->active, carried);
    InstanceTable_Insert(carried);
    carried->instance_flags &= ~INSTANCE_FLAG_ON_LAYER;
    PlaceCarried(room, carried, layer_id);
    carried->instance_flags =
        (carried->instance_flags & ~INSTANCE_FLAG_IN_COLLISION_TREE) | INSTANCE_FLAG_CARRIED;
    Instance_KeepClassInTreeForAncestors(carried);
  }
  // All entries are consumed, so the whole list, names included, is freed.
  CarryList_Free();
}

void RunCode(CInstance* self, CCode* code) {
  RValue result;
  RValue_SetUndefined(&result);
  try {
    Code_ExecuteChecked(self, self, code, &result);
  } catch (...) {
    // The result is freed on the throwing path too before rethrowing.
    RValue_Free(&result);
    throw;
  }
  RValue_Free(&result);
}

// Pre-Create, pre-create code, Create and creation code of each instance
// the room made from its records, in their order.
void RunCreationEvents(CRoom* room) {
  // Ids are walked in record order. Ids no longer found are skipped, as are deleted instances;
  // carried ones are skipped once and lose their flag.
  for (int32_t k = 0; k < room->created_id_count; ++k) {
    CInstance* i = Instance_FindByID(room->created_ids[k]);
    if (i == nullptr) continue;
    if ((i->instance_flags & INSTANCE_FLAG_CARRIED) != 0) {
      i->instance_flags &= ~INSTANCE_FLAG_CARRIED;
      continue;
    }
    if ((i->instance_flags & INSTANCE_FLAG_DELETED) != 0) continue;
    // For each instance the order is Pre-Create event, precreate code, Create event, then creation
    // code, and the instance is marked done only after all four.
    Event_PerformObject(i, i, i->object_index, EVENT_PRE_CREATE, 0);
    if (i->precreate_code != nullptr) RunCode(i, i->precreate_code);
    Event_PerformObject(i, i, i->object_index, EVENT_CREATE, 0);
    if (i->creation_code != nullptr) RunCode(i, i->creation_code);
    i->instance_flags |= INSTANCE_FLAG_CREATE_DONE;
  }
  // The list is freed afterwards, so a kept room never runs these events again when re-entered.
  MM_Free(room->created_ids);
  room->created_ids = nullptr;
  room->created_id_count = 0;
}

// Puts the current-event values back however the code ends.
class RoomCodeContext {
 public:
  // The whole context is saved, but only object index, event type and event number are restored,
  // so other fields such as room_index are left as changed.
  RoomCodeContext() : saved_(g_CurrentEventContext) {
    g_CurrentEventContext.object_index = -1;
    g_CurrentEventContext.event_type = EVENT_CONTEXT_ROOM_CREATION;
    g_CurrentEventContext.event_number = -1;
  }
  ~RoomCodeContext() {
    g_CurrentEventContext.object_index = saved_.object_index;
    g_CurrentEventContext.event_type = saved_.event_type;
    g_CurrentEventContext.event_number = saved_.event_number;
  }
  RoomCodeContext(const RoomCodeContext&) = delete;
  RoomCodeContext& operator=(const RoomCodeContext&) = delete;

 private:
  CurrentEventContext saved_;
};

// Runs on the global object in the object runtime, else on a new instance
// of the internal object that no room holds. That instance leaves its class
// afterwards: the collector frees it whenever it likes, also after the
// classes are gone.
void RunRoomCreationCode(CRoom* room) {
  // Both the source text and the compiled code must be present; either one missing skips the code
  // silently.
  if (room->code_text == nullptr || room->creation_code == nullptr) return;
  RoomCodeContext context;
  if (g_GameHeaderFlags.object_runtime) {
    RunCode(JS_AsSelf(g_JSGlobalObject), room->creation_code);
    return;
  }
  // This instance has id 0 and is not put into any room list or the id table.
  auto* self = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
  try {
    RunCode(self, room->creation_code);
  } catch (...) {
    self->Detach();
    throw;
  }
  self->Detach();
}

// The LiveRooms slot holding the room, or -1.
int32_t LiveSlotOf(const CRoom* room) {
  // A linear search over the live room slots.
  for (int32_t k = 0; k < LiveRooms.count; ++k) {
    if (LiveRooms.items[k] == room) return k;
  }
  return -1;
}

}  // namespace

void Run_SetCurrentRoom(CRoom* room) { g_CurrentRoom = room; }

void Run_ResetGameCounters() {
  // Only the newer runtime resets the draw colour and the frame rate here. Lives, score, cursor,
  // frame counter and transition apply to every runtime.
  if (g_GameHeaderFlags.newer_runtime) {
    g_GameOptions.draw_colour = g_GameOptions.draw_colour_start;
    FrameTimer_SetFPS(&g_FrameTimer, g_GameHeader.frames_per_second);
  }
  g_RunGlobals.lives = -1.0;
  g_RunGlobals.score = 0.0;
  g_RunGlobals.cursor_sprite = -1;
  g_FrameCounter = 0;
  g_RunGlobals.transition_kind = 0;
  GR_D3D_SetTextureInterpolation(g_DrawStates.interpolation_option);
}

void StartGame() {
  // When an extension start hook returns false, the game does not start. A script exception from
  // the hook is reported and also abandons the start.
  if (g_GameExtensionWalks.start != nullptr) {
    try {
      if (!g_GameExtensionWalks.start()) return;
    } catch (KKVSLException& e) {
      VM_HandleUncaughtException(&e.value);
      return;
    }
  }
  ObjectLists_Rebuild();
  // The list is shrunk to 0 and then regrown, so no room from an earlier run is found as kept.
  LiveRooms_SetLength(0);
  LiveRooms_SetLength(Room_Count());
  CarryList_Drop();
  const int32_t first = Room_First();
  // StartRoom resets PendingRoom at once. A value of 0 or more left by its events is a room to
  // switch to; the ROOM_CHANGE values are not switched here.
  PendingRoom = first;
  StartRoom(first, true);
  if (PendingRoom >= 0) SwitchRoom(PendingRoom);
  MemoryManager::DumpMemory();
}

void StartRoom(int32_t index, bool first) {
  PendingRoom = ROOM_CHANGE_NONE;
  // A room outside the table is not started, and the carried instances are released because
  // nothing can take them in.
  if (index < 0 || index >= Room_Count()) {
    // Only the room order of a malformed file names a room outside the
    // table; the carried instances have no room to enter.
    OutputConsole->Output("No room %d to start\n", index);
    Run_SetCurrentRoom(nullptr);
    CarryList_Drop();
    return;
  }
  if (LiveRooms.count < index + 1) LiveRooms_SetLength(index + 1);
  SetCurrentRoomIndex(index);
  CRoom* room = LiveRooms.items[index];
  Run_SetCurrentRoom(room);
  // A room already in its slot is a persistent room from an earlier visit. It is re-entered rather
  // than copied, and its creation events and code do not run again.
  const bool kept = room != nullptr;
  if (kept) {
    ReenterKeptRoom(room);
  } else {
    room = new CRoom();
    LiveRooms.items[index] = room;
    const CRoom* source = Room_Get(index);
    room->CopyFrom(source, false, true);
    if (g_GameHeaderFlags.newer_runtime && source != nullptr) {
      for (int32_t k = 0; k < ROOM_SLOT_COUNT; ++k) {
        // CopyFrom keeps the new room's own cameras, which are none, so under the newer runtime
        // each source camera is copied here.
        room->views[k].camera = g_RoomViewServices.copy_camera(source->views[k].camera);
      }
    }
    Run_SetCurrentRoom(room);
  }
  g_RoomViewServices.room_started();
  LayerManager_ResolveRoomLayers(room);
  if (CollisionTree_Get() == nullptr) CollisionTree_Rebuild(true);
  // Carried instances come in after the layers are resolved and a collision tree exists, so both
  // placing them and registering them have something to use.
  BringInCarried(room);
  if (room->physics_world != nullptr) {
    for (CInstance* i = room->active.head; i != nullptr; i = i->room_next) {
      // Every active instance gets a body again, carried ones included, because EndRoom released
      // them.
      g_PhysicsServices.recreate_body(i, room);
    }
  }
  // The order is creation events (new rooms only), then game start (first room only), room
  // creation code (new rooms only), then room start, with a deferred step and purge after each.
  if (!kept) RunCreationEvents(room);
  DeferredStepAndPurge();
  if (first) {
    Event_PerformAll(EVENT_OTHER, kGameStart);
    DeferredStepAndPurge();
  }
  if (!kept) RunRoomCreationCode(room);
  Event_PerformAll(EVENT_OTHER, kRoomStart);
  DeferredStepAndPurge();
  if (g_GameHeaderFlags.newer_runtime) g_ParticleRoomServices.room_started();
}

void EndRoom(bool ending_game) {
  CRoom* room = g_CurrentRoom;
  if (room == nullptr) return;
  DeferredStepAndPurge();
  // PendingRoom is cleared during the room-end and game-end events and restored afterwards. Any
  // room change those events request is therefore discarded.
  const int32_t pending = PendingRoom;
  PendingRoom = ROOM_CHANGE_NONE;
  Event_PerformAll(EVENT_OTHER, kRoomEnd);
  DeferredStepAndPurge();
  if (ending_game) {
    room->CleanUpPersistentInstances();
    Event_PerformAll(EVENT_OTHER, kGameEnd);
    DeferredStepAndPurge();
  }
  PendingRoom = pending;
  // Bodies stay with the room's world; carried instances get new ones in
  // the next room.
  // Without bodies no instance holds one.
  if (g_PhysicsBodyCount > 0) {
    for (CInstance* i = room->active.head; i != nullptr; i = i->room_next) {
      if (i->physics_body != nullptr) g_PhysicsServices.release_body(i);
    }
  }
  // Activation changes are applied first, so only instances that are really active are considered
  // for the carry list.
  room->ApplyActivationChanges();
  g_DeferredInstanceLists.activation_changes.count = 0;

  // The list is reused: names are freed, the count is zeroed, and the capacity is set back to 10.
  CarryList_FreeNames();
  g_carry.count = 0;
  CarryList_Size(kCarryStartCapacity);
  // Until an instance is made persistent none is carried.
  if ((g_InstanceFlagsHeld & INSTANCE_FLAG_PERSISTENT) != 0) {
    for (CInstance* i = room->active.head; i != nullptr; i = i->room_next) {
      // Persistent instances that are neither deleted nor deactivated are carried, in active-list
      // order.
      if ((i->instance_flags & INSTANCE_FLAG_PERSISTENT) != 0 && (i->instance_flags & kGone) == 0) {
        CarryList_Append(i, NamedLayerOf(room, i));
      }
    }
  }
  if (room->persistent) {
    // A persistent room is kept, so the carried instances must leave it now while keeping their
    // object class; otherwise re-entering the room would find them still there.
    for (int32_t k = 0; k < g_carry.count; ++k) room->RemoveInstanceKeepObject(g_carry.instances[k]);
  }
  DeferredStepAndPurge();
  g_RoomViewServices.room_ending(room);
  if (g_GameHeaderFlags.newer_runtime) g_ParticleRoomServices.room_ending();
  if (g_RoomEndInput != nullptr) g_RoomEndInput();

  if (room->persistent) {
    for (CInstance* i = room->active.head; i != nullptr; i = i->room_next) {
      // Non-persistent instances stay in the kept room's list but leave their class lists, layers
      // and the id map until ReenterKeptRoom puts them back.
      if ((i->instance_flags & (kGone | INSTANCE_FLAG_PERSISTENT)) != 0) continue;
      if (i->object_class != nullptr) i->object_class->RemoveInstance(i);
      // It goes back to the layer it records when the room is entered again.
      const int32_t layer = i->layer;
      LayerManager_RemoveInstance(room, i);
      i->layer = layer;
      i->RemoveFromIDMap();
    }
    LayerManager_EndRoomLayers(room);
    // The tree is reset because ReenterKeptRoom rebuilds it when the room is entered again.
    CollisionTree_Reset();
  } else {
    LayerManager_EndRoomLayers(room);
    const int32_t slot = LiveSlotOf(room);
    // Only a room found in LiveRooms is deleted, and its slot is cleared first so StartRoom later
    // copies the room afresh.
    if (slot >= 0) {
      LiveRooms.items[slot] = nullptr;
      delete room;
    }
  }
  // Cleared again because the purge and end hooks since the first clearing run after it.
  g_DeferredInstanceLists.activation_changes.count = 0;
  Instance_MarkSnapshotsStale();
}

void SwitchRoom(int32_t index) {
  MemoryManager::TraceEvent("SwitchRoom to %s", Room_GetName(index));
  // EndRoom fills the carry list, and StartRoom's BringInCarried empties it; this order is what
  // moves persistent instances between rooms.
  EndRoom(false);
  StartRoom(index, false);
}

void EndGame() {
  try {
    // The last room runs its room-end events, persistent cleanup and game-end events before the
    // carried instances are dropped.
    EndRoom(true);
    // No room takes in the persistent instances of the last one.
    CarryList_Drop();
    LiveRooms_SetLength(0);
    Run_SetCurrentRoom(nullptr);
    g_AudioServices.stop_all(true);
    // An extension end hook that returns false skips the view shutdown, the tree reset and the
    // collection. A script exception is reported rather than propagated.
    if (g_GameExtensionWalks.end != nullptr && !g_GameExtensionWalks.end()) return;
    g_RoomViewServices.game_ended();
    CollisionTree_Reset();
    GC_CollectGenerations(4);
  } catch (KKVSLException& e) {
    VM_HandleUncaughtException(&e.value);
  }
}

bool CarryList_HoldsId(int32_t id) {
  for (int32_t k = 0; k < g_carry.count; ++k) {
    // A linear search of the carried ids; CopyFrom uses it so records of carried instances are not
    // made twice.
    if (g_carry.instances[k]->id == id) return true;
  }
  return false;
}

void CarryList_LeaveRoom(CRoom* room) {
  // The list itself is left unchanged; only the room lets go of the instances.
  for (int32_t k = 0; k < g_carry.count; ++k) room->RemoveInstanceKeepObject(g_carry.instances[k]);
}

void Run_FreeCarryList() { CarryList_Drop(); }

// The hook is null by default, so EndRoom calls it only when something sets it.
void (*g_RoomEndInput)() = nullptr;
const Hook kRoomEndInputHook("g_RoomEndInput", g_RoomEndInput, nullptr);
// A value-initialised default leaves both walks null, so StartGame and EndGame skip them until
// they are set.
constexpr GameExtensionWalks kGameExtensionWalksDefaults = {};
GameExtensionWalks g_GameExtensionWalks = kGameExtensionWalksDefaults;
const HookTable kGameExtensionWalksHooks("g_GameExtensionWalks", g_GameExtensionWalks,
                                         kGameExtensionWalksDefaults, {"start", "end"});

void RoomLifecycle_Reset() {
  // Unlike CarryList_Drop, this frees the list without taking the carried instances out of the
  // collector roots.
  CarryList_Free();
  g_RunState = RUN_STATE_STOPPED;
  g_DebuggerHold = false;
}
