// Surfaces live above the sprites: the views install the read-back that
// the rows making sprites from surfaces use.
#pragma once

#include <cstdint>

class TBitmap;

// A new 32-bit bitmap of the surface's rectangle, or null (no device, no
// such surface); the caller deletes it.
using SpriteSurfaceReader = TBitmap* (*)(int32_t surface, int32_t x, int32_t y, int32_t w,
                                         int32_t h);
// Null until the views install theirs: every read then fails.
extern SpriteSurfaceReader g_SpriteSurfaceRead;
void SpriteSurface_Reset();
