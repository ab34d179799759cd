// Sequence playback: the frame's update, loop modes, crossed events and
// their delivery, event members, pause and resume.
#include "runner/sequences/tracks/sequence_playback.h"

#include <cmath>
#include <vector>

#include "runner/base/frame_timer.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/structs/js_function.h"
#include "runner/ds/ds_entry.h"
#include "runner/render/matrix.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/pending_events.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_audio.h"
#include "runner/sequences/tracks/sequence_evaluate.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_track_eval.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_list_walk.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room.h"

namespace {

// The element's placement as a matrix: identity while every value is
// neutral.
void ElementTransform(const CSequence* s, const CLayerSequenceElement* e, Matrix* out) {
  // Layer offsets count as 0 when the element has no layer.
  const float lx = e->layer != nullptr ? e->layer->x_offset : 0.0f;
  const float ly = e->layer != nullptr ? e->layer->y_offset : 0.0f;
  Matrix_SetIdentity(out);
  // The all-neutral case skips building four matrices and three multiplications.
  if (s->xOrigin == 0.0f && s->yOrigin == 0.0f && e->x == 0.0f && e->y == 0.0f &&
      e->angle == 0.0f && e->xscale == 1.0f && e->yscale == 1.0f && lx == 0.0f && ly == 0.0f) {
    return;
  }
  Matrix origin, scale, rotation, translation, a, b;
  Matrix_SetIdentity(&origin);
  origin.m[12] = -s->xOrigin;
  origin.m[13] = -s->yOrigin;
  Matrix_SetIdentity(&scale);
  scale.m[0] = e->xscale;
  scale.m[5] = e->yscale;
  Matrix_BuildRotationZ(&rotation, e->angle);
  Matrix_SetIdentity(&translation);
  translation.m[12] = e->x + lx;
  translation.m[13] = e->y + ly;
  // Combined in the order origin shift, scale, rotation, then translation by element position plus
  // layer offset.
  Matrix_Multiply(&a, &origin, &scale);
  Matrix_Multiply(&b, &a, &rotation);
  Matrix_Multiply(out, &b, &translation);
}

// The pairs of indices the store gives, in delivery order.
template <typename Key, typename Add>
void CollectCrossed(CKeyFrameStore<Key>* store, int32_t loop_mode, float speed, float length,
                    float from, float to, float direction, bool wrapped, Add add) {
  // No keyframes or zero speed gives nothing, which also keeps 1 / speed below from dividing by
  // zero.
  if (store == nullptr || store->keyframeCount == 0 || speed == 0.0f) return;
  // A negative speed is made positive and the direction flipped, so 1 / speed stays positive.
  if (speed < 0.0f) {
    speed = -speed;
    direction = -direction;
  }
  int32_t first[2] = {-1, -1};
  int32_t last[2] = {-1, -1};
  if (!store->FindKeyframesInRange(loop_mode, 1.0f / speed, length, from, to, direction, first,
                                   last, true, wrapped)) {
    return;
  }
  // A range whose first index the store left at -1 is unused.
  for (int32_t r = 0; r < 2; ++r) {
    if (first[r] == -1) continue;
    // Ranges run either way: first 3, last 5 adds keyframes 3, 4, 5; first 5, last 3 adds 5, 4, 3.
    // Out-of-range indices are stepped over without adding, and the loop ends only at last.
    const int32_t step = first[r] <= last[r] ? 1 : -1;
    for (int32_t i = first[r];; i += step) {
      if (i >= 0 && i < store->keyframeCount) add(store->keyframeArray[i]);
      if (i == last[r]) break;
    }
  }
}

float SpeedPerFrame(const CSequence* s, double frame_rate, float scale) {
  float speed = s->playbackSpeed;
  // Type 0 divides by the frame rate: a speed of 30 at 60 fps gives 0.5 a frame; any other type is
  // used as is.
  if (s->playbackSpeedType == 0) speed = float(double(speed) / frame_rate);
  // A scale of exactly 0 leaves the speed unscaled rather than zeroing it.
  if (scale != 0.0f) speed *= scale;
  return speed;
}

void CallMember(KKObjectBase* holder, const char* name, CSequenceInstance* self) {
  RValue* member = holder != nullptr ? holder->FindMemberByName(name) : nullptr;
  // Only a member holding a script reference is called; a null holder, a missing member or any
  // other value does nothing.
  if (member == nullptr || RValue_Kind(member) != KIND_OBJECT || member->obj == nullptr ||
      member->obj->object_kind != OBJECT_KIND_SCRIPTREF) {
    return;
  }
  // The call's own self is the sequence instance.
  auto* method = static_cast<CScriptRef*>(member->obj);
  RValue_Free(&method->bound_self);
  RValue_SetReal(&method->bound_self, 0.0);
  RValue function = *member;  // the holder keeps the reference alive meanwhile
  RValue result{};
  JS_CallMethodValue(JS_AsSelf(self), &result, &function, 0, nullptr);
  // The call's return value is discarded.
  RValue_Free(&result);
}

// The member name looked up on the sequence for an event pair, or null for a pair without one;
// step numbers 0, 1, 2 give step, begin step and end step.
const char* MemberName(int32_t type, int32_t number) {
  switch (type) {
    case EVENT_CREATE: return number == 0 ? "event_create" : nullptr;
    case EVENT_DESTROY: return number == 0 ? "event_destroy" : nullptr;
    case EVENT_CLEANUP: return number == 0 ? "event_clean_up" : nullptr;
    case EVENT_STEP:
      return number == 0 ? "event_step" : number == 1 ? "event_step_begin"
                                        : number == 2 ? "event_step_end" : nullptr;
    case EVENT_OTHER:
      return number == 75 ? "event_async_system"
                          : number == 76 ? "event_broadcast_message" : nullptr;
    default: return nullptr;
  }
}

constexpr int32_t kBroadcastMessage = 76;

// Each instance the walk visits is both self and other of the broadcast-message event.
void PerformBroadcast(CInstance* instance, void*) {
  Event_Perform(instance, instance, EVENT_OTHER, kBroadcastMessage);
}

// Each entry read afresh: delivery may append to the list.
void Broadcast(SequencePendingList* list, const char* event_type) {
  for (int32_t e = 0; e < list->count; ++e) {
    const SequencePendingEvent entry = list->items[e];
    auto* keyframe = static_cast<Keyframe<CMessageEventKey>*>(entry.keyframe);
    // Only the first channel's key carries the messages; one map and one delivery round is made
    // per message.
    CMessageEventKey* key = Keyframe_GetFirstChannel(keyframe);
    for (int32_t m = 0; key != nullptr && m < key->eventCount; ++m) {
      // While the sequence members and then the instances' broadcast-message events run,
      // g_AsyncLoad holds a three-pair map of event_type, element_id and message.
      g_AsyncLoad = DsMap_CreateWithPairs(3, "event_type", 0.0, event_type, "element_id",
                                          double(entry.id), static_cast<const char*>(nullptr), "message", 0.0,
                                          key->events[m]);
      Sequence_DispatchEvent(g_CurrentRoom, EVENT_OTHER, kBroadcastMessage);
      EventList_Walk(EVENT_OTHER, kBroadcastMessage, CreationStamp_Take(), true, PerformBroadcast,
                     nullptr);
      // Destroyed only if no handler set g_AsyncLoad to -1, then reset so no later reader sees a
      // destroyed map.
      if (g_AsyncLoad != -1) {
        DsMap_Destroy(g_AsyncLoad);
        g_AsyncLoad = -1;
      }
      // Fetched again after each delivery, since handlers may have changed the keyframe's channel.
      key = Keyframe_GetFirstChannel(keyframe);
    }
  }
}

bool InstanceTableHolds(const CSequenceInstance* instance) {
  const SequenceSlotTable& table = g_SequenceManager.instances;
  // Compares pointers only and never reads through the entry, so a removed instance can be tested.
  for (int32_t i = 0; i < table.slotCount; ++i) {
    if (table.slots[i] == instance) return true;
  }
  return false;
}

}  // namespace

