// Keys: marking of the curves and sequences they name, and the texts they
// own.
#include "runner/sequences/tracks/track_keys.h"

#include "runner/base/memory_manager.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"

bool CCurveKeyBase::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  QueueChild(AnimCurve_Get(curveIndex));
  QueueChild(embeddedCurve);
  return true;
}

bool CSequenceTrackKey::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  QueueChild(Sequence_Get(sequenceIndex));
  return true;
}

// The texts are the key's own; nothing else refers to them.
CMessageEventKey::~CMessageEventKey() {
  for (int32_t i = 0; i < eventCount; ++i) MM_Free(events[i]);
  MM_Free(events);
}

CMomentEventKey::CMomentEventKey() { AddRealMember("event", -1.0, 0); }

CMomentEventKey::~CMomentEventKey() { MM_Free(eventName); }

CStringTrackKey::~CStringTrackKey() { MM_Free(value); }
