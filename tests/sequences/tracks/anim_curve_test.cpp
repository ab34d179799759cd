// Animation curve channels: the linear, catmull-rom and bezier caches,
// evaluation with clamping and short caches, rebuilding after a point
// changes, sampling into a track, and the curve table's lookups.
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "tests/sequences/tracks/sequence_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using sequence_test::SequenceTest;
using test_support::RecordingConsole;

// A point at (x, y) with in and out deltas, zero unless given.
struct P {
  float x;
  float y;
  float in_dx = 0, in_dy = 0, out_dx = 0, out_dy = 0;
};

// Each channel and point is rooted in the collector so it lives through the test; the points are
// appended in order, counted by pointCount. Type 0 is linear, 1 catmull-rom and 2 bezier, as the
// messages below show.
CAnimCurveChannel* NewChannel(int32_t type, std::vector<P> points, int32_t iterations = 16) {
  auto* channel = new CAnimCurveChannel();
  GC_AddGlobalRoot(channel);
  channel->curveType = type;
  channel->iterations = iterations;
  channel->points = static_cast<CCurvePoint**>(MM_Alloc(points.size() * sizeof(CCurvePoint*) + 1));
  for (const P& p : points) {
    auto* point = new CCurvePoint();
    point->posX = p.x;
    point->value = p.y;
    point->inDx = p.in_dx;
    point->inDy = p.in_dy;
    point->outDx = p.out_dx;
    point->outDy = p.out_dy;
    channel->points[channel->pointCount++] = point;
  }
  return channel;
}

TEST_F(SequenceTest, ALinearChannelInterpolatesAndClampsX) {
  CAnimCurveChannel* channel = NewChannel(0, {{0, 0}, {1, 10}});
  // Between (0, 0) and (1, 10), x 0.25 gives 2.5; x -3 and 7 clamp to the ends, 0 and 10.
  EXPECT_FLOAT_EQ(channel->Evaluate(0.25f), 2.5f);
  EXPECT_FLOAT_EQ(channel->Evaluate(-3), 0.0f);
  EXPECT_FLOAT_EQ(channel->Evaluate(7), 10.0f);
  CAnimCurveChannel* late = NewChannel(0, {{0.2f, 2}, {1, 10}});
  // The first segment's slope is (10 - 2) / 0.8 = 10, so x 0.1 gives 2 + 10 * (0.1 - 0.2) = 1.
  EXPECT_FLOAT_EQ(late->Evaluate(0.1f), 1.0f);  // extrapolated along the first segment
  // An unknown type 7 is evaluated as linear, with a cache of 2 pairs.
  CAnimCurveChannel* unknown = NewChannel(7, {{0, 0}, {1, 10}});
  EXPECT_FLOAT_EQ(unknown->Evaluate(0.5f), 5.0f);
  EXPECT_EQ(unknown->cacheCount, 2);
  // Two points share x 0.5, and evaluating there gives the later one's value, 8.
  CAnimCurveChannel* step = NewChannel(0, {{0, 1}, {0.5f, 2}, {0.5f, 8}, {1, 9}});
  EXPECT_FLOAT_EQ(step->Evaluate(0.5f), 8.0f);
}

TEST_F(SequenceTest, ShortCachesEvaluateWithoutReadingPastThem) {
  // No points give 0, a single point gives its value at any x, and a catmull-rom with 0 iterations
  // gives the last point's value.
  EXPECT_EQ(NewChannel(0, {})->Evaluate(0.5f), 0.0f);
  EXPECT_EQ(NewChannel(0, {{0.3f, 4}})->Evaluate(0.9f), 4.0f);
  EXPECT_EQ(NewChannel(1, {{0, 0}, {1, 4}}, 0)->Evaluate(0.2f), 4.0f);
}

TEST_F(SequenceTest, SplineCachesHoldTheirSamplesAndEndOnTheLastPoint) {
  struct Row {
    int32_t type;
    int32_t pairs;
  };
  // Bezier builds 65 pairs and catmull-rom 33 from the same three points with 16 iterations.
  for (const Row& row : std::vector<Row>{{2, 65}, {1, 33}}) {
    CAnimCurveChannel* channel = NewChannel(row.type, {{0, 0, 0, 0, 0.1f, 3}, {0.3f, 5, -0.1f, 1, 0.1f, 0}, {1, -2, -0.2f, 0}});
    channel->Evaluate(0.5f);
    // The cache holds x, y pairs; the last pair is the last point (1, -2) and the first x is 0.
    ASSERT_EQ(channel->cacheCount, row.pairs) << "type " << row.type;
    EXPECT_EQ(channel->cache[2 * row.pairs - 2], 1.0f);
    EXPECT_EQ(channel->cache[2 * row.pairs - 1], -2.0f);
    EXPECT_EQ(channel->cache[0], 0.0f);
  }
}