float Sequence_FModPositive(float value, float divisor) {
  // A non-positive or NaN divisor returns the value unchanged.
  if (!(divisor > 0.0f)) return value;
  float r = std::fmod(value, divisor);
  // fmod keeps the sign of the value, so a negative remainder is shifted up: fmod(-7, 5) is -2,
  // giving 3.
  if (r < 0.0f) r += divisor;
  // A tiny negative value can round up to exactly divisor after the shift; that maps to 0, keeping
  // the result in [0, divisor).
  return r < divisor ? r : 0.0f;
}

// *finished is reset on entry but *wrapped is only ever set true, so the caller starts it false;
// head and direction are read and written back.
void Sequence_WrapHeadPosition(const CSequence* sequence, float* head, float* direction,
                               bool* finished, bool* wrapped) {
  *finished = false;
  if (sequence == nullptr) return;
  const float length = sequence->length;
  float h = *head;
  switch (sequence->loopMode) {
    // Mode 0 clamps to [0, length] and finishes only when moving toward the end it hit: length 10,
    // head 10.3 moving forward becomes 10 and finished; moving backward it is clamped but not
    // finished.
    case 0:
      if (h <= 0.0f) {
        h = 0.0f;
        if (*direction < 0.0f) *finished = *wrapped = true;
      } else if (h >= length) {
        h = length;
        if (*direction > 0.0f) *finished = *wrapped = true;
      }
      break;
    // Mode 1 wraps: length 10, head 12.5 becomes 2.5 and wrapped; a length of 0 or less pins the
    // head at 0 without a wrap.
    case 1:
      if (length <= 0.0f) {
        h = 0.0f;
        break;
      }
      if (h < 0.0f || h >= length) *wrapped = true;
      h = Sequence_FModPositive(h, length);
      break;
    // Mode 2 bounces: a negative head is mirrored, a head inside [0, length) keeps its place and
    // direction, and otherwise the parity of whole lengths passed picks the direction.
    case 2: {
      if (length <= 0.0f) {
        h = 0.0f;
        break;
      }
      if (h < 0.0f) {
        h = -h;
      } else if (h < length) {
        break;
      }
      // Length 10: head 13 is one turn, 3 reflected to 7 moving backward; head 23 is two turns, 3
      // moving forward; head -3 becomes 3 moving forward.
      const float turns = std::trunc(h / length);
      h = Sequence_FModPositive(h, length);
      if (std::fmod(turns, 2.0f) != 0.0f) {
        h = length - h;
        *direction = -1.0f;
      } else {
        *direction = 1.0f;
      }
      *wrapped = true;
      break;
    }
    // Other modes leave the head where it is.
    default: break;
  }
  *head = h;
}

