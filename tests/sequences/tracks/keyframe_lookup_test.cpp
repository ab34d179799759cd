// Keyframe stores: insertion in frame order, the frame lookups, the
// crossing spans with loop and ping-pong, and the channel map's growth.
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/sequences/tracks/chash_map_ops.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "tests/sequences/tracks/sequence_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using sequence_test::SequenceTest;

// One keyframe for NewStore: its start frame, its length, and whether it stretches to the next
// keyframe.
struct KeyframeSpec {
  float frame;
  float length;
  bool stretch;
};

// Roots the store globally so a collection during the test cannot free it. Keyframes are added in
// the given order, each with an empty channel map. Each add is EXPECTed to succeed, so two specs
// with equal frames would fail the test.
CKeyFrameStore<CGraphicTrackKey>* NewStore(std::vector<KeyframeSpec> keyframes) {
  auto* store = new CKeyFrameStore<CGraphicTrackKey>();
  GC_AddGlobalRoot(store);
  for (const KeyframeSpec& k : keyframes) {
    EXPECT_TRUE(store->AddKeyframe(k.frame, k.length, k.stretch, false,
                                   KeyChannelMap_New<CGraphicTrackKey>()));
  }
  return store;
}

TEST_F(SequenceTest, AKeyframeIsFoundByTheFramesItCovers) {
  auto* store = NewStore({{0, 10, false}, {10, 5, false}, {20, 5, false}});
  struct Row {
    float frame;
    float end;
    int32_t index;
  };
  // Keyframe 1 covers 10 up to 15, so frame 17 falls in the gap and gives -1. Frame 25 lies past
  // the last keyframe's span when the end is 30. When the end argument is 25 itself, the same
  // frame maps to keyframe 2.
  for (const Row& row : std::vector<Row>{{0, 30, 0},
                                         {9.5f, 30, 0},
                                         {10, 30, 1},
                                         {17, 30, -1},
                                         {20, 30, 2},
                                         {25, 30, -1},
                                         {25, 25, 2}}) {
    EXPECT_EQ(store->FindKeyframeIndex(row.frame, row.end), row.index)
        << "frame " << row.frame << " end " << row.end;
  }
}

TEST_F(SequenceTest, StretchingKeyframesReachTheNextAndTheLastForEver) {
  auto* store = NewStore({{0, 1, true}, {10, 1, true}, {20, 1, true}});
  // Stretching keyframes cover the gap up to the next keyframe. The last one covers any later
  // frame, even 1000.
  EXPECT_EQ(store->FindKeyframeIndex(5, 30), 0);
  EXPECT_EQ(store->FindKeyframeIndex(15, 30), 1);
  EXPECT_EQ(store->FindKeyframeIndex(1000, 30), 2);
  // Keyframe 1 reports 9 for its gap of 10 to the next keyframe, and the last one also reports 9
  // up to end 30. Index 3 is past the end and gives 0.
  EXPECT_EQ(store->GetKeyframeLength(1, 30), 9.0f);
  EXPECT_EQ(store->GetKeyframeLength(2, 30), 9.0f);
  EXPECT_EQ(store->GetKeyframeLength(3, 30), 0.0f);
  Keyframe<CGraphicTrackKey>* at = nullptr;
  Keyframe<CGraphicTrackKey>* next = nullptr;
  // Fills both the keyframe covering frame 15 and the one after it.
  store->GetKeyframeAt(15, &at, &next);
  EXPECT_EQ(at, store->keyframeArray[1]);
  EXPECT_EQ(next, store->keyframeArray[2]);
}

