// Graphic, audio and instance track evaluation, and the start-up walks of
// a sequence instance.
#include "runner/sequences/tracks/sequence_track_eval.h"

#include <algorithm>
#include <cmath>

#include "runner/core/foundation/gc.h"
#include "runner/render/matrix.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_audio.h"
#include "runner/sequences/tracks/sequence_eval_stack.h"
#include "runner/sequences/tracks/sequence_evaluate.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_playback.h"
#include "runner/sequences/tracks/sequence_state_tables.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/sequences/tracks/track_eval_node.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/instance_create.h"
#include "runner/world/rooms/layer.h"
#include "runner/world/rooms/run_state.h"

namespace {

// Bits of a node's valueFlags that DriveInstance tests one at a time. kRotation and
// kColourMultiply each have two bits set, and either bit is enough to pass the test.
constexpr uint32_t kPosition = 0x4000, kRotation = 0x80100, kScale = 0x8000,
                   kColourMultiply = 0x100400, kImageSpeed = 0x20000, kImageIndex = 0x40000;

// Follows the track's link chain to the store actually used. The dynamic_cast yields null when
// there is no store or it holds another key type, so each caller's null check covers both cases.
template <typename Key>
CKeyFrameStore<Key>* StoreOf(CSequenceBaseTrack* track) {
  return dynamic_cast<CKeyFrameStore<Key>*>(track->ResolveKeyframeStore());
}

// Calls visit(index, keyframe, key) for every occupied key of every
// keyframe, the keyframe and the key on the evaluation path meanwhile.
template <typename Key, typename Visit>
void ForEachKeyOnPath(CKeyFrameStore<Key>* store, Visit visit) {
  // keyframeCount and keyframeArray are read afresh on each pass, so changes made by a visit are
  // seen by later iterations.
  for (int32_t i = 0; i < store->keyframeCount; ++i) {
    Keyframe<Key>* k = store->keyframeArray[i];
    // on_keyframe stays alive over the whole channel loop, so every key of this keyframe runs
    // under the same keyframe entry.
    EvalPathEntry on_keyframe(k);
    CHashMap<int32_t, Key*>* map = k->channels;
    for (int32_t b = 0; map != nullptr && b < map->size; ++b) {
      // Empty buckets and buckets whose key pointer is null are skipped without entering the path.
      if (map->buckets[b].hash == 0 || map->buckets[b].value == nullptr) continue;
      Key* key = map->buckets[b].value;
      EvalPathEntry on_key(key);
      visit(i, k, key);
      map = k->channels;  // script code run by the visit may have changed it
    }
  }
}

uint8_t ColourByte(float value) { return uint8_t(int32_t(std::trunc(value)) & 0xFF); }

// Each property is written only when the node animates it or the element reports a change to it;
// otherwise the instance keeps its current value. A null element counts as no changes, a white
// blend and alpha 1.
void DriveInstance(CInstance* instance, const CLayerSequenceElement* element,
                   const TrackEvalNode* node, float x, float y, float angle, float xscale,
                   float yscale) {
  const uint32_t flags = node->valueFlags;
  const uint32_t changed = element != nullptr ? element->changed : 0;
  const CLayer* layer = element != nullptr ? element->layer : nullptr;
  // A layer with any non-zero offset forces the position write even when nothing animates
  // position.
  const bool layer_offset = layer != nullptr && (layer->x_offset != 0.0f || layer->y_offset != 0.0f);
  if ((flags & kPosition) != 0 || (changed & SEQUENCE_CHANGED_POSITION) != 0 || layer_offset) {
    instance->SetPosition(x, y);
  }
  if ((flags & kRotation) != 0 || (changed & SEQUENCE_CHANGED_ANGLE) != 0) {
    instance->SetImageAngle(angle);
  }
  if ((flags & kScale) != 0 || (changed & SEQUENCE_CHANGED_SCALE) != 0) {
    instance->SetImageXScale(xscale);
    instance->SetImageYScale(yscale);
  }
  const int32_t blend = element != nullptr ? element->blend : -1;
  const float alpha = element != nullptr ? element->alpha : 1.0f;
  // Only the low 24 bits count, so a blend of -1 (no element) is white and skips the tint.
  const bool white = (uint32_t(blend) & 0xFFFFFFu) == 0xFFFFFFu;
  if ((flags & kColourMultiply) != 0 || !white || alpha != 1.0f) {
    uint32_t packed = 0;
    // Channel c uses byte c of both the packed result and the blend. For example, a multiplier of
    // 0.5 with a white blend gives 127.5, which ColourByte truncates to 127.
    for (int32_t c = 0; c < 3; ++c) {
      float value = node->colourMultiply[c] * 255.0f;
      if (!white) value *= float((uint32_t(blend) >> (8 * c)) & 0xFFu) / 255.0f;
      packed |= uint32_t(ColourByte(value)) << (8 * c);
    }
    instance->image_blend = packed;
    // The fourth multiplier scales the element's alpha.
    instance->image_alpha = alpha * node->colourMultiply[3];
    // The simple-draw flag is recomputed from the instance's current scale, angle, blend and
    // alpha, and only when the colour branch runs.
    const bool simple = instance->image_xscale == 1.0f && instance->image_yscale == 1.0f &&
                        instance->image_angle == 0.0f && instance->image_blend == 0xFFFFFFu &&
                        instance->image_alpha == 1.0f;
    if (simple) {
      instance->instance_flags |= INSTANCE_FLAG_SIMPLE_DRAW;
    } else {
      instance->instance_flags &= ~INSTANCE_FLAG_SIMPLE_DRAW;
    }
  }
  // Image speed and index are copied only when the node animates them; the element has no say
  // here.
  if ((flags & kImageSpeed) != 0) instance->image_speed = node->imagespeed;
  if ((flags & kImageIndex) != 0) instance->image_index = node->imageindex;
}

// Layer -1 means no layer, so the instance is created at depth 0. Both calls create at 0,0 and
// pass the owning sequence instance on.
CInstance* CreateFor(CSequenceInstance* owner, int32_t object, int32_t layer) {
  if (layer == -1) return Instance_CreateDepth(object, 0.0f, 0.0f, 0, owner);
  return Instance_CreateLayer(object, 0.0f, 0.0f, layer, owner);
}

// Handles three cases for the key occurrence at the current path. When the object matches (all
// objects, or the key's object), any existing entry is dropped, destroying the instance it
// created. It is replaced by the replacement: below 10000 an object to create later (owned), from
// 10000 on an existing instance id (not owned). When there is an entry but no match, a pending
// override object gets its instance now. When there is neither, the key's own object is created
// and owned.
void OverrideOrCreate(CSequenceInstance* owner, CInstanceTrackKey* key, int32_t object,
                      int32_t replacement, int32_t layer) {
  SequenceInstanceTable* table = &owner->instanceTable;
  int32_t index = InstanceTable_FindIndexExact(table, SequenceEvalStack_Path());
  if (object == SEQUENCE_OVERRIDE_ALL || object == key->objectIndex) {
    if (index >= 0) {
      const SequenceInstanceEntry old = table->buckets[index].value;
      CInstance* made = old.owned == 1 ? Instance_FindByID(old.instanceId) : nullptr;
      if (made != nullptr) made->Destroy();
      const int32_t by_hash = InstanceTable_FindIndex(table, SequenceEvalStack_Path());
      if (by_hash >= 0) InstanceTable_EraseAt(table, by_hash);
    }
    SequenceInstanceEntry entry;
    entry.key = key;
    if (replacement < SEQUENCE_REPLACEMENT_INSTANCE_FIRST) {
      entry.overrideObject = replacement;
      entry.owned = 1;
    } else {
      entry.instanceId = replacement;
      entry.owned = 0;
    }
    InstanceTable_Insert(table, SequenceEvalStack_Path(), entry);
    return;
  }
  if (index >= 0) {
    SequenceInstanceEntry& entry = table->buckets[index].value;
    // Nothing to do when the entry carries no override object or already names an instance.
    if (entry.overrideObject == -1 || entry.instanceId != -1) return;
    const int32_t override_object = entry.overrideObject;
    CInstance* made = CreateFor(owner, override_object, layer);
    // Creation ran script code, which may have grown the table.
    index = InstanceTable_FindIndexExact(table, SequenceEvalStack_Path());
    // The id is stored only if creation succeeded and the entry is still found after the fresh
    // lookup.
    if (made != nullptr && index >= 0) table->buckets[index].value.instanceId = made->id;
    return;
  }
  CInstance* made = CreateFor(owner, key->objectIndex, layer);
  // When creation fails, no entry is added, so a later walk reaches this branch again.
  if (made == nullptr) return;
  SequenceInstanceEntry entry;
  entry.key = key;
  entry.instanceId = made->id;
  entry.owned = 1;
  InstanceTable_Insert(table, SequenceEvalStack_Path(), entry);
}

// The start-up walk: visit(track) for every instance or audio track, with
// the path as evaluation would build it.
template <typename Visit>
void WalkTracks(CSequenceBaseTrack* first, Visit visit);

// Visits in this order: the track itself, then a clip mask's mask and subject tracks, then each
// nested sequence of its sequence keys, then its sub-tracks.
template <typename Visit>
void WalkTrack(CSequenceBaseTrack* track, Visit visit) {
  EvalPathEntry on_track(track);
  visit(track);
  if (track->trackType == TRACK_TYPE_CLIP_MASK) {
    auto* clip = static_cast<CSequenceClipMaskTrack*>(track);
    if (clip->maskTrack != nullptr) WalkTrack(clip->maskTrack, visit);
    if (clip->subjectTrack != nullptr) WalkTrack(clip->subjectTrack, visit);
  } else if (track->trackType == TRACK_TYPE_SEQUENCE) {
    if (auto* store = StoreOf<CSequenceTrackKey>(track)) {
      ForEachKeyOnPath(store, [&](int32_t, Keyframe<CSequenceTrackKey>*, CSequenceTrackKey* key) {
        // -1 marks a key with no sequence.
        if (key->sequenceIndex == -1) return;
        CSequence* nested = Sequence_Get(key->sequenceIndex);
        // A sequence that nests itself is walked once per path.
        if (nested == nullptr || Sequence_IsOnEvalPath(nested)) return;
        // The nested sequence stays on the path while its tracks are walked, which is what lets
        // Sequence_IsOnEvalPath stop recursion into it.
        EvalPathEntry on_sequence(nested);
        WalkTracks(nested->firstTrack, visit);
      });
    }
  }
  WalkTracks(track->firstSubTrack, visit);
}

// Siblings follow next until null.
template <typename Visit>
void WalkTracks(CSequenceBaseTrack* first, Visit visit) {
  for (CSequenceBaseTrack* track = first; track != nullptr; track = track->next) {
    WalkTrack(track, visit);
  }
}

}  // namespace

