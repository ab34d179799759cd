// Track evaluation: channel values from plain and curve keys, colours,
// nested sequence heads, origins under a still head, the instance
// transform of a mirrored matrix, the loop modes and the sprite-frames
// lookup.
#include <cmath>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/render/matrix.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/chash_map_ops.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_eval_stack.h"
#include "runner/sequences/tracks/sequence_evaluate.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_playback.h"
#include "runner/sequences/tracks/sequence_track_eval.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/sequences/tracks/track_eval_node.h"
#include "tests/sequences/tracks/sequence_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using sequence_test::SequenceTest;

// One key per spec: frame, length and the stretch flag go to AddKeyframe, and value goes to the
// fill function.
struct KeySpec {
  float frame;
  float length;
  bool stretch;
  float value;
};

// A curve of one channel holding one value over 0..1.
CAnimCurve* FlatCurve(float value) {
  // Two points, at x 0 and x 1, with the same value, so the curve is flat.
  auto* curve = new CAnimCurve();
  auto* channel = new CAnimCurveChannel();
  curve->channels = static_cast<CAnimCurveChannel**>(MM_Alloc(sizeof(CAnimCurveChannel*)));
  curve->channels[0] = channel;
  curve->channelCount = 1;
  channel->points = static_cast<CCurvePoint**>(MM_Alloc(2 * sizeof(CCurvePoint*)));
  for (int32_t i = 0; i < 2; ++i) {
    channel->points[i] = new CCurvePoint();
    channel->points[i]->posX = float(i);
    channel->points[i]->value = value;
  }
  channel->pointCount = 2;
  return curve;
}

template <typename Track, typename Key>
Track* NewTrack(const std::vector<KeySpec>& keys, void (*fill)(Key*, float), int32_t interp = 1) {
  auto* track = new Track();
  // Rooted before any key is added, so a collection in between cannot reclaim it.
  GC_AddGlobalRoot(track);
  track->interpolation = interp;
  for (const KeySpec& k : keys) {
    auto* map = KeyChannelMap_New<Key>();
    auto* key = new Key();
    key->channel = 0;
    fill(key, k.value);
    CHashMap_Insert(map, 0, key);
    // A rejected keyframe fails the test here rather than later, during evaluation.
    EXPECT_TRUE(track->Store()->AddKeyframe(k.frame, k.length, k.stretch, false, map));
  }
  return track;
}

void RealValue(CRealTrackKey* key, float v) { key->value = v; }
// The value as red, green and blue (alpha full) of a plain colour key.
void ColourValue(CColorTrackKey* key, float v) {
  // Truncated to a byte and repeated into red, green and blue: 51 gives 0xFF333333.
  const uint32_t byte = uint32_t(v);
  key->colour = int32_t(0xFF000000u | byte << 16 | byte << 8 | byte);
}
// The value, times 255, through an embedded curve.
void CurveColour(CColorTrackKey* key, float v) {
  key->hasEmbeddedCurve = 1;
  // The curve value is v × 255, so 1.2 gives a value above the byte range and -0.1 one below it.
  key->embeddedCurve = FlatCurve(v * 255.0f);
}

CSequenceRealTrack* RealTrack(const std::vector<KeySpec>& keys, int32_t interp = 1) {
  return NewTrack<CSequenceRealTrack, CRealTrackKey>(keys, RealValue, interp);
}

TEST_F(SequenceTest, RealChannelsInterpolateHoldAndStretchTheirKeys) {
  struct Row {
    std::vector<KeySpec> keys;
    int32_t interpolation;
    float length;
    float head;
    float value;
    std::vector<float> times;  // of the point list
  };
  const std::vector<Row> rows = {
      {{{10, 5, false, 7}}, 1, 60, 0, 7, {10, 15}},
      {{{10, 5, false, 7}}, 1, 60, 12, 7, {10, 15}},
      {{{10, 5, false, 7}}, 1, 60, 40, 7, {10, 15}},
      {{{0, 1, false, 0}, {10, 1, false, 10}}, 1, 60, 5, 5, {0, 10}},
      {{{0, 1, false, 0}, {10, 1, false, 10}}, 0, 60, 5, 0, {0, 10}},
      {{{0, 1, true, 2}, {20, 1, true, 4}}, 1, 30, 25, 4, {0, 20, 20, 31}},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    CSequenceRealTrack* track = RealTrack(row.keys, row.interpolation);
    float value = -1;
    ASSERT_TRUE(track->Evaluate(0, row.head, row.length, &value)) << "row " << r;
    EXPECT_FLOAT_EQ(value, row.value) << "row " << r;
    std::vector<float> times;
    for (int32_t i = 0; i < track->channelPointCount[0]; ++i) {
      // Points are stored flat as time and value pairs, so the even slots hold the times.
      times.push_back(track->channelPoints[0][2 * i]);
    }
    EXPECT_EQ(times, row.times) << "row " << r;
  }
}

