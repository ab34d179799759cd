// Evaluation paths: hash, comparison and copies.
#include "runner/sequences/tracks/eval_path.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/robin_hood.h"

// An empty path hashes to 0. For a single entry, i is 0 and s is 7, so h is (v << 24) | (v >> 7).
uint32_t EvalPath_Hash(const EvalPath& path) {
  uint32_t h = 0;
  for (int32_t i = 0; i < path.count; ++i) {
    const uint32_t s = uint32_t(i + 7) % 32u;
    const auto v = uint32_t(reinterpret_cast<uintptr_t>(path.items[i]));
    h ^= (v << (31u - s)) | (v >> s);
  }
  return h;
}

// References are compared, not the objects they point at.
bool EvalPath_Equals(const EvalPath& a, const EvalPath& b) {
  if (a.count != b.count) return false;
  for (int32_t i = 0; i < a.count; ++i) {
    if (a.items[i] != b.items[i]) return false;
  }
  return true;
}

EvalPath PointerArray_Copy(const EvalPath& path) {
  EvalPath copy;
  copy.count = path.count;
  if (path.count > 0) {
    const uint64_t bytes = uint64_t(path.count) * sizeof(KKObjectBase*);
    // No zeroing is needed, since memcpy fills every byte; an empty path keeps null items.
    copy.items = static_cast<KKObjectBase**>(MM_AllocNoZero(bytes));
    std::memcpy(copy.items, path.items, bytes);
  }
  return copy;
}

void EvalPath_Free(EvalPath* path) {
  MM_Free(path->items);
  *path = EvalPath{};
}

int32_t CHashKey_Hash(const EvalPath& path) { return RobinHood_StoredHash(EvalPath_Hash(path)); }
