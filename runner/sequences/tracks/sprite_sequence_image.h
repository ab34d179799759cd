// The image of an instance whose sprite carries a sequence of its own: the
// head an image index stands for, and the frame's image advance, which
// moves the head through the sequence and takes the image from its frames
// track, collects the sprite's message events the head crossed and ends
// the animation when the head wraps.
#pragma once

#include <cstdint>

class CInstance;
class CSequence;

// The head of the sequence's frames track at the image index: the key at
// the index taken modulo the key count, as far into it as the index's
// fraction. False when the first track is no frames track with keys.
bool SpriteSequence_FramesHead(CSequence* sequence, float image_index, float* head);
// The sprite's own sequence's frames_head, for CInstance::SetImageIndex.
bool SpriteSequence_SpriteFramesHead(int32_t sprite, float image_index, float* head);

// The frame's image advance; false, doing nothing, when the instance's
// sprite carries no sequence.
bool SpriteSequence_AdvanceImage(CInstance* instance);

// The head setter: the loop mode applied with the advance's step, the
// image from the frames track, with `fire` the message events the head
// crossed (for an instance that has a layer element), and Animation End
// when the head wrapped.
void SpriteSequence_SetHead(CInstance* instance, CSequence* sequence, float head, bool fire);
