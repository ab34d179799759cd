// Animation curves: a curve holds channels, a channel holds points and the
// cache of (x, y) pairs evaluated from them. A curve in the curve table
// leaves its slot when the collector frees it.
#pragma once

#include <cstdint>

#include "runner/sequences/sequence_base.h"

class CCurvePoint : public CSequenceBaseClass {
 public:
  CCurvePoint() { object_kind = SEQUENCE_KIND_POINT; }

  float posX = 0.0f;
  float value = 0.0f;
  float inDx = 0.0f;
  float inDy = 0.0f;
  float outDx = 0.0f;
  float outDy = 0.0f;
};

class CAnimCurveChannel : public CSequenceBaseClass {
 public:
  CAnimCurveChannel() { object_kind = SEQUENCE_KIND_CHANNEL; }
  ~CAnimCurveChannel() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;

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
  CAnimCurve() { object_kind = SEQUENCE_KIND_CURVE; }
  ~CAnimCurve() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  // Leaves the curve table, then detaches weak references.
  void DetachWeakRefs() override;
  // The newest change among the channels.
  void Refresh() override;

  int32_t index = -1;
  char* name = nullptr;  // owned
  int32_t channelCount = 0;
  CAnimCurveChannel** channels = nullptr;  // owned array
  bool fromGameData = false;
};
