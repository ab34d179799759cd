// Open-addressing Robin Hood map from texts to int32 rows (builtin-variable
// names, sprite names, variable names). Keys are not copied: each text must
// outlive its entry. Doubles before the count passes 0.6 of the capacity.
#pragma once

#include <cstdint>

class NameIndexMap {
 public:
  // 16 bytes: a table of many names is as few fresh pages as it can be.
  struct Entry {
    const char* key;
    int32_t value;
    int32_t hash;  // 0 = empty; used entries hold 1..0x7FFFFFFF
  };

  constexpr NameIndexMap() = default;
  ~NameIndexMap() { Free(); }
  NameIndexMap(const NameIndexMap&) = delete;
  NameIndexMap& operator=(const NameIndexMap&) = delete;

  // Drops any previous entries and starts empty with the given capacity (a
  // power of two). Must run before the first Insert.
  void Init(int32_t capacity);
  // Inserts, or gives an equal name the new value (and key pointer).
  void Insert(const char* key, int32_t value);
  // False when the name is absent (or null); else its value goes to *value.
  bool Find(const char* key, int32_t* value) const;
  // Removes the name's entry (backward-shift deletion); false when absent.
  bool Remove(const char* key);
  void Grow();
  void Free();

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }

 private:
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t mask_ = 0;
  int32_t threshold_ = 0;
  Entry* entries_ = nullptr;
};
