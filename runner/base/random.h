// The process-wide pseudo-random generator (WELL512) behind every random
// builtin, so one seed reproduces a whole game's random sequence.
#pragma once

#include <cstdint>

// Remembers the seed and restarts the sequence from it; returns the seed.
uint32_t Random_SetSeed(uint32_t seed);
// The seed last given to Random_SetSeed; 0 before any call.
uint32_t Random_GetSeed();
uint32_t Random_Next32();
// Next value modulo |n|, in [0, |n|); 0 when n is 0.
uint32_t Random_Int(int32_t n);
// Next value scaled into [0, x).
double Random_Real(double x);
