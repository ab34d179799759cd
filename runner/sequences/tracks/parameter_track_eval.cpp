// The values of real and colour tracks: their per-channel point lists built
// from plain keys and curve keys, the lookup of a channel at a head, and
// the sprite-frames track's image index.
#include <cmath>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/sequences/tracks/anim_curve.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_tracks.h"

namespace {

// New channels have no list yet (count -1); channel c's list is emptied.
void StartChannel(CSequenceParameterTrack* track, int32_t c) {
  // Grows the three parallel arrays to c + 1 entries. New channels get a count of -1, meaning
  // never built, which EvaluateChannel uses to tell unused channels from built ones. Existing
  // point blocks and capacities are kept.
  if (c >= track->channelCount) {
    const uint64_t n = uint64_t(c) + 1;
    track->channelPoints = static_cast<float**>(MM_ReAlloc(track->channelPoints, n * sizeof(float*)));
    track->channelPointCount =
        static_cast<int32_t*>(MM_ReAlloc(track->channelPointCount, n * sizeof(int32_t)));
    track->channelPointCapacity =
        static_cast<int32_t*>(MM_ReAlloc(track->channelPointCapacity, n * sizeof(int32_t)));
    for (int32_t i = track->channelCount; i <= c; ++i) {
      track->channelPoints[i] = nullptr;
      track->channelPointCount[i] = -1;
      track->channelPointCapacity[i] = 0;
    }
    track->channelCount = c + 1;
  }
  // A count of 0 empties channel c but keeps its block for the rebuild.
  track->channelPointCount[c] = 0;
}

void AddPoint(CSequenceParameterTrack* track, int32_t c, float time, float value) {
  // Points are stored as interleaved (time, value) pairs, the layout that EvaluateChannel bisects.
  float* pair = track->AddChannelPoint(c);
  pair[0] = time;
  pair[1] = value;
}

// The byte of a colour channel: 0 alpha, 1 red, 2 green, 3 blue.
constexpr int32_t kColourShift[4] = {24, 0, 8, 16};

float KeyValue(const CRealTrackKey* key, int32_t) { return key->value; }
float KeyValue(const CColorTrackKey* key, int32_t c) {
  // A colour of 0x80000000 on channel 0 shifts by 24, giving 128 / 255, about 0.5.
  return float((uint32_t(key->colour) >> kColourShift[c]) & 0xFFu) / 255.0f;
}

// Both parameter tracks build alike; the colour track ends its plain spans
// one frame earlier, scales curve values by 1/255 and reads channels 0-3.
template <typename Key>
void BuildPoints(CSequenceParameterTrack* track, int32_t c, float length, bool colour) {
  // The channel is emptied before any early return, so a colour channel above 3, or a track
  // without a store of this key class, ends with no points.
  StartChannel(track, c);
  if (colour && c > 3) return;
  auto* store = dynamic_cast<CKeyFrameStore<Key>*>(track->ResolveKeyframeStore());
  if (store == nullptr) return;
  const float end = length + 1.0f;
  const float inset = colour ? 1.0f : 0.0f;
  const int32_t n = store->keyframeCount;
  for (int32_t i = 0; i < n; ++i) {
    Keyframe<Key>* k = store->keyframeArray[i];
    Keyframe<Key>* next = i + 1 < n ? store->keyframeArray[i + 1] : nullptr;
    Key* key = Keyframe_FindKey(k, c);
    // A keyframe without a key for this channel falls back to its first key. Real tracks ignore
    // such plain fallbacks, while colour tracks use them.
    const bool fallback = key == nullptr;
    if (fallback) key = Keyframe_GetFirstChannel(k);
    if (key == nullptr) continue;
    const bool plain = key->curveIndex == -1 && key->hasEmbeddedCurve == 0;
    if (plain) {
      if (fallback && !colour) continue;
      const float value = KeyValue(key, c);
      AddPoint(track, c, k->frame, value);
      // A plain key holds its value to the end of its span: at frame 10 with length 5, a real
      // track gets points at 10 and 15 and a colour track at 10 and 14. A stretching key runs to
      // the next keyframe, and the last one to length + 1. A span of one frame or less adds no end
      // point.
      if (!k->stretch) {
        if (k->length > 1.0f) AddPoint(track, c, k->frame + k->length - inset, value);
      } else if (next != nullptr) {
        if (next->frame > k->frame + 1.0f) AddPoint(track, c, next->frame - inset, value);
      } else if (end - k->frame > 1.0f) {
        AddPoint(track, c, end, value);
      }
      continue;
    }
    // Curve keys sample over a whole-frame span: the truncated length, or for a stretch the gap to
    // the next keyframe, or to length + 1 for the last. The span stays at the length when the next
    // frame is not later.
    float span = std::trunc(k->length);
    if (k->stretch) {
      if (next == nullptr) {
        if (end <= 0.0f) continue;
        span = end - k->frame;
      } else if (next->frame > k->frame) {
        span = next->frame - k->frame;
      }
      span = std::trunc(span);
    }
    CAnimCurve* curve = key->hasEmbeddedCurve != 0 ? key->embeddedCurve : AnimCurve_Get(key->curveIndex);
    if (curve == nullptr) {
      DebugOutputConsole->Output("Could not find anim curve.\n");
      continue;
    }
    if (curve->channelCount <= 0) continue;
    // A curve with fewer channels than c feeds c from its last channel, so a one-channel curve
    // supplies all four colour channels.
    const int32_t channel = c < curve->channelCount ? c : curve->channelCount - 1;
    curve->AppendChannelPoints(track, channel, c, k->frame, span, colour ? 1.0f / 255.0f : 1.0f);
  }
}

}  // namespace

