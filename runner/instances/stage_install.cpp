// The instance world's entries in the frame step's stage table.
#include "runner/instances/stage_install.h"

#include "runner/instances/boundary_events.h"
#include "runner/instances/collision_events.h"
#include "runner/instances/event_stages.h"
#include "runner/instances/instance.h"
#include "runner/instances/joystick_events.h"
#include "runner/io/request_pump.h"
#include "runner/rooms/frame_stages.h"

namespace {

void ApplyFrictionGravity(CInstance* instance) { instance->ApplyFrictionGravity(); }
bool FollowPath(CInstance* instance) { return instance->FollowPath(); }

}  // namespace

void Instances_InstallFrameStages() {
  FrameStages& stages = g_FrameStages;
  stages.step_event = Run_StepEvent;
  stages.timelines = Run_TimeLines;
  stages.alarm_events = Run_AlarmEvents;
  stages.joystick_events = Run_JoystickEvents;
  stages.apply_friction_gravity = ApplyFrictionGravity;
  stages.follow_path = FollowPath;
  stages.other_events = Run_OtherEvents;
  stages.collision_events = HandleCollisionEvents;
  // The request list's delivery pass performs its events through this world.
  stages.async_requests = HttpRequests_Process;
  g_AsyncEventServices.perform_event = Run_AsyncEvents;
}
