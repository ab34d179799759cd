// CDS_Stack: the storage behind every ds_stack; item count - 1 is the top.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class DS_GCProxy;

class CDS_Stack {
 public:
  CDS_Stack() = default;
  // Clears and detaches the proxy.
  virtual ~CDS_Stack();
  CDS_Stack(const CDS_Stack&) = delete;
  CDS_Stack& operator=(const CDS_Stack&) = delete;

  void Push(const RValue* value);
  // The top value moves into result (its old content released); false, and
  // result untouched, when empty.
  bool Pop(RValue* result);
  RValue* Top() const { return count == 0 ? nullptr : &items[count - 1]; }
  int32_t Size() const { return count; }
  bool Empty() const { return count == 0; }
  // Releases the items, frees the storage, detaches the proxy.
  void Clear();
  // Becomes a copy of every slot of the source; a null source clears.
  void Assign(const CDS_Stack* source);
  void Mark() const;
  // The text form: version 103 written, 101 to 103 read (legacy: the
  // legacy value encoding whatever the version). A refused text (version,
  // counts past its bytes) returns false and changes nothing.
  void WriteToString(char** text) const;
  bool ReadFromString(const char* text, bool legacy);

  int32_t count = 0;
  int32_t capacity = 0;
  RValue* items = nullptr;
  DS_GCProxy* proxy = nullptr;
};
