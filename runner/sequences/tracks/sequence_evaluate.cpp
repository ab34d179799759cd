// Track evaluation: the walk over a track list, nodes, parameter tracks,
// the local matrix, inheritance from the parent node and nested sequences.
#include "runner/sequences/tracks/sequence_evaluate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/foundation/gc.h"
#include "runner/render/matrix.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_eval_stack.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_object_map.h"
#include "runner/sequences/tracks/sequence_playback.h"
#include "runner/sequences/tracks/sequence_track_eval.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/sequences/tracks/track_eval_node.h"

namespace {

// This bit is cleared from every mask in Sequence_ApplyParameterTracks, so the once-applied memory
// never holds it and an apply-once origin track applies on every changed evaluation.
constexpr uint32_t kOriginBit = 1u << 16;
// These are bits of valueFlags, which KindBits sets per kind. A kind's own bit, 1 << kind, matches
// some of them: kind 5 gives 0x20, which is kGain.
constexpr uint32_t kGain = 0x20, kPitch = 0x40, kFalloff = 0x80, kRotation = 0x80100,
                   kColourAdd = 0x200, kColourMultiply = 0x100400, kPosition = 0x4000,
                   kScale = 0x8000, kOrigin = 0x10000, kImageSpeed = 0x20000,
                   kImageIndex = 0x40000, kWidth = 0x400000, kHeight = 0x800000;

// Tracks in this range are parameters of their owner: Sequence_Evaluate gives them no node, and
// Sequence_ApplyParameterTracks reads only them.
bool IsDataTrack(int32_t type) { return type >= TRACK_TYPE_REAL && type <= TRACK_TYPE_STRING; }

void ToMatrix(const float in[16], Matrix* out) { std::memcpy(out->m, in, sizeof(out->m)); }

void Translation(Matrix* m, float x, float y) {
  Matrix_SetIdentity(m);
  m->m[12] = x;
  m->m[13] = y;
}

// The value bits of a parameter kind; 0 for kinds that write no field.
uint32_t KindBits(int32_t kind) {
  // Kinds 8 and 19 share kRotation, and kinds 10 and 20 share kColourMultiply, so either kind of a
  // pair sets the same bits.
  switch (kind) {
    case 5: return kGain;
    case 6: return kPitch;
    case 7: return kFalloff;
    case 8: case 19: return kRotation;
    case 9: return kColourAdd;
    case 10: case 20: return kColourMultiply;
    case 14: return kPosition;
    case 15: return kScale;
    case 16: return kOrigin;
    case 17: return kImageSpeed;
    case 18: return kImageIndex;
    case 22: return kWidth;
    case 23: return kHeight;
    default: return 0;
  }
}

// out is written only when evaluation succeeds, so a failed track leaves the field as it was.
bool Real(CSequenceBaseTrack* track, int32_t channel, float head, float length, float* out) {
  float value = 0.0f;
  if (!Sequence_EvaluateParameterTrack(track, channel, head, length, &value, nullptr)) return false;
  *out = value;
  return true;
}

// One parameter sub-track into the node; a field keeps its value when the
// track yields none.
void ApplyKind(CSequenceBaseTrack* sub, int32_t kind, float head, float length, TrackEvalNode* n) {
  // Gain, pitch, falloff, image speed and image index need the sub-track itself to be a real
  // track. The other kinds pass any track type on, and the type the link resolves to decides.
  const bool real_track = sub->trackType == TRACK_TYPE_REAL;
  switch (kind) {
    case 5: if (real_track) Real(sub, 0, head, length, &n->gain); break;
    case 6: if (real_track) Real(sub, 0, head, length, &n->pitch); break;
    case 7: if (real_track) Real(sub, 0, head, length, &n->falloff); break;
    case 8: case 19: Real(sub, 0, head, length, &n->rotation); break;
    case 9: case 10: case 20: {
      // Colours are always written: when the track yields nothing, the default unpacks to all 0.0
      // for an add and all 1.0 for a multiply.
      uint32_t colour = kind == 9 ? 0u : 0xFFFFFFFFu;
      Sequence_EvaluateParameterTrack(sub, 0, head, length, nullptr, &colour);
      Colour_Unpack(colour, kind == 9 ? n->colourAdd : n->colourMultiply);
      break;
    }
    case 14:
      Real(sub, 0, head, length, &n->posx);
      Real(sub, 1, head, length, &n->posy);
      break;
    case 15:
      Real(sub, 0, head, length, &n->scalex);
      Real(sub, 1, head, length, &n->scaley);
      break;
    case 16:
      Real(sub, 0, head, length, &n->xorigin);
      Real(sub, 1, head, length, &n->yorigin);
      break;
    case 17:
      if (real_track && sub->IsEnabled()) {
        Real(sub, 0, head, length, &n->imagespeed);
        // Sequence_EvaluateSequenceTrack scales nested heads by imagespeed only while this flag is
        // set, and TrackEvalNode_HasOwnValue reports it for kind 17.
        n->ownValueFlags |= 0x04;
      }
      break;
    case 18:
      if (real_track && sub->IsEnabled()) {
        Real(sub, 0, head, length, &n->imageindex);
        n->ownValueFlags |= 0x08;
      }
      break;
    case 22:
      Real(sub, 0, head, length, &n->width);
      // Width and height are flagged even when the track yields no value.
      n->ownValueFlags |= 0x10;
      break;
    case 23:
      Real(sub, 0, head, length, &n->height);
      n->ownValueFlags |= 0x20;
      break;
    default: break;
  }
}

// A value only the parent set is copied, a value either set is combined, and a value neither set
// is kept. Colour multiply and the real fields multiply, while colour add and image index add:
// node gain 0.5 with parent gain 0.8 gives 0.4. A value only the node set is still combined with
// the parent's field as it stands.
void Inherit(TrackEvalNode* node, const TrackEvalNode* parent) {
  const uint32_t p = parent->valueFlags;
  const uint32_t own = node->valueFlags;
  node->valueFlags = own | p;
  const uint32_t only_parent = p & ~own;
  const uint32_t any = own | p;
  auto pick = [&](uint32_t bits) -> int {
    if ((only_parent & bits) != 0) return 1;  // copy
    return (any & bits) != 0 ? 2 : 0;         // combine
  };
  for (int32_t i = 0; i < 4; ++i) {
    if (int mode = pick(kColourMultiply)) {
      node->colourMultiply[i] = mode == 1 ? parent->colourMultiply[i]
                                          : node->colourMultiply[i] * parent->colourMultiply[i];
    }
    if (int mode = pick(kColourAdd)) {
      node->colourAdd[i] =
          mode == 1 ? parent->colourAdd[i] : node->colourAdd[i] + parent->colourAdd[i];
    }
  }
  struct Field {
    uint32_t bits;
    float TrackEvalNode::*field;
    bool add;
  };
  static constexpr Field kFields[] = {
      {kGain, &TrackEvalNode::gain, false},
      {kPitch, &TrackEvalNode::pitch, false},
      {kFalloff, &TrackEvalNode::falloff, false},
      {kImageSpeed, &TrackEvalNode::imagespeed, false},
      {kImageIndex, &TrackEvalNode::imageindex, true},
  };
  for (const Field& f : kFields) {
    const int mode = pick(f.bits);
    if (mode == 1) {
      node->*f.field = parent->*f.field;
    } else if (mode == 2) {
      node->*f.field = f.add ? node->*f.field + parent->*f.field : node->*f.field * parent->*f.field;
    }
  }
}

// Any other object, or null, gives null; the node then neither inherits from a parent nor is
// shifted by a parent origin.
TrackEvalNode* ParentNode(KKObjectBase* parent) {
  return parent != nullptr && parent->object_kind == SEQUENCE_KIND_EVAL_NODE
             ? static_cast<TrackEvalNode*>(parent)
             : nullptr;
}

// The nested head wrapped by the nested sequence's loop mode; a loop of no
// length keeps the head at 0 rather than dividing by it.
void WrapNestedHead(const CSequence* nested, float* head, float* direction) {
  // Mode 0 clamps to [0, length]. Mode 1 wraps, so length 10 and head 23 give 3. Mode 2 mirrors a
  // negative head and bounces: head 13 is one turn, which is odd, so it becomes 10 - 3 = 7 with
  // direction -1, while head 23 is two turns and gives 3 with direction 1. A head below length
  // keeps its direction.
  const float length = nested->length;
  float h = *head;
  switch (nested->loopMode) {
    case 0:
      h = h <= 0.0f ? 0.0f : std::min(length, h);
      break;
    case 1:
      h = length > 0.0f ? Sequence_FModPositive(h, length) : 0.0f;
      break;
    case 2: {
      if (length <= 0.0f) {
        h = 0.0f;
        break;
      }
      if (h < 0.0f) h = -h;
      if (h < length) break;
      const float turns = std::trunc(h / length);
      h = Sequence_FModPositive(h, length);
      if (std::fmod(turns, 2.0f) != 0.0f) {
        h = length - h;
        *direction = -1.0f;
      } else {
        *direction = 1.0f;
      }
      break;
    }
    default: break;
  }
  *head = h;
}

}  // namespace

