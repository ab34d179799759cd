// Results that several builtin families hand back: new arrays of reals or
// of reals and texts, and any value as a new text.
#pragma once

#include <cstdint>

struct RValue;

// The result becomes a new array of the n reals.
void RValue_SetRealArray(RValue* result, int32_t n, const double* values);
// The result becomes a new array of n items: item i a new string of
// texts[i] when that is not null, else the real reals[i].
void RValue_SetMixedArray(RValue* result, int32_t n, const double* reals,
                          const char* const* texts);
// The value's text in a new block of its exact size (free it with
// CodeMain_Free), built in a buffer of initial_size that grows as needed.
char* RValue_ToNewText(const RValue* value, int32_t initial_size);
