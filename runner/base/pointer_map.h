// Open-addressing Robin Hood map from pointers to pointers: the collector's
// remembered sets and root container. Capacity is a power of two; the map
// grows by doubling before the count passes 0.6 of it and shrinks only on
// request.
#pragma once

#include <cstdint>

class PointerMap {
 public:
  struct Entry {
    void* value;
    void* key;
    int32_t hash;  // 0 = empty; used entries hold 1..0x7FFFFFFF
  };

  constexpr PointerMap() = default;
  ~PointerMap() { Free(); }
  PointerMap(const PointerMap&) = delete;
  PointerMap& operator=(const PointerMap&) = delete;

  // Drops any previous entries and starts empty with the given capacity (a
  // power of two). Must run before the first Insert.
  void Init(int32_t capacity);
  // Inserts, or replaces the value (and key) of an equal key.
  void Insert(void* key, void* value);
  // Index of the key's entry, or -1.
  int32_t Find(const void* key) const;
  // Asks ahead for the entries a Find of the key starts at.
  void Prefetch(const void* key) const;
  // Empties entry `index` (a used one) with backward shift.
  void RemoveAt(int32_t index);
  // Removes those of the keys it holds (a key may come twice) and then, with
  // `shrink`, shrinks as Shrink does if it fell below a quarter full. The
  // entries end in the slots that Find and RemoveAt of each key in turn (and
  // the shrink) would leave; but many keys are looked up together and their
  // entries dropped in one pass, the shrink's own when it shrinks, rather
  // than each shifting its cluster back.
  void RemoveKeys(void* const* keys, int32_t key_count, bool shrink);
  void Grow();
  // Rebuilds at the smallest power of two >= count x 1.6666666 (at least 16)
  // unless that is above the current capacity.
  void Shrink();
  // Releases the entries; the map needs Init again before use.
  void Free();

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  bool IsUsed(int32_t index) const { return entries_[index].hash != 0; }
  void* KeyAt(int32_t index) const { return entries_[index].key; }
  void* ValueAt(int32_t index) const { return entries_[index].value; }

 private:
  // The capacity Shrink picks.
  int32_t ShrunkCapacity() const;
  void Rebuild(int32_t capacity);

  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t mask_ = 0;
  int32_t threshold_ = 0;
  Entry* entries_ = nullptr;
};
