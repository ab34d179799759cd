// The pending room change, the creation-stamp counter, the destroyed count
// and the frame's times.
#include "runner/world/instances/frame_state.h"

int32_t PendingRoom = ROOM_CHANGE_NONE;
int32_t g_InstancesDestroyedSincePurge = 0;
int64_t g_FrameStartTime = 0;
int64_t g_DeltaTime = 0;
int32_t g_EventData = -1;

namespace {

int64_t g_creation_stamp = 0;

}  // namespace

int64_t CreationStamp_Current() { return g_creation_stamp; }

int64_t CreationStamp_Take() { return g_creation_stamp++; }

void FrameState_Reset() {
  PendingRoom = ROOM_CHANGE_NONE;
  g_creation_stamp = 0;
  g_InstancesDestroyedSincePurge = 0;
  g_EventData = -1;
}
