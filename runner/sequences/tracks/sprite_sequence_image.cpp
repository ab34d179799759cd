// The image advance of instances whose sprite carries a sequence of its own.
#include "runner/sequences/tracks/sprite_sequence_image.h"

#include <algorithm>
#include <cmath>

#include "runner/base/frame_timer.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_playback.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/rooms/layer_index.h"
#include "runner/world/rooms/room.h"

namespace {

constexpr int32_t kAnimationEnd = 7;
// Closer than this to the frame at the head, the image is the head's own.
constexpr float kImageTolerance = 0.00001f;

CSequence* OwnSequence(int32_t sprite) {
  return static_cast<CSequence*>(g_InstanceSpriteServices.sequence(sprite));
}

CSequenceSpriteFramesTrack* FramesTrack(const CSequence* sequence) {
  CSequenceBaseTrack* first = sequence->firstTrack;
  if (first == nullptr || first->trackType != TRACK_TYPE_SPRITE_FRAMES) return nullptr;
  return static_cast<CSequenceSpriteFramesTrack*>(first);
}

// The frames track's keyframes; null without any.
CKeyFrameStore<CSpriteFramesTrackKey>* FrameKeys(CSequenceSpriteFramesTrack* track) {
  CKeyFrameStore<CSpriteFramesTrackKey>* store = track != nullptr ? track->Store() : nullptr;
  return store != nullptr && store->keyframeCount > 0 ? store : nullptr;
}

// The head an image index set by script code stands for: the index over
// the sprite's frames picks a place among the keys, and every whole turn
// of the frames adds the keys' whole span. False for a sprite without
// frames or an index that is no number.
bool HeadForImage(CKeyFrameStore<CSpriteFramesTrackKey>* keys, float image_index, float frames,
                  float* head) {
  if (!(frames > 0.0f)) return false;
  const float q = image_index / frames;
  if (!std::isfinite(q)) return false;
  const int32_t n = keys->keyframeCount;
  const Keyframe<CSpriteFramesTrackKey>* last = keys->keyframeArray[n - 1];
  float turns = std::trunc(q);
  float fraction = q - turns;
  if (fraction < 0.0f) {
    fraction += 1.0f;
    turns -= 1.0f;
  }
  const float k = float(n) * fraction;
  const int32_t i = std::clamp(int32_t(std::trunc(k)), 0, n - 1);
  const Keyframe<CSpriteFramesTrackKey>* key = keys->keyframeArray[i];
  *head = (k - std::trunc(k)) * key->length + key->frame + (last->frame + last->length) * turns;
  return true;
}

// The sequence's frames per game frame; false when it counts per second
// and the frame timer has no rate yet.
bool SpeedPerFrame(const CSequence* sequence, float* speed) {
  *speed = sequence->playbackSpeed;
  if (sequence->playbackSpeedType != 0) return true;
  const double rate = FrameTimer_GetFPS(&g_FrameTimer);
  if (!(rate > 0.0)) return false;
  *speed = float(double(*speed) / rate);
  return true;
}

}  // namespace

bool SpriteSequence_FramesHead(CSequence* sequence, float image_index, float* head) {
  CKeyFrameStore<CSpriteFramesTrackKey>* keys =
      sequence != nullptr ? FrameKeys(FramesTrack(sequence)) : nullptr;
  if (keys == nullptr || !std::isfinite(image_index)) return false;
  const float k = Sequence_FModPositive(image_index, float(keys->keyframeCount));
  const int32_t i = std::clamp(int32_t(std::trunc(k)), 0, keys->keyframeCount - 1);
  const Keyframe<CSpriteFramesTrackKey>* key = keys->keyframeArray[i];
  *head = (k - std::trunc(k)) * key->length + key->frame;
  return true;
}

bool SpriteSequence_SpriteFramesHead(int32_t sprite, float image_index, float* head) {
  return SpriteSequence_FramesHead(OwnSequence(sprite), image_index, head);
}

void SpriteSequence_SetHead(CInstance* instance, CSequence* sequence, float head, bool fire) {
  instance->sequence_head_previous = instance->sequence_head;
  const float step = instance->image_speed * instance->sequence_head_direction;
  float direction = step;
  bool finished = false;
  bool wrapped = false;
  Sequence_WrapHeadPosition(sequence, &head, &direction, &finished, &wrapped);
  // A ping-pong turn gives the way the head now moves; the instance keeps
  // it relative to its image speed.
  if (direction != step) {
    instance->sequence_head_direction = instance->image_speed < 0.0f ? -direction : direction;
  }
  instance->sequence_head = head;
  if (CSequenceSpriteFramesTrack* frames = FramesTrack(sequence)) {
    instance->image_index = frames->EvaluateFrame(head);
  }
  float speed = 0.0f;
  if (fire && sequence->playbackSpeed != 0.0f && g_CurrentRoom != nullptr && step != 0.0f &&
      SpeedPerFrame(sequence, &speed)) {
    // The sprite's events are an instance's only through its layer element.
    if (CLayerInstanceElement* element = LayerIndex_InstanceElement(g_CurrentRoom, instance->id)) {
      // The step's size scales the sequence's speed to this frame's move.
      Sequence_CollectSpriteMessageEvents(sequence, element->id,
                                          float(FrameTimer_GetFPS(&g_FrameTimer)),
                                          std::fabs(step), step < 0.0f ? -1.0f : 1.0f,
                                          instance->sequence_head_previous, head);
    }
  }
  if (wrapped) Event_Perform(instance, instance, EVENT_OTHER, kAnimationEnd);
}

bool SpriteSequence_AdvanceImage(CInstance* instance) {
  CSequence* sequence = OwnSequence(instance->sprite_index);
  if (sequence == nullptr) return false;
  if (CKeyFrameStore<CSpriteFramesTrackKey>* keys = FrameKeys(FramesTrack(sequence))) {
    // Script code set the index: the head goes where the index stands.
    const float at_head = FramesTrack(sequence)->EvaluateFrame(instance->sequence_head);
    float head = 0.0f;
    if (std::fabs(instance->image_index - at_head) > kImageTolerance &&
        HeadForImage(keys, instance->image_index, instance->GetSpriteFrameCount(), &head)) {
      SpriteSequence_SetHead(instance, sequence, head, false);
    }
  }
  float speed = 0.0f;
  if (!SpeedPerFrame(sequence, &speed)) return true;
  const float head = instance->sequence_head +
                     instance->image_speed * instance->sequence_head_direction * speed;
  SpriteSequence_SetHead(instance, sequence, head, true);
  return true;
}