// The entry pushes on construction and pops on destruction, so entries nested in one scope leave
// the stack as they found it.
EvalPathEntry::EvalPathEntry(KKObjectBase* object) { Sequence_PushActive(object); }
EvalPathEntry::~EvalPathEntry() { Sequence_PopActive(); }

bool Sequence_IsOnEvalPath(const CSequence* sequence) {
  for (int32_t i = 0; i < SequenceEvalStack.count; ++i) {
    if (SequenceEvalStack.items[i] == sequence) return true;
  }
  return false;
}

// Byte i, counted from the lowest, goes to out[i] scaled to 0..1, so 0x000000FF gives 1, 0, 0, 0.
void Colour_Unpack(uint32_t colour, float out[4]) {
  for (int32_t i = 0; i < 4; ++i) out[i] = float((colour >> (8 * i)) & 0xFFu) / 255.0f;
}

// Nodes persist between evaluations and are matched by their place in the walk. An empty link gets
// a new node whose parent is fixed at that moment, and *slot then moves to the node's next, so the
// following call takes the next node.
TrackEvalNode* TrackEvalNode_Get(KKObjectBase* parent, TrackEvalNode*** slot) {
  TrackEvalNode* node = **slot;
  if (node == nullptr) {
    node = new TrackEvalNode();
    node->parent = ParentNode(parent);
    GC_WriteBarrier(parent, node);
    **slot = node;
  }
  *slot = &node->next;
  return node;
}