void Sequence_CollectMessageEvents(CSequenceInstance* instance, const CSequence* sequence,
                                   int32_t element_id, double frame_rate) {
  // Keyframes crossed between last frame's and this frame's head are queued with the element id
  // for Sequence_BroadcastSequenceEvents.
  CollectCrossed(sequence->messageEventKeyframes, sequence->loopMode,
                 SpeedPerFrame(sequence, frame_rate, instance->speedScale), sequence->length,
                 instance->lastHeadPosition, instance->headPosition, instance->headDirection,
                 instance->wrappedThisFrame,
                 [&](KKObjectBase* k) { PendingMessageEvents_Add(k, element_id); });
}

void Sequence_CollectMoments(CSequenceInstance* instance, const CSequence* sequence, int32_t,
                             double frame_rate) {
  // Moments are queued against the instance, so the element id is unused; Sequence_RunMoments
  // calls them.
  CollectCrossed(sequence->momentKeyframes, sequence->loopMode,
                 SpeedPerFrame(sequence, frame_rate, instance->speedScale), sequence->length,
                 instance->lastHeadPosition, instance->headPosition, instance->headDirection,
                 instance->wrappedThisFrame,
                 [&](KKObjectBase* k) { PendingMoments_Add(k, instance); });
}

void Sequence_CollectSpriteMessageEvents(const CSequence* sequence, int32_t id, float frame_rate,
                                         float speed_scale, float direction, float start,
                                         float end) {
  // The caller gives the span directly and no wrap is reported, so only keyframes the store finds
  // between start and end are queued.
  CollectCrossed(sequence->messageEventKeyframes, sequence->loopMode,
                 SpeedPerFrame(sequence, frame_rate, speed_scale), sequence->length, start, end,
                 direction, false, [&](KKObjectBase* k) { PendingSpriteEvents_Add(k, id); });
}

void Sequence_BroadcastSequenceEvents() { Broadcast(&PendingMessageEvents, "sequence event"); }

void Sequence_BroadcastSpriteEvents() { Broadcast(&PendingSpriteEvents, "sprite event"); }

// Only the count is reset.
void Sequence_ClearSpriteEvents() { PendingSpriteEvents.count = 0; }

void Sequence_RunMoments() {
  for (int32_t e = 0; e < PendingMoments.count; ++e) {
    const SequencePendingEvent entry = PendingMoments.items[e];
    // Entries missing a keyframe or an instance are skipped.
    if (entry.keyframe == nullptr || entry.instance == nullptr) continue;
    // An earlier moment's code may have removed the instance: the list does
    // not keep it alive.
    if (!InstanceTableHolds(entry.instance)) continue;
    CMomentEventKey* key =
        Keyframe_GetFirstChannel(static_cast<Keyframe<CMomentEventKey>*>(entry.keyframe));
    // The key's member named event is called with the sequence instance as self.
    CallMember(key, "event", entry.instance);
  }
}

