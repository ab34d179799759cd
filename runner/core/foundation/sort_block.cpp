#include "runner/core/foundation/sort_block.h"

#include <cstring>

#include "runner/base/memory_manager.h"

namespace {

// Drops the reference a counted copy took and nothing more: an owned
// pointer stays with the value it was copied from.
void ReleaseCopy(RValue* v) {
  RValue undefined;
  RValue_SetUndefined(&undefined);
  RValue_Copy(v, &undefined);
}

}  // namespace

SortBlock::SortBlock(const RValue* items, int32_t count) : n_(count) {
  const uint64_t bytes = uint64_t(n_) * sizeof(RValue);
  before_ = static_cast<RValue*>(MM_AllocNoZero(bytes));
  items_ = static_cast<RValue*>(MM_AllocNoZero(bytes));
  std::memcpy(static_cast<void*>(before_), items, bytes);
  for (int32_t i = 0; i < n_; ++i) RValue_CopyConstruct(&items_[i], &items[i]);
}

SortBlock::~SortBlock() {
  for (int32_t i = 0; i < n_; ++i) ReleaseCopy(&items_[i]);
  MM_Free(items_);
  MM_Free(before_);
}

void SortBlock::MoveInto(RValue* items, int32_t count) {
  const uint64_t bytes = uint64_t(n_) * sizeof(RValue);
  if (count != n_ || std::memcmp(items, before_, bytes) != 0) return;
  std::memcpy(static_cast<void*>(items), items_, bytes);
  // The copies' references now live in the slots; the slots' old ones go.
  for (int32_t i = 0; i < n_; ++i) ReleaseCopy(&before_[i]);
  n_ = 0;
}

SortArguments::SortArguments(const RValue* a, const RValue* b) {
  RValue_CopyConstruct(&values[0], a);
  RValue_CopyConstruct(&values[1], b);
}

SortArguments::~SortArguments() {
  ReleaseCopy(&values[0]);
  ReleaseCopy(&values[1]);
}