// The origin shift, scale, rotation and translation are composed in that order, and node->matrix
// is multiplied by the result. That is why Sequence_Evaluate resets node->matrix to identity
// first.
void TrackEvalNode_BuildMatrix(TrackEvalNode* node) {
  Matrix origin, scale, rotation, translation, a, b, local, current, out;
  if (node->xorigin != 0.0f || node->yorigin != 0.0f) {
    Translation(&origin, -node->xorigin, -node->yorigin);
  } else {
    Matrix_SetIdentity(&origin);
  }
  Matrix_SetIdentity(&scale);
  scale.m[0] = node->scalex;
  scale.m[5] = node->scaley;
  Matrix_BuildRotationZ(&rotation, node->rotation);
  Translation(&translation, node->posx, node->posy);
  Matrix_Multiply(&a, &origin, &scale);
  Matrix_Multiply(&b, &a, &rotation);
  Matrix_Multiply(&local, &b, &translation);
  ToMatrix(node->matrix, &current);
  Matrix_Multiply(&out, &current, &local);
  std::memcpy(node->matrix, out.m, sizeof(out.m));
}

// Kinds 17, 18, 22 and 23 read the flags ApplyKind sets. Bits 0x01 and 0x02 are the ones
// Sequence_EvaluateSequenceTrack tests before adding nested origins.
bool TrackEvalNode_HasOwnValue(const TrackEvalNode* node, int32_t kind) {
  switch (kind) {
    case 17: return (node->ownValueFlags & 0x04) != 0;
    case 18: return (node->ownValueFlags & 0x08) != 0;
    case 22: return (node->ownValueFlags & 0x10) != 0;
    case 23: return (node->ownValueFlags & 0x20) != 0;
    case 24: return (node->ownValueFlags & 0x01) != 0;
    case 25: return (node->ownValueFlags & 0x02) != 0;
    default: return false;
  }
}

