// Sequence objects under the collector, freed with and without the
// collector thread.
#include <algorithm>
#include <vector>

#include "runner/core/foundation/gc_container.h"
#include "runner/core/structs/weak_ref.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_object_map.h"
#include "runner/sequences/tracks/sequence_state_tables.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "tests/sequences/tracks/sequence_test_support.h"

namespace {

using sequence_test::g_freed_emitters;
using sequence_test::g_stopped;
using sequence_test::SequenceSweepTest;
using test_support::Listed;

// Turns a bit pattern into an object pointer, used here only as a sound-table path item.
KKObjectBase* FakeObject(uintptr_t bits) { return reinterpret_cast<KKObjectBase*>(bits); }

// A sequence with a graphic track whose one keyframe holds one key.
struct SequenceTree {
  CSequence* sequence;
  CSequenceGraphicTrack* track;
  Keyframe<CGraphicTrackKey>* keyframe;
  CGraphicTrackKey* key;

  // Every object in the tree, in the order the collector checks list them.
  std::vector<const void*> Objects() const {
    return {sequence, track, track->keyframeStore, keyframe, key};
  }
};

// Only the sequence is made through the manager and held in its table. The track, keyframe and key
// are reached only through it.
SequenceTree NewTree() {
  SequenceTree t{};
  t.sequence = SequenceManager::CreateSequence();
  t.track = new CSequenceGraphicTrack();
  t.sequence->AddTrack(t.track);
  t.keyframe = new Keyframe<CGraphicTrackKey>();
  t.track->Store()->AddKeyframe(t.keyframe);
  t.key = new CGraphicTrackKey();
  Keyframe_SetKey(t.keyframe, 0, t.key);
  return t;
}

TEST_P(SequenceSweepTest, ASequenceTakenOutOfItsTableIsFreedOnceNothingReachesIt) {
  const SequenceTree kept = NewTree();
  const SequenceTree removed = NewTree();
  const int32_t track_id = removed.track->id;
  const std::vector<const void*> removed_objects = removed.Objects();
  // Every object survives the first collection, since the sequence table still reaches the whole
  // tree.
  Collect(GetParam());
  for (const void* o : removed_objects) EXPECT_TRUE(Listed(o));

  SequenceManager::RemoveSequence(removed.sequence);
  EXPECT_TRUE(Listed(removed.sequence));  // removal only unroots
  Collect(GetParam());
  // Once unrooted, all five objects go in one collection, and the track's id leaves the object
  // map. The kept tree is untouched.
  for (const void* o : removed_objects) EXPECT_FALSE(Listed(o));
  EXPECT_EQ(SequenceObjectMap::Find(track_id), nullptr);
  for (const void* o : kept.Objects()) EXPECT_TRUE(Listed(o));
  EXPECT_EQ(SequenceObjectMap::Find(kept.track->id), kept.track);
}

TEST_P(SequenceSweepTest, AFreedCurveLeavesItsSlot) {
  CAnimCurve* kept = SequenceManager::CreateCurve();
  CAnimCurve* unrooted = SequenceManager::CreateCurve();
  CAnimCurve* removed = SequenceManager::CreateCurve();
  // Unrooted but still in its slot: freeing takes it out.
  GCContainer_RemoveObject(unrooted);
  // Out of its slot already: freeing does not count it out again.
  SequenceManager::RemoveCurve(removed);
  // kept is in slot 0 and unrooted in slot 1. removed has already been counted out, which leaves a
  // count of 2.
  ASSERT_EQ(g_CurveTable.count, 2);
  Collect(GetParam());
  EXPECT_FALSE(Listed(unrooted));
  EXPECT_FALSE(Listed(removed));
  EXPECT_EQ(AnimCurve_Get(1), nullptr);
  EXPECT_EQ(AnimCurve_Get(0), kept);
  // Slot 1 is emptied and the count drops only once, to 1, so the curve removed earlier is not
  // subtracted again.
  EXPECT_EQ(g_CurveTable.count, 1);
}

TEST_P(SequenceSweepTest, AFreedTrackTakesItsOwnedCurvesOutOfTheCurveTable) {
  CAnimCurve* curve = SequenceManager::CreateCurve();
  // The track is never rooted, so the first collection frees it.
  auto* track = new CSequenceRealTrack();
  track->AddOwnedCurve(curve);
  Collect(GetParam());
  EXPECT_FALSE(Listed(track));
  // Freeing the track empties the curve's table slot at once. The curve object itself stays
  // allocated.
  EXPECT_EQ(AnimCurve_Get(0), nullptr);
  EXPECT_EQ(g_CurveTable.count, 0);
  // Unrooted with it, the curve goes in the next collection.
  EXPECT_TRUE(Listed(curve));
  Collect(GetParam());
  EXPECT_FALSE(Listed(curve));
}

TEST_P(SequenceSweepTest, WeakReferencesNeverOutliveTheirTarget) {
  CSequenceInstance* instance = SequenceManager::CreateInstance();
  auto* track = new CSequenceGroupTrack();
  // The weak refs are rooted but their targets are not. The instance is unrooted by removal, and
  // the track was never rooted.
  CWeakRef* to_instance = WeakRef_Create(instance);
  CWeakRef* to_track = WeakRef_Create(track);
  GC_AddGlobalRoot(to_instance);
  GC_AddGlobalRoot(to_track);
  SequenceInstance_Remove(instance);
  Collect(GetParam());
  EXPECT_FALSE(Listed(instance));
  EXPECT_EQ(to_instance->target, nullptr);
  EXPECT_EQ(to_track->target, nullptr);
}

// Adds a sound entry keyed by a one-item path, holding the voice, a 1 and the emitter.
void AddSound(CSequenceInstance* instance, uintptr_t path_bits, int32_t voice, int32_t emitter) {
  KKObjectBase* item = FakeObject(path_bits);
  SoundTable_Insert(&instance->soundTable, EvalPath{1, &item}, {voice, 1, emitter});
}

TEST_P(SequenceSweepTest, ADeadSequenceInstanceStopsItsSounds) {
  // Made with new rather than CreateInstance, so the instance is unrooted and freed by the first
  // collection.
  auto* instance = new CSequenceInstance();
  AddSound(instance, 0x1000, 400001, 3);
  AddSound(instance, 0x2000, -1, 4);
  Collect(GetParam());
  EXPECT_FALSE(Listed(instance));
  // Only voice 400001 is stopped; the entry with voice -1 stops nothing. Both emitters are freed
  // in either order, hence the sort.
  EXPECT_EQ(g_stopped, std::vector<int32_t>{400001});
  std::sort(g_freed_emitters.begin(), g_freed_emitters.end());
  EXPECT_EQ(g_freed_emitters, (std::vector<int32_t>{3, 4}));
}

TEST_P(SequenceSweepTest, SoundsStoppedAtRemovalAreNotStoppedAgainWhenFreed) {
  CSequenceInstance* instance = SequenceManager::CreateInstance();
  AddSound(instance, 0x1000, 400001, 3);
  SequenceInstance_Remove(instance);
  // Removal stops the sound at once. Neither the explicit second stop nor the collection stops it
  // again, and emitter 3 is freed once.
  EXPECT_EQ(g_stopped, std::vector<int32_t>{400001});
  SequenceInstance_StopSounds(instance);
  Collect(GetParam());
  EXPECT_FALSE(Listed(instance));
  EXPECT_EQ(g_stopped, std::vector<int32_t>{400001});
  EXPECT_EQ(g_freed_emitters, std::vector<int32_t>{3});
}

// Runs every SequenceSweepTest twice, with GetParam false and true, and each test passes that
// value to Collect.
INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, SequenceSweepTest, ::testing::Bool());

}  // namespace