void CSequenceRealTrack::BuildChannelPoints(int32_t channel, float length) {
  BuildPoints<CRealTrackKey>(this, channel, length, false);
}

void CSequenceColorTrack::BuildChannelPoints(int32_t channel, float length) {
  BuildPoints<CColorTrackKey>(this, channel, length, true);
}

bool CSequenceParameterTrack::EvaluateChannel(int32_t c, float head, float length, float* out) {
  if (out == nullptr || c < 0) return false;
  // A channel that was never built, or is empty, is rebuilt on every call. Otherwise the keys are
  // checked at most once per value of SequenceChangeCounter.
  bool rebuild = c >= channelCount || channelPointCount[c] <= 0;
  if (!rebuild && refreshStamp < SequenceChangeCounter) {
    refreshStamp = SequenceChangeCounter;
    rebuild = HasKeysChangedSince(changeStamp);
  }
  if (rebuild) {
    const int32_t channels = channelCount > c + 1 ? channelCount : c + 1;
    // A rebuild redoes every channel that has a list, plus c, plus any index up to c not yet
    // allocated. It then raises changeStamp to the keys' stamp.
    for (int32_t i = 0; i < channels; ++i) {
      if (i >= channelCount || channelPointCount[i] != -1 || i == c) BuildChannelPoints(i, length);
    }
    const int32_t keys = GetKeysChangeStamp();
    if (keys > changeStamp) changeStamp = keys;
  }
  const int32_t n = channelPointCount[c];
  if (n <= 0) return false;
  const float* points = channelPoints[c];
  // Before the first point, or after the last, the value is clamped to that end's value.
  if (head < points[0]) {
    *out = points[1];
    return true;
  }
  if (head > points[2 * (n - 1)]) {
    *out = points[2 * (n - 1) + 1];
    return true;
  }
  // Bisection for the last point whose time is at or below head; points at 0 and 10 with head 4
  // give low = 0.
  int32_t low = 0;
  int32_t high = n;
  int32_t probe = n / 2;
  while (probe != low) {
    if (points[2 * probe] > head) {
      high = probe;
    } else {
      low = probe;
    }
    probe = (low + high) / 2;
  }
  const float* p = points + 2 * low;
  // With interpolation on, the value is linear between that point and the next: values 0 and 1 at
  // times 0 and 10 give 0.4 at head 4. Equal times give the first value.
  if (interpolation != 0 && low + 1 < n) {
    const float dt = p[2] - p[0];
    const float t = dt > 0.0f ? (head - p[0]) / dt : 0.0f;
    *out = (1.0f - t) * p[1] + t * p[3];
  } else {
    *out = p[1];
  }
  return true;
}

bool CSequenceRealTrack::Evaluate(int32_t channel, float head, float length, float* out) {
  if (!IsEnabled() || ResolveKeyframeCount() == 0) return false;
  return EvaluateChannel(channel, head, length, out);
}

bool CSequenceColorTrack::Evaluate(int32_t, float head, float length, uint32_t* out) {
  if (!IsEnabled() || ResolveKeyframeCount() == 0) return false;
  uint32_t bytes[4];
  // A failing channel returns false and leaves out untouched.
  for (int32_t c = 0; c < 4; ++c) {
    float value = 1.0f;
    if (!EvaluateChannel(c, head, length, &value)) return false;
    // A value of 0.5 truncates to byte 127; results of 255 or more, or below 0, become 255.
    const float scaled = std::trunc(value * 255.0f);
    bytes[c] = scaled >= 255.0f || scaled < 0.0f ? 255u : uint32_t(scaled);
  }
  *out = bytes[0] << 24 | bytes[3] << 16 | bytes[2] << 8 | bytes[1];
  return true;
}

float CSequenceSpriteFramesTrack::EvaluateFrame(float t) {
  CKeyFrameStore<CSpriteFramesTrackKey>* store = Store();
  if (store == nullptr) return -1.0f;
  Keyframe<CSpriteFramesTrackKey>* k = nullptr;
  Keyframe<CSpriteFramesTrackKey>* next = nullptr;
  // k and next start null, so a frame no keyframe covers gives null keys and -1.
  store->GetKeyframeAt(t, &k, &next);
  CSpriteFramesTrackKey* key = Keyframe_GetFirstChannel(k);
  if (key == nullptr) return -1.0f;
  const float a = float(key->imageIndex);
  CSpriteFramesTrackKey* next_key = Keyframe_GetFirstChannel(next);
  // With a next keyframe, the image index is interpolated over the gap: index 2 at frame 0 and
  // index 6 at frame 10 give 4 at t = 5.
  if (next_key != nullptr) {
    return a + (t - k->frame) / (next->frame - k->frame) * (float(next_key->imageIndex) - a);
  }
  // Without a next keyframe, the index rises by one over the keyframe's length, with a zero length
  // taken as one frame.
  float end = k->frame + k->length;
  if (end == k->frame) end = k->frame + 1.0f;
  return a + (t - k->frame) / (end - k->frame);
}
