// The map from track id to track that links between tracks name their
// targets through, and the counter that gives each new track its id (ids
// are never reused).
#pragma once

#include <cstdint>

class CSequenceBaseTrack;

extern int32_t SequenceTrackIdCounter;

struct SequenceObjectMap {
  // 128 buckets; Insert makes them when there are none.
  static void Init();
  static void Insert(int32_t id, CSequenceBaseTrack* track);
  // The track of that id (keys compared), or null.
  static CSequenceBaseTrack* Find(int32_t id);
  // Nothing when absent; the track is not freed.
  static void Remove(int32_t id);
  static void Grow();
  // The bucket array goes; the map is empty.
  static void Free();
  static int32_t Count();
};

// Tests: the map freed and the id counter back to 0.
void SequenceObjectMap_Reset();
