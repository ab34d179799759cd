// Growable list of small items (pointers or 4-byte values): starts with room
// for 32 and doubles when full.
#pragma once

#include <cstdint>

#include "runner/base/memory_manager.h"

template <typename T>
class List {
 public:
  static constexpr int32_t kInitialCapacity = 32;

  List()
      : items_(static_cast<T*>(MemoryManager::Alloc(kInitialCapacity * sizeof(T), __FILE__,
                                                    __LINE__, true))),
        capacity_(kInitialCapacity) {}
  ~List() { MM_Free(items_); }
  List(const List&) = delete;
  List& operator=(const List&) = delete;

  void Add(T item) {
    if (count_ == capacity_) {
      capacity_ *= 2;
      items_ = static_cast<T*>(
          MemoryManager::ReAlloc(items_, uint64_t(capacity_) * sizeof(T), __FILE__, __LINE__));
    }
    items_[count_++] = item;
  }
  // Forgets the items; the storage stays.
  void Clear() { count_ = 0; }

  T& operator[](int32_t index) { return items_[index]; }
  const T& operator[](int32_t index) const { return items_[index]; }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

 private:
  T* items_;
  int32_t capacity_;
  int32_t count_ = 0;
};