TEST_F(SequenceTest, KeyframesGoInFrameOrderAndAnEqualFrameIsRefused) {
  // The keyframes are added out of order (20, 0, 10), and the array must come out sorted.
  auto* store = NewStore({{20, 1, false}, {0, 1, false}, {10, 1, false}});
  auto* map = KeyChannelMap_New<CGraphicTrackKey>();
  CHashMap_Insert(map, 0, new CGraphicTrackKey());
  // A refused keyframe leaves its map with the caller, so the test frees the map and its key
  // itself.
  EXPECT_FALSE(store->AddKeyframe(10, 3, false, false, map));
  KeyChannelMap_FreeWithKeys(map);
  ASSERT_EQ(store->keyframeCount, 3);
  EXPECT_EQ(store->keyframeArray[0]->frame, 0.0f);
  EXPECT_EQ(store->keyframeArray[1]->frame, 10.0f);
  // The length stays 1, showing the refused add did not replace the existing keyframe at frame 10.
  EXPECT_EQ(store->keyframeArray[1]->length, 1.0f);
  EXPECT_EQ(store->keyframeArray[2]->frame, 20.0f);
}

// One FindKeyframesInRange case. Slot 0 of expected holds the direct span's first and last index.
// Slot 1 holds the second span, which only the loop and ping-pong rows fill.
struct SpanRow {
  const char* name;
  int32_t loop_mode;
  float step_inverse;
  float from;
  float to;
  float direction;
  bool wrapped;
  std::vector<int32_t> expected;  // first[0], last[0], first[1], last[1]
};

TEST_F(SequenceTest, CrossedKeyframesAreFoundForwardBackwardWrappedAndBounced) {
  auto* store = NewStore({{0, 1, false}, {10, 1, false}, {20, 1, false}});
  // At the span edges, keyframe 1 (10 to 11) still counts when the span starts exactly at 11.
  // Keyframe 2 does not count when a forward span ends exactly at its frame 20. Loop mode 1 moves
  // the crossing after the wrap into slot 1. Mode 3 finds nothing.
  const std::vector<SpanRow> rows = {
      {"forward 9 to 12", 0, 1, 9, 12, 1, false, {1, 1, -1, -1}},
      {"inside 10.5 to 11", 0, 1, 10.5f, 11, 1, false, {1, 1, -1, -1}},
      {"end at 11 counts forwards", 0, 1, 11, 12, 1, false, {1, 1, -1, -1}},
      {"start at 20 does not count", 0, 1, 12, 20, 1, false, {-1, -1, -1, -1}},
      {"backwards 20 to 12", 0, 1, 20, 12, -1, false, {2, 2, -1, -1}},
      {"loop wraps 28 to 2", 1, 1, 28, 2, 1, true, {-1, -1, 0, 0}},
      {"ping-pong bounce 5 to 5.5", 2, 1, 5, 5.5f, 1, false, {0, 0, 0, 0}},
      {"unknown loop mode", 3, 1, 0, 30, 1, false, {-1, -1, -1, -1}},
  };
  for (const SpanRow& row : rows) {
    int32_t first[2];
    int32_t last[2];
    const bool found = store->FindKeyframesInRange(row.loop_mode, row.step_inverse, 30, row.from,
                                                   row.to, row.direction, first, last, false,
                                                   row.wrapped);
    EXPECT_EQ((std::vector<int32_t>{first[0], last[0], first[1], last[1]}), row.expected)
        << row.name;
    EXPECT_EQ(found, row.expected[0] >= 0 || row.expected[2] >= 0) << row.name;
  }
}

// The linked track has no keyframes of its own, yet its crossing finds the target's keyframe at 10
// (index 0) through the TagLink's track id. A null track and a group track both give false.
TEST_F(SequenceTest, TheCrossingOfATrackFollowsItsLinkAndTheSequencesSpeed) {
  CSequence* sequence = SequenceManager::CreateSequence();
  sequence->length = 30;
  auto* target = new CSequenceGraphicTrack();
  auto* linked = new CSequenceGraphicTrack();
  sequence->AddTrack(target);
  sequence->AddTrack(linked);
  target->Store()->AddKeyframe(10, 1, false, false, KeyChannelMap_New<CGraphicTrackKey>());
  auto* link = new TagLink();
  link->linkedTrackId = target->id;
  linked->AddTag(link);
  int32_t first[2];
  int32_t last[2];
  EXPECT_TRUE(SequenceTrack_FindKeyframesCrossed(12, 9, 1, 1, linked, sequence, first, last));
  EXPECT_EQ(first[0], 0);
  EXPECT_FALSE(SequenceTrack_FindKeyframesCrossed(12, 9, 1, 1, nullptr, sequence, first, last));
  EXPECT_FALSE(SequenceTrack_FindKeyframesCrossed(12, 9, 1, 1, new CSequenceGroupTrack(),
                                                  sequence, first, last));
}

