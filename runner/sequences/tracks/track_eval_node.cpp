// TrackEvalNode: marking of the node tree.
#include "runner/sequences/tracks/track_eval_node.h"

#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_tracks.h"

bool TrackEvalNode::Mark(uint32_t* bits, int32_t bit_count) {
  // When the base mark returns false, nothing further is queued.
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  QueueChild(track);
  // The union's nested member is read only for sequence tracks, because for other kinds the union
  // holds a different result.
  if (track != nullptr && track->trackType == TRACK_TYPE_SEQUENCE) QueueChild(result.nested.sequence);
  QueueChild(next);
  QueueChild(parent);
  QueueChild(firstChild);
  return true;
}
