// The base of every collectable script object: members by variable id in a
// Robin Hood map, prototype, class name, the struct runtime's property
// callbacks, and the collector's bookkeeping.
#pragma once

#include <cstdint>

#include "runner/foundation/rvalue.h"

class KKObjectBase;
class CWeakRef;
struct GCFreeContext;

// Object kinds.
enum ObjectKind : int32_t {
  OBJECT_KIND_STRUCT = 0,
  OBJECT_KIND_INSTANCE = 1,
  OBJECT_KIND_ACCESSOR = 2,
  OBJECT_KIND_SCRIPTREF = 3,
  OBJECT_KIND_PROPERTY = 4,
  OBJECT_KIND_ARRAY = 5,
  OBJECT_KIND_WEAKREF = 6,
  OBJECT_KIND_CONTAINER = 7,
  OBJECT_KIND_SEQUENCE_FIRST = 8,
  OBJECT_KIND_SEQUENCE_LAST = 18,
  OBJECT_KIND_NINESLICE = 20,
  OBJECT_KIND_COUNT = 21,
};

// Object flags.
constexpr int32_t OBJECT_FLAG_EXTENSIBLE = 0x1;
constexpr int32_t OBJECT_FLAG_DISPOSED = 0x2;
constexpr int32_t OBJECT_FLAG_CONSTRUCTOR = 0x4;
constexpr int32_t OBJECT_FLAG_CLASS_FIXED = 0x8;
constexpr int32_t OBJECT_FLAG_QUEUED = 0x10;

// The struct runtime's per-object property operations.
using JSGetCallback = void (*)(KKObjectBase* object, RValue* out, const char* name);
using JSPutCallback = int (*)(KKObjectBase* object, const char* name, RValue* descriptor,
                              bool throw_flag);
using JSDeleteCallback = void (*)(KKObjectBase* object, RValue* out, const char* name,
                                  bool strict);

// Open addressing with Robin Hood displacement; a stored hash of 0 is empty.
struct MemberMapEntry {
  RValue* slot;
  int32_t key;
  int32_t hash;
};

struct MemberMap {
  int32_t capacity;
  int32_t count;
  int32_t mask;
  int32_t threshold;
  MemberMapEntry* entries;
};

class CInstanceBase {
 public:
  virtual ~CInstanceBase();
  virtual RValue* GetMemberSlot(int32_t id) = 0;
  virtual RValue* GetMemberSlotForWrite(int32_t id) = 0;
};

class KKObjectBase : public CInstanceBase {
 public:
  KKObjectBase(int32_t slot_count, int32_t default_slot_kind);
  ~KKObjectBase() override;

  RValue* GetMemberSlot(int32_t id) override;
  RValue* GetMemberSlotForWrite(int32_t id) override;
  // True when this call marked the object (it was not marked this cycle).
  virtual bool Mark(uint32_t* bits, int32_t bit_count);
  virtual bool MarkOnlyThis(uint32_t* bits, int32_t bit_count);
  virtual bool MarkChildren(uint32_t* bits, int32_t bit_count);
  virtual void Free(bool keep_map);
  virtual void FreeWithContext(bool keep_map, GCFreeContext* context);
  virtual void DetachWeakRefs();

  RValue* slots = nullptr;
  KKObjectBase* pool_link = nullptr;
  KKObjectBase* scope_link = nullptr;
  KKObjectBase* prototype = nullptr;
  void* pattern = nullptr;
  void* pattern_data = nullptr;
  const char* class_name = nullptr;
  JSGetCallback get_callback = nullptr;
  JSDeleteCallback delete_callback = nullptr;
  JSPutCallback put_callback = nullptr;
  MemberMap* member_map = nullptr;
  CWeakRef** weak_refs = nullptr;
  int32_t weak_ref_count = 0;
  int32_t slot_count = 0;
  int32_t flags = OBJECT_FLAG_EXTENSIBLE;
  int32_t slot_capacity = 0;
  int32_t visit_stamp = 0;
  int32_t mark_stamp = 0;
  int32_t generation = 0;
  int32_t creation_stamp = 0;
  int32_t list_index = -1;
  int32_t object_kind = OBJECT_KIND_STRUCT;
  int32_t default_slot_kind = VALUE_UNSET;
};