TEST_F(SequenceTest, SplinesThroughPointsOnALineStayOnIt) {
  for (int32_t type : {1, 2}) {
    // Three points on y = x keep both spline types within 1e-4 of the line.
    CAnimCurveChannel* channel = NewChannel(type, {{0, 0}, {0.5f, 0.5f}, {1, 1}});
    EXPECT_NEAR(channel->Evaluate(0.25f), 0.25f, 1e-4f) << "type " << type;
    EXPECT_NEAR(channel->Evaluate(0.8f), 0.8f, 1e-4f) << "type " << type;
  }
}

TEST_F(SequenceTest, CatmullRomXNeverFallsBackOrPassesTheSegmentEnd) {
  // The repeated point at 0.9 and the close first pair are the cases where x could step back;
  // every cached x must be at least the one before it.
  CAnimCurveChannel* channel =
      NewChannel(1, {{0, -5}, {0.05f, -2}, {0.9f, -4}, {0.9f, -4}, {1, -3}});
  channel->Evaluate(0);
  for (int32_t i = 1; i < channel->cacheCount; ++i) {
    EXPECT_GE(channel->cache[2 * i], channel->cache[2 * i - 2]) << i;
  }
  // Normalised by offset -5 and scale 3, then taken back: the first sample
  // is the first point.
  EXPECT_FLOAT_EQ(channel->cache[1], -5.0f);
}

TEST_F(SequenceTest, SplinesBelowTwoPointsSayWhyAndKeepAnEmptyCache) {
  // The recording console collects the debug output so the two messages can be found.
  RecordingConsole console(DebugOutputConsole);
  EXPECT_EQ(NewChannel(2, {{0, 1}})->Evaluate(0.5f), 0.0f);
  EXPECT_EQ(NewChannel(1, {})->Evaluate(0.5f), 0.0f);
  EXPECT_NE(console.text.find("Cannot evaluate bezier animation curve, a minimum of 2 points is required"),
            std::string::npos);
  EXPECT_NE(console.text.find("Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required"),
            std::string::npos);
}

TEST_F(SequenceTest, AChangedPointRebuildsTheCache) {
  CAnimCurveChannel* channel = NewChannel(0, {{0, 0}, {1, 10}});
  EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 5.0f);
  // Changing a point's value alone is not enough; MarkChanged makes the next Evaluate rebuild, so
  // 0.5 gives 10.
  channel->points[1]->value = 20;
  channel->points[1]->MarkChanged();
  EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 10.0f);
}

TEST_F(SequenceTest, SamplingIntoATrackScalesAndOffsetsTheCache) {
  CAnimCurve* curve = SequenceManager::CreateCurve();
  CAnimCurveChannel* channel = NewChannel(0, {{0, 1}, {1, 3}});
  curve->channels = static_cast<CAnimCurveChannel**>(MM_Alloc(sizeof(CAnimCurveChannel*)));
  curve->channels[0] = channel;
  curve->channelCount = 1;
  auto* track = new CSequenceRealTrack();
  GC_AddGlobalRoot(track);
  // Points (0, 1) and (1, 3) land in track channel 1 as x * 4 + 10 and y * 2: (10, 2) and (14, 6);
  // channel 0 gets none.
  curve->AppendChannelPoints(track, 0, 1, 10, 4, 2);
  ASSERT_EQ(track->channelCount, 2);
  ASSERT_EQ(track->channelPointCount[1], 2);
  EXPECT_EQ(track->channelPointCount[0], 0);
  EXPECT_EQ((std::vector<float>(track->channelPoints[1], track->channelPoints[1] + 4)),
            (std::vector<float>{10, 2, 14, 6}));
}

TEST_F(SequenceTest, CurvesAreFoundByExactNameInSlotOrder) {
  CAnimCurve* nameless = SequenceManager::CreateCurve();
  CAnimCurve* first = SequenceManager::CreateCurve();
  CAnimCurve* second = SequenceManager::CreateCurve();
  first->name = String_Duplicate("Fade");
  second->name = String_Duplicate("Fade");
  // Two curves share "Fade" and the lookup gives the earlier slot; the match is case-sensitive, so
  // "fade" gives -1.
  EXPECT_EQ(AnimCurve_FindByName("Fade"), first->index);
  EXPECT_EQ(AnimCurve_FindByName("fade"), -1);
  EXPECT_TRUE(AnimCurve_Exists(nameless->index));
  // A curve with no name exists and answers a null name.
  EXPECT_EQ(AnimCurve_GetName(nameless->index), nullptr);
  EXPECT_STREQ(AnimCurve_GetName(second->index), "Fade");
  // -1 and 3 are not curves made here, so both answer false.
  EXPECT_FALSE(AnimCurve_Exists(-1));
  EXPECT_FALSE(AnimCurve_Exists(3));
}

}  // namespace
