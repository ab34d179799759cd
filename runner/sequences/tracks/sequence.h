// Sequences and sequence instances. A sequence holds its top-level tracks
// (the track added last in front), its message-event and moment stores and
// its event functions; a sequence instance plays one on a layer element and
// keeps, by evaluation path, the voices and emitters its audio keys started
// and the instances its instance keys created.
#pragma once

#include <cstdint>

#include "runner/sequences/tracks/chash_map.h"
#include "runner/sequences/tracks/eval_path.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence_base.h"

class CSequenceBaseTrack;
class TrackEvalNode;

class CSequence : public CSequenceBaseClass {
 public:
  CSequence();
  ~CSequence() override;

  bool Mark(uint32_t* bits, int32_t bit_count) override;
  // Puts a track at the front of the top-level list.
  void AddTrack(CSequenceBaseTrack* track);

  int32_t index = 0;
  char* name = nullptr;  // owned
  int32_t loopMode = 0;
  float playbackSpeed = 30.0f;
  int32_t playbackSpeedType = 0;
  float length = 0.0f;
  float xOrigin = 0.0f;
  float yOrigin = 0.0f;
  float volume = 1.0f;
  bool fromGameData = false;
  CKeyFrameStore<CMessageEventKey>* messageEventKeyframes = nullptr;
  CKeyFrameStore<CMomentEventKey>* momentKeyframes = nullptr;
  CSequenceBaseTrack* firstTrack = nullptr;
  CSequenceBaseTrack* lastTrack = nullptr;
  int32_t eventFunctionCount = 0;
  CHashMap<int32_t, int32_t> eventFunctions;
};

struct SequenceSoundEntry {
  int32_t voice = -1;
  int32_t direction = 1;
  int32_t emitter = -1;
};

struct SequenceInstanceEntry {
  CInstanceTrackKey* key = nullptr;
  int32_t overrideObject = -1;
  int32_t instanceId = -1;
  uint8_t owned = 0;  // 1 when the sequence created the instance
};

using SequenceSoundTable = CHashMap<EvalPath, SequenceSoundEntry>;
using SequenceInstanceTable = CHashMap<EvalPath, SequenceInstanceEntry>;

class CSequenceInstance : public CSequenceBaseClass {
 public:
  CSequenceInstance();
  ~CSequenceInstance() override;

  // Its sequence, its evaluation nodes and the instances it names.
  bool Mark(uint32_t* bits, int32_t bit_count) override;
  // Stops the sounds still playing and frees the sound table, then
  // detaches weak references.
  void DetachWeakRefs() override;

  int32_t index = -1;
  TrackEvalNode* firstActiveTrack = nullptr;
  int32_t sequenceIndex = -1;
  float headPosition = 0.0f;
  float lastHeadPosition = 0.0f;
  float headDirection = 1.0f;
  float speedScale = 1.0f;
  float volume = 1.0f;
  bool paused = false;
  bool finished = false;
  bool instancesCreated = false;
  bool wrappedThisFrame = false;
  int32_t elementId = -1;
  SequenceSoundTable soundTable;
  SequenceInstanceTable instanceTable;
};
