// The buffer base: its fields set up over new or given storage, the
// storage released, and the pending count of asynchronous users.
#include "runner/core/foundation/ibuffer.h"

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"

int32_t IBuffer::RoundAlignment(int32_t requested) {
  int32_t alignment = 1;
  while (alignment < requested && alignment < 1024) alignment <<= 1;
  return alignment;
}

IBuffer::IBuffer(int32_t size, int32_t type, int32_t alignment)
    : size(size), alignment(RoundAlignment(alignment)), type(type) {
  RValue_SetReal(&scratch, 0.0);
  // Rounding the data up leaves at least one zero byte after it.
  allocated_size = size + this->alignment;
  storage = MM_Alloc(uint64_t(allocated_size));
  const auto mask = uintptr_t(this->alignment - 1);
  data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage) + mask) & ~mask);
}

IBuffer::IBuffer(void* block, int32_t size, int32_t type, int32_t alignment, bool owns)
    : storage(block),
      data(static_cast<uint8_t*>(block)),
      size(size),
      alignment(RoundAlignment(alignment)),
      type(type),
      owns_storage(owns) {
  RValue_SetReal(&scratch, 0.0);
  allocated_size = size + this->alignment;
}

IBuffer::IBuffer() { RValue_SetReal(&scratch, 0.0); }

IBuffer::~IBuffer() {
  if (owns_storage) MM_Free(storage);
  storage = nullptr;
  data = nullptr;
  size = 0;
  allocated_size = 0;
  used_size = 0;
  RValue_Free(&scratch);
}

void IBuffer::Release() {
  if (--pending_count < 0) {
    DebugOutputConsole->Output("Decrementing buffer ref count to less than zero\n");
  }
}
