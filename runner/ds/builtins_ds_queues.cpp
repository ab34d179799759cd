// The ds_stack, ds_queue and ds_priority builtins (main thread only, no
// lock). Their destroy rows apply the full handle check: a free slot is an
// error, unlike for lists and maps.
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_priority.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "runner/ds/ds_table.h"

namespace {

// KindOf ties each structure class to its kind constant at compile time. One template body per
// builtin can then serve all three kinds and look in the right table. Instantiating a builtin for
// a class with no specialization fails to compile.
template <typename T>
struct KindOf;
template <>
struct KindOf<CDS_Stack> {
  static constexpr int32_t kind = DS_KIND_STACK;
};
template <>
struct KindOf<CDS_Queue> {
  static constexpr int32_t kind = DS_KIND_QUEUE;
};
template <>
struct KindOf<CDS_Priority> {
  static constexpr int32_t kind = DS_KIND_PRIORITY;
};

// The structure of the handle argument, reporting the handle error when
// there is none.
template <typename T>
T* Handle(RValue* args, int32_t index = 0) {
  // Every kind has its own table, so the same integer names different structures in the stack,
  // queue and priority tables.
  const DsTable* table = DsTable_Of(KindOf<T>::kind);
  const int32_t handle = Arg_GetInt32(args, index);
  // Every builtin below depends on this check. On nullptr it returns at once and leaves the result
  // as the caller passed it, after one error report here.
  if (!DsTable_IsValid(table, handle)) {
    DsTable_ReportMissing();
    return nullptr;
  }
  // The slot holds a void pointer. The cast relies on this kind's table holding only T objects, as
  // F_Create stores them.
  return static_cast<T*>(table->slots[handle]);
}

template <typename T>
void F_Create(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  DsTable* table = DsTable_Of(KindOf<T>::kind);
  // The index of the slot that takes the new structure is the handle the script gets back, as a
  // real (index 2 comes back as 2.0).
  const int32_t handle = DsTable_AllocIndex(table);
  table->slots[handle] = new T();
  RValue_SetReal(&result, double(handle));
}

template <typename T>
void F_Destroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Destroying a handle a second time finds its slot empty, so Handle reports the error and
  // nothing is deleted.
  T* structure = Handle<T>(args);
  if (structure == nullptr) return;
  // The slot is cleared before the delete, so the table never points at a structure that is being
  // or has been destroyed. The index is read again because Handle returns only the pointer.
  DsTable_Of(KindOf<T>::kind)->slots[Arg_GetInt32(args, 0)] = nullptr;
  delete structure;
}

template <typename T>
void F_Clear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // For an invalid handle, Clear is never called. The error is reported and the structure count is
  // unchanged.
  if (T* structure = Handle<T>(args)) structure->Clear();
}

template <typename T>
void F_Copy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The destination is checked first. When it is invalid, the source is not looked up, so one call
  // gives at most one error report here. Both handles are looked up in T's table.
  T* destination = Handle<T>(args, 0);
  if (destination == nullptr) return;
  const T* source = Handle<T>(args, 1);
  // Copying a structure onto itself is skipped, so Assign never reads the object it is
  // overwriting. An invalid source is reported by Handle and leaves the destination as it was.
  if (source != nullptr && source != destination) destination->Assign(source);
}

template <typename T>
void F_Size(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The size comes back as a real. An invalid handle leaves the result untouched.
  if (const T* structure = Handle<T>(args)) RValue_SetReal(&result, double(structure->Size()));
}

template <typename T>
void F_Empty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (const T* structure = Handle<T>(args)) {
    // The script's true and false come back as the reals 1.0 and 0.0.
    RValue_SetReal(&result, structure->Empty() ? 1.0 : 0.0);
  }
}

template <typename T>
void F_Write(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const T* structure = Handle<T>(args);
  if (structure == nullptr) return;
  // WriteToString may leave the text null. The result is then the empty string. The buffer goes
  // back to the memory manager only after RValue_SetString has been given it.
  char* text = nullptr;
  structure->WriteToString(&text);
  RValue_SetString(&result, text != nullptr ? text : "");
  MemoryManager::Free(text);
}

