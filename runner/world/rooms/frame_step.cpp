// The frame step, motion and image animation.
#include "runner/world/rooms/frame_step.h"

#include "runner/base/frame_timer.h"
#include "runner/base/profiler.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/data/options.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/physics_services.h"
#include "runner/world/instances/sequence_image_services.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/pending_instances.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/run_globals.h"

int32_t g_FrameCounter = 0;

namespace {

constexpr int32_t kAnimationEnd = 7;
constexpr int32_t kEndOfPath = 8;

// The deferred step after a stage that can run script code; true when a
// room change is pending and the rest of the frame must not run.
bool StepThenStop() {
  ProcessPendingInstances();
  return PendingRoom != ROOM_CHANGE_NONE;
}

struct Running {
  bool timeline = false;
  bool path = false;
};

// Previous positions and image animation; notes whether any instance runs
// a timeline or has a path.
Running StartInstances() {
  Running running;
  if (g_CurrentRoom == nullptr) return running;
  for (CInstance* i = g_CurrentRoom->active.head; i != nullptr; i = i->room_next) {
    i->xprevious = i->x;
    i->yprevious = i->y;
    if (PathTimelineState* state = i->path_timeline) {
      state->path_position_previous = state->path_position;
      if (state->path_index >= 0) running.path = true;
    }
    Run_AdvanceImages(i);
    if ((i->instance_flags & INSTANCE_FLAG_TIMELINE_RUNNING) != 0) running.timeline = true;
  }
  return running;
}

// The frame's stages from the instances' start to the particles, under
// the bar "Update"; true when a room change stops the frame.
bool RunUpdate() {
  DebugTimingScope bar(DEBUG_BAR_UPDATE, "Update");
  const Running running = StartInstances();
  FrameStage_Run(FRAME_STAGE_LAYERS);
  FrameStage_Run(FRAME_STAGE_SEQUENCE_BEGIN_STEP);
  FrameStage_Run(FRAME_STAGE_BEGIN_STEP);
  if (StepThenStop()) return true;
  FrameStage_Run(FRAME_STAGE_NETWORK);
  FrameStage_Run(FRAME_STAGE_STEAM);
  if (StepThenStop()) return true;
  if (running.timeline) FrameStage_Run(FRAME_STAGE_TIMELINES);
  if (StepThenStop()) return true;
  FrameStage_Run(FRAME_STAGE_ALARMS);
  if (StepThenStop()) return true;
  FrameStage_Run(FRAME_STAGE_KEYBOARD);
  if (StepThenStop()) return true;
  FrameStage_Run(FRAME_STAGE_JOYSTICK);
  if (StepThenStop()) return true;
  FrameStage_Run(FRAME_STAGE_MOUSE);
  if (StepThenStop()) return true;
  FrameStage_Run(FRAME_STAGE_SEQUENCE_UPDATE);
  FrameStage_Run(FRAME_STAGE_SEQUENCE_STEP);
  FrameStage_Run(FRAME_STAGE_STEP);
  if (StepThenStop()) return true;
  FrameStage_Run(FRAME_STAGE_SEQUENCE_BROADCASTS);
  const bool physics = Run_Motion(running.path);
  if (StepThenStop()) return true;
  FrameStage_Run(FRAME_STAGE_OTHER_EVENTS);
  if (StepThenStop()) return true;
  FrameStage_Run(FRAME_STAGE_ASYNC);
  if (StepThenStop()) return true;
  if (!physics) FrameStage_Run(FRAME_STAGE_COLLISIONS);
  if (StepThenStop()) return true;
  FrameStage_Run(FRAME_STAGE_SEQUENCE_END_STEP);
  FrameStage_Run(FRAME_STAGE_END_STEP);
  if (StepThenStop()) return true;
  FrameStage_Run(FRAME_STAGE_PARTICLES);
  return false;
}

}  // namespace

