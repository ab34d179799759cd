// The instance world's rows in the frame step's stage registry.
#include "runner/world/rooms/world_stages.h"

#include "runner/io/builtins_network.h"
#include "runner/io/request_pump.h"
#include "runner/world/instances/collision_events.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_stages.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/joystick_events.h"
#include "runner/world/rooms/boundary_events.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room.h"

namespace {

// These are the subtype numbers Run_StepEvent takes for the begin, normal and end step events.
constexpr int32_t kBeginStep = 1;
constexpr int32_t kStep = 0;
constexpr int32_t kEndStep = 2;

void UpdateLayers() {
  // Without a current room, the layer update is skipped.
  if (g_CurrentRoom != nullptr) g_CurrentRoom->UpdateLayers();
}
void BeginStep() { Run_StepEvent(kBeginStep); }
void Step() { Run_StepEvent(kStep); }
void EndStep() { Run_StepEvent(kEndStep); }
bool ApplyFrictionGravity(CInstance* instance) {
  instance->ApplyFrictionGravity();
  // This stage always returns false, whereas FollowPath passes on the instance's own result.
  return false;
}
bool FollowPath(CInstance* instance) { return instance->FollowPath(); }

// Rows naming .run_on give a per-instance function; the others give a function run once for the
// whole world.
constexpr FrameStageRow kRows[] = {
    {FRAME_STAGE_LAYERS, UpdateLayers},
    {FRAME_STAGE_BEGIN_STEP, BeginStep},
    {FRAME_STAGE_NETWORK, Network_Poll},
    {FRAME_STAGE_TIMELINES, Run_TimeLines},
    {FRAME_STAGE_ALARMS, Run_AlarmEvents},
    {FRAME_STAGE_JOYSTICK, Run_JoystickEvents},
    {FRAME_STAGE_STEP, Step},
    {.stage = FRAME_STAGE_FRICTION_GRAVITY, .run_on = ApplyFrictionGravity},
    {.stage = FRAME_STAGE_FOLLOW_PATH, .run_on = FollowPath},
    {FRAME_STAGE_OTHER_EVENTS, Run_OtherEvents},
    {FRAME_STAGE_ASYNC, HttpRequests_Process},
    {FRAME_STAGE_COLLISIONS, HandleCollisionEvents},
    {FRAME_STAGE_END_STEP, EndStep},
};

}  // namespace

void World_RegisterFrameStages() {
  // The rows are registered first; after that, the async delivery hook is pointed at
  // Run_AsyncEvents.
  FrameStages_Register(kRows);
  // The request list's delivery pass performs its events through this world.
  g_AsyncEventServices.perform_event = Run_AsyncEvents;
}