// The angle comes from elements 0 and 1 through atan2, turned from radians to degrees and negated.
// The scales are the lengths of elements 0,1 and 4,5. A negative determinant of that 2x2 part
// means the matrix is mirrored. Example: m[0]=1, m[5]=-1 and the rest 0 give angle 0 and
// determinant -1. With rotation 0 the angle already matches, so yscale becomes -1; with rotation
// 90 the angle becomes -180 and xscale -1.
void Sequence_DecomposeMatrix(const Matrix* matrix, float rotation, float* angle, float* xscale,
                              float* yscale) {
  const float* m = matrix->m;
  *angle = float(std::atan2(m[1], m[0]) * -57.2957763671875);
  *xscale = std::sqrt(m[0] * m[0] + m[1] * m[1]);
  *yscale = std::sqrt(m[4] * m[4] + m[5] * m[5]);
  if (m[5] * m[0] - m[4] * m[1] < 0.0f) {
    if (std::fabs(*angle - rotation) > 0.0001f) {
      *angle -= 180.0f;
      *xscale = -*xscale;
    } else {
      *yscale = -*yscale;
    }
  }
}

void Sequence_EvaluateGraphicTrack(CSequenceGraphicTrack* track, TrackEvalNode* node,
                                   CSequenceInstance* instance, float head, float previous_head,
                                   float direction, float length) {
  // -1 is the result whenever the function returns early.
  node->result.spriteIndex = -1;
  auto* store = StoreOf<CGraphicTrackKey>(track);
  if (store == nullptr) return;
  // The index of the keyframe under the head, or below 0 when none covers it.
  const int32_t active = store->FindKeyframeIndex(head, length);
  if (active < 0) return;
  CGraphicTrackKey* key = Keyframe_GetFirstChannel(store->keyframeArray[active]);
  InstanceSprite sprite{};
  if (key == nullptr || !g_InstanceSpriteServices.find(key->spriteIndex, &sprite)) return;
  node->result.spriteIndex = key->spriteIndex;
  // Sprite origins are added to the node's origin unless bit 0x01 (x) or 0x02 (y) of ownValueFlags
  // is set.
  if ((node->ownValueFlags & 0x01) == 0) node->xorigin += float(sprite.x_origin);
  if ((node->ownValueFlags & 0x02) == 0) node->yorigin += float(sprite.y_origin);

  auto* own = static_cast<CSequence*>(g_InstanceSpriteServices.sequence(key->spriteIndex));
  // Message events are collected only for a sprite that has a sequence and at least two frames,
  // and only when there is a sequence instance.
  if (own == nullptr || sprite.frame_count < 2 || instance == nullptr) return;
  Sequence_CollectGraphicSpriteEvents(node, track, instance, float(g_FramesPerSecond), head,
                                      previous_head, direction, own,
                                      store->keyframeArray[active], store);
}

