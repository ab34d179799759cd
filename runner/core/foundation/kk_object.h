// The base of every collectable script object: members by variable id in a
// Robin Hood map, prototype, class name, the struct runtime's property
// callbacks, and the collector's bookkeeping.
#pragma once

#include <cstdint>

#include "runner/core/foundation/member_map.h"
#include "runner/core/foundation/rvalue.h"

class KKObjectBase;
class CWeakRef;
struct GCFreeContext;
struct NativeClassProperty;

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

class CInstanceBase {
 public:
  virtual ~CInstanceBase();
  virtual RValue* GetMemberSlot(int32_t id) = 0;
  virtual RValue* GetMemberSlotForWrite(int32_t id) = 0;
};

// Only kinds 0, 2, 3 and 4 go back to the recycle pools. The classes of kinds
// 1, 5 and 7 delete themselves in Free and FreeWithContext; objects of every
// other kind are deleted by whoever frees them.
inline bool ObjectKind_IsPooled(int32_t kind) {
  return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_ACCESSOR ||
         kind == OBJECT_KIND_SCRIPTREF || kind == OBJECT_KIND_PROPERTY;
}
inline bool ObjectKind_FreeDeletes(int32_t kind) {
  return kind == OBJECT_KIND_INSTANCE || kind == OBJECT_KIND_ARRAY ||
         kind == OBJECT_KIND_CONTAINER;
}

class KKObjectBase : public CInstanceBase {
 public:
  KKObjectBase(int32_t slot_count, int32_t default_slot_kind);
  ~KKObjectBase() override;

  // Reading: own member, else the direct prototype's (one level), else a new
  // own unset member.
  RValue* GetMemberSlot(int32_t id) override;
  // Writing: own member, else a new own one that starts as a copy of the
  // direct prototype's member when it has one.
  RValue* GetMemberSlotForWrite(int32_t id) override;
  // True when this call marked the object (it was not marked this cycle).
  virtual bool Mark(uint32_t* bits, int32_t bit_count);
  virtual bool MarkOnlyThis(uint32_t* bits, int32_t bit_count);
  virtual bool MarkChildren(uint32_t* bits, int32_t bit_count);
  virtual void Free(bool keep_map);
  virtual void FreeWithContext(bool keep_map, GCFreeContext* context);
  virtual void DetachWeakRefs();
  // For a caller that frees many objects in turn and knows the next ones
  // ahead: asks for the lines that freeing and deleting this one read, or
  // with `links` (once those lines have come) for what they lead to.
  virtual void PrefetchForFreeing(bool links) const;

  void CreateMemberMap();
  // Own member, created (with the default slot kind) when missing.
  RValue* GetOrCreateSlot(int32_t id);
  // Own member or null; creates nothing.
  RValue* FindSlot(int32_t id) { return MemberMap_FindSlot(member_map, id); }
  // By name (variable ids of the name table); null when the name has no id.
  RValue* FindMemberByName(const char* name);
  // An own member of that name exists and is not unset.
  bool HasMember(const char* name);
  bool IsExtensible() const { return (flags & OBJECT_FLAG_EXTENSIBLE) != 0; }
  // Function objects are the method objects.
  bool IsFunction() const { return object_kind == OBJECT_KIND_SCRIPTREF; }

  // Add a member by name (the name gets a variable id when it has none); the
  // slot's flag word becomes `property_flags`. Ignored when not extensible.
  void AddStringMember(const char* name, const char* text, uint32_t property_flags);
  void AddValueMember(const char* name, const RValue* value, uint32_t property_flags);
  void AddIntMember(const char* name, int64_t value, uint32_t property_flags);
  void AddRealMember(const char* name, double value, uint32_t property_flags);
  void AddObjectMember(const char* name, KKObjectBase* object, uint32_t property_flags);
  void AddPtrMember(const char* name, void* pointer, uint32_t property_flags);
  void AddBoolMember(const char* name, bool value, uint32_t property_flags);
  // A new member map of capacity 8 with a copy of each member of other's
  // map (slot order, value copy rules) replaces this object's map; nothing
  // when other has no map.
  void CopyMembersFrom(const KKObjectBase* other);

  KKObjectBase* GetPrototype() const { return prototype; }
  // No write barrier: prototypes are permanent objects.
  void SetPrototype(KKObjectBase* object) { prototype = object; }
  // Sets the class name unless it was fixed before, then fixes it.
  static void SetClassNameOnce(KKObjectBase* object, const char* name);
  // Makes the object one of a native class (native_class.h): the default
  // callbacks, the class name, and the class's shared prototype from the
  // holder, made there on first use.
  void InitNativeClass(KKObjectBase** prototype_holder, const char* class_name,
                       const char* prototype_class_name, const NativeClassProperty* properties,
                       int32_t property_count);
  void AddWeakRef(CWeakRef* ref);

