// The two maps of an object class: its event table (event key -> handler)
// and its direct children (object index -> class). Both are open-addressing
// Robin Hood maps that double before an insertion once their count is above
// 0.6 of the capacity, so an 8-slot event map grows at its sixth key.
#pragma once

#include <cstdint>

class CObjectClass;
class ObjectEvent;

// The event type in the upper 32 bits, the number (sign-extended) below.
inline int64_t EventMap_Key(int32_t type, int32_t number) {
  return int64_t(uint64_t(int64_t(type)) << 32 | uint64_t(uint32_t(number)));
}
inline int32_t EventMap_KeyType(int64_t key) { return int32_t(uint64_t(key) >> 32); }
inline int32_t EventMap_KeyNumber(int64_t key) { return int32_t(uint32_t(uint64_t(key))); }
// Bits 32..63 of key x 0x9E3779B97F4A7C55, plus 1, bit 31 cleared; a result
// of 0 is stored as 1 so that no key looks like an empty slot.
int32_t EventMap_Hash(int64_t key);

class EventMap {
 public:
  struct Entry {
    ObjectEvent* handler;
    int64_t key;
    int32_t hash;  // 0 = empty
  };

  EventMap();
  ~EventMap();
  EventMap(const EventMap&) = delete;
  EventMap& operator=(const EventMap&) = delete;

  // Adds the key, or gives an existing key the new handler.
  void Insert(int64_t key, ObjectEvent* handler);
  ObjectEvent* Find(int64_t key) const;
  // Empties used slot `index` by backward shift: the following entries may
  // move into it.
  void RemoveAt(int32_t index);
  // Every entry removed; the capacity stays.
  void Clear();

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  const Entry& At(int32_t index) const { return entries_[index]; }

 private:
  void Rebuild(int32_t capacity);

  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t mask_ = 0;
  int32_t threshold_ = 0;
  Entry* entries_ = nullptr;
};

class ChildMap {
 public:
  struct Entry {
    CObjectClass* child;
    int32_t key;
    int32_t hash;  // 0 = empty
  };

  ChildMap();
  ~ChildMap();
  ChildMap(const ChildMap&) = delete;
  ChildMap& operator=(const ChildMap&) = delete;

  // Adds the child under its index, or replaces the class of that index.
  void Insert(int32_t key, CObjectClass* child);
  // Nothing when the key is absent.
  void Remove(int32_t key);

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  const Entry& At(int32_t index) const { return entries_[index]; }

 private:
  void Rebuild(int32_t capacity);

  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t mask_ = 0;
  int32_t threshold_ = 0;
  Entry* entries_ = nullptr;
};
