// Sequence elements drawn from their evaluation nodes. The track walk must
// pass the nodes exactly as evaluation made them: parameter tracks and
// disabled tracks have no node, every other track has one, invisible ones
// included.
#include "runner/views/screen/draw_sequence.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/base/frame_timer.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/matrix.h"
#include "runner/render/render_state.h"
#include "runner/render/transforms.h"
#include "runner/render/view_projection.h"
#include "runner/sequences/tracks/keyframe_store.h"
#include "runner/sequences/tracks/sequence.h"
#include "runner/sequences/tracks/sequence_eval_stack.h"
#include "runner/sequences/tracks/sequence_evaluate.h"
#include "runner/sequences/tracks/sequence_manager.h"
#include "runner/sequences/tracks/sequence_playback.h"
#include "runner/sequences/tracks/sequence_state_tables.h"
#include "runner/sequences/tracks/sequence_tracks.h"
#include "runner/sequences/tracks/track_eval_node.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/layer.h"

// Render state ids in the order of a stencil record; StencilSlot indexes both this array and the
// records.
const int32_t kSequenceStencilStateIds[SEQUENCE_STENCIL_STATE_COUNT] = {
    RS_STENCILREF,       RS_STENCILENABLE,   RS_STENCILFUNC, RS_STENCILPASS, RS_COLORWRITEENABLE,
    RS_ZWRITEENABLE,     RS_ALPHATESTENABLE, RS_ALPHAREF,    RS_ALPHAFUNC};

