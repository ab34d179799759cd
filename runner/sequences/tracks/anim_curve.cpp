// Curves, channels and points: marking, the curve's release hook and
// refresh, the channel's sampled cache (linear, catmull-rom, bezier) and
// its evaluation, the ACRV reader and the curve table's lookups.
#include "runner/sequences/tracks/anim_curve.h"

#include <cmath>
#include <cstring>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/data/chunk_walk.h"
#include "runner/sequences/tracks/sequence_cursor.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_tracks.h"

namespace {

// Six 4-byte floats per point: posX, value, inDx, inDy, outDx, outDy.
constexpr uint64_t kPointRecord = 24;
// The most (x, y) pairs a channel read from the file may sample into its
// cache (8 MB); a file asking for more is refused.
constexpr int64_t kMaxCachePairs = int64_t(1) << 20;
// Four 4-byte fields per channel head: name offset, curve type, iterations and point count.
constexpr uint64_t kChannelHead = 16;

// The catmull-rom builder's normalised points, with the ends repeated;
// shared by every channel, grown, never shrunk.
float* g_scratch = nullptr;
// The scratch's capacity, counted in pairs.
int32_t g_scratchPairs = 0;

struct Pair {
  float x;
  float y;
};

// The weights are applied in double and the result is narrowed to float.
Pair Blend(double wa, Pair a, double wb, Pair b) {
  return Pair{float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y)};
}

void AppendPair(CAnimCurveChannel* channel, float x, float y) {
  float* pair = channel->AddCachedPoint();
  pair[0] = x;
  pair[1] = y;
}

// A linear curve caches its points unchanged, one pair per point.
void BuildLinear(CAnimCurveChannel* channel) {
  for (int32_t i = 0; i < channel->pointCount; ++i) {
    AppendPair(channel, channel->points[i]->posX, channel->points[i]->value);
  }
}

// The knot step of a gap: its length's square root, a zero gap taken as
// squared length 0.0001.
double KnotStep(Pair a, Pair b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  float squared = dx * dx + dy * dy;
  if (squared == 0.0f) squared = 0.0001f;
  // The step is the square root of the gap's length: a 3, 4 gap is 5 long and gives about 2.236. A
  // zero gap gives 0.1, which keeps the knots distinct so the blends in BuildCatmullRomPoints
  // never divide by zero.
  return std::pow(std::sqrt(double(squared)), 0.5);
}

// Reads the channel records at the cursor into the curve; false at the
// first fault.
bool LoadChannels(SequenceCursor* cursor, CAnimCurve* curve, int32_t count) {
  // The count is checked against 16 bytes per channel before the array is sized by it.
  if (!cursor->CountFits(count, kChannelHead, "curve channel count past the chunk")) return false;
  curve->channels = static_cast<CAnimCurveChannel**>(
      MM_Alloc(uint64_t(count) * sizeof(CAnimCurveChannel*)));
  curve->MarkChanged();
  for (int32_t c = 0; c < count; ++c) {
    auto* channel = new CAnimCurveChannel();
    curve->channels[c] = channel;
    // channelCount grows with each channel made, so a load that stops part-way leaves only built
    // channels to mark and free.
    curve->channelCount = c + 1;
    GC_WriteBarrier(curve, channel);
    // The reads carry on after a fault. CopyText and CountFits stop on it, and the final check
    // catches the rest.
    const uint32_t name = cursor->U32("curve channel past the chunk");
    channel->curveType = cursor->I32("curve channel past the chunk");
    channel->iterations = cursor->I32("curve channel past the chunk");
    const int32_t points = cursor->I32("curve channel past the chunk");
    if (!cursor->CopyText(name, &channel->name, "curve channel name outside the file")) return false;
    if (!cursor->CountFits(points, kPointRecord, "curve point count past the chunk")) return false;
    const int64_t per_segment = channel->iterations > 0 ? 2 * int64_t(channel->iterations) : 0;
    // The cache cap is enforced here: 1000 points with 600 iterations would sample 1,200,000
    // pairs, which is over 1,048,576, so the channel is refused.
    if (int64_t(points) * per_segment > kMaxCachePairs) {
      cursor->fault = "curve channel samples more than it may";
      return false;
    }
    channel->points =
        static_cast<CCurvePoint**>(MM_Alloc(uint64_t(points) * sizeof(CCurvePoint*)));
    channel->MarkChanged();
    for (int32_t p = 0; p < points; ++p) {
      auto* point = new CCurvePoint();
      point->posX = cursor->F32("");
      point->value = cursor->F32("");
      point->inDx = cursor->F32("");
      point->inDy = cursor->F32("");
      point->outDx = cursor->F32("");
      point->outDy = cursor->F32("");
      point->MarkChanged();
      channel->points[p] = point;
      // pointCount follows the points made, in the same way as channelCount.
      channel->pointCount = p + 1;
      GC_WriteBarrier(channel, point);
    }
  }
  return !cursor->Failed();
}

}  // namespace

