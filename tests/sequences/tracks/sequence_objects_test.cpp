/*
 * Checks Sequence_GetObjects, which gathers the object indices held by instance-track keys across
 * a sequence's tracks, sub-tracks and the sequences its sequence-track keys point at, reporting
 * each index once, leaving out -1 and walking each sequence once even through cycles. It also
 * checks Sequence_MakeObjectArray, which turns a list of object pointers into an array value. The
 * helpers build keyframes by hand and link sequences through sequence-track keys that hold an
 * index.
 */
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_object_array.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "tests/sequences/tracks/sequence_test_support.h"

namespace {

using sequence_test::SequenceTest;

// One keyframe per call, one key per channel.
void AddInstanceKeys(CSequenceInstanceTrack* track, std::vector<int32_t> objects) {
  // One keyframe per call; key i goes on channel i.
  auto* keyframe = new Keyframe<CInstanceTrackKey>();
  track->Store()->AddKeyframe(keyframe);
  for (size_t i = 0; i < objects.size(); ++i) {
    auto* key = new CInstanceTrackKey();
    key->objectIndex = objects[i];
    Keyframe_SetKey(keyframe, int32_t(i), key);
  }
}

// The key links by index (nested->index), not by pointer.
void AddNested(CSequence* into, CSequence* nested) {
  auto* track = new CSequenceSequenceTrack();
  into->AddTrack(track);
  auto* keyframe = new Keyframe<CSequenceTrackKey>();
  track->Store()->AddKeyframe(keyframe);
  auto* key = new CSequenceTrackKey();
  key->sequenceIndex = nested->index;
  Keyframe_SetKey(keyframe, 0, key);
}

std::vector<int32_t> Objects(CSequence* sequence) {
  // count starts at -1 so that a call which never writes it shows. The returned block is freed
  // with MM_Free after copying.
  int32_t count = -1;
  int32_t* indices = Sequence_GetObjects(sequence, &count);
  std::vector<int32_t> result(indices, indices + count);
  MM_Free(indices);
  return result;
}

// The inner sequence gives 4 and 9. The group's keys repeat 4, hold -1 and add 7, so only 7 is
// new.
TEST_F(SequenceTest, ObjectsAreReportedOnceThroughTracksSubTracksAndNestedSequences) {
  CSequence* outer = SequenceManager::CreateSequence();
  CSequence* inner = SequenceManager::CreateSequence();
  auto* group = new CSequenceGroupTrack();
  outer->AddTrack(group);
  auto* track = new CSequenceInstanceTrack();
  group->AddSubTrack(track);
  AddInstanceKeys(track, {4, -1, 4});
  AddInstanceKeys(track, {7});
  auto* inner_track = new CSequenceInstanceTrack();
  inner->AddTrack(inner_track);
  AddInstanceKeys(inner_track, {4});
  AddInstanceKeys(inner_track, {9});
  AddNested(outer, inner);
  // The nested-sequence track was added last: it is walked first.
  EXPECT_EQ(Objects(outer), (std::vector<int32_t>{4, 9, 7}));
}

// a to b to a and a to a are cycles. Each sequence is walked once, so only 3 comes back. A
// sequence with no tracks gives null and a count of 0.
TEST_F(SequenceTest, ASequenceThatNestsItselfIsWalkedOnce) {
  CSequence* a = SequenceManager::CreateSequence();
  CSequence* b = SequenceManager::CreateSequence();
  auto* track = new CSequenceInstanceTrack();
  a->AddTrack(track);
  AddInstanceKeys(track, {3});
  AddNested(a, b);
  AddNested(b, a);
  AddNested(a, a);
  EXPECT_EQ(Objects(a), std::vector<int32_t>{3});
  int32_t count = -1;
  EXPECT_EQ(Sequence_GetObjects(SequenceManager::CreateSequence(), &count), nullptr);
  EXPECT_EQ(count, 0);
}

// Each pointer becomes an object-kind item, in the same order. A count of 0 still yields an empty
// array, replacing the earlier value.
TEST_F(SequenceTest, ObjectArraysHoldOneObjectValuePerReference) {
  CSequence* sequence = SequenceManager::CreateSequence();
  KKObjectBase* objects[] = {sequence, sequence->momentKeyframes};
  RValue value{};
  Sequence_MakeObjectArray(&value, objects, 2);
  ASSERT_EQ(RValue_Kind(&value), KIND_ARRAY);
  ASSERT_EQ(value.arr->length, 2);
  EXPECT_EQ(value.arr->items[1].obj, sequence->momentKeyframes);
  EXPECT_EQ(RValue_Kind(&value.arr->items[0]), KIND_OBJECT);
  Sequence_MakeObjectArray(&value, nullptr, 0);
  ASSERT_EQ(RValue_Kind(&value), KIND_ARRAY);
  EXPECT_EQ(value.arr->length, 0);
  RValue_Free(&value);
}

}  // namespace
