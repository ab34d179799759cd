// The playhead of layer sprite elements whose sprite carries a sequence.
#include "runner/sequences/tracks/layer_sprite_sequence.h"

#include <cmath>

#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_playback.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/rooms/layer.h"

namespace {

CSequence* OwnSequence(int32_t sprite) {
  return static_cast<CSequence*>(g_InstanceSpriteServices.sequence(sprite));
}

// The first track's keys when it is a frames track; null otherwise.
CKeyFrameStore<CSpriteFramesTrackKey>* FrameKeys(const CSequence* sequence) {
  CSequenceBaseTrack* first = sequence != nullptr ? sequence->firstTrack : nullptr;
  if (first == nullptr || first->trackType != TRACK_TYPE_SPRITE_FRAMES) return nullptr;
  return static_cast<CSequenceSpriteFramesTrack*>(first)->Store();
}

}  // namespace

int32_t LayerSpriteSequence_FrameKeyCount(int32_t sprite) {
  const CKeyFrameStore<CSpriteFramesTrackKey>* keys = FrameKeys(OwnSequence(sprite));
  return keys != nullptr ? keys->keyframeCount : 0;
}

void LayerSpriteSequence_FrameKey(int32_t sprite, int32_t k, float* frame, float* length) {
  *frame = 0.0f;
  *length = 0.0f;
  const CSequence* sequence = OwnSequence(sprite);
  CKeyFrameStore<CSpriteFramesTrackKey>* keys = FrameKeys(sequence);
  if (keys == nullptr || k < 0 || k >= keys->keyframeCount) return;
  *frame = keys->keyframeArray[k]->frame;
  *length = keys->GetKeyframeLength(k, sequence->length);
}

bool LayerSpriteSequence_Advance(CLayerSpriteElement* element, double fps) {
  const CSequence* sequence = OwnSequence(element->sprite_index);
  if (sequence == nullptr) return false;
  float speed = 0.0f;
  int32_t kind = 0;
  if (!g_InstanceSpriteServices.playback(element->sprite_index, &speed, &kind)) return true;
  // A per-second speed moves nothing before the frame rate is known.
  if (kind == 0) {
    if (!(fps > 0.0)) return true;
    speed = float(double(speed) / fps);
  }
  const float step = element->image_speed * element->playhead_direction;
  const float previous = element->playhead;
  float head = previous + speed * step;
  float direction = step;
  bool finished = false;
  bool wrapped = false;
  Sequence_WrapHeadPosition(sequence, &head, &direction, &finished, &wrapped);
  // A ping-pong turn gives the way the playhead now moves; the element
  // keeps it relative to its image speed.
  if (direction != step) {
    element->playhead_direction = element->image_speed < 0.0f ? -direction : direction;
  }
  element->playhead = head;
  if (CKeyFrameStore<CSpriteFramesTrackKey>* keys = FrameKeys(sequence);
      keys != nullptr && keys->keyframeCount > 0) {
    const int32_t k = keys->FindKeyframeIndex(head, sequence->length);
    const CSpriteFramesTrackKey* key =
        k >= 0 ? Keyframe_GetFirstChannel(keys->keyframeArray[k]) : nullptr;
    element->image_index = key != nullptr ? float(key->imageIndex) : -1.0f;
  }
  if (step != 0.0f && speed != 0.0f) {
    // The step's size scales the sequence's own speed to this frame's move.
    Sequence_CollectSpriteMessageEvents(sequence, element->id, float(fps), std::fabs(step),
                                        step < 0.0f ? -1.0f : 1.0f, previous, head);
  }
  return true;
}