// The channel's own buffers are freed here; the point objects themselves are not deleted here.
CAnimCurveChannel::~CAnimCurveChannel() {
  MM_Free(name);
  MM_Free(points);
  MM_Free(cache);
}

// Points are queued only when the base marking succeeds.
bool CAnimCurveChannel::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  for (int32_t i = 0; i < pointCount; ++i) QueueChild(points[i]);
  return true;
}

// The capacity doubles (0, 1, 2, 4...) and each entry is two floats. A returned pointer is only
// good until the next growth.
float* CAnimCurveChannel::AddCachedPoint() {
  if (cacheCount == cacheCapacity) {
    cacheCapacity = cacheCapacity > 0 ? cacheCapacity * 2 : 1;
    cache = static_cast<float*>(MM_ReAlloc(cache, uint64_t(cacheCapacity) * 2 * sizeof(float)));
  }
  float* pair = cache + 2 * cacheCount++;
  pair[0] = pair[1] = 0.0f;
  return pair;
}

void CAnimCurveChannel::BuildBezierPoints() {
  if (pointCount < 2) {
    DebugOutputConsole->Output(
        "Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
    return;
  }
  // Each segment gets 2 × iterations samples from t = 0 up to just below 1. Then only the last
  // point is added: 3 points with 4 iterations cache 2 × 8 + 1 = 17 pairs. With 0 iterations only
  // the last point is cached.
  const int64_t samples = iterations > 0 ? 2 * int64_t(iterations) : 0;
  const float dt = samples > 0 ? 1.0f / float(samples) : 0.0f;
  for (int32_t i = 0; i + 1 < pointCount; ++i) {
    const CCurvePoint* a = points[i];
    const CCurvePoint* b = points[i + 1];
    const float x0 = a->posX, y0 = a->value;
    // The first control point is a plus its out handle, and the second is b plus its in handle.
    const float x1 = x0 + a->outDx, y1 = y0 + a->outDy;
    const float x3 = b->posX, y3 = b->value;
    const float x2 = x3 + b->inDx, y2 = y3 + b->inDy;
    for (int64_t k = 0; k < samples; ++k) {
      const float t = float(k) * dt;
      const float u = 1.0f - t;
      const float w0 = u * u * u, w1 = 3.0f * u * u * t, w2 = 3.0f * u * t * t, w3 = t * t * t;
      AppendPair(this, w0 * x0 + w1 * x1 + w2 * x2 + w3 * x3,
                 w0 * y0 + w1 * y1 + w2 * y2 + w3 * y3);
    }
  }
  AppendPair(this, points[pointCount - 1]->posX, points[pointCount - 1]->value);
}

void CAnimCurveChannel::BuildCatmullRomPoints() {
  const int32_t n = pointCount;
  if (n < 2) {
    DebugOutputConsole->Output(
        "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n");
    return;
  }
  float low = points[0]->value;
  float high = points[0]->value;
  for (int32_t i = 1; i < n; ++i) {
    if (points[i]->value < low) low = points[i]->value;
    if (points[i]->value > high) high = points[i]->value;
  }
  const float offset = low;
  // The values are normalised by their span, which is never less than 1. Values 10..50 give offset
  // 10 and scale 40; values 3..3.5 give scale 1.
  const float scale = high - low > 1.0f ? high - low : 1.0f;
  if (g_scratchPairs < n + 2) {
    g_scratch = static_cast<float*>(MM_ReAlloc(g_scratch, uint64_t(n + 2) * 2 * sizeof(float)));
    g_scratchPairs = n + 2;
  }
  auto* scratch = reinterpret_cast<Pair*>(g_scratch);
  for (int32_t i = 0; i < n; ++i) scratch[i + 1] = Pair{points[i]->posX, (points[i]->value - offset) / scale};
  // Repeating the end points gives the first and last segments their outer neighbours.
  scratch[0] = scratch[1];
  scratch[n + 1] = scratch[n];

  // There are iterations samples per segment plus the last point, so n points cache (n - 1) ×
  // iterations + 1 pairs. With 0 iterations only the last point is cached.
  for (int32_t i = 0; i + 1 < n && iterations > 0; ++i) {
    const Pair p0 = scratch[i], p1 = scratch[i + 1], p2 = scratch[i + 2], p3 = scratch[i + 3];
    const double t0 = 0.0;
    const double t1 = t0 + KnotStep(p0, p1);
    const double t2 = t1 + KnotStep(p1, p2);
    const double t3 = t2 + KnotStep(p2, p3);
    float last_x = p1.x;
    for (int32_t j = 0; j < iterations; ++j) {
      // t moves from t1 toward t2 in iterations equal steps and never reaches t2, which the next
      // segment starts at.
      const double t = double(j) * (t2 - t1) / double(iterations) + t1;
      // Three blends over the knot gaps, then two, then one, give the point on the segment.
      const Pair a1 = Blend((t1 - t) / t1, p0, t / t1, p1);
      const Pair a2 = Blend((t2 - t) / (t2 - t1), p1, (t - t1) / (t2 - t1), p2);
      const Pair a3 = Blend((t3 - t) / (t3 - t2), p2, (t - t2) / (t3 - t2), p3);
      const Pair b1 = Blend((t2 - t) / t2, a1, t / t2, a2);
      const Pair b2 = Blend((t3 - t) / (t3 - t1), a2, (t - t1) / (t3 - t1), a3);
      const Pair r = Blend((t2 - t) / (t2 - t1), b1, (t - t1) / (t2 - t1), b2);
      // x is kept non-decreasing and no further than p2.x, which keeps the cache sorted by x for
      // the search in Evaluate. A NaN x fails the test and becomes p2.x.
      float x = r.x > last_x ? r.x : last_x;
      if (!(p2.x > x)) x = p2.x;
      last_x = x;
      // y is mapped back from the normalised range.
      AppendPair(this, x, r.y * scale + offset);
    }
  }
  AppendPair(this, points[n - 1]->posX, points[n - 1]->value);
}

void CAnimCurveChannel::RebuildPoints() {
  cacheCount = 0;
  // Type 1 is catmull-rom and type 2 is bezier; any other value is linear.
  if (curveType == 1) {
    BuildCatmullRomPoints();
  } else if (curveType == 2) {
    BuildBezierPoints();
  } else {
    BuildLinear(this);
  }
  // Raising the channel's stamp to its newest point's stamp marks those changes as built.
  for (int32_t i = 0; i < pointCount; ++i) {
    if (points[i]->changeStamp > changeStamp) changeStamp = points[i]->changeStamp;
  }
}

// An empty cache always needs a build. Otherwise the points are checked at most once per value of
// SequenceChangeCounter.
bool CAnimCurveChannel::NeedsRebuild() {
  if (cacheCount == 0) return true;
  if (refreshStamp >= SequenceChangeCounter) return false;
  bool changed = false;
  for (int32_t i = 0; i < pointCount && !changed; ++i) {
    changed = points[i]->HasChangedSince(changeStamp);
  }
  refreshStamp = SequenceChangeCounter;
  return changed;
}

// Unlike RebuildIfNeeded, this neither checks the counter nor marks the channel changed.
void CAnimCurveChannel::Refresh() {
  for (int32_t i = 0; i < pointCount; ++i) {
    if (points[i]->HasChangedSince(changeStamp)) {
      RebuildPoints();
      return;
    }
  }
}

namespace {

// The demand-driven rebuild of evaluation and sampling. The counter moves
// on past the channel's new stamp: a point changed next takes a later
// stamp, so the rebuild it needs is seen.
void RebuildIfNeeded(CAnimCurveChannel* channel) {
  if (!channel->NeedsRebuild()) return;
  channel->RebuildPoints();
  channel->MarkChanged();
}

}  // namespace

float CAnimCurveChannel::Evaluate(float x) {
  RebuildIfNeeded(this);
  if (cacheCount == 0) return 0.0f;
  if (cacheCount == 1) return cache[1];
  // x is clamped to 0..1 before the search.
  x = x > 0.0f ? x : 0.0f;
  x = x < 1.0f ? x : 1.0f;
  int32_t hi = cacheCount - 1;
  int32_t lo = 0;
  int32_t mid = hi >> 1;
  // This is a binary search for the pair at or below x. With cache x values 0, .25, .5, .75, 1 and
  // x = .6: mid goes 2, then 3 (hi drops to 3), then 2, which equals lo, so it ends. The result
  // lies 40% of the way from the .5 pair to the .75 pair.
  while (mid != 0) {
    if (cache[2 * mid] > x) {
      hi = mid;
    } else {
      lo = mid;
    }
    mid = (hi + lo) >> 1;
    if (mid == lo) break;
  }
  const float* p = cache + 2 * mid;
  const float* q = p + 2;
  // Two pairs with the same x would divide by zero, so the first pair's y is returned.
  if (p[0] == q[0]) return p[1];
  return (x - p[0]) / (q[0] - p[0]) * (q[1] - p[1]) + p[1];
}

// Only the pointer array is freed; the channel objects are not deleted here.
CAnimCurve::~CAnimCurve() {
  MM_Free(name);
  MM_Free(channels);
}

bool CAnimCurve::Mark(uint32_t* bits, int32_t bit_count) {
  if (!KKObjectBase::Mark(bits, bit_count)) return false;
  for (int32_t i = 0; i < channelCount; ++i) QueueChild(channels[i]);
  return true;
}

// The curve leaves the manager's table before the base detaches its weak references.
void CAnimCurve::DetachWeakRefs() {
  SequenceManager::RemoveCurve(this);
  KKObjectBase::DetachWeakRefs();
}

void CAnimCurve::Refresh() {
  // The stamp is taken before the loop, so every channel is tested against the curve's stamp from
  // before this call. The points are not checked here.
  const int32_t stamp = changeStamp;
  for (int32_t i = 0; i < channelCount; ++i) {
    CAnimCurveChannel* channel = channels[i];
    if (channel != nullptr && channel->HasChangedSince(stamp) && channel->changeStamp > changeStamp) {
      changeStamp = channel->changeStamp;
    }
  }
}

// curve_channel must be below channelCount. Each cached pair maps to (x_scale·x + x_offset,
// y_scale·y): offset 10, x scale 30 and y scale 1 turn (.5, 2) into (25, 2).
void CAnimCurve::AppendChannelPoints(CSequenceParameterTrack* track, int32_t curve_channel,
                                     int32_t track_channel, float x_offset, float x_scale,
                                     float y_scale) {
  CAnimCurveChannel* channel = channels[curve_channel];
  RebuildIfNeeded(channel);
  for (int32_t i = 0; i < channel->cacheCount; ++i) {
    float* pair = track->AddChannelPoint(track_channel);
    pair[0] = x_scale * channel->cache[2 * i] + x_offset;
    pair[1] = y_scale * channel->cache[2 * i + 1];
  }
}

CAnimCurve* AnimCurve_LoadEmbedded(SequenceCursor* cursor, bool in_table) {
  // A 4-byte field is skipped before the channel count.
  cursor->Skip(4, "embedded curve past the chunk");
  const int32_t count = cursor->I32("embedded curve past the chunk");
  if (cursor->Failed()) return nullptr;
  CAnimCurve* curve = in_table ? SequenceManager::CreateCurve() : new CAnimCurve();
  if (curve == nullptr) {
    cursor->fault = "no slot for an embedded curve";
    return nullptr;
  }
  // A channel fault is left in the cursor for the caller, and the partly filled curve is still
  // returned.
  LoadChannels(cursor, curve, count);
  return curve;
}

bool AnimCurve_Load(const DataImage& image, uint64_t body, uint64_t length) {
  SequenceCursor head = SequenceCursor_At(image, body, body + length);
  head.Skip(4, "chunk too short");
  const int32_t count = head.I32("chunk too short");
  // The chunk holds one 4-byte record offset per curve.
  if (!head.CountFits(count, 4, "curve count past the chunk")) {
    return DataFile_Reject("ACRV", "%s", head.fault);
  }
  // Keys name these curves by their place in the chunk: curves owned by
  // tracks read earlier (a sprite's own sequence) make way for them.
  if (!SequenceManager::ReserveCurveSlots(count)) {
    return DataFile_Reject("ACRV", "no slots for %d curves", count);
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = head.U32("");
    SequenceCursor cursor = SequenceCursor_At(image, record, body + length);
    // Offsets are positions in the whole image; zero or one before the chunk is refused.
    if (record == 0 || record < body) cursor.fault = "curve record outside the chunk";
    const uint32_t name = cursor.U32("curve record past the chunk");
    cursor.Skip(4, "curve record past the chunk");
    const int32_t channels = cursor.I32("curve record past the chunk");
    const char* text = cursor.Text(name, "curve name outside the file");
    if (cursor.Failed()) return DataFile_Reject("ACRV", "curve %d: %s", i, cursor.fault);
    CAnimCurve* curve = SequenceManager::CreateCurve();
    // Each curve must land in the slot matching its place in the chunk, since keys refer to it by
    // that index.
    if (curve == nullptr || curve->index != i) {
      return DataFile_Reject("ACRV", "no slot for curve %d", i);
    }
    if (text != nullptr) curve->name = String_Duplicate(text);
    // The curve is marked as coming from the game data.
    curve->fromGameData = true;
    if (!LoadChannels(&cursor, curve, channels)) {
      return DataFile_Reject("ACRV", "curve %d: %s", i, cursor.fault);
    }
  }
  return true;
}

bool AnimCurve_Exists(int32_t index) { return AnimCurve_Get(index) != nullptr; }

const char* AnimCurve_GetName(int32_t index) {
  CAnimCurve* curve = AnimCurve_Get(index);
  return curve != nullptr ? curve->name : nullptr;
}

int32_t AnimCurve_FindByName(const char* name) {
  if (name == nullptr) return -1;
  // The scan follows slot order and returns the first curve with that name, by its own index. A
  // null name gives -1.
  for (int32_t i = 0; i < g_CurveTable.slotCount; ++i) {
    auto* curve = static_cast<CAnimCurve*>(g_CurveTable.slots[i]);
    if (curve != nullptr && curve->name != nullptr && std::strcmp(curve->name, name) == 0) {
      return curve->index;
    }
  }
  return -1;
}
