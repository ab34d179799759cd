// With iteration: the "pushenv" and "popenv" instructions and the with calls
// of compiled code, over one way of building the instance list.
//
// With frames on the interpreter stack, 8-byte words from the stack pointer
// upward:
//   single  0, saved other, saved self
//   pair    second instance, 0, saved other, saved self
//   list    -1, cursor, list base, saved other, saved self
// Each word is tagged with its role (vm_items.h), so "popenv" takes only a
// frame that "pushenv" made: bytecode cannot forge the pointers it holds.
#include "runner/core/script/vm_with.h"

#include <cstring>
#include <initializer_list>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/target_services.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_branch.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/script/with_list.h"
#include "runner/core/structs/js_function.h"

namespace {

// A target that names nothing to run.
constexpr int32_t kNothing = -8;
constexpr int32_t kLastObjectIndex = TARGET_INSTANCE_ID_BASE - 1;
constexpr uint32_t kStructForm = 0x800000u;
constexpr uint32_t kDropForm = 0xF0u;
constexpr int64_t kListMark = -1;

constexpr int32_t kWord = 8;

int64_t WordAt(const uint8_t* sp, int32_t i) { return VMItem_Get<int64_t>(sp + kWord * i); }

CInstance* InstanceAt(const uint8_t* sp, int32_t i) {
  return reinterpret_cast<CInstance*>(static_cast<intptr_t>(WordAt(sp, i)));
}

// Whether the words from sp upward have these roles.
bool HasRoles(const VMContext* context, const uint8_t* sp, std::initializer_list<VMWithRole> roles) {
  int32_t i = 0;
  for (VMWithRole role : roles) {
    if (VMItem_Tags16(VMItem_Tags(context, sp + kWord * i++)) != VM_WithTags(role)) return false;
  }
  return true;
}

uint8_t* Push(const VMContext* context, uint8_t* sp, VMWithRole role, int64_t w) {
  sp -= kWord;
  std::memcpy(sp, &w, sizeof w);
  VMItem_SetTags16(VMItem_Tags(context, sp), VM_WithTags(role));
  return sp;
}

uint8_t* Push(const VMContext* context, uint8_t* sp, VMWithRole role, const void* p) {
  return Push(context, sp, role, static_cast<int64_t>(reinterpret_cast<intptr_t>(p)));
}

// Rewrites a word in place; its role stays.
void StoreWord(uint8_t* sp, int32_t i, const void* p) {
  const auto w = static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
  std::memcpy(sp + kWord * i, &w, sizeof w);
}

// Drops n words: the units hold nothing any more.
uint8_t* Drop(const VMContext* context, uint8_t* sp, int32_t n) {
  VMStack_Expose(context, sp, sp + kWord * n);
  return sp + kWord * n;
}

uint8_t* PushSingle(uint8_t* sp, VMContext* context) {
  sp = Push(context, sp, VM_WITH_SELF, context->self);
  sp = Push(context, sp, VM_WITH_OTHER, context->other);
  return Push(context, sp, VM_WITH_SINGLE_MARK, int64_t{0});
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
  sp = Push(context, sp, VM_WITH_SELF, self);
  sp = Push(context, sp, VM_WITH_OTHER, context->other);
  if (n > 2) {
    sp = Push(context, sp, VM_WITH_LIST, list);
    sp = Push(context, sp, VM_WITH_CURSOR, end);
    sp = Push(context, sp, VM_WITH_LIST_MARK, kListMark);
  } else {
    sp = Push(context, sp, VM_WITH_SINGLE_MARK, int64_t{0});
    if (n == 2) sp = Push(context, sp, VM_WITH_SECOND, last);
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
    if (!VMItem_Expect(context, sp, "DoPushEnv", VM_TYPE_VARIABLE)) return sp;
    const RValue value = VMItem_GetValue(sp);
    if (RValue_Kind(&value) != KIND_OBJECT) {
      VM_FatalError(context, "FOo");
      return sp;
    }
    // A struct holds no count: taking it releases nothing.
    VMItem_TakeValue(context, sp);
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
  if (!VMItem_Expect(context, sp, "DoPushEnv", VM_TYPE_INT)) return sp;
  int32_t target = VMItem_Pop<int32_t>(&sp);
  KKObjectBase* object = nullptr;
  if (target == WITH_TARGET_STRUCT) {
    if (!VMItem_Expect(context, sp, "DoPushEnv", VM_TYPE_VARIABLE)) return sp;
    // The stack keeps the value until its target is known.
    RValue value = VMItem_GetValue(sp);
    target = TargetOf(&value, &object);
    VMItem_TakeValue(context, sp);
    RValue_Free(&value);
    sp += sizeof value;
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
  enum class Shape { kSingle, kPair, kList };
  Shape shape;
  if (HasRoles(context, sp, {VM_WITH_LIST_MARK, VM_WITH_CURSOR, VM_WITH_LIST, VM_WITH_OTHER,
                             VM_WITH_SELF})) {
    shape = Shape::kList;
  } else if (HasRoles(context, sp,
                      {VM_WITH_SECOND, VM_WITH_SINGLE_MARK, VM_WITH_OTHER, VM_WITH_SELF})) {
    shape = Shape::kPair;
  } else if (HasRoles(context, sp, {VM_WITH_SINGLE_MARK, VM_WITH_OTHER, VM_WITH_SELF})) {
    shape = Shape::kSingle;
  } else {
    VM_FatalError(context, "DoPopEnv :: no with frame on the stack");
    return sp;
  }
  if (((word >> 16) & 0xFF) == kDropForm) {
    if (shape == Shape::kList) {
      MM_Free(InstanceAt(sp, 2));
      sp = Drop(context, sp, 3);
    } else {
      sp = Drop(context, sp, shape == Shape::kPair ? 2 : 1);
    }
    context->other = InstanceAt(sp, 0);
    context->self = InstanceAt(sp, 1);
    return Drop(context, sp, 2);
  }
  switch (shape) {
    case Shape::kList: {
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
      return Drop(context, sp, 5);
    }
    case Shape::kPair:
      context->self = InstanceAt(sp, 0);
      Jump(context, word);
      return Drop(context, sp, 1);
    case Shape::kSingle:
      context->other = InstanceAt(sp, 1);
      context->self = InstanceAt(sp, 2);
      return Drop(context, sp, 3);
  }
  return sp;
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