// Stacks and queues read the legacy flag as an integer (0.7 is 0),
// priority queues as a bool (0.7 is true).
template <typename T>
void F_Read(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The legacy flag is read only when exactly three arguments arrive. With the row's two arguments
  // it stays false.
  const char* text = Arg_GetString(args, 1);
  bool legacy = false;
  if (argc == 3) {
    legacy = KindOf<T>::kind == DS_KIND_PRIORITY ? Arg_GetBool(args, 2) : Arg_GetInt32(args, 2) > 0;
  }
  // ReadFromString's success flag is dropped: the builtin gives no result in either case.
  if (T* structure = Handle<T>(args)) structure->ReadFromString(text, legacy);
}

// Each accessor returns a pointer to the stored value, or null. On null the result keeps whatever
// it held when the builtin was entered.
void CopyOf(RValue& result, const RValue* stored) {
  if (stored != nullptr) RValue_Copy(&result, stored);
}

void F_DsStackPush(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The push row takes any number of arguments (-1). The handle plus at least one value are
  // needed, so a call with the handle alone reports the handle error.
  if (argc < 2) {
    DsTable_ReportMissing();
    return;
  }
  CDS_Stack* stack = Handle<CDS_Stack>(args);
  if (stack == nullptr) return;
  // Values are pushed from left to right, so the last argument ends on top: push(s, a, b) leaves b
  // on top.
  for (int32_t i = 1; i < argc; ++i) stack->Push(&args[i]);
}

void F_DsStackPop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Pop writes the removed value straight into the result. Top, below, copies the value instead
  // and leaves it in place.
  if (CDS_Stack* stack = Handle<CDS_Stack>(args)) stack->Pop(&result);
}

void F_DsStackTop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (const CDS_Stack* stack = Handle<CDS_Stack>(args)) CopyOf(result, stack->Top());
}

void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // A call with only the handle passes this check. The loop below then enqueues nothing.
  if (argc < 1) {
    DsTable_ReportMissing();
    return;
  }
  CDS_Queue* queue = Handle<CDS_Queue>(args);
  if (queue == nullptr) return;
  // Values enter in argument order, so the first value after the handle is the first one dequeued.
  for (int32_t i = 1; i < argc; ++i) queue->Enqueue(&args[i]);
}

void F_DsQueueDequeue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The slot holds the value until the queue changes again.
  if (CDS_Queue* queue = Handle<CDS_Queue>(args)) CopyOf(result, queue->Dequeue());
}

void F_DsQueueHead(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Head and Tail only look: the queue keeps both values, and the result gets a copy.
  if (const CDS_Queue* queue = Handle<CDS_Queue>(args)) CopyOf(result, queue->Head());
}

void F_DsQueueTail(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (const CDS_Queue* queue = Handle<CDS_Queue>(args)) CopyOf(result, queue->Tail());
}

void F_DsPriorityAdd(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The row fixes three arguments, so args[1] and args[2] exist whenever this runs. Both are
  // passed as pointers into the argument array.
  if (CDS_Priority* priority = Handle<CDS_Priority>(args)) priority->Add(&args[1], &args[2]);
}

void F_DsPriorityChangePriority(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CDS_Priority* priority = Handle<CDS_Priority>(args)) {
    priority->ChangePriority(&args[1], &args[2]);
  }
}

void F_DsPriorityFindPriority(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (const CDS_Priority* priority = Handle<CDS_Priority>(args)) {
    // When FindPriority returns null, CopyOf leaves the result as it came in.
    CopyOf(result, priority->FindPriority(&args[1]));
  }
}

void F_DsPriorityDeleteValue(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CDS_Priority* priority = Handle<CDS_Priority>(args)) priority->DeleteValue(&args[1]);
}

