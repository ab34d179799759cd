// Resizing a buffer: new aligned storage with the old bytes, the rest zero.
#include <algorithm>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/io/buffer.h"

bool Buffer_Standard::Resize(int32_t new_size) {
  // A pending count means asynchronous work (a playing buffer sound, a
  // load in flight) still holds the storage, which must not move.
  if (new_size < 0 || new_size > BUFFER_MAX_SIZE || pending_count > 0) return false;
  const int32_t new_allocated = new_size + alignment;
  void* new_storage = MM_Alloc(uint64_t(new_allocated));
  const auto mask = uintptr_t(alignment - 1);
  auto* new_data =
      reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(new_storage) + mask) & ~mask);
  const int32_t kept = std::min(size, new_size);
  if (kept > 0) std::memcpy(new_data, data, size_t(kept));
  if (owns_storage) MM_Free(storage);
  storage = new_storage;
  data = new_data;
  owns_storage = true;
  size = new_size;
  allocated_size = new_allocated;
  if (position >= new_size) {
    position = 0;
    alignment_offset = 0;
  }
  used_size = std::min(std::max(used_size, position), new_size);
  return true;
}
