// TrackEvalNode: the evaluated state of one track for one sequence
// instance, kept in a tree that mirrors the tracks evaluated.
#pragma once

#include <cstdint>

#include "runner/sequences/tracks/sequence_base.h"
#include "runner/sequences/tracks/sequence_script.h"

class CSequence;
class CSequenceBaseTrack;

class TrackEvalNode : public CSequenceBaseClass {
 public:
  TrackEvalNode() {
    object_kind = SEQUENCE_KIND_EVAL_NODE;
    SequenceScript_Bind(this, SEQUENCE_SCRIPT_EVAL_NODE);
  }

  // The track; a nested-sequence track's node also keeps its sequence.
  bool Mark(uint32_t* bits, int32_t bit_count) override;

  CSequenceBaseTrack* track = nullptr;
  float matrix[16] = {};
  float lastHeadPosition = -1.0f;
  uint8_t ownValueFlags = 0;
  uint32_t onceAppliedMask = 0;
  uint32_t valueFlags = 0;
  float posx = 0.0f;
  float posy = 0.0f;
  float rotation = 0.0f;
  float scalex = 1.0f;
  float scaley = 1.0f;
  float colourMultiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float colourAdd[4] = {};
  float xorigin = 0.0f;
  float yorigin = 0.0f;
  float gain = 1.0f;
  float pitch = 1.0f;
  float falloff = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float imageindex = 0.0f;
  float imagespeed = 1.0f;
  // What the track kind's evaluation produced.
  union {
    int32_t spriteIndex;
    struct {
      int32_t emitterIndex;
      int32_t voice;
    } audio;
    int32_t instanceId;
    struct {
      CSequence* sequence;
      int32_t index;
    } nested;
  } result = {};
  TrackEvalNode* next = nullptr;
  TrackEvalNode* parent = nullptr;
  TrackEvalNode* firstChild = nullptr;
};