void Sequence_DispatchEvent(CRoom* room, int32_t type, int32_t number) {
  const char* member = MemberName(type, number);
  // Create, destroy and clean-up go through Sequence_DispatchLifecycleEvent instead; unmapped
  // pairs and a null room do nothing.
  if (room == nullptr || member == nullptr || type == EVENT_CREATE || type == EVENT_DESTROY ||
      type == EVENT_CLEANUP) {
    return;
  }
  // Members may add or remove sequence elements: walk the ids as they were.
  const int32_t count = room->sequence_element_count;
  if (count == 0) return;
  // A member that throws leaves through here: the copy frees itself.
  const std::vector<int32_t> ids(room->sequence_element_ids, room->sequence_element_ids + count);
  for (int32_t i = 0; i < count; ++i) {
    auto* element = static_cast<CLayerSequenceElement*>(
        LayerManager_GetElementById(room, ids[i], nullptr));
    if (element == nullptr || element->kind != LAYER_ELEMENT_SEQUENCE) continue;
    CSequenceInstance* instance = SequenceInstance_Get(element->instance_index);
    // Paused and finished instances get no dispatch, nor do elements whose instance index finds
    // none.
    if (instance == nullptr || instance->paused || instance->finished) continue;
    CSequence* sequence = Sequence_Get(instance->sequenceIndex);
    if (sequence != nullptr) CallMember(sequence, member, instance);
  }
}

void Sequence_DispatchLifecycleEvent(CSequenceInstance* instance, int32_t type, int32_t number) {
  const char* member = MemberName(type, number);
  // Every mapped type but the other events, which Sequence_DispatchEvent delivers room-wide, goes
  // to this one instance.
  if (instance == nullptr || member == nullptr || (type == EVENT_OTHER)) return;
  CSequence* sequence = Sequence_Get(instance->sequenceIndex);
  if (sequence != nullptr) CallMember(sequence, member, instance);
}

void SequenceInstance_SetInstancesControlled(CSequenceInstance* sequence_instance, int32_t mode) {
  // Only mode 0 does anything: it releases every instance this sequence instance controls.
  if (mode != 0) return;
  SequenceInstanceTable& table = sequence_instance->instanceTable;
  for (int32_t i = 0; i < table.size; ++i) {
    const CHashBucket<EvalPath, SequenceInstanceEntry>& bucket = table.buckets[i];
    // Empty buckets and negative ids are skipped, as are ids whose instance no longer exists.
    if (bucket.hash == 0 || bucket.value.instanceId < 0) continue;
    CInstance* instance = Instance_FindByID(bucket.value.instanceId);
    if (instance == nullptr) continue;
    instance->instance_flags &= ~INSTANCE_FLAG_IN_SEQUENCE;
    instance->sequence_instance = nullptr;
    GC_WriteBarrier(instance, nullptr);
  }
}

void SequenceInstance_Pause(CSequenceInstance* instance) {
  // Pausing twice does nothing.
  if (instance->paused) return;
  instance->paused = true;
  SequenceSoundTable& table = instance->soundTable;
  for (int32_t i = 0; i < table.size; ++i) {
    const int32_t voice = table.buckets[i].value.voice;
    if (table.buckets[i].hash == 0 || voice == -1) continue;
    // Each live voice still playing is paused.
    if (!g_SequenceAudio.is_paused(voice)) g_SequenceAudio.pause_sound(voice);
  }
  // Pausing also releases the controlled instances; resuming below touches only the voices.
  SequenceInstance_SetInstancesControlled(instance, 0);
}

void SequenceInstance_Resume(CSequenceInstance* instance) {
  if (!instance->paused) return;
  instance->paused = false;
  SequenceSoundTable& table = instance->soundTable;
  for (int32_t i = 0; i < table.size; ++i) {
    const int32_t voice = table.buckets[i].value.voice;
    if (table.buckets[i].hash == 0 || voice == -1) continue;
    // Only voices still paused are resumed.
    if (g_SequenceAudio.is_paused(voice)) g_SequenceAudio.resume_sound(voice);
  }
}

