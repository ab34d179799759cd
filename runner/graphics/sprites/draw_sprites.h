// The two sprite draws that compiled game code calls directly.
#pragma once

#include <cstdint>

class CInstance;

// The instance's own sprite at its image index, place, scales, angle, blend
// and alpha; "Trying to draw non-existing sprite." when it has none.
void Draw_Self(const CInstance* instance);
// A negative sub-image takes the instance's image index; "Unable to render
// sprite %d" for a sprite that does not exist.
void Draw_Sprite(const CInstance* instance, int32_t sprite_index, int32_t sub_image, float x,
                 float y);