void Sequence_CollectGraphicSpriteEvents(TrackEvalNode* node, CSequenceGraphicTrack*,
                                         CSequenceInstance* instance, float frame_rate,
                                         float head, float previous_head, float direction,
                                         CSequence* own, Keyframe<CGraphicTrackKey>* active,
                                         CKeyFrameStore<CGraphicTrackKey>* store) {
  const int32_t found = store->FindKeyframeIndex(head, own->length);
  if (found < 0) return;
  const float key_frame = active->frame;
  const float key_length = store->GetKeyframeLength(found, own->length);
  // Other speed types count the sprite sequence's frames per frame of this
  // sequence.
  float ratio = own->playbackSpeedType == 0 ? 1.0f : own->playbackSpeed;
  // Bit 0x04 of ownValueFlags lets the node's image speed scale the ratio as well.
  if ((node->ownValueFlags & 0x04) != 0) ratio *= node->imagespeed;
  // The range runs from the previous head to the head, each taken into the
  // sprite sequence's time the same way.
  auto local_time = [&](float at) {
    // Each head is clamped to the key's span, measured from the span's start and scaled. Example:
    // a key at frame 10 lasting 5 frames with ratio 2 turns head 12 into 4. Head 20 is clamped to
    // 15 and gives 10. The result is then passed through Sequence_WrapHeadPosition for the sprite
    // sequence.
    float t = (std::min(std::max(at, key_frame), key_frame + key_length) - key_frame) * ratio;
    // The wrap direction comes from the order of the two heads, not from the direction argument.
    float d = previous_head > head ? -1.0f : 1.0f;
    bool finished = false;
    bool wrapped = false;
    Sequence_WrapHeadPosition(own, &t, &d, &finished, &wrapped);
    return t;
  };
  // Only a sprite sequence whose first track is a sprite-frames track has events to collect.
  if (own->firstTrack == nullptr || own->firstTrack->trackType != TRACK_TYPE_SPRITE_FRAMES) return;
  Sequence_CollectSpriteMessageEvents(own, instance->index, frame_rate, own->playbackSpeed,
                                      direction, local_time(previous_head), local_time(head));
}

