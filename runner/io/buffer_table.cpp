// The buffer table: slots reserved under "Buffer_Alloc", creation and
// destruction.
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/io/buffer.h"
#include "runner/io/buffer_internal.h"

namespace {

// Each slot is null when free, kReserved while reserved, or a buffer the table owns. Only
// Buffer_AllocSlot grows it, and it never shrinks, so an index handed out stays inside the table.
IBuffer** g_slots = nullptr;
// Per slot, the serial of the buffer stored last: every buffer stored takes
// the next one, so a holder of an index tells the buffer it was handed from
// a later one in the same slot.
uint64_t* g_serials = nullptr;
// Incremented before each store, so stored serials start at 1 and 0 can stand for "no buffer".
uint64_t g_last_serial = 0;
int32_t g_capacity = 0;
Mutex* g_alloc_mutex = nullptr;

// Held by a slot between its reservation and the store of its buffer.
char g_reserved_marker;
// This is the address of a private object, so it never equals a buffer made with new. Buffer_Get
// turns it into null.
IBuffer* const kReserved = reinterpret_cast<IBuffer*>(&g_reserved_marker);

// Created on first use. Buffer_Manager_CreateMutex calls this early so the mutex already exists
// when the builtins run.
Mutex* AllocMutex() {
  if (g_alloc_mutex == nullptr) g_alloc_mutex = Mutex_CreateNamed("Buffer_Alloc");
  return g_alloc_mutex;
}

bool ValidType(int32_t type) { return type >= BUFFER_FIXED && type <= BUFFER_VBUFFER; }

}  // namespace

Buffer_Standard::~Buffer_Standard() = default;
Buffer_Fast::~Buffer_Fast() = default;

// Reuses the lowest free slot. When every slot is taken, the table doubles (0 to 32 to 64) and
// hands out the first new slot, so a full table of 32 returns index 32. The new tail is zeroed,
// which makes its slots free with serial 0.
int32_t Buffer_AllocSlot() {
  MutexGuard lock(AllocMutex());
  for (int32_t i = 0; i < g_capacity; ++i) {
    if (g_slots[i] == nullptr) {
      g_slots[i] = kReserved;
      return i;
    }
  }
  const int32_t first_new = g_capacity;
  const int32_t capacity = g_capacity == 0 ? 32 : g_capacity * 2;
  g_slots = static_cast<IBuffer**>(MM_ReAlloc(g_slots, uint64_t(capacity) * sizeof(IBuffer*)));
  std::memset(g_slots + first_new, 0, size_t(capacity - first_new) * sizeof(IBuffer*));
  g_serials = static_cast<uint64_t*>(MM_ReAlloc(g_serials, uint64_t(capacity) * sizeof(uint64_t)));
  std::memset(g_serials + first_new, 0, size_t(capacity - first_new) * sizeof(uint64_t));
  g_capacity = capacity;
  g_slots[first_new] = kReserved;
  return first_new;
}

// The serial is taken under the mutex. The slot is written after it, and until then Buffer_Get
// still treats the slot as empty.
void Buffer_Store(int32_t index, IBuffer* buffer) {
  {
    MutexGuard lock(AllocMutex());
    g_serials[index] = ++g_last_serial;
  }
  g_slots[index] = buffer;
}

int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment) {
  // Checked before reserving, so a refusal leaves no slot behind.
  if (!ValidType(type)) {
    VM_ReportError(
        "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
        "buffer_fast, buffer_vbuffer");
    return -1;
  }
  // Reserved only after the type passed, and the buffer is built before it is stored, so the slot
  // never shows a half-made buffer.
  const int32_t index = Buffer_AllocSlot();
  IBuffer* buffer = type == BUFFER_FAST ? static_cast<IBuffer*>(new Buffer_Fast(size, type, alignment))
                                        : new Buffer_Standard(size, type, alignment);
  Buffer_Store(index, buffer);
  return index;
}

// Takes over block when owns is set. On a bad type it is freed here; a fast buffer copies it and
// then frees it; a standard buffer is handed it together with the owns flag. In every case each
// byte of block counts as used.
int32_t Buffer_CreateFromMemory(void* block, int32_t size, bool owns, int32_t type,
                                int32_t alignment) {
  if (!ValidType(type)) {
    if (owns) MM_Free(block);
    VM_ReportError(
        "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
        "buffer_fast, buffer_vbuffer");
    return -1;
  }
  const int32_t index = Buffer_AllocSlot();
  IBuffer* buffer;
  if (type == BUFFER_FAST) {
    buffer = new Buffer_Fast(size, type, alignment);
    buffer->WriteBytes(1, block, size);
    if (owns) MM_Free(block);
  } else {
    buffer = new Buffer_Standard(block, size, type, alignment, owns);
  }
  buffer->used_size = size;
  Buffer_Store(index, buffer);
  return index;
}

// Null for a negative index, an index past the table, or a slot that is still reserved.
IBuffer* Buffer_Get(int32_t index) {
  if (index < 0 || index >= g_capacity) return nullptr;
  IBuffer* buffer = g_slots[index];
  return buffer == kReserved ? nullptr : buffer;
}

int32_t Buffer_Write(int32_t index, int32_t type, RValue* value) {
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) {
    VM_ReportError("Illegal Buffer Index %d", index);
    return -1;
  }
  return buffer->Write(type, value);
}

int32_t Buffer_WriteBytes(int32_t index, const void* bytes, int32_t count) {
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) {
    VM_ReportError("Illegal Buffer Index %d", index);
    return -1;
  }
  return buffer->WriteBytes(1, bytes, count);
}

// Clears the slot before deleting the buffer and leaves the serial for the next store to replace.
// A free or reserved index is ignored.
void Buffer_Free(int32_t index) {
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) return;
  g_slots[index] = nullptr;
  delete buffer;
}

// Gives 0 for a free or reserved slot. The mutex is held so the read pairs with the serial written
// by Buffer_Store.
uint64_t Buffer_Serial(int32_t index) {
  MutexGuard lock(AllocMutex());
  return Buffer_Get(index) != nullptr ? g_serials[index] : 0;
}

// Frees only while the slot still holds the buffer that had this serial. A serial of 0 never frees
// anything.
void Buffer_FreeSerial(int32_t index, uint64_t serial) {
  if (serial != 0 && Buffer_Serial(index) == serial) Buffer_Free(index);
}

// Only the buffers go; the capacity and the serials stay.
void Buffer_FreeAll() {
  for (int32_t i = 0; i < g_capacity; ++i) Buffer_Free(i);
}

// Reserved slots count too, because only null marks a slot as free.
int32_t Buffer_CountInUse() {
  int32_t count = 0;
  for (int32_t i = 0; i < g_capacity; ++i) count += g_slots[i] != nullptr ? 1 : 0;
  return count;
}

int32_t Buffer_TableCapacity() { return g_capacity; }

void Buffer_Manager_CreateMutex() { AllocMutex(); }
