// The capture ring: the free and used counts are taken under the lock, the
// copy is made in a second locked section.
#include "runner/audio/ring_buffer.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"

// read_ and write_ start equal, so the ring starts empty. size must not be zero, since every index
// is taken modulo size_.
RingBuffer::RingBuffer(uint64_t size)
    : mutex_(Mutex_CreateNamed("KKRingBufferMutex")),
      data_(static_cast<uint8_t*>(MM_Alloc(size))),
      size_(size) {}

RingBuffer::~RingBuffer() {
  MemoryManager::Free(data_);
  Mutex_Destroy(mutex_);
  delete mutex_;
}

int32_t RingBuffer::Available() {
  MutexGuard lock(mutex_);
  // Adding size_ keeps the difference positive: size 8, write_ 2 and read_ 6 give 4.
  return static_cast<int32_t>((size_ + write_ - read_) % size_);
}

int32_t RingBuffer::Read(void* destination, int32_t bytes) {
  if (bytes <= 0) return 0;
  const int32_t available = Available();
  const int32_t k = bytes < available ? bytes : available;
  // With one reader, the count taken under Available's lock can only grow before this second
  // section, since Write only moves write_.
  MutexGuard lock(mutex_);
  // The copy wraps in two parts: with size 8, read_ 6 and k 4, it copies bytes 6 and 7, then 0 and
  // 1, leaving read_ at 2.
  const int32_t first = static_cast<int32_t>(size_) - read_ < k ? static_cast<int32_t>(size_) - read_ : k;
  std::memcpy(destination, data_ + read_, static_cast<size_t>(first));
  std::memcpy(static_cast<uint8_t*>(destination) + first, data_, static_cast<size_t>(k - first));
  read_ = static_cast<int32_t>((read_ + k) % size_);
  return k;
}

int32_t RingBuffer::Write(const void* source, int32_t bytes) {
  if (bytes <= 0) return 0;
  int32_t room;
  {
    MutexGuard lock(mutex_);
    // One byte is kept free so a full ring never shows equal indexes: size 8, read_ 0 and write_ 7
    // give room 0.
    room = static_cast<int32_t>((size_ + read_ - write_ - 1) % size_);
  }
  const int32_t k = bytes < room ? bytes : room;
  if (k <= 0) return 0;
  MutexGuard lock(mutex_);
  const int32_t first = static_cast<int32_t>(size_) - write_ < k ? static_cast<int32_t>(size_) - write_ : k;
  std::memcpy(data_ + write_, source, static_cast<size_t>(first));
  std::memcpy(data_, static_cast<const uint8_t*>(source) + first, static_cast<size_t>(k - first));
  write_ = static_cast<int32_t>((write_ + k) % size_);
  return k;
}