void Sequence_EvaluateAudioTrack(CSequence* sequence, CSequenceInstance* instance,
                                 TrackEvalNode* node, const Matrix* matrix,
                                 CSequenceBaseTrack* track, float head, float previous_head,
                                 float direction) {
  // -1 in both fields when no key plays this frame.
  node->result.audio.emitterIndex = -1;
  node->result.audio.voice = -1;
  auto* store = StoreOf<CAudioTrackKey>(track);
  if (store == nullptr) return;
  // The emitter sits at the matrix translation.
  const float x = matrix->m[12];
  const float y = matrix->m[13];
  // Gain is the product of the instance, node and sequence volumes; for example 0.5, 0.8 and 1
  // give 0.4.
  const float gain = instance->volume * node->gain * sequence->volume;
  const float pitch = node->pitch;
  int32_t active = store->FindKeyframeIndex(head, sequence->length);
  // A finished or paused instance, or an invisible track, leaves no keyframe active, so every
  // voice is stopped below.
  if (instance->finished || instance->paused || !track->IsVisible()) active = -1;
  SequenceSoundTable* table = &instance->soundTable;
  ForEachKeyOnPath(store, [&](int32_t i, Keyframe<CAudioTrackKey>* k, CAudioTrackKey* key) {
    // Entries are made by SequenceInstance_CreateAudioEmitters; a key occurrence without one plays
    // nothing.
    const int32_t index = SoundTable_FindIndex(table, SequenceEvalStack_Path());
    if (index < 0) return;
    SequenceSoundEntry& e = table->buckets[index].value;
    // Keys of every other keyframe lose their voice, so only the active keyframe's keys sound.
    if (i != active) {
      if (e.voice != -1) {
        g_SequenceAudio.stop_sound(e.voice);
        e.voice = -1;
      }
      return;
    }
    // A voice carries on only when its stored direction has the sign of the current direction and
    // the head actually moved that way. A reversal, a head that did not move, or a jump against
    // the direction restarts it.
    const bool playing_on = e.voice != -1 && float(e.direction) * direction > 0.0f &&
                            (head - previous_head) * float(e.direction) > 0.0f;
    if (!playing_on) {
      if (e.voice != -1) g_SequenceAudio.stop_sound(e.voice);
      e.voice = -1;
      // The direction is truncated to an int, so 1.0 and -1.0 keep their sign.
      e.direction = int32_t(std::trunc(direction));
      e.voice = g_SequenceAudio.play_sound(e.emitter, key->soundIndex, key->playbackMode == 0, 1.0);
      // The start offset is the number of frames already played. Forward, it runs from the
      // keyframe start to the head; backward, from the head to the keyframe's last frame, never
      // below 0. Example: a keyframe at 10 lasting 20 with the head at 15 gives 5 forward and 14
      // backward; at a rate of 2 these become 2.5 and 7.
      float offset = e.direction > 0 ? head - k->frame
                                     : std::max(0.0f, k->length - 1.0f + k->frame - head);
      const float rate = sequence->playbackSpeed * instance->speedScale;
      if (rate > 0.0f) offset /= rate;
      if (e.voice != -1) g_SequenceAudio.set_track_position(e.voice, offset);
    }
    // Gain, pitch and position are refreshed every frame while the voice plays.
    if (e.voice != -1) g_SequenceAudio.set_emitter(e.emitter, e.voice, gain, pitch, x, y);
    node->result.audio.emitterIndex = e.emitter;
    node->result.audio.voice = e.voice;
  });
}

