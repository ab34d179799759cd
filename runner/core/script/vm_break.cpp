// The break instruction: every word of 0xFF000000 and above. Its signed
// immediate selects a debugger breakpoint (0) or one of the special
// operations the compiler emits for array element chains, the array
// copy-on-write owner and static initialisation (-1 to -9).
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm_call_internal.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"

namespace {

enum BreakNumber : int32_t {
  kBreakpoint = 0,
  kCheckIndex = -1,
  kPushArrayElement = -2,
  kPopArrayElement = -3,
  kPushArrayContainer = -4,
  kSetOwner = -5,
  kIsStaticOk = -6,
  kSetStatic = -7,
  kSaveArrayRef = -8,
  kRestoreArrayRef = -9,
};

constexpr int32_t kMaxArrayIndex = 32000;
// The static struct's member that says its initialisers have run: one
// below the first instance-variable id.
constexpr int32_t kStaticInitialisedId = 99999;

// The value a stack slot names: an element reference stands for the item it
// names now; anything else (a ptr included) for itself.
inline RValue* Referenced(RValue* held) {
  RValue* item = RValue_ElementRefTarget(held);
  return item != nullptr ? item : held;
}

void ReportIndexError() {
  VM_ReportError("Variable Index [%d] out of range [%d]", g_ArrayIndexError.index,
                 g_ArrayIndexError.length);
}

// Pushes the container on the collector's owner stack while it lives, when
// there is one.
class OptionalOwnerScope {
 public:
  explicit OptionalOwnerScope(KKObjectBase* container) : pushed_(container != nullptr) {
    if (pushed_) GCOwner_Push(container);
  }
  ~OptionalOwnerScope() {
    if (pushed_) GCOwner_Pop(1);
  }
  OptionalOwnerScope(const OptionalOwnerScope&) = delete;
  OptionalOwnerScope& operator=(const OptionalOwnerScope&) = delete;

