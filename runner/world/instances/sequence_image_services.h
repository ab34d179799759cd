// What an instance's image needs of the sequences above the world when its
// sprite carries a sequence of its own: the head that an image index puts
// the frames track at, and the image advance that follows the head. The
// sequences install the entries (Sequences_InstallServices); until then no
// sprite carries a sequence here.
#pragma once

#include <cstdint>

class CInstance;

struct InstanceSequenceServices {
  // The head in the sprite's frames sequence at the image index; false
  // when the sprite has no frames track with keys.
  bool (*frames_head)(int32_t sprite, float image_index, float* head);
  // The frame's image advance of an instance whose sprite carries a
  // sequence (the head, its events and Animation End); false, doing
  // nothing, when it carries none.
  bool (*advance_image)(CInstance* instance);
};
extern InstanceSequenceServices g_InstanceSequenceServices;

// Every entry back to its default.
void InstanceSequenceServices_Reset();