void Sequence_EvaluateInstanceTrack(CLayerSequenceElement* element, CSequence* sequence,
                                    CSequenceInstance* instance, TrackEvalNode* node,
                                    const Matrix* matrix, CSequenceBaseTrack* track, float head) {
  // -4 stays as the result unless an active key has a live instance.
  node->result.instanceId = -4;
  auto* store = StoreOf<CInstanceTrackKey>(track);
  if (store == nullptr) return;
  const float* m = matrix->m;
  float angle = 0.0f, xscale = 1.0f, yscale = 1.0f;
  // The decomposition is done once and shared by every key occurrence.
  Sequence_DecomposeMatrix(matrix, node->rotation, &angle, &xscale, &yscale);
  const int32_t active = store->FindKeyframeIndex(head, sequence->length);
  ForEachKeyOnPath(store, [&](int32_t i, Keyframe<CInstanceTrackKey>*, CInstanceTrackKey*) {
    SequenceInstanceTable* table = &instance->instanceTable;
    // The lookup is exact, so each occurrence drives only the instance made for its own path.
    const int32_t index = InstanceTable_FindIndexExact(table, SequenceEvalStack_Path());
    if (index < 0 || table->buckets[index].value.instanceId < 0) return;
    CInstance* driven = Instance_FindByID(table->buckets[index].value.instanceId);
    if (driven == nullptr) return;
    // The flag and the back link are set on every evaluation, active or not, so the instance stays
    // tied to this sequence instance.
    driven->instance_flags |= INSTANCE_FLAG_IN_SEQUENCE;
    driven->sequence_instance = instance;
    GC_WriteBarrier(driven, instance);
    // Instances of inactive keyframes are hidden, not destroyed.
    if (i != active) {
      driven->instance_flags &= ~INSTANCE_FLAG_VISIBLE;
      return;
    }
    node->result.instanceId = driven->id;
    driven->instance_flags |= INSTANCE_FLAG_VISIBLE;
    DriveInstance(driven, element, node, m[12], m[13], angle, xscale, yscale);
  });
}

