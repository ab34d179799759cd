// With iteration: the "pushenv" and "popenv" instructions and the with calls
// of compiled code, over one way of building the instance list.
//
// With frames on the interpreter stack, one slot per word from the stack
// pointer upward:
//   single  0, saved other, saved self
//   pair    second instance, 0, saved other, saved self
//   list    -1, cursor, list base, saved other, saved self
#include "runner/script/vm_with.h"

#include <initializer_list>

#include "runner/base/memory_manager.h"
#include "runner/foundation/runtime_error.h"
#include "runner/foundation/rvalue.h"
#include "runner/script/vm.h"
#include "runner/script/vm_branch.h"
#include "runner/script/vm_core.h"
#include "runner/script/vm_instructions.h"
#include "runner/script/target_services.h"
#include "runner/script/vm_items.h"
#include "runner/script/with_list.h"
#include "runner/structs/js_function.h"

namespace {

// A target that names nothing to run.
constexpr int32_t kNothing = -8;
constexpr int32_t kLastObjectIndex = TARGET_INSTANCE_ID_BASE - 1;
constexpr uint32_t kStructForm = 0x800000u;
constexpr uint32_t kDropForm = 0xF0u;
constexpr int64_t kListMark = -1;

int64_t WordAt(const uint8_t* sp, int32_t i) { return VMItem_Get<int64_t>(sp + VM_SLOT_SIZE * i); }

CInstance* InstanceAt(const uint8_t* sp, int32_t i) {
  return reinterpret_cast<CInstance*>(static_cast<intptr_t>(WordAt(sp, i)));
}

uint8_t* Push(uint8_t* sp, int64_t w) { return VMItem_Push(sp, w); }

uint8_t* Push(uint8_t* sp, const void* p) {
  return Push(sp, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)));
}

void StoreWord(uint8_t* sp, int32_t i, const void* p) {
  VMItem_Set(sp + VM_SLOT_SIZE * i, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)));
}

uint8_t* PushSingle(uint8_t* sp, VMContext* context) {
  sp = Push(sp, context->self);
  sp = Push(sp, context->other);
  return Push(sp, int64_t{0});
}

// pc is past the with instruction; the branch field counts words from the
// instruction itself.
void Jump(VMContext* context, uint32_t word) {
  VM_JumpTo(context, int64_t(context->pc) - 4 + 4 * int64_t(VM_BranchOffset(word)));
}

// The target a value gives: a struct gives WITH_TARGET_STRUCT (the struct in
// *object); numbers convert; other kinds are refused. A null struct, or a
// number that converts to the struct target, leaves no self to run the body
// for.
int32_t TargetOf(const RValue* value, KKObjectBase** object) {
  int32_t target;
  switch (RValue_Kind(value)) {
    case KIND_OBJECT:
      if (value->obj == nullptr) return kNothing;
      *object = value->obj;
      return WITH_TARGET_STRUCT;
    case KIND_NUMBER:
    case KIND_STRING:
    case KIND_INT32:
    case KIND_INT64:
    case KIND_BOOL:
      target = RValue_ToInt32(value);
      return target == WITH_TARGET_STRUCT ? kNothing : target;
    default:
      VM_ReportError("invalid with reference");
      return kNothing;
  }
}

CInstance** NewList(int32_t n) {
  return static_cast<CInstance**>(MM_AllocNoZero(uint64_t(n) * sizeof(CInstance*)));
}

// The frame for n instances filled (or drained) into list up to end, last
// being the instance the fill left over. One instance runs alone; of two,
// the first runs and the frame keeps the second; of more, the last runs
// first and the list frame holds the others.
uint8_t* PushFrameFor(uint8_t* sp, VMContext* context, int32_t n, CInstance** list, CInstance** end,
                      CInstance* last) {
  CInstance* self = context->self;
  sp = Push(sp, self);
  sp = Push(sp, context->other);
  if (n > 2) {
    sp = Push(sp, list);
    sp = Push(sp, end);
    sp = Push(sp, kListMark);
  } else {
    sp = Push(sp, int64_t{0});
    if (n == 2) sp = Push(sp, last);
  }
  context->other = self;
  context->self = n == 2 ? list[1] : last;
  return sp;
}

