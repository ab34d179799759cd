// Sequence playback: the per-frame update of a room's sequence elements
// (start-up, head advance, loop modes, evaluation), the message events and
// moments the head crossed and their delivery, the sequences' event
// members, and pausing and resuming a sequence instance.
#pragma once

#include <cstdint>

class CRoom;
class CSequence;
class CSequenceInstance;

// The remainder of value by divisor in [0, divisor); the value itself for
// a divisor of 0 or less.
float Sequence_FModPositive(float value, float divisor);

// Applies the sequence's loop mode to the head (and the direction of a
// ping-pong); `finished` is set or cleared, `wrapped` only ever set. A
// loop of no length keeps the head at 0, without wrapping or events.
void Sequence_WrapHeadPosition(const CSequence* sequence, float* head, float* direction,
                               bool* finished, bool* wrapped);

// The frame's update of every sequence element of the room, then the
// delivery of the message events and moments it collected.
void Sequence_UpdateAll(CRoom* room);

void Sequence_CollectMessageEvents(CSequenceInstance* instance, const CSequence* sequence,
                                   int32_t element_id, double frame_rate);
void Sequence_CollectMoments(CSequenceInstance* instance, const CSequence* sequence,
                             int32_t element_id, double frame_rate);
void Sequence_CollectSpriteMessageEvents(const CSequence* sequence, int32_t id, float frame_rate,
                                         float speed_scale, float direction, float start,
                                         float end);

// Each message text as a broadcast message (event other 76) with its own
// async_load map: the room's sequence instances first, then the instances.
void Sequence_BroadcastSequenceEvents();
void Sequence_BroadcastSpriteEvents();
void Sequence_ClearSpriteEvents();
void Sequence_RunMoments();

// The event member of (type, number) of every running sequence instance of
// the room, or of the one instance whatever its state.
void Sequence_DispatchEvent(CRoom* room, int32_t type, int32_t number);
void Sequence_DispatchLifecycleEvent(CSequenceInstance* instance, int32_t type, int32_t number);

void SequenceInstance_Pause(CSequenceInstance* instance);
void SequenceInstance_Resume(CSequenceInstance* instance);
// Mode 0 releases the instances the sequence drives.
void SequenceInstance_SetInstancesControlled(CSequenceInstance* instance, int32_t mode);