// Only instance tracks are handled, and keys whose objectIndex is -1 make nothing.
void SequenceInstance_CreateInstances(CSequenceInstance* instance, CSequenceBaseTrack* first,
                                      int32_t object, int32_t replacement, int32_t layer) {
  WalkTracks(first, [&](CSequenceBaseTrack* track) {
    if (track->trackType != TRACK_TYPE_INSTANCE) return;
    auto* store = StoreOf<CInstanceTrackKey>(track);
    if (store == nullptr) return;
    ForEachKeyOnPath(store, [&](int32_t, Keyframe<CInstanceTrackKey>*, CInstanceTrackKey* key) {
      if (key->objectIndex == -1) return;
      OverrideOrCreate(instance, key, object, replacement, layer);
    });
  });
}

// A key occurrence is skipped when it has no sound, already has an entry, or the emitter cannot be
// made (-1); every other one gets a fresh emitter and a table entry.
void SequenceInstance_CreateAudioEmitters(CSequenceInstance* instance, CSequenceBaseTrack* first) {
  WalkTracks(first, [&](CSequenceBaseTrack* track) {
    if (track->trackType != TRACK_TYPE_AUDIO) return;
    auto* store = StoreOf<CAudioTrackKey>(track);
    if (store == nullptr) return;
    ForEachKeyOnPath(store, [&](int32_t, Keyframe<CAudioTrackKey>*, CAudioTrackKey* key) {
      if (key->soundIndex == -1) return;
      if (SoundTable_FindIndex(&instance->soundTable, SequenceEvalStack_Path()) >= 0) return;
      const int32_t emitter = g_SequenceAudio.create_emitter();
      if (emitter == -1) return;
      SequenceSoundEntry entry;
      entry.emitter = emitter;
      SoundTable_Insert(&instance->soundTable, SequenceEvalStack_Path(), entry);
    });
  });
}