void Sequence_UpdateAll(CRoom* room) {
  // Both lists are emptied at the start of every update, even with no room, so last frame's
  // entries are never delivered again.
  PendingMessageEvents.count = 0;
  PendingMoments.count = 0;
  if (room == nullptr) return;
  const double frame_rate = FrameTimer_GetFPS(&g_FrameTimer);
  // Create events of instances made here may add or remove sequence
  // elements: walk the ids as they were.
  // Script code that throws leaves through here: the copy frees itself.
  const int32_t count = room->sequence_element_count;
  const std::vector<int32_t> ids(room->sequence_element_ids, room->sequence_element_ids + count);
  for (int32_t i = 0; i < count; ++i) {
    auto* element = static_cast<CLayerSequenceElement*>(
        LayerManager_GetElementById(room, ids[i], nullptr));
    if (element == nullptr || element->kind != LAYER_ELEMENT_SEQUENCE) continue;
    CSequenceInstance* instance = SequenceInstance_Get(element->instance_index);
    if (instance == nullptr) continue;
    // An element marked changed is always processed; otherwise a finished instance, or a paused
    // one whose instances exist, is skipped.
    if (element->changed == 0 &&
        (instance->finished || (instance->paused && instance->instancesCreated))) {
      continue;
    }
    instance->wrappedThisFrame = false;
    // Instances and audio emitters are made once, on the element's layer or -1 without one; the
    // flag is set even when the sequence is missing, so creation is not retried.
    if (!instance->instancesCreated) {
      if (CSequence* sequence = Sequence_Get(instance->sequenceIndex)) {
        EvalPathEntry on_path(sequence);
        const int32_t layer = element->layer != nullptr ? element->layer->id : -1;
        SequenceInstance_CreateInstances(instance, sequence->firstTrack, SEQUENCE_OVERRIDE_NONE,
                                         SEQUENCE_OVERRIDE_NONE, layer);
        SequenceInstance_CreateAudioEmitters(instance, sequence->firstTrack);
      }
      instance->instancesCreated = true;
    }
    // Creation ran script code: the element and the instance may be gone.
    element = static_cast<CLayerSequenceElement*>(LayerManager_GetElementById(room, ids[i], nullptr));
    // Skipped when the element is gone or now points at another instance.
    if (element == nullptr || SequenceInstance_Get(element->instance_index) != instance) continue;
    CSequence* sequence = Sequence_Get(instance->sequenceIndex);
    if (sequence == nullptr) continue;
    EvalPathEntry on_path(sequence);
    // The last position is taken before the advance so evaluation and events see this frame's
    // span.
    instance->lastHeadPosition = instance->headPosition;
    if (!instance->paused && !instance->finished) {
      float speed = sequence->playbackSpeed;
      if (sequence->playbackSpeedType == 0) speed = float(double(speed) / frame_rate);
      // head = scale * direction * per-frame speed + last: speed 30 of type 0 at 60 fps, scale 1,
      // direction 1 and last 4 give 4.5. Paused or finished heads do not move.
      instance->headPosition =
          instance->speedScale * instance->headDirection * speed + instance->lastHeadPosition;
    }
    bool finished_now = false;
    bool wrapped = false;
    // The wrap may clamp, wrap or bounce the head and flip the direction before evaluation uses
    // them.
    Sequence_WrapHeadPosition(sequence, &instance->headPosition, &instance->headDirection,
                              &finished_now, &wrapped);
    instance->wrappedThisFrame = wrapped;
    Matrix transform;
    ElementTransform(sequence, element, &transform);
    const SequenceEvalLevel level{element, sequence, instance, &instance->firstActiveTrack,
                                  instance, nullptr};
    // Evaluated even while paused or finished, so the tracks show the held position.
    Sequence_Evaluate(level, &transform, sequence->firstTrack, instance->headPosition,
                      instance->lastHeadPosition, instance->headDirection, false);
    // Events and moments are queued only while playing.
    if (!instance->paused && !instance->finished) {
      Sequence_CollectMessageEvents(instance, sequence, element->id, frame_rate);
      Sequence_CollectMoments(instance, sequence, element->id, frame_rate);
    }
    // Finishing releases the controlled instances; finished takes this frame's result, so it
    // clears whenever the wrap reports no finish.
    if (finished_now) SequenceInstance_SetInstancesControlled(instance, 0);
    instance->finished = finished_now;
    // Clearing changed lets the skip test above apply again next frame.
    element->changed = 0;
  }
  // Messages are broadcast before moments run, both after every element has been updated.
  Sequence_BroadcastSequenceEvents();
  Sequence_RunMoments();
}
