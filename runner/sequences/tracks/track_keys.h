// The keyframe data of each track kind: one key per channel of a keyframe
// (a sprite, a sound, a value with an optional curve, a text, event
// names...). Keys mark the curves and sequences they name by index.
#pragma once

#include <cstdint>

#include "runner/sequences/tracks/sequence_base.h"
#include "runner/sequences/tracks/sequence_script.h"

class CAnimCurve;

class CTrackKeyBase : public CSequenceBaseClass {
 public:
  CTrackKeyBase() {
    object_kind = SEQUENCE_KIND_KEY;
    SequenceScript_Bind(this, SEQUENCE_SCRIPT_KEY);
  }

  int32_t channel = -1;
};

class CAudioTrackKey : public CTrackKeyBase {
 public:
  CAudioTrackKey() { SequenceScript_Bind(this, SEQUENCE_SCRIPT_AUDIO_KEY); }
  int32_t soundIndex = -1;
  int32_t emitterIndex = -1;
  int32_t playbackMode = 0;
};

class CBoolTrackKey : public CTrackKeyBase {
 public:
  CBoolTrackKey() { SequenceScript_Bind(this, SEQUENCE_SCRIPT_BOOL_KEY); }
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
  CColorTrackKey() { SequenceScript_Bind(this, SEQUENCE_SCRIPT_COLOUR_KEY); }
  int32_t colour = -1;
};

class CRealTrackKey : public CCurveKeyBase {
 public:
  CRealTrackKey() { SequenceScript_Bind(this, SEQUENCE_SCRIPT_REAL_KEY); }
  float value = 0.0f;
};

class CGraphicTrackKey : public CTrackKeyBase {
 public:
  CGraphicTrackKey() { SequenceScript_Bind(this, SEQUENCE_SCRIPT_GRAPHIC_KEY); }
  int32_t spriteIndex = -1;
};

class CInstanceTrackKey : public CTrackKeyBase {
 public:
  CInstanceTrackKey() { SequenceScript_Bind(this, SEQUENCE_SCRIPT_INSTANCE_KEY); }
  int32_t objectIndex = -1;
};

class CMessageEventKey : public CTrackKeyBase {
 public:
  CMessageEventKey() { SequenceScript_Bind(this, SEQUENCE_SCRIPT_MESSAGE_EVENT_KEY); }
  ~CMessageEventKey() override;

  int32_t eventCount = 0;
  char** events = nullptr;  // owned texts
};

// Bound as the base class; scripts store its function in "event".
class CMomentEventKey : public CTrackKeyBase {
 public:
  CMomentEventKey();
  ~CMomentEventKey() override;

  char* eventName = nullptr;  // owned
};

class CSequenceTrackKey : public CTrackKeyBase {
 public:
  CSequenceTrackKey() { SequenceScript_Bind(this, SEQUENCE_SCRIPT_SEQUENCE_KEY); }
  bool Mark(uint32_t* bits, int32_t bit_count) override;

  int32_t sequenceIndex = -1;
};

class CSpriteFramesTrackKey : public CTrackKeyBase {
 public:
  CSpriteFramesTrackKey() { SequenceScript_Bind(this, SEQUENCE_SCRIPT_SPRITE_FRAMES_KEY); }
  int32_t imageIndex = 0;
};

class CStringTrackKey : public CTrackKeyBase {
 public:
  CStringTrackKey() { SequenceScript_Bind(this, SEQUENCE_SCRIPT_STRING_KEY); }
  ~CStringTrackKey() override;

  char* value = nullptr;  // owned
};