void Run_Frame() {
  const int64_t now = Timing_Time();
  g_DeltaTime = now - g_FrameStartTime;
  g_FrameStartTime = now;
  DebugOverlay_BeginTiming(DEBUG_BAR_GARBAGE_COLLECTOR, "Garbage Collector");
  DebugOverlay_EndTiming();
  FrameStage_Run(FRAME_STAGE_RENDER_STATE);
  FrameStage_Run(FRAME_STAGE_QUEUED_LOAD);
  {
    DebugTimingScope bar(DEBUG_BAR_IO, "IO&Vael");
    FrameStage_Run(FRAME_STAGE_INPUT);
    FrameStage_Run(FRAME_STAGE_PLATFORM_TICK);
  }
  if (g_GameOptions.freeze_on_focus_loss && !FrameStage_Ask(FRAME_STAGE_WINDOW_ACTIVE)) return;
  if (RunUpdate()) return;
  {
    DebugTimingScope bar(DEBUG_BAR_DRAW, "Draw");
    if (g_CurrentRoom != nullptr) g_CurrentRoom->PurgeDeletedInstances();
    if (g_RunGlobals.draw_events_enabled) {
      FrameStage_Run(FRAME_STAGE_DRAW);
      ProcessPendingInstances();
    }
  }
  {
    DebugTimingScope bar(DEBUG_BAR_SCROLL, "Scroll");
    if (g_CurrentRoom != nullptr) g_CurrentRoom->ScrollBackgrounds();
    ProcessPendingInstances();
    ++g_FrameCounter;
  }
  DebugTimingScope bar(DEBUG_BAR_GARBAGE_COLLECTOR, "Garbage Collector");
  GC_CollectGenerations(-1);
}

// A room with a physics world steps it (path instances move with it) and
// its contacts raise the collision events; without one every instance
// moves itself. True when the world ran.
bool Run_Motion(bool any_path) {
  ProfilerScope profiled(PROFILER_KIND_STAGE, PROFILER_HANDLE_INSTANCE_MOVEMENT);
  if (g_CurrentRoom == nullptr) return false;
  if (g_CurrentRoom->physics_world != nullptr) {
    const int32_t speed = g_GameHeaderFlags.newer_runtime
                              ? FrameTimer_GetWholeFPS(&g_FrameTimer)
                              : g_CurrentRoom->speed;
    g_PhysicsServices.update_world(g_CurrentRoom->physics_world, speed, any_path);
    return true;
  }
  const int64_t stamp = CreationStamp_Take();
  for (CInstance *i = g_CurrentRoom->active.head, *next; i != nullptr; i = next) {
    next = i->room_next;
    FrameStage_RunOn(FRAME_STAGE_FRICTION_GRAVITY, i);
    if (FrameStage_RunOn(FRAME_STAGE_FOLLOW_PATH, i) && i->stage_stamp <= stamp) {
      Event_Perform(i, i, EVENT_OTHER, kEndOfPath);
    }
    i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
  }
  return false;
}

// The newer runtime plays a sprite at its own speed, per game frame or per
// second of the frame timer's rate; a sprite with a sequence of its own
// moves the image with that sequence's head, which wraps it. An instance
// without a sprite has no frames to wrap by, so it never ends an animation.
void Run_AdvanceImages(CInstance* instance) {
  float speed = 0.0f;
  int32_t kind = 0;
  if (!g_GameHeaderFlags.newer_runtime ||
      !g_InstanceSpriteServices.playback(instance->sprite_index, &speed, &kind)) {
    instance->image_index += instance->image_speed;
  } else if (g_InstanceSequenceServices.advance_image(instance)) {
    return;
  } else if (kind == 1) {
    instance->image_index += instance->image_speed * speed;
  } else {
    const double rate = FrameTimer_GetFPS(&g_FrameTimer);
    if (rate > 0.0) instance->image_index += float(speed / rate) * instance->image_speed;
  }
  const float count = instance->GetSpriteFrameCount();
  if (count <= 0.0f) return;
  if (instance->image_index >= count) {
    instance->image_index -= count;
  } else if (instance->image_index < 0.0f) {
    instance->image_index += count;
  } else {
    return;
  }
  Event_Perform(instance, instance, EVENT_OTHER, kAnimationEnd);
}

void FrameStep_Reset() {
  g_FrameStartTime = 0;
  g_DeltaTime = 0;
  g_FrameCounter = 0;
}
