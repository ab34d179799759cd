// The keyframe data of each track kind: one key per channel of a keyframe
// (a sprite, a sound, a value with an optional curve, a text, event
// names...). Keys mark the curves and sequences they name by index.
#pragma once

#include <cstdint>

#include "runner/sequences/sequence_base.h"

class CAnimCurve;

class CTrackKeyBase : public CSequenceBaseClass {
 public:
  CTrackKeyBase() { object_kind = SEQUENCE_KIND_KEY; }

  int32_t channel = -1;
};

class CAudioTrackKey : public CTrackKeyBase {
 public:
  int32_t soundIndex = -1;
  int32_t emitterIndex = -1;
  int32_t playbackMode = 0;
};

class CBoolTrackKey : public CTrackKeyBase {
 public:
  bool value = false;
};

// The value's curve: one in the curve table by index, or one of the key's
// own.
class CCurveKeyBase : public CTrackKeyBase {
 public:
  bool Mark(uint32_t* bits, int32_t bit_count) override;

  int32_t hasEmbeddedCurve = 0;
  int32_t curveIndex = -1;
  CAnimCurve* embeddedCurve = nullptr;
};

class CColorTrackKey : public CCurveKeyBase {
 public:
  int32_t colour = -1;
};

class CRealTrackKey : public CCurveKeyBase {
 public:
  float value = 0.0f;
};

class CGraphicTrackKey : public CTrackKeyBase {
 public:
  int32_t spriteIndex = -1;
};

class CInstanceTrackKey : public CTrackKeyBase {
 public:
  int32_t objectIndex = -1;
};

class CMessageEventKey : public CTrackKeyBase {
 public:
  ~CMessageEventKey() override;

  int32_t eventCount = 0;
  char** events = nullptr;  // owned texts
};

class CMomentEventKey : public CTrackKeyBase {
 public:
  ~CMomentEventKey() override;

  char* eventName = nullptr;  // owned
};

class CSequenceTrackKey : public CTrackKeyBase {
 public:
  bool Mark(uint32_t* bits, int32_t bit_count) override;

  int32_t sequenceIndex = -1;
};

class CSpriteFramesTrackKey : public CTrackKeyBase {
 public:
  int32_t imageIndex = 0;
};

class CStringTrackKey : public CTrackKeyBase {
 public:
  ~CStringTrackKey() override;

  char* value = nullptr;  // owned
};