bool Sequence_EvaluateParameterTrack(CSequenceBaseTrack* track, int32_t channel, float head,
                                     float length, float* real, uint32_t* colour) {
  // A chain of links ends at a link naming nothing or coming back round.
  for (int32_t steps = SequenceObjectMap::Count() + 1; track != nullptr && steps > 0; --steps) {
    // The loop takes at most one step more than SequenceObjectMap::Count(), so a cycle of links
    // stops. A link with no target fails, and a track with no link ends the chain.
    TagLink* link = track->ResolveLink();
    if (link == nullptr) break;
    if (link->linkedTrack == nullptr) return false;
    track = link->linkedTrack;
  }
  if (track == nullptr) return false;
  // The resolved type picks the output; any other type, or a null output pointer for the type,
  // gives false.
  if (track->trackType == TRACK_TYPE_REAL) {
    return real != nullptr &&
           static_cast<CSequenceRealTrack*>(track)->Evaluate(channel, head, length, real);
  }
  if (track->trackType == TRACK_TYPE_COLOUR) {
    return colour != nullptr &&
           static_cast<CSequenceColorTrack*>(track)->Evaluate(channel, head, length, colour);
  }
  return false;
}

// The node's origin and flags are reset, then each enabled data sub-track applies in list order.
// An apply-once track is skipped while its kind bit stays in onceAppliedMask; a non-once track of
// that kind, or a mask without the bit, clears it. For example, an apply-once kind-5 track applies
// and records 0x20 on the first call and is skipped on later calls.
void Sequence_ApplyParameterTracks(CSequenceBaseTrack* track, float head, float length,
                                   TrackEvalNode* node, uint32_t mask) {
  mask &= ~kOriginBit;
  node->onceAppliedMask &= mask;
  uint32_t working = node->onceAppliedMask;
  node->xorigin = node->yorigin = 0.0f;
  node->valueFlags = 0;
  node->ownValueFlags = 0;
  for (CSequenceBaseTrack* sub = track->firstSubTrack; sub != nullptr; sub = sub->next) {
    if (!IsDataTrack(sub->trackType) || !sub->IsEnabled()) continue;
    const int32_t kind = sub->subType;
    const uint32_t bit = kind >= 0 && kind < 32 ? 1u << kind : 0u;
    if (!sub->applyOnce) {
      working &= ~bit;
    } else {
      if ((working & bit) != 0) continue;
      if ((node->valueFlags & bit) == 0) working |= bit;
    }
    const uint32_t bits = KindBits(kind);
    if (bits == 0) continue;
    if (sub->applyOnce && (node->valueFlags & bits) != 0) continue;
    ApplyKind(sub, kind, head, length, node);
    node->valueFlags |= bits;
  }
  node->onceAppliedMask = working & mask;
}

