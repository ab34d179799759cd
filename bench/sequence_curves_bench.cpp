// Evaluating animation curve channels and finding crossed keyframes. A warm
// 3-point catmull-rom and a warm bezier channel (their caches built) against
// a linear channel of the same points; the keyframe store's crossing search
// over 1,000 keyframes against std::upper_bound over the same frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/keyframe_store.h"

namespace {

CAnimCurveChannel* Channel(int32_t type) {
  auto* channel = new CAnimCurveChannel();
  GC_AddGlobalRoot(channel);
  channel->curveType = type;
  channel->points = static_cast<CCurvePoint**>(MM_Alloc(3 * sizeof(CCurvePoint*)));
  const float xs[] = {0.0f, 0.4f, 1.0f};
  const float ys[] = {0.0f, 3.0f, -2.0f};
  for (int32_t i = 0; i < 3; ++i) {
    auto* point = new CCurvePoint();
    point->posX = xs[i];
    point->value = ys[i];
    point->outDx = 0.1f;
    point->inDx = -0.1f;
    channel->points[channel->pointCount++] = point;
  }
  channel->Evaluate(0.0f);  // warm: the cache is built
  return channel;
}

void Evaluate(benchmark::State& state, int32_t type) {
  CAnimCurveChannel* channel = Channel(type);
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(channel->Evaluate(x));
    x += 0.001f;
    if (x > 1.0f) x = 0.0f;
  }
}

void BM_EvaluateLinear(benchmark::State& state) { Evaluate(state, 0); }
void BM_EvaluateCatmullRom(benchmark::State& state) { Evaluate(state, 1); }
void BM_EvaluateBezier(benchmark::State& state) { Evaluate(state, 2); }

constexpr int32_t kKeyframes = 1000;

void BM_FindKeyframesInRange(benchmark::State& state) {
  auto* store = new CKeyFrameStore<CGraphicTrackKey>();
  GC_AddGlobalRoot(store);
  for (int32_t i = 0; i < kKeyframes; ++i) {
    store->AddKeyframe(float(i) * 10.0f, 1.0f, false, false, KeyChannelMap_New<CGraphicTrackKey>());
  }
  const float length = float(kKeyframes) * 10.0f;
  int32_t first[2];
  int32_t last[2];
  float head = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        store->FindKeyframesInRange(0, 1.0f, length, head, head + 7.0f, 1.0f, first, last, false, false));
    head += 7.0f;
    if (head > length) head = 0.0f;
  }
}

// The baseline: the two bisections of a crossing search as std::upper_bound
// over a plain array of the same frames.
void BM_UpperBoundBaseline(benchmark::State& state) {
  std::vector<float> frames;
  for (int32_t i = 0; i < kKeyframes; ++i) frames.push_back(float(i) * 10.0f);
  const float length = float(kKeyframes) * 10.0f;
  float head = 0.0f;
  for (auto _ : state) {
    const auto low = std::upper_bound(frames.begin(), frames.end(), head);
    const auto high = std::upper_bound(frames.begin(), frames.end(), head + 7.0f);
    benchmark::DoNotOptimize(high - low);
    head += 7.0f;
    if (head > length) head = 0.0f;
  }
}

BENCHMARK(BM_EvaluateLinear);
BENCHMARK(BM_EvaluateCatmullRom);
BENCHMARK(BM_EvaluateBezier);
BENCHMARK(BM_FindKeyframesInRange);
BENCHMARK(BM_UpperBoundBaseline);

}  // namespace
