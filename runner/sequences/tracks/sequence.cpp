// CSequence and CSequenceInstance: construction, marking, the instance's
// release hook and the storage each holds.
#include "runner/sequences/tracks/sequence.h"

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/sequences/tracks/chash_map_ops.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_script.h"
#include "runner/sequences/tracks/sequence_state_tables.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/sequences/tracks/track_eval_node.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"

namespace {
// These are the initial sizes passed to CHashMap_Init, for the event-function map and for each
// instance's sound and instance tables.
constexpr int32_t kEventFunctionMapSize = 128;
constexpr int32_t kStateTableSize = 8;
// Scripts store functions in them; playback calls them.
const char* const kEventMembers[] = {
    "event_create",     "event_destroy",  "event_clean_up",     "event_step",
    "event_step_begin", "event_step_end", "event_async_system", "event_broadcast_message"};
}  // namespace

// Each event member starts as the real -1 until a script stores a function in it. Each new
// keyframe store gets a write barrier, because the sequence now references it.
CSequence::CSequence() {
  object_kind = SEQUENCE_KIND_SEQUENCE;
  SequenceScript_Bind(this, SEQUENCE_SCRIPT_SEQUENCE);
  for (const char* member : kEventMembers) AddRealMember(member, -1.0, 0);
  messageEventKeyframes = new CKeyFrameStore<CMessageEventKey>();
  GC_WriteBarrier(this, messageEventKeyframes);
  momentKeyframes = new CKeyFrameStore<CMomentEventKey>();
  GC_WriteBarrier(this, momentKeyframes);
  CHashMap_Init(&eventFunctions, kEventFunctionMapSize);
}

// Only the map and the name are freed here; the stores and tracks are collector objects and are
// never deleted by their sequence.
CSequence::~CSequence() {
  CHashMap_Free(&eventFunctions);
  MM_Free(name);
}

// Children are queued only when the base Mark returns true.
bool CSequence::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  QueueChild(messageEventKeyframes);
  QueueChild(momentKeyframes);
  // The tracks reach their followers along `next`.
  QueueChild(firstTrack);
  return true;
}

// The track is pushed to the front, so adding A and then B gives the list B, A. lastTrack is set
// only by the first track added and stays on it.
void CSequence::AddTrack(CSequenceBaseTrack* track) {
  track->next = firstTrack;
  if (firstTrack != nullptr) firstTrack->previous = track;
  track->previous = nullptr;
  if (lastTrack == nullptr) lastTrack = track;
  firstTrack = track;
  GC_WriteBarrier(this, track);
}

CSequenceInstance::CSequenceInstance() {
  object_kind = SEQUENCE_KIND_INSTANCE;
  SequenceScript_Bind(this, SEQUENCE_SCRIPT_INSTANCE);
  CHashMap_Init(&soundTable, kStateTableSize);
  CHashMap_Init(&instanceTable, kStateTableSize);
}

// The tables' paths are the instance's own copies.
CSequenceInstance::~CSequenceInstance() {
  SoundTable_FreeEntries(&soundTable);
  InstanceTable_FreeEntries(&instanceTable);
}

// The sequence is reached through its index, not a pointer. Only buckets with a nonzero hash are
// read, and each marks the instance its entry names by id.
bool CSequenceInstance::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  QueueChild(Sequence_Get(sequenceIndex));
  QueueChild(firstActiveTrack);
  for (int32_t i = 0; i < instanceTable.size; ++i) {
    const CHashBucket<EvalPath, SequenceInstanceEntry>& bucket = instanceTable.buckets[i];
    if (bucket.hash != 0) QueueChild(Instance_FindByID(bucket.value.instanceId));
  }
  return true;
}

// Sounds already stopped (emitter -1) are not stopped again.
void CSequenceInstance::DetachWeakRefs() {
  // The sounds are stopped while the sound table still lists their voices. The table is freed only
  // after that, and the base detach runs last.
  SequenceInstance_StopSounds(this);
  SoundTable_FreeEntries(&soundTable);
  KKObjectBase::DetachWeakRefs();
}
