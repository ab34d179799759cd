// Curves, channels and points: marking, the curve's release hook and
// refresh, and the storage each holds.
#include "runner/sequences/anim_curve.h"

#include "runner/base/memory_manager.h"
#include "runner/sequences/sequence_manager.h"

// Only the name, the point array and the cache are freed here. The points the array held are
// reached by Mark and are not freed with the channel.
CAnimCurveChannel::~CAnimCurveChannel() {
  MM_Free(name);
  MM_Free(points);
  MM_Free(cache);
}

// A false from the base marking ends the call before any point is queued. Only entries below
// pointCount are visited, so array slots past it are never queued.
bool CAnimCurveChannel::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  for (int32_t i = 0; i < pointCount; ++i) QueueChild(points[i]);
  return true;
}

CAnimCurve::~CAnimCurve() {
  MM_Free(name);
  MM_Free(channels);
}

bool CAnimCurve::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  for (int32_t i = 0; i < channelCount; ++i) QueueChild(channels[i]);
  return true;
}

void CAnimCurve::DetachWeakRefs() {
  // The curve leaves the curve table before the base detaches its weak references.
  SequenceManager::RemoveCurve(this);
  KKObjectBase::DetachWeakRefs();
}

void CAnimCurve::Refresh() {
  // The old stamp is kept so that every channel is tested against it while changeStamp climbs.
  // With stamp 5 and channels at 7 and 9, both pass and the curve ends at 9; null channels are
  // skipped.
  const int32_t stamp = changeStamp;
  for (int32_t i = 0; i < channelCount; ++i) {
    CAnimCurveChannel* channel = channels[i];
    if (channel != nullptr && channel->HasChangedSince(stamp) && channel->changeStamp > changeStamp) {
      changeStamp = channel->changeStamp;
    }
  }
}
