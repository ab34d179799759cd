// SequenceObjectMap over one global CHashMap.
#include "runner/sequences/tracks/sequence_object_map.h"

#include "runner/sequences/tracks/chash_map_ops.h"

int32_t SequenceTrackIdCounter = 0;

namespace {
constexpr int32_t kInitialSize = 128;
CHashMap<int32_t, CSequenceBaseTrack*> g_map;
}  // namespace

void SequenceObjectMap::Init() {
  // Freeing first means a second Init drops every entry and starts again with 128 buckets.
  CHashMap_Free(&g_map);
  CHashMap_Init(&g_map, kInitialSize);
}

void SequenceObjectMap::Insert(int32_t id, CSequenceBaseTrack* track) {
  // No buckets means the map was never initialised, so the first Insert builds it without an Init
  // call.
  if (g_map.buckets == nullptr) Init();
  CHashMap_Insert(&g_map, id, track);
}

CSequenceBaseTrack* SequenceObjectMap::Find(int32_t id) {
  CSequenceBaseTrack** track = CHashMap_Find(&g_map, id);
  // An absent id and a stored null track both give null.
  return track != nullptr ? *track : nullptr;
}

void SequenceObjectMap::Remove(int32_t id) { CHashMap_Remove(&g_map, id); }

void SequenceObjectMap::Grow() { CHashMap_Grow(&g_map); }

void SequenceObjectMap::Free() { CHashMap_Free(&g_map); }

int32_t SequenceObjectMap::Count() { return g_map.count; }

void SequenceObjectMap_Reset() {
  SequenceObjectMap::Free();
  SequenceTrackIdCounter = 0;
}