// The instances of every room instance (TARGET_ALL) or of an object index.
// The list is drained as list[0] = null, list[k] = the k-th instance, and
// the last one runs first.
uint8_t* BeginMany(uint8_t* sp, uint32_t word, VMContext* context, int32_t target) {
  const int32_t n = g_TargetServices.link_for_with(target);
  if (n == 0) {
    Jump(context, word);
    return PushSingle(sp, context);
  }
  CInstance* pair[2];
  CInstance** list = n > 2 ? NewList(n) : pair;
  CInstance* last = nullptr;
  CInstance** end = WithList_Drain(list, &last);
  return PushFrameFor(sp, context, n, list, end, last);
}

// The same for the with calls of compiled code: the last instance becomes
// self, the iterator keeps the others.
int32_t CollectMany(WithIterator* iterator, CInstance** self, CInstance** other, int32_t target) {
  const int32_t n = g_TargetServices.link_for_with(target);
  if (n == 0) return 0;
  CInstance* only;
  CInstance** list = n > 1 ? NewList(n) : &only;
  *other = iterator->saved_self;
  CInstance** end = WithList_Drain(list, self);
  if (n > 1) {
    iterator->list = list;
    iterator->cursor = end;
  }
  return n;
}

}  // namespace

VM_HANDLER(DoPushEnv) {
  (void)operand;
  if ((word & kStructForm) != 0) {
    const RValue value = *VMItem_Value(sp);
    if (RValue_Kind(&value) != KIND_OBJECT) {
      VM_FatalError(context, "FOo");
      return sp;
    }
    sp = PushSingle(sp + sizeof value, context);
    // A null struct leaves no self to run the body for.
    if (value.obj == nullptr) {
      Jump(context, word);
      return sp;
    }
    context->other = context->self;
    context->self = JS_AsSelf(value.obj);
    return sp;
  }
  int32_t target = VMItem_Pop<int32_t>(&sp);
  KKObjectBase* object = nullptr;
  if (target == WITH_TARGET_STRUCT) {
    RValue value = *VMItem_Value(sp);
    sp += sizeof value;
    target = TargetOf(&value, &object);
    RValue_Free(&value);
  }
  CInstance* self = context->self;
  switch (target) {
    case WITH_TARGET_STRUCT:
      sp = PushSingle(sp, context);
      context->other = self;
      context->self = JS_AsSelf(object);
      return sp;
    case WITH_TARGET_LOCAL:
      VM_FatalError(context, "Cannot use local in with statement");
      return sp;
    case TARGET_GLOBAL:
      VM_FatalError(context, "Cannot use global in with statement");
      return sp;
    case WITH_TARGET_SELF_ALIAS:
    case TARGET_SELF:
      sp = PushSingle(sp, context);
      context->other = self;
      return sp;
    case TARGET_OTHER:
      sp = PushSingle(sp, context);
      context->self = context->other;
      context->other = self;
      return sp;
    case TARGET_ALL:
      return BeginMany(sp, word, context, TARGET_ALL);
    default:
      break;
  }
  if (target >= TARGET_INSTANCE_ID_BASE) {
    CInstance* instance = g_TargetServices.find_active(target);
    sp = PushSingle(sp, context);
    if (instance == nullptr) {
      Jump(context, word);
    } else {
      context->other = self;
      context->self = instance;
    }
    return sp;
  }
  if (target >= 0) return BeginMany(sp, word, context, target);
  // noone and the other negative targets: nothing to run.
  Jump(context, word);
  return PushSingle(sp, context);
}

