// The base of every object of the sequence system (sequences, sequence
// instances, tracks, keyframe stores, keyframes, keys, curves, channels,
// points, evaluation nodes): a collectable object with change stamps that
// let caches ask whether anything below them changed since a stamp.
//
// The collector frees these objects on both of its paths through the
// release hook (DetachWeakRefs) and FreeWithContext; they are deleted by
// whoever frees them (the collector's pending free), never by an owner.
// Destructors free only storage the object holds itself.
#pragma once

#include <cstdint>

#include "runner/core/foundation/kk_object.h"

// Object kinds of the sequence system; 17 is not used.
enum SequenceObjectKind : int32_t {
  SEQUENCE_KIND_SEQUENCE = 8,
  SEQUENCE_KIND_INSTANCE = 9,
  SEQUENCE_KIND_TRACK = 10,
  SEQUENCE_KIND_CURVE = 11,
  SEQUENCE_KIND_CHANNEL = 12,
  SEQUENCE_KIND_POINT = 13,
  SEQUENCE_KIND_KEYFRAME_STORE = 14,
  SEQUENCE_KIND_KEYFRAME = 15,
  SEQUENCE_KIND_KEY = 16,
  SEQUENCE_KIND_EVAL_NODE = 18,
};

// Starts at 1 and only grows; every new object and every change takes the
// current value and moves it on.
extern int32_t SequenceChangeCounter;

class CSequenceBaseClass : public KKObjectBase {
 public:
  // Listed with the collector (new-object generation), both stamps at the
  // counter, which then moves on; object kind 0 until the subclass sets it.
  CSequenceBaseClass();

  // Re-derives cached state from the children; nothing in the base.
  virtual void Refresh();
  // Refreshes once per counter value, then: did the object change after
  // the stamp?
  bool HasChangedSince(int32_t stamp);
  void MarkChanged();

  // Queues a child for marking (not forced); nothing for null.
  static void QueueChild(KKObjectBase* child);

  int32_t changeStamp = 0;
  int32_t refreshStamp = 0;
};

// Puts the counter back to 1 (tests, once no sequence object is left).
void SequenceChangeCounter_Reset();
