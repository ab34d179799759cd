// Drawing a sequence element for one view: the element's placement, then
// the sequence's tracks walked together with the evaluation nodes that the
// frame's sequence update left (graphic tracks as sprites, the instances of
// instance tracks, nested sequences, clip masks through the stencil), with
// the evaluation path kept as evaluation keeps it.
#pragma once

#include <cstdint>

#include "runner/views/screen/draw_event.h"

class CLayer;
struct CLayerElement;
class CSpriteFramesTrackKey;
template <typename Key>
class CKeyFrameStore;

// The element renderer of sequence elements.
void Layer_DrawSequence(const DrawRect& rect, const CLayer* layer, const CLayerElement* element);

// A record of the nine render states a clip mask changes: stencil
// reference, stencil on, stencil comparison, stencil pass operation, colour
// write mask, depth write, alpha test, alpha reference, alpha comparison.
// SEQUENCE_STENCIL_UNCHANGED leaves a state as it is when applied.
constexpr uint32_t SEQUENCE_STENCIL_UNCHANGED = 0xCAFEBABEu;
constexpr int32_t SEQUENCE_STENCIL_STATE_COUNT = 9;
struct SequenceStencilStates {
  uint32_t values[SEQUENCE_STENCIL_STATE_COUNT];
};
// The render-state numbers of the record's values, in order.
extern const int32_t kSequenceStencilStateIds[SEQUENCE_STENCIL_STATE_COUNT];

void Sequence_SaveStencilStates(SequenceStencilStates* record);
void Sequence_ApplyStencilStates(const SequenceStencilStates* record);
// The first key of the sprite-frames keyframe covering the position (the
// store's key search over that length), or null.
CSpriteFramesTrackKey* Sprite_FindFramesKeyAt(CKeyFrameStore<CSpriteFramesTrackKey>* store,
                                              float position, float length);
