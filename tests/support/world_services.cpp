// Test programs of the instance world and above start with its services
// installed, as start-up installs them, and end each test with the world's
// part of the reset: no room, no instance, no object class, no layer record
// in the pools, the frame stages as start-up leaves them.
#include "platform/joystick/legacy_joystick.h"
#include "runner/data/audio_services.h"
#include "runner/data/sequence_services.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/world/instances/collision_events.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_snapshots.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/instance_targets.h"
#include "runner/world/instances/joystick_events.h"
#include "runner/world/instances/path_table.h"
#include "runner/world/instances/physics_services.h"
#include "runner/world/instances/sequence_image_services.h"
#include "runner/world/instances/timeline_table.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/frame_step.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/layer_services.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_globals.h"
#include "runner/world/rooms/variables_game.h"
#include "runner/world/rooms/world_stages.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_reset.h"

// Set by the layers above the world; ResetWorld calls it last, and only when it is set, so their
// part of the reset runs after the world's.
void (*g_AboveWorldResetForTests)() = nullptr;

namespace {

// Instances and the room are freed first, before the layer pools, the services and the tables they
// use are reset or freed.
void ResetWorld() {
  test_support::FreeInstancesAndRoom();
  LayerManager_FreePools();
  LayerDrawDepth_Reset();
  LayerServices_Reset();
  InstanceSpriteServices_Reset();
  InstanceSequenceServices_Reset();
  PhysicsServices_Reset();
  CollisionTree_Free();
  InstanceSnapshots_Reset();
  CollisionEvents_Free();
  JoystickEvents_Reset();
  LegacyJoystick_Shutdown();
  Path_FreeAll();
  TimeLine_Free();
  Io_ResetForTests();
  RoomLifecycle_Reset();
  // Clearing the stages also drops the world's own, so they are registered again at once and the
  // stage list ends as start-up leaves it.
  FrameStages_Reset();
  World_RegisterFrameStages();
  // The frame step and the debug timings are reset only after the stages are registered again.
  FrameStep_Reset();
  DebugOverlayTimings_Reset();
  AudioServices_Reset();
  SequenceServices_Reset();
  // The run globals return to their start values: score 0, lives -1, health 100, the score shown,
  // lives and health hidden, no cursor sprite and draw events on.
  g_RunGlobals.score = 0.0;
  g_RunGlobals.lives = -1.0;
  g_RunGlobals.health = 100.0;
  g_RunGlobals.show_score = true;
  g_RunGlobals.show_score_assigned = false;
  g_RunGlobals.show_lives = false;
  g_RunGlobals.show_health = false;
  g_FontTexturePageSize = 1024;
  g_RunGlobals.cursor_sprite = -1;
  g_RunGlobals.transition_kind = 0;
  g_RunGlobals.draw_events_enabled = true;
  g_CurrentRoomIndex = -1;
  g_InstancePrototype = nullptr;
  // Runs last, after every world table is already empty.
  if (g_AboveWorldResetForTests != nullptr) g_AboveWorldResetForTests();
}

// A namespace-scope initializer, so the lambda runs once while the program starts, before any
// test. It installs the instance and room services and points the shared reset hook at ResetWorld.
const bool g_installed = [] {
  Instances_InstallServices();
  Rooms_InstallServices();
  g_UpperLayersResetForTests = ResetWorld;
  return true;
}();

}  // namespace