namespace {

// Indices into a stencil record.
enum StencilSlot : int32_t {
  kRef = 0,
  kStencilOn = 1,
  kFunc = 2,
  kPass = 3,
  kColourWrite = 4,
  kDepthWrite = 5,
  kAlphaTest = 6,
  kAlphaRef = 7,
  kAlphaFunc = 8,
};

// Comparisons and stencil operations as the render states take them.
constexpr uint32_t kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5;
// Zero clears a stencil value, replace writes the reference, and increment counts a subject's
// pixels up.
constexpr uint32_t kOpZero = 2, kOpReplace = 3, kOpIncrement = 7;

// Bits of a node's ownValueFlags saying that the node carries its own image speed, image index,
// width or height. Without a bit, the sprite's or sequence's value is used.
constexpr uint8_t kNodeImageSpeed = 0x04, kNodeImageIndex = 0x08, kNodeWidth = 0x10,
                  kNodeHeight = 0x20;

// As kLayerDrawMask in the room drawing, minus the layer flag: only VISIBLE may be set.
constexpr uint32_t kInstanceDrawMask =
    INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_VISIBLE;

// The clip masks being drawn, newest on top, each with the states to put
// back when it ends (those its enclosing subject was drawing with); the
// states as they were when the outermost began.
struct StencilNode {
  // The states this mask applied.
  SequenceStencilStates states;
  // The states to put back when the mask ends.
  SequenceStencilStates restore;
  // The next older mask, or null for the outermost.
  StencilNode* below;
};
struct StencilList {
  StencilNode* top = nullptr;
  // The nesting depth: 0 outside any mask, 1 in the outermost.
  int32_t count = 0;
};
StencilList g_stencilList;
// The states from before the outermost mask began; the mask code also reads its alpha test, colour
// write and depth write values.
SequenceStencilStates g_savedStencil;
// Set once saved has been filled with SEQUENCE_STENCIL_UNCHANGED for the first time.
bool g_savedStencilMade = false;

// What every track renderer is drawing for.
struct SequenceDraw {
  // Held by reference: a SequenceDraw lives only for one Layer_DrawSequence call.
  const DrawRect& rect;
  const CLayer* layer;
  const CLayerSequenceElement* element;
};

// The head position now, its position on the previous step, and the playing direction.
struct Heads {
  float head;
  float previous;
  float direction;
};

Matrix World() {
  Matrix m;
  GR_D3D_GetMatrix(MATRIX_WORLD, &m);
  return m;
}

// Culling reads the visible rectangle through the world matrix, so it is
// recomputed whenever the world changes.
void SetWorld(const Matrix& m) {
  GR_D3D_SetMatrix(MATRIX_WORLD, &m);
  GR_D3D_InvalidateViewBounds();
}

// world := m x world, the old world returned.
Matrix PushWorld(const Matrix& m) {
  // Callers hand the returned matrix back to SetWorld when their subtree is done.
  const Matrix saved = World();
  Matrix out;
  Matrix_Multiply(&out, &m, &saved);
  SetWorld(out);
  return saved;
}

// The node's 16 floats, as evaluation left them, become its local transform.
Matrix NodeMatrix(const TrackEvalNode* node) {
  Matrix m;
  std::memcpy(m.m, node->matrix, sizeof(m.m));
  return m;
}

// A float as an int32 the way a cast would take it, without the undefined
// cases: NaN is 0, out-of-range values clamp.
int32_t ToInt(float value) {
  // NaN is the only value not equal to itself.
  if (!(value == value)) return 0;
  // The next float above this one is 2^31, which no int32 holds.
  if (value >= 2147483520.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return int32_t(value);
}

// The result is null when the track's store holds another key type; callers then draw nothing.
template <typename Key>
CKeyFrameStore<Key>* StoreOf(CSequenceBaseTrack* track) {
  return dynamic_cast<CKeyFrameStore<Key>*>(track->ResolveKeyframeStore());
}

// Types from REAL to STRING inclusive are parameter tracks.
bool IsParameterTrack(int32_t type) { return type >= TRACK_TYPE_REAL && type <= TRACK_TYPE_STRING; }

void Sequence_DrawTracks(const SequenceDraw& at, TrackEvalNode* nodes, const Heads& heads,
                         CSequence* sequence, bool nested);
void Sequence_DrawTrackList(const SequenceDraw& at, TrackEvalNode* nodes, const Heads& heads,
                            CSequenceBaseTrack* list, CSequence* sequence);

// The frame of a graphic key's sprite at the head.
int32_t GraphicFrame(CSprite* sprite, CKeyFrameStore<CGraphicTrackKey>* store, int32_t index,
                     const TrackEvalNode* node, const Heads& heads, const CSequence* sequence) {
  // A sprite with zero or one frame always shows frame 0.
  const int32_t frames = sprite->frame_count;
  if (frames < 2) return 0;
  const Keyframe<CGraphicTrackKey>* key = store->keyframeArray[index];
  const float start = key->frame;
  const float length = store->GetKeyframeLength(index, sequence->length);
  // The head's offset into the key, clamped to the key's span: for a key at 10 with length 5, head
  // 12 gives 2 and head 20 gives 5.
  float t = std::min(std::max(heads.head, start), start + length) - start;
  // A sequence that does not move leaves the sprite's frames as they are.
  const float enclosing = sequence->playbackSpeed != 0.0f ? sequence->playbackSpeed : 1.0f;
  auto* own = static_cast<CSequence*>(sprite->sequence);
  float speed;
  if (own != nullptr) {
    // With speed type 0, the ratio is own speed over the enclosing speed. Otherwise it is own
    // speed times FPS over enclosing: 0.5 at 60 FPS under speed 1 gives 30.
    speed = own->playbackSpeedType == 0
                ? own->playbackSpeed / enclosing
                : own->playbackSpeed * float(FrameTimer_GetFPS(&g_FrameTimer)) / enclosing;
  } else {
    // A zero sprite speed counts as 1, and only kind 0 is divided by the enclosing speed.
    speed = sprite->playback_speed != 0.0f ? sprite->playback_speed : 1.0f;
    if (sprite->playback_speed_kind == 0) speed /= enclosing;
  }
  if ((node->ownValueFlags & kNodeImageSpeed) != 0) speed *= node->imagespeed;
  t *= speed;
  if ((node->ownValueFlags & kNodeImageIndex) != 0) {
    // A node's own image index wins and is clamped to the frames: 7.9 on a 5-frame sprite gives 4.
    return std::clamp(ToInt(node->imageindex), 0, frames - 1);
  }
  // With its own sequence, the sprite's offset is wrapped by that sequence's loop rules. The frame
  // comes from a sprite-frames first track; no key there gives -1.
  if (own != nullptr) {
    float direction = heads.previous > heads.head ? -1.0f : 1.0f;
    bool finished = false;
    bool wrapped = false;
    Sequence_WrapHeadPosition(own, &t, &direction, &finished, &wrapped);
    CSequenceBaseTrack* first = own->firstTrack;
    if (first == nullptr || first->trackType != TRACK_TYPE_SPRITE_FRAMES) return 0;
    CSpriteFramesTrackKey* frame =
        Sprite_FindFramesKeyAt(StoreOf<CSpriteFramesTrackKey>(first), t, own->length);
    return frame != nullptr ? frame->imageIndex : -1;
  }
  // Without one, the frame wraps both ways over the frame count. With 4 frames, -1 gives 3, 9
  // gives 1 and -4 gives 0. The int64 negation keeps INT32_MIN from overflowing.
  int32_t m = ToInt(t);
  if (m < 0) {
    const int32_t rest = int32_t((-int64_t(m)) % frames);
    m = rest != 0 ? frames - rest : 0;
  } else if (m >= frames) {
    m %= frames;
  }
  return m;
}

// The channel value saturates: multiply 1, add 0.5 on byte 200 gives 300, so 255. NaN and
// non-positive results give 0.
uint8_t Channel(float multiply, float add, uint32_t byte) {
  const float value = (multiply + add) * float(byte);
  if (!(value > 0.0f)) return 0;
  return value >= 255.0f ? 255 : uint8_t(value);
}

void Sequence_DrawGraphicTrack(const SequenceDraw& at, TrackEvalNode* node,
                               CSequenceBaseTrack* track, const Heads& heads,
                               const CSequence* sequence) {
  auto* store = StoreOf<CGraphicTrackKey>(track);
  if (store == nullptr) return;
  // When no key covers the head, the track draws nothing.
  const int32_t index = store->FindKeyframeIndex(heads.head, sequence->length);
  if (index < 0) return;
  CGraphicTrackKey* key = Keyframe_GetFirstChannel(store->keyframeArray[index]);
  if (key == nullptr || !Sprite_Exists(key->spriteIndex)) return;
  CSprite* sprite = Sprite_Get(key->spriteIndex);
  const int32_t frame = GraphicFrame(sprite, store, index, node, heads, sequence);

  const uint32_t blend = uint32_t(at.element->blend);
  uint32_t colour = 0;
  // The three low bytes of the element's blend are each scaled by the node's matching multiply and
  // add.
  for (int32_t c = 0; c < 3; ++c) {
    colour |= uint32_t(Channel(node->colourMultiply[c], node->colourAdd[c],
                               (blend >> (8 * c)) & 0xFFu))
              << (8 * c);
  }
  // Alpha follows the same rule on the element's alpha, clamped to 0 to 1.
  const float alpha = std::clamp(
      (node->colourMultiply[3] + node->colourAdd[3]) * at.element->alpha, 0.0f, 1.0f);

  float x = float(sprite->x_origin);
  float y = float(sprite->y_origin);
  float xscale = 1.0f;
  float yscale = 1.0f;
  // A scaled nine-slice sprite is drawn at its scaled size under a world
  // without that scale, so that its borders keep their size.
  bool unscaled = false;
  Matrix world;
  if (sprite->NineSliceEnabled()) {
    const float* n = node->matrix;
    // The lengths of the matrix's first two rows are the node's x and y scales. Within 0.001 of 1,
    // they are left alone.
    const float sx = std::sqrt(n[0] * n[0] + n[1] * n[1]);
    const float sy = std::sqrt(n[4] * n[4] + n[5] * n[5]);
    const bool near_one = sx >= 0.999f && sx <= 1.001f && sy >= 0.999f && sy <= 1.001f;
    if (!near_one) {
      // Squashed to nothing: nothing to see, and no world to divide.
      if (sx == 0.0f || sy == 0.0f) return;
      x *= sx;
      y *= sy;
      xscale = sx;
      yscale = sy;
      world = World();
      Matrix adjusted = world;
      // Dividing the first two rows by the scales leaves rotation and translation in the world.
      // With sx 2, an unrotated m[0] of 2 becomes 1, and the sprite gets xscale 2 instead. The
      // world is put back after the draw.
      adjusted.m[0] /= sx;
      adjusted.m[1] /= sx;
      adjusted.m[4] /= sy;
      adjusted.m[5] /= sy;
      SetWorld(adjusted);
      unscaled = true;
    }
  }
  if ((node->ownValueFlags & kNodeWidth) != 0) {
    // A node width replaces any scale from above: width 64 on a 32-wide sprite gives 2, and a
    // width of zero or less gives 1. The origin offset is rescaled to match.
    xscale = node->width > 0.0f ? node->width / float(sprite->width) : 1.0f;
    x = float(sprite->x_origin) * xscale;
  }
  if ((node->ownValueFlags & kNodeHeight) != 0) {
    yscale = node->height > 0.0f ? node->height / float(sprite->height) : 1.0f;
    y = float(sprite->y_origin) * yscale;
  }
  sprite->DrawExt(float(frame), x + at.layer->x_offset, y + at.layer->y_offset, xscale, yscale,
                  0.0f, colour, alpha);
  if (unscaled) SetWorld(world);
}

void Sequence_DrawInstanceTrack(const SequenceDraw& at, CSequenceBaseTrack* track,
                                const Heads& heads, const CSequence* sequence) {
  auto* store = StoreOf<CInstanceTrackKey>(track);
  if (store == nullptr) return;
  const int32_t index = store->FindKeyframeIndex(heads.head, sequence->length);
  if (index < 0) return;
  Keyframe<CInstanceTrackKey>* key = store->keyframeArray[index];
  // The key stays on the eval path for the whole call; the channel is added under it.
  EvalPathEntry on_key(key);
  CSequenceInstance* owner = SequenceInstance_Get(at.element->instance_index);
  if (owner == nullptr) return;
  // The instances stand in the room already: they draw in room space.
  const Matrix saved = World();
  Matrix identity;
  Matrix_SetIdentity(&identity);
  SetWorld(identity);
  // Channels sit in hash buckets; buckets with a zero hash or no value are skipped.
  for (int32_t b = 0; key->channels != nullptr && b < key->channels->size; ++b) {
    CInstanceTrackKey* channel = key->channels->buckets[b].value;
    if (key->channels->buckets[b].hash == 0 || channel == nullptr) continue;
    EvalPathEntry on_channel(channel);
    const SequenceInstanceTable* table = &owner->instanceTable;
    // The current eval path, ending in this channel, must match an entry of the owner's table
    // exactly. No entry or a negative id means nothing to draw.
    const int32_t entry = InstanceTable_FindIndexExact(table, SequenceEvalStack_Path());
    if (entry < 0 || table->buckets[entry].value.instanceId < 0) continue;
    CInstance* instance = Instance_FindByID(table->buckets[entry].value.instanceId);
    if (instance == nullptr ||
        (instance->instance_flags & kInstanceDrawMask) != INSTANCE_FLAG_VISIBLE ||
        instance->object_class == nullptr) {
      continue;
    }
    View_DefaultDraw(instance);
  }
  SetWorld(saved);
}

void Sequence_DrawSequenceTrack(const SequenceDraw& at, TrackEvalNode* node,
                                CSequenceBaseTrack* track, const Heads& heads,
                                const CSequence* sequence) {
  auto* store = StoreOf<CSequenceTrackKey>(track);
  if (store == nullptr) return;
  // The ranges as evaluation asked for them.
  float speed = sequence->playbackSpeed;
  // A negative playback speed is made positive and flips the direction instead.
  float d = heads.direction;
  if (speed < 0.0f) {
    speed = -speed;
    d = -d;
  }
  int32_t first[2] = {-1, -1};
  int32_t last[2] = {-1, -1};
  // Up to two index ranges come back in first and last, with -1 for an unused one.
  if (!store->FindKeyframesInRange(sequence->loopMode, speed, sequence->length, heads.previous,
                                   heads.head, d, first, last, false, false)) {
    return;
  }
  const float whole_head = std::trunc(heads.head);
  for (int32_t r = 0; r < 2; ++r) {
    if (first[r] < 0 || last[r] < 0) continue;
    // Each range is put in order and clamped to the store's indices.
    const int32_t lo = std::max(0, std::min(first[r], last[r]));
    const int32_t hi = std::min(std::max(first[r], last[r]), store->keyframeCount - 1);
    for (int32_t i = lo; i <= hi; ++i) {
      Keyframe<CSequenceTrackKey>* k = store->keyframeArray[i];
      CSequenceTrackKey* key = Keyframe_GetFirstChannel(k);
      CSequence* nested = key != nullptr ? Sequence_Get(key->sequenceIndex) : nullptr;
      // Evaluation does not enter a sequence already on the path either.
      if (nested == nullptr || Sequence_IsOnEvalPath(nested)) continue;
      EvalPathEntry on_keyframe(k);
      EvalPathEntry on_key(key);
      EvalPathEntry on_sequence(nested);
      // A stretched key lasts until the next key or the sequence's end: a key at 10 followed by
      // one at 30 gives 20.
      float length = k->length;
      if (k->stretch) {
        length = i + 1 < store->keyframeCount ? store->keyframeArray[i + 1]->frame - k->frame
                                               : sequence->length - k->frame;
      }
      // Only the key that covers the truncated head is drawn.
      if (!(k->frame <= whole_head && whole_head < k->frame + length)) continue;
      const float end = k->frame + length - 1.0f;
      // The heads become local to the key and are clamped to its last frame: a key at 10 with
      // length 20 and head 35 gives 19.
      float head = std::min(std::max(heads.head, k->frame), end) - k->frame;
      float previous = std::min(std::max(heads.previous, k->frame), end) - k->frame;
      float rate = 1.0f;
      // Under a sequence with speed 0, the nested one keeps rate 1.
      if (sequence->playbackSpeed != 0.0f) {
        rate = nested->playbackSpeed;
        if (sequence->playbackSpeedType == 0) rate /= sequence->playbackSpeed;
        if ((node->ownValueFlags & kNodeImageSpeed) != 0) rate *= node->imagespeed;
      }
      head *= rate;
      previous *= rate;
      float direction = heads.head < heads.previous ? -1.0f : 1.0f;
      bool finished = false;
      bool wrapped = false;
      Sequence_WrapHeadPosition(nested, &head, &direction, &finished, &wrapped);
      // The nested sequence draws from this node's children. Passing nested as true skips its
      // origin shift.
      Sequence_DrawTracks(at, node->firstChild, {head, previous, direction}, nested, true);
    }
  }
}

void SetState(int32_t slot, uint32_t value) {
  RenderState_Set(&g_RenderState, kSequenceStencilStateIds[slot], value);
}

// Finds the mask and subject sub-tracks of a clip mask with their nodes,
// passing the nodes as the walk does.
void FindClipParts(CSequenceBaseTrack* clip, TrackEvalNode* nodes, CSequenceBaseTrack** mask,
                   TrackEvalNode** mask_node, CSequenceBaseTrack** subject,
                   TrackEvalNode** subject_node) {
  // Only the first mask and the first subject are taken; the outputs must be null on entry. The
  // node pointer advances for every enabled non-parameter sub-track, matching or not.
  TrackEvalNode* node = nodes;
  for (CSequenceBaseTrack* sub = clip->firstSubTrack; sub != nullptr; sub = sub->next) {
    if (IsParameterTrack(sub->trackType) || !sub->IsEnabled()) continue;
    if (sub->trackType == TRACK_TYPE_CLIP_MASK_MASK && *mask == nullptr) {
      *mask = sub;
      *mask_node = node;
    } else if (sub->trackType == TRACK_TYPE_CLIP_MASK_SUBJECT && *subject == nullptr) {
      *subject = sub;
      *subject_node = node;
    }
    node = node != nullptr ? node->next : nullptr;
  }
}

// One pass over a part's sub-tracks, the part on the path meanwhile.
void DrawClipPart(const SequenceDraw& at, CSequenceBaseTrack* part, TrackEvalNode* node,
                  const Heads& heads, CSequence* sequence) {
  // With no node, the part is still put on the path but nothing is drawn.
  if (part == nullptr) return;
  EvalPathEntry on_part(part);
  if (node != nullptr) {
    Sequence_DrawTrackList(at, node->firstChild, heads, part->firstSubTrack, sequence);
  }
}

void Sequence_DrawClipMaskTrack(const SequenceDraw& at, TrackEvalNode* node,
                                CSequenceBaseTrack* track, const Heads& heads,
                                CSequence* sequence) {
  CSequenceBaseTrack* mask = nullptr;
  CSequenceBaseTrack* subject = nullptr;
  TrackEvalNode* mask_node = nullptr;
  TrackEvalNode* subject_node = nullptr;
  FindClipParts(track, node->firstChild, &mask, &mask_node, &subject, &subject_node);

  StencilList& list = g_stencilList;
  SequenceStencilStates& saved = g_savedStencil;
  // The node lives as long as this mask is drawn; it leaves the list also
  // when a script error unwinds through the mask.
  StencilNode node_of_mask{};
  StencilNode* entry = &node_of_mask;
  // The outermost mask saves the current states as the ones to restore and turns stencil on once.
  // A nested mask records the states its enclosing subject was using.
  if (list.count == 0) {
    if (!g_savedStencilMade) {
      std::fill(std::begin(saved.values), std::end(saved.values), SEQUENCE_STENCIL_UNCHANGED);
      g_savedStencilMade = true;
    }
    Sequence_SaveStencilStates(&saved);
    entry->restore = saved;
    SetState(kStencilOn, 1);
  } else {
    Sequence_SaveStencilStates(&entry->restore);
  }
  std::fill(std::begin(entry->states.values), std::end(entry->states.values),
            SEQUENCE_STENCIL_UNCHANGED);
  // The reference is the nesting depth, 1 for the outermost. Where the reference is greater than
  // the stencil value, the mask writes it. Colour and depth writes are off, so the mask itself is
  // invisible.
  entry->states.values[kRef] = uint32_t(list.count + 1);
  entry->states.values[kFunc] = kCmpGreater;
  entry->states.values[kPass] = kOpReplace;
  entry->states.values[kColourWrite] = 0;
  entry->states.values[kDepthWrite] = 0;
  Sequence_ApplyStencilStates(&entry->states);
  entry->below = list.top;
  list.top = entry;
  ++list.count;
  // The destructor pops this mask on every exit path.
  struct Pop {
    ~Pop() {
      list->top = list->top->below;
      --list->count;
    }
    StencilList* list;
  } pop{&list};

  // When the saved states had alpha test off, it is turned on for the mask passes with reference 0
  // and greater-than. Pixels with zero alpha then leave no stencil.
  const bool alpha_test_was_off = saved.values[kAlphaTest] == 0;
  auto alpha_test_for_mask = [&] {
    if (!alpha_test_was_off) return;
    SetState(kAlphaTest, 1);
    SetState(kAlphaRef, 0);
    SetState(kAlphaFunc, kCmpGreater);
  };
  alpha_test_for_mask();
  DrawClipPart(at, mask, mask_node, heads, sequence);

  // For the outermost mask (reference 1), the subject passes where 1 is at most the stencil value,
  // that is inside the mask, and counts those pixels up. Colour and depth writes come back from
  // the saved states.
  const bool outermost = list.count < 2;
  SetState(kPass, kOpIncrement);
  SetState(kFunc, outermost ? kCmpLessEqual : kCmpEqual);
  SetState(kColourWrite, outermost ? saved.values[kColourWrite] : 0);
  SetState(kDepthWrite, outermost ? saved.values[kDepthWrite] : 0);
  if (alpha_test_was_off) {
    SetState(kAlphaTest, 0);
    SetState(kAlphaRef, saved.values[kAlphaRef]);
    SetState(kAlphaFunc, saved.values[kAlphaFunc]);
  }
  DrawClipPart(at, subject, subject_node, heads, sequence);

  // The clearing pass zeroes every value the mask and its subject left
  // (the subject counted its pixels up past the reference): a value left
  // behind would let a later mask's subject through there.
  alpha_test_for_mask();
  // Zero is written wherever the reference is at most the stored value.
  SetState(kPass, kOpZero);
  SetState(kFunc, kCmpLessEqual);
  SetState(kColourWrite, 0);
  SetState(kDepthWrite, 0);
  DrawClipPart(at, mask, mask_node, heads, sequence);

  // Masks end in stack order: the enclosing subject goes on with its own
  // states, the outermost leaves them as they were before it.
  Sequence_ApplyStencilStates(&entry->restore);
}

void Sequence_DrawTrackList(const SequenceDraw& at, TrackEvalNode* nodes, const Heads& heads,
                            CSequenceBaseTrack* list, CSequence* sequence) {
  TrackEvalNode* node = nodes;
  // Visible or not, every enabled non-parameter track advances the node pointer, keeping tracks
  // and nodes in step.
  for (CSequenceBaseTrack* track = list; track != nullptr; track = track->next) {
    const int32_t type = track->trackType;
    // Evaluation made no node for these.
    if (IsParameterTrack(type) || !track->IsEnabled()) continue;
    if (track->IsVisible()) {
      EvalPathEntry on_track(track);
      const bool clip_part =
          type == TRACK_TYPE_CLIP_MASK_MASK || type == TRACK_TYPE_CLIP_MASK_SUBJECT;
      // Clip mask parts are drawn only through their clip mask track.
      if (!clip_part && node != nullptr) {
        // The node's transform is multiplied onto the world, so sub-tracks inherit it. The world
        // is restored after the sub-tracks.
        const Matrix saved = PushWorld(NodeMatrix(node));
        switch (type) {
          case TRACK_TYPE_GRAPHIC:
            Sequence_DrawGraphicTrack(at, node, track, heads, sequence);
            break;
          case TRACK_TYPE_SEQUENCE:
            Sequence_DrawSequenceTrack(at, node, track, heads, sequence);
            break;
          case TRACK_TYPE_CLIP_MASK:
            Sequence_DrawClipMaskTrack(at, node, track, heads, sequence);
            break;
          case TRACK_TYPE_INSTANCE: Sequence_DrawInstanceTrack(at, track, heads, sequence); break;
          default: break;
        }
        if (track->firstSubTrack != nullptr) {
          // Sub-tracks pair with the node's children.
          Sequence_DrawTrackList(at, node->firstChild, heads, track->firstSubTrack, sequence);
        }
        SetWorld(saved);
      }
    }
    node = node != nullptr ? node->next : nullptr;
  }
}

void Sequence_DrawTracks(const SequenceDraw& at, TrackEvalNode* nodes, const Heads& heads,
                         CSequence* sequence, bool nested) {
  if (sequence == nullptr) return;
  // Only the top-level sequence is shifted by minus its origin.
  const bool moved = !nested && (sequence->xOrigin != 0.0f || sequence->yOrigin != 0.0f);
  Matrix saved;
  if (moved) {
    Matrix origin;
    Matrix_BuildTransform(&origin, -sequence->xOrigin, -sequence->yOrigin, 0.0f, 0.0f, 0.0f, 0.0f,
                          1.0f, 1.0f, 1.0f);
    saved = PushWorld(origin);
  }
  Sequence_DrawTrackList(at, nodes, heads, sequence->firstTrack, sequence);
  if (moved) SetWorld(saved);
}

}  // namespace

void Sequence_SaveStencilStates(SequenceStencilStates* record) {
  for (int32_t i = 0; i < SEQUENCE_STENCIL_STATE_COUNT; ++i) {
    record->values[i] = RenderState_Get(&g_RenderState, kSequenceStencilStateIds[i]);
  }
}

void Sequence_ApplyStencilStates(const SequenceStencilStates* record) {
  for (int32_t i = 0; i < SEQUENCE_STENCIL_STATE_COUNT; ++i) {
    // Slots marked SEQUENCE_STENCIL_UNCHANGED leave their state as it is.
    if (record->values[i] != SEQUENCE_STENCIL_UNCHANGED) SetState(i, record->values[i]);
  }
}

CSpriteFramesTrackKey* Sprite_FindFramesKeyAt(CKeyFrameStore<CSpriteFramesTrackKey>* store,
                                              float position, float length) {
  if (store == nullptr) return nullptr;
  const int32_t index = store->FindKeyframeIndex(position, length);
  return index >= 0 ? Keyframe_GetFirstChannel(store->keyframeArray[index]) : nullptr;
}

void Layer_DrawSequence(const DrawRect& rect, const CLayer* layer, const CLayerElement* element) {
  const auto* e = static_cast<const CLayerSequenceElement*>(element);
  CSequenceInstance* instance = SequenceInstance_Get(e->instance_index);
  // A sequence instance with no active tracks draws nothing.
  if (instance == nullptr || instance->firstActiveTrack == nullptr) return;
  CSequence* sequence = Sequence_Get(instance->sequenceIndex);
  if (sequence == nullptr) return;
  // The placement matrix is built only when the element moves, turns or scales. With xscale 2,
  // angle 0 and x 100, local x 1 lands at room x 102.
  const bool placed = e->x != 0.0f || e->y != 0.0f || e->angle != 0.0f || e->xscale != 1.0f ||
                      e->yscale != 1.0f;
  Matrix saved;
  if (placed) {
    Matrix scale, rotation, placement;
    Matrix_SetIdentity(&scale);
    scale.m[0] = e->xscale;
    scale.m[5] = e->yscale;
    Matrix_BuildRotationZ(&rotation, e->angle);
    Matrix_Multiply(&placement, &scale, &rotation);
    placement.m[12] = e->x;
    placement.m[13] = e->y;
    saved = PushWorld(placement);
  }
  const SequenceDraw at{rect, layer, e};
  {
    // The sequence stays on the eval path while its tracks are drawn from the instance's heads.
    EvalPathEntry on_sequence(sequence);
    Sequence_DrawTracks(at, instance->firstActiveTrack,
                        {instance->headPosition, instance->lastHeadPosition,
                         instance->headDirection},
                        sequence, false);
  }
  if (placed) SetWorld(saved);
}