VM_HANDLER(DoPopEnv) {
  (void)operand;
  const int64_t mark = WordAt(sp, 0);
  if (((word >> 16) & 0xFF) == kDropForm) {
    if (mark == kListMark) {
      MM_Free(InstanceAt(sp, 2));
      sp += 3 * VM_SLOT_SIZE;
    } else {
      while (WordAt(sp, 0) != 0) sp += VM_SLOT_SIZE;
      sp += VM_SLOT_SIZE;
    }
    context->other = InstanceAt(sp, 0);
    context->self = InstanceAt(sp, 1);
    return sp + 2 * VM_SLOT_SIZE;
  }
  if (mark == kListMark) {
    auto** cursor = reinterpret_cast<CInstance**>(static_cast<intptr_t>(WordAt(sp, 1))) - 1;
    if (*cursor != nullptr) {
      context->self = *cursor;
      StoreWord(sp, 1, cursor);
      Jump(context, word);
      return sp;
    }
    MM_Free(InstanceAt(sp, 2));
    context->other = InstanceAt(sp, 3);
    context->self = InstanceAt(sp, 4);
    return sp + 5 * VM_SLOT_SIZE;
  }
  if (mark != 0) {
    context->self = InstanceAt(sp, 0);
    Jump(context, word);
    return sp + VM_SLOT_SIZE;
  }
  context->other = InstanceAt(sp, 1);
  context->self = InstanceAt(sp, 2);
  return sp + 3 * VM_SLOT_SIZE;
}

int32_t VM_WithBegin(WithIterator* iterator, CInstance** self, CInstance** other,
                     const RValue* target_value) {
  CInstance* saved_self = *self;
  iterator->saved_self = saved_self;
  iterator->saved_other = *other;
  iterator->list = nullptr;
  iterator->cursor = nullptr;
  KKObjectBase* object = nullptr;
  const int32_t target = TargetOf(target_value, &object);
  switch (target) {
    case WITH_TARGET_STRUCT:
      *self = JS_AsSelf(object);
      *other = saved_self;
      return 1;
    case WITH_TARGET_LOCAL:
    case TARGET_GLOBAL:
    case TARGET_NOONE:
      return -1;
    case WITH_TARGET_SELF_ALIAS:
    case TARGET_SELF:
      *other = saved_self;
      return 1;
    case TARGET_OTHER:
      *self = iterator->saved_other;
      *other = saved_self;
      return 1;
    case TARGET_ALL: {
      return CollectMany(iterator, self, other, TARGET_ALL);
    }
    default:
      break;
  }
  if (target >= TARGET_INSTANCE_ID_BASE) {
    CInstance* instance = g_TargetServices.find_active(target);
    if (instance == nullptr) return 0;
    *self = instance;
    *other = saved_self;
    return 1;
  }
  if (target >= 0 && target <= kLastObjectIndex) {
    return VM_WithCollectObject(iterator, self, other, target);
  }
  return 0;
}

int32_t VM_WithCollectObject(WithIterator* iterator, CInstance** self, CInstance** other,
                             int32_t object_index) {
  iterator->saved_self = *self;
  iterator->saved_other = *other;
  iterator->list = nullptr;
  iterator->cursor = nullptr;
  // Negative numbers name no object here, the room least of all.
  return object_index >= 0 ? CollectMany(iterator, self, other, object_index) : 0;
}

bool VM_WithNext(WithIterator* iterator, CInstance** self) {
  // The cursor stays on the null entry, so asking again stays at the end.
  if (iterator->list == nullptr || iterator->cursor[-1] == nullptr) return false;
  *self = *--iterator->cursor;
  return true;
}

void VM_WithEnd(WithIterator* iterator, CInstance** self, CInstance** other) {
  MM_Free(iterator->list);
  iterator->list = nullptr;
  iterator->cursor = nullptr;
  *self = iterator->saved_self;
  *other = iterator->saved_other;
}
