// The script arrays behind the list-valued properties of sequence objects
// (tracks, keyframes, channels, points, evaluation nodes).
#pragma once

#include <cstdint>

class KKObjectBase;
struct RValue;

// The result becomes a new array of exactly `count` object values, one per
// reference, in order.
void Sequence_MakeObjectArray(RValue* result, KKObjectBase* const* objects, int32_t count);
