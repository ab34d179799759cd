// The head that an image index stands for in a sprite's frames sequence.
#include <cmath>
#include <limits>
#include <vector>

#include "runner/sequences/tracks/chash_map_ops.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/sequences/tracks/sprite_sequence_image.h"
#include "tests/sequences/tracks/sequence_test_support.h"

namespace {

using sequence_test::SequenceTest;

// Keys at 0 (two frames long), 2 and 3 (one each).
CSequence* FramesSequence() {
  // Rooted so that a collection during the test does not free the sequence.
  auto* sequence = new CSequence();
  GC_AddGlobalRoot(sequence);
  auto* track = new CSequenceSpriteFramesTrack();
  // Each row is a key's frame and length; the track is stored in firstTrack by hand.
  const float keys[3][2] = {{0, 2}, {2, 1}, {3, 1}};
  for (int32_t i = 0; i < 3; ++i) {
    auto* map = KeyChannelMap_New<CSpriteFramesTrackKey>();
    auto* key = new CSpriteFramesTrackKey();
    // Key i shows image i.
    key->imageIndex = i;
    CHashMap_Insert(map, 0, key);
    track->Store()->AddKeyframe(keys[i][0], keys[i][1], false, false, map);
  }
  sequence->firstTrack = track;
  return sequence;
}

TEST_F(SequenceTest, AnImageIndexPlacesTheHeadInItsKeyModuloTheKeyCount) {
  CSequence* sequence = FramesSequence();
  struct Row {
    float image;
    float head;
  };
  const std::vector<Row> rows = {
      {0, 0}, {0.5f, 1}, {1.5f, 2.5f}, {2, 3}, {4.25f, 2.25f}, {-0.5f, 3.5f}};
  for (const Row& row : rows) {
    float head = -9;
    ASSERT_TRUE(SpriteSequence_FramesHead(sequence, row.image, &head)) << row.image;
    EXPECT_FLOAT_EQ(head, row.head) << row.image;
  }
  float head = -9;
  // NaN and a null sequence both fail.
  EXPECT_FALSE(SpriteSequence_FramesHead(sequence, std::numeric_limits<float>::quiet_NaN(), &head));
  EXPECT_FALSE(SpriteSequence_FramesHead(nullptr, 1, &head));
  // Without keys, or with another first track, the head is not the index's.
  CSequence* empty = new CSequence();
  GC_AddGlobalRoot(empty);
  empty->firstTrack = new CSequenceSpriteFramesTrack();
  EXPECT_FALSE(SpriteSequence_FramesHead(empty, 1, &head));
  CSequence* graphic = new CSequence();
  GC_AddGlobalRoot(graphic);
  graphic->firstTrack = new CSequenceGraphicTrack();
  EXPECT_FALSE(SpriteSequence_FramesHead(graphic, 1, &head));
  // No failing call wrote to the head.
  EXPECT_EQ(head, -9);
}

}  // namespace
