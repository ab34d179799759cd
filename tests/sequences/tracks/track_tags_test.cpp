// Tracks: ids, enable and visibility tags, links and their chains, owned
// curves and the sub-track order.
#include <vector>

#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/chash_map_ops.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_object_map.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "tests/sequences/tracks/sequence_test_support.h"

namespace {

using sequence_test::SequenceTest;

template <typename T>
T* Rooted(T* object) {
  GC_AddGlobalRoot(object);
  return object;
}

TEST_F(SequenceTest, EnableAndVisibleTagsComeAndGoOnce) {
  auto* track = Rooted(new CSequenceGraphicTrack());
  EXPECT_TRUE(track->IsEnabled());
  EXPECT_TRUE(track->IsVisible());
  track->SetEnabled(true);
  // Enabling an already enabled track creates no tag list.
  EXPECT_EQ(track->tags, nullptr);
  track->SetEnabled(false);
  ASSERT_NE(track->tags, nullptr);
  // Disabling creates a tag list of size 8 holding one tag.
  EXPECT_EQ(track->tags->size, 8);
  EXPECT_EQ(track->tags->count, 1);
  EXPECT_FALSE(track->IsEnabled());
  track->SetEnabled(true);
  // Re-enabling removes the tag but keeps the list, and enabling once more changes nothing.
  EXPECT_EQ(track->tags->count, 0);
  track->SetEnabled(true);
  EXPECT_EQ(track->tags->count, 0);
  track->SetVisible(false);
  EXPECT_FALSE(track->IsVisible());
  // Hiding the track leaves it enabled.
  EXPECT_TRUE(track->IsEnabled());
}

TEST_F(SequenceTest, AChainOfTwoLinksUsesTheKeyframesAtItsEnd) {
  auto* end = Rooted(new CSequenceGraphicTrack());
  auto* middle = Rooted(new CSequenceGraphicTrack());
  auto* start = Rooted(new CSequenceGraphicTrack());
  // Ids are given out one by one in creation order.
  EXPECT_EQ(middle->id, end->id + 1);
  end->Store()->AddKeyframe(0, 1, false, false, KeyChannelMap_New<CGraphicTrackKey>());
  auto* to_end = new TagLink();
  to_end->linkedTrackId = end->id;
  middle->AddTag(to_end);
  auto* to_middle = new TagLink();
  to_middle->linkedTrackId = middle->id;
  start->AddTag(to_middle);
  // Resolution follows start, then middle, then end, and uses the store at the end of the chain.
  EXPECT_EQ(start->ResolveKeyframeStore(), end->keyframeStore);
  EXPECT_EQ(start->ResolveKeyframeCount(), 1);
  // Resolving also fills in each link's linkedTrack.
  EXPECT_EQ(to_middle->linkedTrack, middle);
  EXPECT_EQ(to_end->linkedTrack, end);
}

TEST_F(SequenceTest, LinksToAGroupNoTrackOrACycleEndWithoutLooping) {
  auto* group = Rooted(new CSequenceGroupTrack());
  auto* to_group = Rooted(new CSequenceGraphicTrack());
  auto* tag = new TagLink();
  tag->linkedTrackId = group->id;
  to_group->AddTag(tag);
  // A link to a group ends with no store and a keyframe count of 0.
  EXPECT_EQ(to_group->ResolveKeyframeStore(), nullptr);
  EXPECT_EQ(to_group->ResolveKeyframeCount(), 0);

  auto* dangling = Rooted(new CSequenceGraphicTrack());
  auto* nowhere = new TagLink();
  nowhere->linkedTrackId = 999999;
  dangling->AddTag(nowhere);
  // A link to an id that no track has falls back to the track's own store.
  EXPECT_EQ(dangling->ResolveKeyframeStore(), dangling->keyframeStore);

  auto* a = Rooted(new CSequenceGraphicTrack());
  auto* b = Rooted(new CSequenceGraphicTrack());
  auto* a_to_b = new TagLink();
  a_to_b->linkedTrackId = b->id;
  a->AddTag(a_to_b);
  auto* b_to_a = new TagLink();
  b_to_a->linkedTrackId = a->id;
  b->AddTag(b_to_a);
  IKeyframeStore* store = a->ResolveKeyframeStore();
  // A two-track cycle ends on one of the two stores rather than looping forever.
  EXPECT_TRUE(store == a->keyframeStore || store == b->keyframeStore);
  Collect(false);  // marking a cycle of links ends too
}

TEST_F(SequenceTest, SubTracksAreWalkedInTheReverseOrderOfAdding) {
  auto* parent = Rooted(new CSequenceGroupTrack());
  std::vector<CSequenceBaseTrack*> added;
  for (int32_t i = 0; i < 3; ++i) {
    added.push_back(new CSequenceBoolTrack());
    parent->AddSubTrack(added.back());
  }
  std::vector<CSequenceBaseTrack*> walked;
  for (CSequenceBaseTrack* t = parent->firstSubTrack; t != nullptr; t = t->next) walked.push_back(t);
  // AddSubTrack puts each new track first, so the first one added ends up last.
  EXPECT_EQ(walked, (std::vector<CSequenceBaseTrack*>{added[2], added[1], added[0]}));
  EXPECT_EQ(parent->lastSubTrack, added[0]);
  // Each added sub-track gets the group as its parent.
  EXPECT_EQ(added[1]->parent, parent);
}

TEST_F(SequenceTest, AnOwnedCurveIsFoundByItsIndex) {
  auto* track = Rooted(new CSequenceRealTrack());
  CAnimCurve* first = SequenceManager::CreateCurve();
  CAnimCurve* second = SequenceManager::CreateCurve();
  track->AddOwnedCurve(first);
  track->AddOwnedCurve(second);
  // Looked up by the curve's own index, not by the order in which curves were added.
  EXPECT_EQ(track->FindOwnedCurve(second->index), second);
  EXPECT_EQ(track->FindOwnedCurve(7), nullptr);
}

}  // namespace