 private:
  bool pushed_;
};

uint8_t* CheckIndex(uint8_t* sp, VMContext* context) {
  if (!VMItem_Expect(context, sp, "DoBreak", VM_TYPE_INT)) return sp;
  const int32_t index = VMItem_Get<int32_t>(sp);
  if (index < 0) {
    VM_FatalError(context, "Array index must be positive");
  } else if (index >= kMaxArrayIndex) {
    VM_FatalError(context, "Array index must be < %d", kMaxArrayIndex);
  }
  return sp;
}

uint8_t* PushArrayElement(uint8_t* sp, VMContext* context) {
  if (!VMItem_Expect(context, sp, "DoBreak", VM_TYPE_INT, VM_TYPE_VARIABLE)) return sp;
  const int32_t index = VMItem_Pop<int32_t>(&sp);
  // The stack keeps the held value until the element takes its place.
  RValue held = VMItem_GetValue(sp);
  ValueGuard element;
  g_ArrayIndexError.index_error = 0;
  if (!RValue_GetIndexed(&element.value, Referenced(&held), context->self, index, false, false) &&
      g_ArrayIndexError.index_error != 0) {
    ReportIndexError();
  }
  // The slot gives up the array value it held for the element.
  VMItem_TakeValue(context, sp);
  RValue_Free(&held);
  VMItem_PutValue(context, sp, element.Take());
  return sp;
}

uint8_t* PopArrayElement(uint8_t* sp, VMContext* context) {
  constexpr int32_t kReferenceAt = sizeof(int32_t);
  constexpr int32_t kValueAt = kReferenceAt + VM_VALUE_SIZE;
  if (!VMItem_Expect(context, sp, "DoBreak", VM_TYPE_INT, VM_TYPE_VARIABLE) ||
      !VMItem_Expect(context, sp + kValueAt, "DoBreak", VM_TYPE_VARIABLE)) {
    return sp;
  }
  const int32_t index = VMItem_Get<int32_t>(sp);
  // An element reference holds no reference count of its own.
  const RValue reference = VMItem_TakeValue(context, sp + kReferenceAt);
  ValueGuard value;
  value.value = VMItem_TakeValue(context, sp + kValueAt);
  RValue* element = RValue_ElementRefTarget(&reference);
  if (element == nullptr) {
    ValueGuard misplaced;
    misplaced.value = reference;
    VM_ReportError("Array setup incorrect");
  } else {
    g_ArrayIndexError.index_error = 0;
    {
      OptionalOwnerScope owner(g_CurrentArrayContainer);
      RValue_SetIndexed(element, &value.value, context->self, index);
    }
    g_CurrentArrayContainer = nullptr;
    if (g_ArrayIndexError.index_error != 0) ReportIndexError();
  }
  return sp + kValueAt + VM_VALUE_SIZE;
}

// Exactly `length` items; the new ones are the number 0.
void GrowArray(RefDynamicArrayOfRValue* array, int64_t length) {
  const uint64_t bytes = uint64_t(length) * sizeof(RValue);
  void* items = array->items;
  if (length > INT32_MAX ||
      MemoryManager::ReAllocInPlace(&items, bytes, "Files/Code/VM_Exec", 10989) == nullptr) {
    OutOfMemoryHandler(size_t(bytes));
  }
  array->items = static_cast<RValue*>(items);
  std::memset(static_cast<void*>(array->items + array->length), 0,
              size_t(length - array->length) * sizeof(RValue));
  array->length = int32_t(length);
}

uint8_t* PushArrayContainer(uint8_t* sp, VMContext* context) {
  if (!VMItem_Expect(context, sp, "DoBreak", VM_TYPE_INT, VM_TYPE_VARIABLE)) return sp;
  const int32_t index = VMItem_Pop<int32_t>(&sp);
  RValue held = VMItem_GetValue(sp);
  RValue* target = Referenced(&held);
  if (RValue_Kind(target) != KIND_ARRAY || target->arr == nullptr) {
    VM_ReportError("variable is not an array");
    return sp;
  }
  RefDynamicArrayOfRValue* array = target->arr;
  array->ClaimOwner();
  if (index < 0) {
    VM_ReportError("Variable Index [%d] out of range [%d]", index, array->length);
    return sp;
  }
  if (index >= array->length) GrowArray(array, int64_t(index) + 1);
  RValue* item = &array->items[index];
  if (RValue_Kind(item) != KIND_ARRAY) {
    RValue_Free(item);
    RefDynamicArrayOfRValue* inner = Array_New();
    item->arr = inner;
    item->flags = 0;
    item->kind = KIND_ARRAY;
    GC_WriteBarrier(array, inner);
  }
  // The held value is given up without a release: the reference points
  // into what it held.
  RValue reference;
  RValue_SetElementRef(&reference, array, index);
  VMItem_PutValue(context, sp, reference);
  g_CurrentArrayContainer = array;
  return sp;
}

uint8_t* IsStaticOk(uint8_t* sp, VMContext* context) {
  int32_t ok = 0;
  if (context->code != nullptr &&
      context->code->GetStaticObject()->FindSlot(kStaticInitialisedId) != nullptr) {
    ok = 1;
  }
  return VMItem_Push(context, sp, ok);
}

void SetStatic(VMContext* context) {
  if (context->code == nullptr) return;
  RValue* marker = context->code->GetStaticObject()->GetOrCreateSlot(kStaticInitialisedId);
  RValue_Free(marker);
  RValue_SetReal(marker, 1.0);
}

// A breakpoint: the word at its own address is read again and that
// instruction runs now. Deciding to pause (the breakpoint's condition),
// holding the game and taking the break words out of the code around this
// belong to the debugger link, which keeps the instructions its words
// replaced; a break word with no instruction kept for it is passed over
// rather than running itself forever.
uint8_t* Breakpoint(uint8_t* sp, VMContext* context) {
  // The break's own address: a break word may carry an operand, so pc need
  // not lie right after it.
  const int32_t at = context->current_offset;
  const DebugBreakHooks hooks = g_DebugBreakHooks;
  if (hooks.enter != nullptr) hooks.enter(context);
  struct Rearm {
    void (*leave)();
    ~Rearm() {
      if (leave != nullptr) leave();
    }
  } rearm{hooks.enter != nullptr ? hooks.leave : nullptr};
  uint32_t word;
  std::memcpy(&word, context->code_bytes + at, sizeof word);
  if (VM_IsBreak(word) && VM_Immediate(word) == kBreakpoint) return sp;

  int32_t pc = at + 4;
  const uint8_t* operand = context->code_bytes + pc;
  if (VM_HasOperand(word)) pc += VM_InstructionOperandSize(VM_FirstType(word));
  if (pc > context->code_size) {
    VM_FatalError(context, "Break :: instruction at %d runs past the code", at);
    return sp;
  }
  context->pc = pc;
  g_CurrentVMContext = context;
  sp = g_VMHandlers[VM_HandlerIndex(word)](word, sp, operand, context);
  g_CurrentVMContext = context;
  return sp;
}

}  // namespace

VM_HANDLER(DoBreak) {
  (void)operand;
  switch (VM_Immediate(word)) {
    case kBreakpoint: return Breakpoint(sp, context);
    case kCheckIndex: return CheckIndex(sp, context);
    case kPushArrayElement: return PushArrayElement(sp, context);
    case kPopArrayElement: return PopArrayElement(sp, context);
    case kPushArrayContainer: return PushArrayContainer(sp, context);
    case kSetOwner: {
      if (!VMItem_Expect(context, sp, "DoBreak", VM_TYPE_INT)) return sp;
      const int32_t owner = VMItem_Pop<int32_t>(&sp);
      CurrentArrayOwner = reinterpret_cast<void*>(intptr_t(owner));
      return sp;
    }
    case kIsStaticOk: return IsStaticOk(sp, context);
    case kSetStatic: SetStatic(context); return sp;
    case kSaveArrayRef: g_SavedArrayContainer = g_CurrentArrayContainer; return sp;
    case kRestoreArrayRef:
      g_CurrentArrayContainer = g_SavedArrayContainer;
      g_SavedArrayContainer = nullptr;
      return sp;
    default:
      VM_FatalError(context, "Unhandled break instruction %08x", unsigned(word & 0xFFFF));
      return sp;
  }
}