TEST_F(SequenceTest, ColourChannelsEndAFrameEarlierAndClampToFullBytes) {
  auto* plain =
      NewTrack<CSequenceColorTrack, CColorTrackKey>({{10, 5, false, 51}}, ColourValue);
  uint32_t colour = 0;
  // Head 12 lies inside the key spanning 10 to 15.
  ASSERT_TRUE(plain->Evaluate(0, 12, 60, &colour));
  EXPECT_EQ(colour, 0xFF333333u);
  ASSERT_EQ(plain->channelPointCount[1], 2);
  // The second point's time is 14, one frame before the key's end at 15.
  EXPECT_EQ(plain->channelPoints[1][2], 14.0f);

  for (float v : {1.2f, -0.1f}) {
    auto* curved =
        NewTrack<CSequenceColorTrack, CColorTrackKey>({{0, 10, false, v}}, CurveColour);
    ASSERT_TRUE(curved->Evaluate(0, 5, 60, &colour)) << v;
    EXPECT_EQ(colour, 0xFFFFFFFFu) << v;
  }
}

TEST_F(SequenceTest, ACurveKeyWithoutItsCurveGivesNoPoints) {
  auto* track = NewTrack<CSequenceRealTrack, CRealTrackKey>(
      {{0, 10, false, 0}}, [](CRealTrackKey* key, float) { key->curveIndex = 40; });
  float value = -1;
  EXPECT_FALSE(track->Evaluate(0, 5, 60, &value));
}

TEST_F(SequenceTest, SpriteFramesInterpolateBetweenKeysAndOverTheLastOnesSpan) {
  struct Row {
    std::vector<KeySpec> keys;
    float time;
    float frame;
  };
  const std::vector<Row> rows = {
      {{{0, 10, false, 0}, {10, 1, false, 5}}, 5, 2.5f},
      {{{4, 0, true, 2}}, 4.5f, 2.5f},
      {{{4, 0, true, 2}}, 3, -1},
      {{{0, 2, false, 0}, {10, 2, false, 5}}, 5, -1},
      {{}, 0, -1},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    auto* track = new CSequenceSpriteFramesTrack();
    GC_AddGlobalRoot(track);
    for (const KeySpec& k : rows[r].keys) {
      auto* map = KeyChannelMap_New<CSpriteFramesTrackKey>();
      auto* key = new CSpriteFramesTrackKey();
      // The spec's value becomes the image index.
      key->imageIndex = int32_t(k.value);
      CHashMap_Insert(map, 0, key);
      track->Store()->AddKeyframe(k.frame, k.length, k.stretch, false, map);
    }
    EXPECT_FLOAT_EQ(track->EvaluateFrame(rows[r].time), rows[r].frame) << "row " << r;
  }
}

