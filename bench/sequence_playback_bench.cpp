// The frame's sequence update of a room with 100 sequence elements playing
// one sequence of 10 group tracks, each moved by an interpolated position
// track: with the head moving (every node's parameters and matrix
// evaluated each frame) against the same elements with the head still
// (the nodes kept from the last frame). The frame budget is 16.7 ms.
#include <benchmark/benchmark.h>

#include "runner/base/frame_timer.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/sequences/tracks/chash_map_ops.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_playback.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/room.h"

namespace {

constexpr int32_t kElements = 100;
constexpr int32_t kTracks = 10;

CSequenceRealTrack* PositionTrack() {
  auto* track = new CSequenceRealTrack();
  track->subType = 14;
  track->interpolation = 1;
  for (float frame : {0.0f, 60.0f}) {
    auto* map = KeyChannelMap_New<CRealTrackKey>();
    for (int32_t channel = 0; channel < 2; ++channel) {
      auto* key = new CRealTrackKey();
      key->channel = channel;
      key->value = frame * float(channel + 1);
      CHashMap_Insert(map, channel, key);
    }
    track->Store()->AddKeyframe(frame, 1.0f, false, false, map);
  }
  return track;
}

void Update(benchmark::State& state, float speed) {
  FrameTimer_SetFPS(&g_FrameTimer, 60.0);
  CSequence* sequence = SequenceManager::CreateSequence();
  sequence->length = 60.0f;
  sequence->loopMode = 1;
  sequence->playbackSpeed = speed;
  for (int32_t t = 0; t < kTracks; ++t) {
    auto* group = new CSequenceGroupTrack();
    group->AddSubTrack(PositionTrack());
    sequence->AddTrack(group);
  }
  CRoom room;
  CLayer* layer = LayerManager_CreateLayer(&room, 0, "Sequences");
  for (int32_t e = 0; e < kElements; ++e) {
    CLayerSequenceElement* element = LayerManager_NewSequenceElement();
    element->sequence_index = sequence->index;
    element->x = float(e);
    LayerManager_AddElement(&room, layer, element, false);
    CSequenceInstance* instance = SequenceManager::CreateInstance();
    instance->sequenceIndex = sequence->index;
    instance->headPosition = float(e % 60);
    element->instance_index = instance->index;
    room.AddSequenceElementId(element->id);
  }
  Sequence_UpdateAll(&room);  // the nodes made
  for (auto _ : state) Sequence_UpdateAll(&room);
  state.counters["budget_ms"] = 16.7;
  LayerManager_RemoveAllLayers(&room);
  Sequence_FreeAll();
}

void BM_UpdateMovingHeads(benchmark::State& state) { Update(state, 60.0f); }
void BM_UpdateStillHeads(benchmark::State& state) { Update(state, 0.0f); }

}  // namespace

BENCHMARK(BM_UpdateMovingHeads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateStillHeads)->Unit(benchmark::kMicrosecond);
