// Graphic, audio and instance tracks: their evaluators (the sprite under
// the head and its sprite's message events; voices started, restarted and
// moved on per-key emitters; the instances the sequence drives), and the
// start-up walks that make a sequence instance's instances and emitters.
#pragma once

#include <cstdint>

class CGraphicTrackKey;
class CSequence;
template <typename Key>
class CKeyFrameStore;
template <typename Key>
class Keyframe;
class CSequenceBaseTrack;
class CSequenceGraphicTrack;
class CSequenceInstance;
class TrackEvalNode;
struct CLayerSequenceElement;
struct Matrix;

// Object override: every object (-3) or none (-1).
constexpr int32_t SEQUENCE_OVERRIDE_ALL = -3;
constexpr int32_t SEQUENCE_OVERRIDE_NONE = -1;
// Replacements from this value on are instance ids, below it object indices.
constexpr int32_t SEQUENCE_REPLACEMENT_INSTANCE_FIRST = 10000;

// The angle (degrees) and scales of a world matrix for an instance; a
// mirrored matrix turns by 180 with x mirrored, unless the node's own
// rotation already is that angle, when y is mirrored instead.
void Sequence_DecomposeMatrix(const Matrix* matrix, float rotation, float* angle, float* xscale,
                              float* yscale);

void Sequence_EvaluateGraphicTrack(CSequenceGraphicTrack* track, TrackEvalNode* node,
                                   CSequenceInstance* instance, float head, float previous_head,
                                   float direction, float length);
// The sprite's own message events over the part of its sequence that the
// graphic key's span played between the two heads.
void Sequence_CollectGraphicSpriteEvents(TrackEvalNode* node, CSequenceGraphicTrack* track,
                                         CSequenceInstance* instance, float frame_rate,
                                         float head, float previous_head, float direction,
                                         CSequence* own, Keyframe<CGraphicTrackKey>* active,
                                         CKeyFrameStore<CGraphicTrackKey>* store);
void Sequence_EvaluateAudioTrack(CSequence* sequence, CSequenceInstance* instance,
                                 TrackEvalNode* node, const Matrix* matrix,
                                 CSequenceBaseTrack* track, float head, float previous_head,
                                 float direction);
void Sequence_EvaluateInstanceTrack(CLayerSequenceElement* element, CSequence* sequence,
                                    CSequenceInstance* instance, TrackEvalNode* node,
                                    const Matrix* matrix, CSequenceBaseTrack* track, float head);

// Walks the track list (clip masks, nested sequences and sub-tracks too)
// as evaluation would, creating or overriding the instances of instance
// keys: object (-1 none, -3 all, else an object index) is replaced by
// `replacement` (an object index, or an instance id from 10000 on); layer
// -1 creates at depth 0. The caller has the sequence on the path.
void SequenceInstance_CreateInstances(CSequenceInstance* instance, CSequenceBaseTrack* first,
                                      int32_t object, int32_t replacement, int32_t layer);
// Gives every audio key occurrence without one an emitter and a sound
// table entry.
void SequenceInstance_CreateAudioEmitters(CSequenceInstance* instance, CSequenceBaseTrack* first);
