// Evaluation paths: counted arrays of the objects (tracks, keyframes, keys,
// nested sequences) that led evaluation to a key. A copy of the evaluation
// stack keys a sequence instance's sound and instance tables, so one key
// reached through two nested uses of a sequence has two entries.
#pragma once

#include <cstdint>

class KKObjectBase;

struct EvalPath {
  int32_t count = 0;
  KKObjectBase** items = nullptr;
};

// h = 0; for entry i with s = (i + 7) mod 32, the low 32 bits v of its
// reference give h ^= (v << (31 - s)) | (v >> s). Not a rotation: the two
// shifts add up to 31.
uint32_t EvalPath_Hash(const EvalPath& path);
// Same count and the same reference at every place.
bool EvalPath_Equals(const EvalPath& a, const EvalPath& b);
// A new path with its own storage.
EvalPath PointerArray_Copy(const EvalPath& path);
// Frees the storage; the path is empty afterwards.
void EvalPath_Free(EvalPath* path);

// The map hook of path keys: the stored hash.
int32_t CHashKey_Hash(const EvalPath& path);
