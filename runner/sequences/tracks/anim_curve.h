// Animation curves: a curve holds channels, a channel holds points and the
// cache of (x, y) pairs evaluated from them. A curve in the curve table
// leaves its slot when the collector frees it.
#pragma once

#include <cstdint>

#include "runner/sequences/tracks/sequence_base.h"
#include "runner/sequences/tracks/sequence_script.h"

class CSequenceParameterTrack;
struct DataImage;
struct SequenceCursor;

class CCurvePoint : public CSequenceBaseClass {
 public:
  CCurvePoint() {
    object_kind = SEQUENCE_KIND_POINT;
    SequenceScript_Bind(this, SEQUENCE_SCRIPT_POINT);
  }

  float posX = 0.0f;
  float value = 0.0f;
  float inDx = 0.0f;
  float inDy = 0.0f;
  float outDx = 0.0f;
  float outDy = 0.0f;
};

class CAnimCurveChannel : public CSequenceBaseClass {
 public:
  CAnimCurveChannel() {
    object_kind = SEQUENCE_KIND_CHANNEL;
    SequenceScript_Bind(this, SEQUENCE_SCRIPT_CHANNEL);
  }
  ~CAnimCurveChannel() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  // A point changed after the channel's stamp rebuilds the cache.
  void Refresh() override;

  // The cache is empty, or a point changed since the channel's stamp
  // (asked at most once per value of the change counter).
  bool NeedsRebuild();
  // The cache sampled again by type, then the channel's stamp raised to
  // its points' newest.
  void RebuildPoints();
  void BuildCatmullRomPoints();
  void BuildBezierPoints();
  // A new (x, y) pair at the cache's end, both 0.
  float* AddCachedPoint();
  // The value at x in [0, 1] from the cache; 0 without cached pairs, the
  // one pair's y with one.
  float Evaluate(float x);

  char* name = nullptr;  // owned
  int32_t curveType = 0;
  int32_t iterations = 16;
  int32_t pointCount = 0;
  CCurvePoint** points = nullptr;  // owned array
  int32_t cacheCount = 0;
  int32_t cacheCapacity = 0;
  float* cache = nullptr;  // (x, y) pairs
};

class CAnimCurve : public CSequenceBaseClass {
 public:
  CAnimCurve() {
    object_kind = SEQUENCE_KIND_CURVE;
    SequenceScript_Bind(this, SEQUENCE_SCRIPT_CURVE);
  }
  ~CAnimCurve() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  // Leaves the curve table, then detaches weak references.
  void DetachWeakRefs() override;
  // The newest change among the channels.
  void Refresh() override;

  // The channel's cache, x scaled and offset and y scaled, onto the end of
  // the track's point list of that channel.
  void AppendChannelPoints(CSequenceParameterTrack* track, int32_t curve_channel,
                           int32_t track_channel, float x_offset, float x_scale, float y_scale);

  int32_t index = -1;
  char* name = nullptr;  // owned
  int32_t channelCount = 0;
  CAnimCurveChannel** channels = nullptr;  // owned array
  bool fromGameData = false;
};

// The ACRV chunk: one curve per record, in the curve table; false (named
// in the load error) for a chunk whose counts, records or texts do not lie
// inside it and the image.
bool AnimCurve_Load(const DataImage& image, uint64_t body, uint64_t length);
// One embedded curve record at the cursor (moved past it): in the curve
// table or free-standing; null, the cursor's fault set, for a malformed one.
CAnimCurve* AnimCurve_LoadEmbedded(SequenceCursor* cursor, bool in_table);

bool AnimCurve_Exists(int32_t index);
// Null for a missing curve or one without a name.
const char* AnimCurve_GetName(int32_t index);
// The index of the first named curve in slot order with exactly that name;
// -1 when none.
int32_t AnimCurve_FindByName(const char* name);