void F_DsPriorityDeleteMin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The delete builtins write the removed entry straight into the result. The find builtins copy
  // through CopyOf and leave the queue unchanged.
  if (CDS_Priority* priority = Handle<CDS_Priority>(args)) priority->DeleteMin(&result);
}

void F_DsPriorityFindMin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (const CDS_Priority* priority = Handle<CDS_Priority>(args)) CopyOf(result, priority->FindMin());
}

void F_DsPriorityDeleteMax(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (CDS_Priority* priority = Handle<CDS_Priority>(args)) priority->DeleteMax(&result);
}

void F_DsPriorityFindMax(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  if (const CDS_Priority* priority = Handle<CDS_Priority>(args)) CopyOf(result, priority->FindMax());
}

void F_DsStackCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Stacks are made through DsStack_Create, the same entry point other subsystems use, rather than
  // through F_Create. The handle still comes back as a real.
  RValue_SetReal(&result, double(DsStack_Create()));
}

// Each row gives the script name, the handler and the argument count. The push and enqueue rows
// use -1 for any count.
constexpr BuiltinRow kStackRows[] = {
    {"ds_stack_create", F_DsStackCreate, 0},
    {"ds_stack_destroy", F_Destroy<CDS_Stack>, 1},
    {"ds_stack_clear", F_Clear<CDS_Stack>, 1},
    {"ds_stack_copy", F_Copy<CDS_Stack>, 2},
    {"ds_stack_size", F_Size<CDS_Stack>, 1},
    {"ds_stack_empty", F_Empty<CDS_Stack>, 1},
    {"ds_stack_push", F_DsStackPush, -1},
    {"ds_stack_pop", F_DsStackPop, 1},
    {"ds_stack_top", F_DsStackTop, 1},
    {"ds_stack_write", F_Write<CDS_Stack>, 1},
    {"ds_stack_read", F_Read<CDS_Stack>, 2},
};

constexpr BuiltinRow kQueueRows[] = {
    {"ds_queue_create", F_Create<CDS_Queue>, 0},
    {"ds_queue_destroy", F_Destroy<CDS_Queue>, 1},
    {"ds_queue_clear", F_Clear<CDS_Queue>, 1},
    {"ds_queue_copy", F_Copy<CDS_Queue>, 2},
    {"ds_queue_size", F_Size<CDS_Queue>, 1},
    {"ds_queue_empty", F_Empty<CDS_Queue>, 1},
    {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
    {"ds_queue_dequeue", F_DsQueueDequeue, 1},
    {"ds_queue_head", F_DsQueueHead, 1},
    {"ds_queue_tail", F_DsQueueTail, 1},
    {"ds_queue_write", F_Write<CDS_Queue>, 1},
    {"ds_queue_read", F_Read<CDS_Queue>, 2},
};

constexpr BuiltinRow kPriorityRows[] = {
    {"ds_priority_create", F_Create<CDS_Priority>, 0},
    {"ds_priority_destroy", F_Destroy<CDS_Priority>, 1},
    {"ds_priority_clear", F_Clear<CDS_Priority>, 1},
    {"ds_priority_copy", F_Copy<CDS_Priority>, 2},
    {"ds_priority_size", F_Size<CDS_Priority>, 1},
    {"ds_priority_empty", F_Empty<CDS_Priority>, 1},
    {"ds_priority_add", F_DsPriorityAdd, 3},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    {"ds_priority_write", F_Write<CDS_Priority>, 1},
    {"ds_priority_read", F_Read<CDS_Priority>, 2},
};

}  // namespace

// Each registrar gives one kind's row table to BuiltinRows_Register. All three have to run for
// every builtin of the three kinds to exist.
void DsStack_RegisterBuiltins() { BuiltinRows_Register(kStackRows); }
void DsQueue_RegisterBuiltins() { BuiltinRows_Register(kQueueRows); }
void DsPriority_RegisterBuiltins() { BuiltinRows_Register(kPriorityRows); }
