// Sprite elements of room layers whose sprite carries a sequence of its
// own: the keys of its frames track, which place the element's playhead
// for an image index, and the frame's advance of the playhead through the
// sequence, which takes the image from the key under the playhead and
// collects the sprite's message events it crossed.
#pragma once

#include <cstdint>

struct CLayerSpriteElement;

// The keys of the sprite's frames track; 0 when its sequence's first track
// is no frames track with keys, or it has no sequence.
int32_t LayerSpriteSequence_FrameKeyCount(int32_t sprite);
// Start and length of key k of that track.
void LayerSpriteSequence_FrameKey(int32_t sprite, int32_t k, float* frame, float* length);
// The frame's advance; false, doing nothing, when the element's sprite
// carries no sequence.
bool LayerSpriteSequence_Advance(CLayerSpriteElement* element, double fps);