  // Enters the object in the collector's object list with the new-object
  // generation; every concrete class calls it once it is constructed.
  void EnterObjectList();
  // Releases the slot array and the members (through the free context on the
  // collector thread); keep_map keeps an emptied map of capacity 8 or less.
  void FreeMembers(bool keep_map, GCFreeContext* context);
  // Frees an unreachable object on the main thread: pooled kinds go back to
  // their recycle pool, the others are deleted.
  void Recycle(bool keep_map);
  // The collector thread's counterpart: freed objects land on the context's
  // per-kind lists for the main thread to finish.
  void RecycleWithContext(bool keep_map, GCFreeContext* context);

  // Everything marking and queueing read lies in the object's first 64 bytes
  // (the table pointer and the fields up to slot_capacity): a collection
  // then finds each object it walks on one cache line. weak_refs starts the
  // next line, which only freeing reads.
  KKObjectBase* prototype = nullptr;
  MemberMap* member_map = nullptr;
  RValue* slots = nullptr;
  int32_t slot_count = 0;
  int32_t flags = OBJECT_FLAG_EXTENSIBLE;
  int32_t mark_stamp = 0;
  int32_t generation = 0;
  int32_t list_index = -1;
  int32_t object_kind = OBJECT_KIND_STRUCT;
  int32_t weak_ref_count = 0;
  int32_t slot_capacity = 0;
  CWeakRef** weak_refs = nullptr;
  KKObjectBase* pool_link = nullptr;
  KKObjectBase* scope_link = nullptr;
  void* pattern = nullptr;
  void* pattern_data = nullptr;
  const char* class_name = nullptr;
  JSGetCallback get_callback = nullptr;
  JSDeleteCallback delete_callback = nullptr;
  JSPutCallback put_callback = nullptr;
  int32_t visit_stamp = 0;
  int32_t creation_stamp = 0;
  int32_t default_slot_kind = KIND_UNSET;
};

// The method object (kind 3). Its construction and calls belong to the method
// runtime; the fields are declared here because marking reads them.
class CScriptRef : public KKObjectBase {
 public:
  CScriptRef();

  // What marking reads first, on one cache line.
  RValue captured_scope;              // unset, or the struct a closure captured
  RValue bound_self;                  // object when bound, else unset
  KKObjectBase* static_struct = nullptr;
  void* script = nullptr;             // script-table record of bytecode functions
  void* builtin_function = nullptr;   // builtin signature
  void* compiled_function = nullptr;  // compiled-function signature
  void* has_instance_callback = nullptr;
  void* construct_callback = nullptr;
  const char* name = nullptr;
};

// The weak reference (kind 6); its target's weak-referrer list holds it.
class CWeakRef : public KKObjectBase {
 public:
  CWeakRef();

  // Points the reference at a new target, leaving the weak-referrer list of
  // its previous target. The caller enters it in the new target's list.
  void Rebind(KKObjectBase* new_target);

  KKObjectBase* target = nullptr;
};

// A struct, accessor pair, property accessor or static object of `kind`,
// taken from the kind's recycle pool when it has one. With `allocate_slots`
// it gets a slot array of `slot_count` slots.
KKObjectBase* KKObjectBase_AllocPooled(int32_t slot_count, int32_t default_slot_kind,
                                       int32_t kind, bool allocate_slots);
// A struct with `slot_count` unset slots and nothing else (a script call's
// locals), as KKObjectBase_AllocPooled makes it.
KKObjectBase* KKObjectBase_AllocSlotted(int32_t slot_count);
// Recycle for such a struct that still holds nothing but its slots, kept
// ready for the next KKObjectBase_AllocSlotted; any other object takes
// Recycle's path.
void KKObjectBase_RecycleSlotted(KKObjectBase* object, bool keep_map);
// Deletes every pooled object (shutdown).
void KKObjectBase_FreePools();
// Puts a chain of freed objects of one kind (linked through pool_link,
// head..tail) at the front of that kind's recycle pool.
void KKObjectBase_SplicePool(int32_t kind, KKObjectBase* head, KKObjectBase* tail);


// Member slots: 16-byte cells from a private pool, reused through a chain
// of returned slots.
RValue* SlotPool_Alloc();
// Returns a slot: onto the context's chain on the collector thread, else
// onto the global chain.
void SlotChain_Push(RValue* slot, GCFreeContext* context);
// Appends a chain of returned slots (head..tail) to the global chain.
void SlotChain_Splice(RValue* head, RValue* tail);
bool SlotPool_AddPage();
int64_t SlotPool_FreeBytes();
// The interpreter's stacks: 32768-byte cells, 31 to a page.
bool VMStackPool_AddPage();
void* VMStackPool_Alloc();
void VMStackPool_Free(void* stack);
