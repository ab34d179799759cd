// The room's index of its layers and elements: an open-addressing map from
// an i32 id to a record, with Robin Hood displacement, power-of-two
// capacity (128 for a new room), doubling before an insertion once the
// count passes 0.6 of the capacity, and backward-shift removal. Keys hash
// by runs of ids (ids come in turn); an equal key replaces the stored record.
#pragma once

#include <cstdint>

class LayerIndexMap {
 public:
  struct Entry {
    void* value;
    int32_t key;
    int32_t hash;  // 0 = empty
  };

  explicit LayerIndexMap(int32_t capacity);
  ~LayerIndexMap();
  LayerIndexMap(const LayerIndexMap&) = delete;
  LayerIndexMap& operator=(const LayerIndexMap&) = delete;

  void* Find(int32_t key) const;
  // Fetches the line a Find of this key starts at.
  void Prefetch(int32_t key) const;
  void Insert(int32_t key, void* value);
  // Only when the key's entry holds this value (a record going back to its
  // pool takes out only its own entry); nothing otherwise.
  void Remove(int32_t key, const void* value);
  // Every entry gone; the capacity stays.
  void Clear();

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

 private:
  void Rebuild(int32_t capacity);

  Entry* entries_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t mask_ = 0;
  int32_t threshold_ = 0;
  // Cleared, with the entries left to wipe.
  bool stale_ = false;
};