// Sibling tracks at one level are evaluated, reusing nodes from level.slot on, and the slot after
// the last node used is returned. Each node is built from its parameters and inherits from the
// parent node, and its matrix joins *matrix for everything below it. *matrix is restored before
// the next sibling.
TrackEvalNode** Sequence_Evaluate(const SequenceEvalLevel& level, Matrix* matrix,
                                  CSequenceBaseTrack* first, float head, float previous_head,
                                  float direction, bool force) {
  TrackEvalNode** slot = level.slot;
  TrackEvalNode* parent_node = ParentNode(level.parent);
  for (CSequenceBaseTrack* track = first; track != nullptr; track = track->next) {
    // A disabled track takes no node, so the nodes after it move up a place in the chain.
    if (IsDataTrack(track->trackType) || !track->IsEnabled()) continue;
    EvalPathEntry on_path(track);
    TrackEvalNode* node = TrackEvalNode_Get(level.parent, &slot);
    node->track = track;
    GC_WriteBarrier(node, track);

    // Sub-track and nested walks receive changed as force, so a re-evaluated node re-evaluates
    // everything below it whatever the head.
    const bool changed = force || head != node->lastHeadPosition;
    if (changed) {
      uint32_t mask = 0xFFFFFFFFu;
      // The parent's values from non-once tracks are masked out, which clears those bits from the
      // child's once memory.
      if (parent_node != nullptr) mask = ~(parent_node->valueFlags & ~parent_node->onceAppliedMask);
      Sequence_ApplyParameterTracks(track, head, level.sequence->length, node, mask);
      node->lastHeadPosition = head;
    }
    SequenceEvalLevel child = level;
    child.slot = &node->firstChild;
    child.parent = node;
    child.parentTrack = track;
    // Sprite and nested origins are added on changed evaluations only: a
    // still head keeps the node's origin as it was.
    const float kept_x = node->xorigin;
    const float kept_y = node->yorigin;
    // The graphic track and pass 0 of a sequence track add their origins before the matrix below
    // is built from them.
    if (track->trackType == TRACK_TYPE_GRAPHIC) {
      Sequence_EvaluateGraphicTrack(static_cast<CSequenceGraphicTrack*>(track), node,
                                    level.instance, head, previous_head, direction,
                                    level.sequence->length);
    } else if (track->trackType == TRACK_TYPE_SEQUENCE) {
      Sequence_EvaluateSequenceTrack(child, matrix, node, head, previous_head, direction, 0,
                                     changed);
    }
    // Without this restore, an unchanged evaluation would add the origins again each frame,
    // because it skips the origin reset in Sequence_ApplyParameterTracks.
    if (!changed) {
      node->xorigin = kept_x;
      node->yorigin = kept_y;
    }
    if (changed) {
      Matrix identity;
      Matrix_SetIdentity(&identity);
      std::memcpy(node->matrix, identity.m, sizeof(identity.m));
      TrackEvalNode_BuildMatrix(node);
      if (parent_node != nullptr) {
        // Unless the parent track has traits bit 1 set, the child is shifted by the parent's
        // origin.
        if (level.parentTrack == nullptr || (level.parentTrack->traits & 1) == 0) {
          Matrix local, shift, out;
          ToMatrix(node->matrix, &local);
          Translation(&shift, parent_node->xorigin, parent_node->yorigin);
          Matrix_Multiply(&out, &local, &shift);
          std::memcpy(node->matrix, out.m, sizeof(out.m));
        }
        Inherit(node, parent_node);
      }
    }
    // The joined matrix serves the audio, nested and instance evaluation and the sub-tracks; saved
    // restores it for the next sibling.
    const Matrix saved = *matrix;
    Matrix local;
    ToMatrix(node->matrix, &local);
    Matrix_Multiply(matrix, &local, &saved);

    if (track->trackType == TRACK_TYPE_AUDIO) {
      Sequence_EvaluateAudioTrack(level.sequence, level.instance, node, matrix, track, head,
                                  previous_head, direction);
    } else if (track->trackType == TRACK_TYPE_SEQUENCE) {
      // The nested sequence's nodes go first under this node, and the returned slot makes the
      // sub-tracks' nodes follow them in the same chain.
      child.slot = Sequence_EvaluateSequenceTrack(child, matrix, node, head, previous_head,
                                                  direction, 1, changed);
    } else if (track->trackType == TRACK_TYPE_INSTANCE) {
      Sequence_EvaluateInstanceTrack(level.element, level.sequence, level.instance, node, matrix,
                                     track, head);
    }
    if (track->firstSubTrack != nullptr) {
      Sequence_Evaluate(child, matrix, track->firstSubTrack, head, previous_head, direction,
                        changed);
    }
    *matrix = saved;
  }
  // Nodes past this slot stay in the chain, unused, until a later walk reaches them.
  return slot;
}

