// State the frame shares with the events it runs: the pending room change
// that the main loop acts on after the frame, the creation-stamp counter by
// which each event stage passes over instances made during it, and the
// count of instances destroyed since the room's last purge, and the frame
// step's times.
#pragma once

#include <cstdint>

// Values of PendingRoom besides a room index.
constexpr int32_t ROOM_CHANGE_NONE = -1;
constexpr int32_t ROOM_CHANGE_END_GAME = -100;
constexpr int32_t ROOM_CHANGE_RESTART = -200;
constexpr int32_t ROOM_CHANGE_QUIT = -400;

extern int32_t PendingRoom;

// Every new instance records the counter's value.
int64_t CreationStamp_Current();
// A stage's stamp: the counter's value, which then advances, so instances
// made during the stage carry a higher one.
int64_t CreationStamp_Take();

// The map of the gesture event being performed (event_data); -1 outside
// one.
extern int32_t g_EventData;

// Counted by the destroy path, read and reset by the room's purge.
extern int32_t g_InstancesDestroyedSincePurge;

// Microseconds at the start of the last frame step.
extern int64_t g_FrameStartTime;
// Microseconds between the starts of the last two frame steps.
extern int64_t g_DeltaTime;

// Nothing pending, the counter and the destroyed count back to 0,
// event_data -1.
void FrameState_Reset();