// A keyframe's channel map grows through the same sizes the CHashMap test expects from a
// one-bucket map.
TEST_F(SequenceTest, AKeyframesChannelMapGrowsFromOneBucket) {
  auto* keyframe = new Keyframe<CGraphicTrackKey>();
  GC_AddGlobalRoot(keyframe);
  std::vector<int32_t> sizes;
  for (int32_t channel = 0; channel < 6; ++channel) {
    Keyframe_SetKey(keyframe, channel, new CGraphicTrackKey());
    sizes.push_back(keyframe->channels->size);
  }
  EXPECT_EQ(sizes, (std::vector<int32_t>{1, 2, 4, 8, 8, 16}));
}

}  // namespace

namespace {

using sequence_test::SequenceTest;

// An array value of the objects, held by the test.
RValue ArrayOf(std::vector<KKObjectBase*> objects) {
  // The elements are written one by one, each through RValue_GetWritableElement at its index.
  RValue value = test_support::ArrayValue(Array_New());
  for (size_t i = 0; i < objects.size(); ++i) {
    RValue item = test_support::ObjectValue(objects[i]);
    *RValue_GetWritableElement(&value, int32_t(i)) = item;
  }
  return value;
}

// A new graphic key with its channel field set, since SetChannels files keys by that field.
CGraphicTrackKey* KeyOn(int32_t channel) {
  auto* key = new CGraphicTrackKey();
  key->channel = channel;
  return key;
}

// SetChannels rebuilds the whole map. Of the two keys on channel 3 the later one wins, so the
// count is 2 (channels 3 and 5). The old channels 0 and 1 are gone, and the bucket count stays the
// same.
TEST_F(SequenceTest, WritingTheChannelsReplacesEveryKeyOrNone) {
  auto* keyframe = new Keyframe<CGraphicTrackKey>();
  GC_AddGlobalRoot(keyframe);
  Keyframe_SetKey(keyframe, 0, KeyOn(0));
  Keyframe_SetKey(keyframe, 1, KeyOn(1));
  const int32_t size = keyframe->channels->size;
  CGraphicTrackKey* first = KeyOn(3);
  CGraphicTrackKey* second = KeyOn(3);
  CGraphicTrackKey* other = KeyOn(5);
  RValue value = ArrayOf({first, second, other});
  keyframe->SetChannels(&value);
  EXPECT_EQ(keyframe->channels->count, 2);
  EXPECT_EQ(keyframe->channels->size, size);
  EXPECT_EQ(Keyframe_FindKey(keyframe, 3), second);
  EXPECT_EQ(Keyframe_FindKey(keyframe, 0), nullptr);

  // A bad entry at index 1 raises the error and leaves every existing key in place, so the write
  // is all or nothing.
  RValue wrong = ArrayOf({KeyOn(7), new CAudioTrackKey()});
  EXPECT_EQ(test_support::RaisedMessage([&] { keyframe->SetChannels(&wrong); }),
            "Entry 1 in array passed to channels property is not an keyframe channel");
  EXPECT_EQ(Keyframe_FindKey(keyframe, 3), second);
  RValue number = test_support::Real(4);
  // A number instead of an array leaves the channels as they were.
  keyframe->SetChannels(&number);
  EXPECT_EQ(keyframe->channels->count, 2);
}

}  // namespace
