// CDS_Queue: the storage behind every ds_queue, the items in slots head to
// tail - 1 of one array. Dequeued values stay in their slots until the
// queue compacts or overwrites them, so a dequeued slot can be read until
// the queue changes again.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

class DS_GCProxy;

class CDS_Queue {
 public:
  CDS_Queue() = default;
  // Clears, frees the storage, detaches the proxy.
  virtual ~CDS_Queue();
  CDS_Queue(const CDS_Queue&) = delete;
  CDS_Queue& operator=(const CDS_Queue&) = delete;

  void Enqueue(const RValue* value);
  // The slot of the dequeued value (valid until the queue next changes), or
  // null when empty.
  RValue* Dequeue();
  RValue* Head() const { return head == tail ? nullptr : &items[head]; }
  RValue* Tail() const { return head == tail ? nullptr : &items[tail - 1]; }
  int32_t Size() const { return tail - head; }
  bool Empty() const { return head == tail; }
  // Every slot undefined, capacity 0; the block stays for the next Enqueue.
  void Clear();
  // Becomes a copy of every slot of the source; a null source clears.
  void Assign(const CDS_Queue* source);
  // Every slot up to the capacity.
  void Mark() const;
  // The text form: version 203 written, 201 to 203 read (legacy: the
  // legacy value encoding whatever the version). A refused text (version,
  // counts past its bytes) returns false and changes nothing.
  void WriteToString(char** text) const;
  bool ReadFromString(const char* text, bool legacy);

  int32_t tail = 0;
  int32_t head = 0;
  int32_t capacity = 0;
  RValue* items = nullptr;
  DS_GCProxy* proxy = nullptr;
};