TEST_F(SequenceTest, LoopModesWrapTheHead) {
  struct Row {
    int32_t mode;
    float length;
    float head;
    float direction;
    float head_after;
    float direction_after;
    bool finished;
    bool wrapped;
  };
  const std::vector<Row> rows = {
      {1, 60, 61.5f, 1, 1.5f, 1, false, true},
      {2, 60, 61.5f, 1, 58.5f, -1, false, true},
      {2, 60, -2, -1, 2, 1, false, true},
      {0, 60, 61.5f, 1, 60, 1, true, true},
      {0, 60, -1, -1, 0, -1, true, true},
      {0, 60, 61.5f, -1, 60, -1, false, false},
      {1, 0, 5, 1, 0, 1, false, false},
      {2, 0, 5, 1, 0, 1, false, false},
      {2, -3, 5, 1, 0, 1, false, false},
  };
  auto* sequence = new CSequence();
  GC_AddGlobalRoot(sequence);
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    sequence->loopMode = row.mode;
    sequence->length = row.length;
    float head = row.head;
    float direction = row.direction;
    // Preset to the opposite of most expectations, so that each row shows the call writing both
    // flags.
    bool finished = true;
    bool wrapped = false;
    Sequence_WrapHeadPosition(sequence, &head, &direction, &finished, &wrapped);
    EXPECT_FLOAT_EQ(head, row.head_after) << "row " << r;
    EXPECT_EQ(direction, row.direction_after) << "row " << r;
    EXPECT_EQ(finished, row.finished) << "row " << r;
    EXPECT_EQ(wrapped, row.wrapped) << "row " << r;
  }
}

TEST_F(SequenceTest, AMirroredMatrixTurnsTheInstanceOrMirrorsItsY) {
  Matrix m;
  Matrix_SetIdentity(&m);
  m.m[0] = -2;  // mirrored in x, scaled by 2
  struct Row {
    float rotation;
    float angle;
    float xscale;
    float yscale;
  };
  // The given rotation decides how the mirror comes out: at 0 it stays a negative x scale, with
  // angle -360, while at -180 it becomes a turn with y mirrored instead.
  for (const Row& row : {Row{0, -360, -2, 1}, Row{-180, -180, 2, -1}}) {
    float angle = 0, xscale = 0, yscale = 0;
    Sequence_DecomposeMatrix(&m, row.rotation, &angle, &xscale, &yscale);
    EXPECT_FLOAT_EQ(angle, row.angle) << row.rotation;
    EXPECT_FLOAT_EQ(xscale, row.xscale) << row.rotation;
    EXPECT_FLOAT_EQ(yscale, row.yscale) << row.rotation;
  }
}

// A parent sequence of length 60 at 30 frames a second with a sequence
// track keyed at frame 5 for 10 frames to a nested looping sequence of
// length 4, whose group track's position follows its head.
class NestedTest : public SequenceTest {
 protected:
  // The nested position track goes from 0 at frame 0 to 8 at frame 8, so below its loop length of
  // 4 its value equals the nested head.
  void SetUp() override {
    SequenceTest::SetUp();
    nested = SequenceManager::CreateSequence();
    nested->loopMode = 1;
    nested->length = 4;
    nested->xOrigin = 5;
    auto* group = new CSequenceGroupTrack();
    CSequenceRealTrack* position = RealTrack({{0, 1, false, 0}, {8, 1, false, 8}});
    position->subType = 14;
    group->AddSubTrack(position);
    nested->AddTrack(group);

    parent = SequenceManager::CreateSequence();
    parent->length = 60;
    auto* track = new CSequenceSequenceTrack();
    auto* map = KeyChannelMap_New<CSequenceTrackKey>();
    auto* key = new CSequenceTrackKey();
    // The parent key refers to the nested sequence by its index in the manager.
    key->sequenceIndex = nested->index;
    CHashMap_Insert(map, 0, key);
    track->Store()->AddKeyframe(5, 10, false, false, map);
    parent->AddTrack(track);
    instance = SequenceManager::CreateInstance();
    instance->sequenceIndex = parent->index;
  }
  void TearDown() override {
    // Every push onto the evaluation stack must have been popped by the end of the test.
    EXPECT_EQ(SequenceEvalStack.count, 0);
    Sequence_FreeAll();
    SequenceEvalStack_Free();
    SequenceTest::TearDown();
  }

  void Evaluate(float head, float previous, float direction = 1) {
    EvalPathEntry on_path(parent);
    Matrix running;
    // Evaluation starts from an identity transform.
    Matrix_SetIdentity(&running);
    const SequenceEvalLevel level{nullptr, parent, instance, &instance->firstActiveTrack, instance,
                                  nullptr};
    Sequence_Evaluate(level, &running, parent->firstTrack, head, previous, direction, false);
  }

