// Blending two colours channel by channel.
#pragma once

#include <cstdint>

// Per channel c1 (1 - t) + c2 t in single precision, rounded to the nearest
// integer (halves to even), only the low 8 bits kept; t is not clamped.
uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float t);
