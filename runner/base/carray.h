// Growable array of owned pointers with a fixed growth step. Slots below the
// length may be null; Add fills the first such hole before appending, so an
// index stays a stable handle for as long as its item lives.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "runner/base/memory_manager.h"

template <typename T>
class cARRAY_CLASS {
 public:
  explicit cARRAY_CLASS(int32_t capacity = 8, int32_t step = 8)
      : capacity_(capacity), step_(step > 0 ? step : 1) {
    items_ = static_cast<T**>(
        MemoryManager::Alloc(uint64_t(capacity) * sizeof(T*), __FILE__, __LINE__, true));
  }
  // Releases the slot array only; the items are released by SetLength(0).
  ~cARRAY_CLASS() { MM_Free(items_); }
  cARRAY_CLASS(const cARRAY_CLASS&) = delete;
  cARRAY_CLASS& operator=(const cARRAY_CLASS&) = delete;

  // Index of the slot that received the item.
  int32_t Add(T* item) {
    for (int32_t i = filled_; i < length_; ++i) {
      if (items_[i] == nullptr) {
        items_[i] = item;
        filled_ = i + 1;
        return i;
      }
    }
    if (length_ == capacity_) Reallocate(capacity_ + step_);
    items_[length_] = item;
    filled_ = length_ + 1;
    return length_++;
  }

  // Length 0 releases every item and the slot array. A shorter length
  // releases the items cut off, as the array owns them; new slots are null
  // and the capacity only grows.
  void SetLength(int32_t length) {
    if (length == length_) return;
    filled_ = std::min(filled_, std::min(length, length_));
    for (int32_t i = length; i < length_; ++i) Release(items_[i]);
    if (length == 0) {
      MM_Free(items_);
      items_ = nullptr;
      capacity_ = 0;
    } else {
      if (length > capacity_) Reallocate(length);
      for (int32_t i = length_; i < length; ++i) items_[i] = nullptr;
    }
    length_ = length;
  }

  // Null outside the array.
  T* Get(int32_t index) const { return index >= 0 && index < length_ ? items_[index] : nullptr; }
  // Index below the length. Storing null leaves the previous item to the caller.
  void Set(int32_t index, T* item) {
    items_[index] = item;
    if (item == nullptr && index < filled_) filled_ = index;
  }
  int32_t Length() const { return length_; }
  int32_t Capacity() const { return capacity_; }

 private:
  // The block is taken a power of two of bytes long: the memory manager
  // keeps a block that is long enough, so most steps of the capacity stay
  // in it and a long array is not copied again at every step.
  void Reallocate(int32_t capacity) {
    const uint64_t bytes = std::bit_ceil(uint64_t(capacity) * sizeof(T*));
    items_ = static_cast<T**>(MemoryManager::ReAlloc(items_, bytes, __FILE__, __LINE__));
    capacity_ = capacity;
  }
  // Plain data (texts, records) was taken from the memory manager; objects
  // with destructors were made with new.
  static void Release(T* item) {
    if constexpr (std::is_trivially_destructible_v<T>) {
      MM_Free(const_cast<std::remove_const_t<T>*>(item));
    } else {
      delete item;
    }
  }

  int32_t capacity_;
  int32_t length_ = 0;
  // Every slot below this one holds an item: Add looks for a hole from here.
  int32_t filled_ = 0;
  int32_t step_;
  T** items_;
};