  CSequence* nested = nullptr;
  CSequence* parent = nullptr;
  CSequenceInstance* instance = nullptr;
};

TEST_F(NestedTest, TheNestedHeadIsTheParentsInsideTheKeyWrappedByItsLoop) {
  // Head 12, coming from 11, lies inside the parent key spanning 5 to 15.
  Evaluate(12, 11);
  TrackEvalNode* node = instance->firstActiveTrack;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->result.nested.sequence, nested);
  ASSERT_NE(node->firstChild, nullptr);
  EXPECT_FLOAT_EQ(node->firstChild->posx, 3.0f);  // (12 - 5) mod 4
}

// The drawing walks keys crossed backwards and scales the nested head by
// the track's image speed: the nodes it draws with are evaluated alike.
TEST_F(NestedTest, ABackwardHeadAndTheTracksImageSpeedReachTheNestedSequence) {
  struct Row {
    float head, previous, direction, image_speed;  // image speed 0: no track
    float nested_x;
  } rows[] = {
      {12, 17, -1, 0, 3},  // (12 - 5) mod 4, both keys crossed backwards
      {12, 11, 1, 2, 2},   // (12 - 5) x 2 mod 4
      {12, 13, -1, 2, 2},
  };
  // A second key after the first: a head moving back over both crosses
  // them last to first.
  auto* map = KeyChannelMap_New<CSequenceTrackKey>();
  auto* key = new CSequenceTrackKey();
  key->sequenceIndex = nested->index;
  CHashMap_Insert(map, 0, key);
  // A second key covering 15 to 25, after the first.
  ASSERT_TRUE(static_cast<CSequenceSequenceTrack*>(parent->firstTrack)
                  ->Store()
                  ->AddKeyframe(15, 10, false, false, map));
  parent->playbackSpeed = nested->playbackSpeed = 30;
  bool speed_added = false;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.head << " from " << row.previous << " speed "
                                    << row.image_speed);
    // Fresh nodes for each row (the old ones are the collector's).
    instance->firstActiveTrack = nullptr;
    // The speed track is added once, on the first row that needs it, and later rows keep using it.
    if (row.image_speed != 0 && !speed_added) {
      CSequenceRealTrack* speed = RealTrack({{0, 60, false, row.image_speed}});
      // The row table notes that speed 0 means there is no track; the nonzero speeds use this
      // sub-type.
      speed->subType = 17;
      parent->firstTrack->AddSubTrack(speed);
      speed_added = true;
    }
    Evaluate(row.head, row.previous, row.direction);
    TrackEvalNode* node = instance->firstActiveTrack;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->result.nested.sequence, nested);
    ASSERT_NE(node->firstChild, nullptr);
    EXPECT_FLOAT_EQ(node->firstChild->posx, row.nested_x);
  }
}

TEST_F(NestedTest, AStillHeadKeepsTheNodesOriginAndValues) {
  Evaluate(12, 11);
  TrackEvalNode* node = instance->firstActiveTrack;
  ASSERT_NE(node, nullptr);
  EXPECT_FLOAT_EQ(node->xorigin, 5.0f);
  // Three frames with head equal to previous must leave the origin and the nested position as they
  // were.
  for (int32_t frame = 0; frame < 3; ++frame) Evaluate(12, 12);
  EXPECT_FLOAT_EQ(node->xorigin, 5.0f);
  EXPECT_FLOAT_EQ(node->firstChild->posx, 3.0f);
}

TEST_F(NestedTest, ASequenceNestingItselfIsNotEnteredAgain) {
  auto* track = new CSequenceSequenceTrack();
  auto* map = KeyChannelMap_New<CSequenceTrackKey>();
  auto* key = new CSequenceTrackKey();
  key->sequenceIndex = nested->index;
  CHashMap_Insert(map, 0, key);
  track->Store()->AddKeyframe(0, 4, false, false, map);
  // The nested sequence now contains a track keyed to itself over its whole length.
  nested->AddTrack(track);
  Evaluate(12, 11);
  // The node after the first child still reads 3, so evaluation went on past the self reference
  // instead of entering it again.
  EXPECT_FLOAT_EQ(instance->firstActiveTrack->firstChild->next->posx, 3.0f);
}

}  // namespace