// The function is called twice per sequence track. Pass 0 only adds the matching nested sequences'
// origins to the node. Pass 1 records the nested sequence and evaluates its tracks into the chain
// from level.slot. The keyframes come from the parent track's store, as crossed between
// previous_head and head.
TrackEvalNode** Sequence_EvaluateSequenceTrack(const SequenceEvalLevel& level, Matrix* matrix,
                                               TrackEvalNode* node, float head,
                                               float previous_head, float direction,
                                               int32_t pass, bool force) {
  TrackEvalNode** slot = level.slot;
  node->result.nested.sequence = nullptr;
  node->result.nested.index = -1;
  CSequenceBaseTrack* track = level.parentTrack;
  auto* store = dynamic_cast<CKeyFrameStore<CSequenceTrackKey>*>(track->ResolveKeyframeStore());
  if (store == nullptr) return slot;
  const CSequence* parent = level.sequence;
  float speed = parent->playbackSpeed;
  float d = direction;
  // A negative speed becomes positive with the direction flipped, so the range search never sees a
  // negative speed.
  if (speed < 0.0f) {
    speed = -speed;
    d = -d;
  }
  int32_t first[2] = {-1, -1};
  int32_t last[2] = {-1, -1};
  if (!store->FindKeyframesInRange(parent->loopMode, speed, parent->length, previous_head, head,
                                   d, first, last, false, false)) {
    return slot;
  }
  // Keyframes are matched on the whole frame, so head 12.7 counts as 12.
  const float whole_head = std::trunc(head);
  // A head moving backwards crosses its keys from the last to the first;
  // they are walked low to high as the drawing walks them, so a nested
  // sequence played backwards is evaluated too.
  for (int32_t r = 0; r < 2; ++r) {
    if (first[r] < 0 || last[r] < 0) continue;
    const int32_t lo = std::min(first[r], last[r]);
    const int32_t hi = std::min(std::max(first[r], last[r]), store->keyframeCount - 1);
    for (int32_t i = lo; i <= hi; ++i) {
      Keyframe<CSequenceTrackKey>* k = store->keyframeArray[i];
      CSequenceTrackKey* key = Keyframe_GetFirstChannel(k);
      CSequence* nested = key != nullptr ? Sequence_Get(key->sequenceIndex) : nullptr;
      // A sequence that nests itself, directly or through others, is not
      // entered again.
      if (nested == nullptr || Sequence_IsOnEvalPath(nested)) continue;
      // The keyframe, key and nested sequence stay on the stack for this iteration, so nested
      // paths include them and Sequence_IsOnEvalPath sees the nested sequence.
      EvalPathEntry on_keyframe(k);
      EvalPathEntry on_key(key);
      EvalPathEntry on_sequence(nested);
      // A stretched keyframe spans to the next keyframe's frame, or to the parent's end for the
      // last one. Keyframes at 10 and 30 give the first a span of 20, covering whole heads 10 to
      // 29.
      float span = k->length;
      if (k->stretch) {
        span = i + 1 < store->keyframeCount ? store->keyframeArray[i + 1]->frame - k->frame
                                             : parent->length - k->frame;
      }
      if (!(k->frame <= whole_head && k->frame + span > whole_head)) continue;
      if (pass == 0) {
        // Each matching keyframe adds its nested origin; node flags 0x01 and 0x02 each block one
        // axis.
        if ((node->ownValueFlags & 0x01) == 0) node->xorigin += nested->xOrigin;
        if ((node->ownValueFlags & 0x02) == 0) node->yorigin += nested->yOrigin;
        continue;
      }
      node->result.nested.sequence = nested;
      node->result.nested.index = nested->index;
      GC_WriteBarrier(node, nested);
      // Both heads are clamped into the keyframe and made relative to it: frame 10, span 20 and
      // head 35 give end 29 and h 19.
      const float end = k->frame + span - 1.0f;
      float h = std::min(std::max(head, k->frame), end) - k->frame;
      float p = std::min(std::max(previous_head, k->frame), end) - k->frame;
      float ratio = 1.0f;
      // With speed type 0 the ratio is nested speed over parent speed, so 60 over 30 gives 2 and h
      // 19 becomes 38. Otherwise the ratio is the nested speed alone. A parent speed of 0 keeps
      // the ratio at 1.
      if (parent->playbackSpeed != 0.0f) {
        ratio = nested->playbackSpeed;
        if (parent->playbackSpeedType == 0) ratio /= parent->playbackSpeed;
        // The drawing scales the nested head by the track's image speed:
        // the nodes are evaluated at the head it draws.
        if ((node->ownValueFlags & 0x04) != 0) ratio *= node->imagespeed;
      }
      h *= ratio;
      p *= ratio;
      // The direction is taken from the two heads rather than from direction, and the ping-pong
      // wrap may flip it.
      float nested_direction = previous_head > head ? -1.0f : 1.0f;
      WrapNestedHead(nested, &h, &nested_direction);
      SequenceEvalLevel inner = level;
      inner.sequence = nested;
      // Each nested evaluation continues from the slot the previous one returned, so all matching
      // keyframes share one chain.
      inner.slot = slot;
      slot = Sequence_Evaluate(inner, matrix, nested->firstTrack, h, p, nested_direction, force);
    }
  }
  return slot;
}
