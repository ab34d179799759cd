// CDS_Priority: the storage behind every ds_priority. Not a heap: values and
// their priorities sit in two parallel unsorted arrays, searched linearly
// with the script comparison; of equal priorities the lowest index wins, and
// a deletion fills its hole with the last entry.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class DS_GCProxy;

class CDS_Priority {
 public:
  CDS_Priority() = default;
  // Clears and detaches the proxy.
  virtual ~CDS_Priority();
  CDS_Priority(const CDS_Priority&) = delete;
  CDS_Priority& operator=(const CDS_Priority&) = delete;

  void Add(const RValue* value, const RValue* priority);
  // The first entry holding the value; none: nothing happens.
  void ChangePriority(const RValue* value, const RValue* priority);
  void DeleteValue(const RValue* value);
  // A copy of the value of highest (lowest) priority, which leaves the
  // queue; the number 0 when empty.
  void DeleteMax(RValue* result);
  void DeleteMin(RValue* result);
  RValue* FindMax() const;
  RValue* FindMin() const;
  RValue* FindPriority(const RValue* value) const;
  int32_t Size() const { return count; }
  bool Empty() const { return count == 0; }
  // Releases every slot, frees both arrays, detaches the proxy.
  void Clear();
  // Becomes a copy of every slot of the source; a null source clears.
  void Assign(const CDS_Priority* source);
  void Mark() const;
  // The text form: version 503 written, 501 to 503 read (legacy: the
  // legacy value encoding whatever the version). A refused text (version,
  // counts past its bytes) returns false and changes nothing.
  void WriteToString(char** text) const;
  bool ReadFromString(const char* text, bool legacy);

  int32_t count = 0;
  int32_t value_capacity = 0;
  RValue* values = nullptr;
  int32_t priority_capacity = 0;
  RValue* priorities = nullptr;
  DS_GCProxy* proxy = nullptr;

 private:
  // The entry of highest (sign +1) or lowest (-1) priority; count > 0.
  int32_t Select(int sign) const;
  int32_t IndexOf(const RValue* value) const;
  void Store(RValue* slot, const RValue* value);
  // The entry's values released, the last entry moved into its place.
  void Remove(int32_t index);
  void DeleteSelected(int sign, RValue* result);
};
