// CDS_List: the storage behind every ds_list, a growable array of script
// values. Items marked as list or map own the nested structure they name.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class DS_GCProxy;

class CDS_List {
 public:
  CDS_List() = default;
  // Clears (destroying nested structures), frees the storage, detaches the
  // proxy.
  virtual ~CDS_List();
  CDS_List(const CDS_List&) = delete;
  CDS_List& operator=(const CDS_List&) = delete;

  void Add(const RValue* value);
  // Before index, 0..count; any other index does nothing.
  void Insert(int32_t index, const RValue* value);
  // 0..count-1, else nothing; a nested structure the item names stays.
  void Delete(int32_t index);
  void Replace(int32_t index, const RValue* value);
  // Replaces or extends; a negative index reports "DS_LIST index is
  // negative (%d)\n" and one of 2^24 or more "DS_LIST index is too large
  // (%d)\n", each giving null. `out` (when given) receives the
  // slot's old content and is the result.
  RValue* Set(int32_t index, const RValue* value, RValue* out = nullptr);
  RValue* At(int32_t index) const {
    return index >= 0 && index < count ? &items[index] : nullptr;
  }
  int32_t FindIndex(const RValue* value) const;
  int32_t Size() const { return count; }
  bool Empty() const { return count == 0; }
  // In place by RValue_Compare; unstable, and in bounds whatever the
  // comparison answers (NaN and mixed kinds give no strict order).
  void Sort(bool ascending);
  void Shuffle();
  // Destroys marked nested structures, empties the list (storage kept) and
  // detaches the proxy. Takes "DsMutex".
  void Clear();
  // Becomes a copy of the source, every slot up to its capacity, marks
  // included; a null source clears.
  void Assign(const CDS_List* source);
  void Mark() const;
  // The text form: version 303 written, 301 to 303 read (legacy: the
  // legacy value encoding whatever the version). A refused text (version,
  // counts past its bytes) returns false and changes nothing.
  void WriteToString(char** text) const;
  bool ReadFromString(const char* text, bool legacy);

  int32_t count = 0;
  int32_t capacity = 0;
  RValue* items = nullptr;
  int32_t visit_stamp = 0;
  DS_GCProxy* proxy = nullptr;
  // Set while Clear runs, so that nesting that leads back here is skipped.
  bool clearing = false;

 private:
  void Grow(int32_t new_capacity);
  // Copies the value into the slot under the proxy (made when the value
  // needs one); the slot's old content is released.
  void StoreAt(int32_t index, const RValue* value);
};
