// The per-frame lists of crossed event keyframes that playback gathers and
// delivers: message events by layer element, moments by sequence instance,
// sprite message events by id. They keep their storage from frame to frame.
#pragma once

#include <cstdint>

class CSequenceInstance;
class KKObjectBase;

struct SequencePendingEvent {
  KKObjectBase* keyframe;
  union {
    int32_t id;
    CSequenceInstance* instance;
  };
};

struct SequencePendingList {
  SequencePendingEvent* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

extern SequencePendingList PendingMessageEvents;
extern SequencePendingList PendingMoments;
extern SequencePendingList PendingSpriteEvents;

// Append; the capacity doubles, from 1, when full.
void PendingMessageEvents_Add(KKObjectBase* keyframe, int32_t element_id);
void PendingMoments_Add(KKObjectBase* keyframe, CSequenceInstance* instance);
void PendingSpriteEvents_Add(KKObjectBase* keyframe, int32_t id);

// The three lists' storage goes.
void SequencePendingEvents_Free();
