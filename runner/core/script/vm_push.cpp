// The push instructions: constants, strings of the data file and of the
// debugger, variables ("push"/"pushv"), locals and globals by id ("push.l",
// "push.g"), builtin variables ("push.b") and the immediate ("push.i").
#include <cstring>

#include "runner/base/data_image.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_items.h"
#include "runner/core/script/vm_variable_ref.h"
#include "runner/core/structs/js_globals.h"

namespace {

// The operand that follows the word, as an item of its own type.
template <typename T>
uint8_t* PushOperand(const VMContext* context, uint8_t* sp, const uint8_t* operand) {
  T value;
  std::memcpy(&value, operand, sizeof value);
  return VMItem_Push(context, sp, value);
}

// A new string record of the table's entry n (null for an entry without
// text); an index outside the table is a fatal error and pushes nothing.
uint8_t* PushTableString(uint8_t* sp, VMContext* context, const uint8_t* operand,
                         const char* const* texts, int32_t count, const char* table) {
  int32_t n;
  std::memcpy(&n, operand, sizeof n);
  if (n < 0 || n >= count) {
    VM_FatalError(context, "DoPush :: %s string index %d is out of range (%d entries)", table, n,
                  count);
    return sp;
  }
  RefCountedString* record = texts[n] != nullptr ? RefCountedString_FromText(texts[n]) : nullptr;
  sp -= sizeof record;
  VMItem_PutString(context, sp, record);
  return sp;
}

// A counted copy of the variable, unset when there is none.
RValue CopyVariable(const RValue* slot) {
  RValue out;
  out.i64 = 0;
  out.flags = 0;
  out.kind = KIND_UNSET;
  if (slot != nullptr) RValue_CopyConstruct(&out, slot);
  return out;
}

}  // namespace

VM_HANDLER(DoPush) {
  const uint32_t type = VM_FirstType(word);
  // The constants of types 0-4, 6 and 7 are the operand: a word without one
  // ("pushv" of a constant) has none to push.
  if (type <= VM_TYPE_DEBUG_STRING && type != VM_TYPE_VARIABLE && !VM_HasOperand(word)) {
    VM_FatalError(context, "DoPush :: no operand follows the word %08x", unsigned(word));
    return sp;
  }
  switch (type) {
    case VM_TYPE_DOUBLE:
    case VM_TYPE_INT64: return PushOperand<uint64_t>(context, sp, operand);
    case VM_TYPE_FLOAT:
    case VM_TYPE_INT:
    case VM_TYPE_BOOL: return PushOperand<uint32_t>(context, sp, operand);
    case VM_TYPE_STRING:
      return PushTableString(sp, context, operand, g_StringTable.texts, g_StringTable.count,
                             "data file");
    case VM_TYPE_DEBUG_STRING:
      return PushTableString(sp, context, operand, g_DebuggerState.strings,
                             g_DebuggerState.string_count, "debugger");
    case VM_TYPE_VARIABLE: return VM_PushVariable(word, sp, operand, context);
    case VM_TYPE_IMMEDIATE: return VMItem_Push(context, sp, VM_Immediate(word));
    default: return sp;
  }
}

VM_HANDLER(DoPushImmediate) {
  (void)operand;
  return VMItem_Push(context, sp, VM_Immediate(word));
}

VM_HANDLER(DoPushLocal) {
  int32_t id = VMVariableRef_Of(word, operand).Id();
  KKObjectBase* locals = context->locals;
  RValue out = CopyVariable(locals != nullptr ? VMLocals_Slot(locals, id, false) : nullptr);
  sp = VMItem_PushValue(context, sp, out);
  if (RValue_Kind(&out) == KIND_UNSET) {
    VM_FatalError(context, "local variable %s(%d) not set before reading it.",
                  Code_Variable_GetName(id), id);
  }
  return sp;
}

VM_HANDLER(DoPushGlobal) {
  int32_t id = VMVariableRef_Of(word, operand).Id();
  // Globals live in the global object's members, as every global access
  // reads and writes them (its slot array holds no variables).
  KKObjectBase* global = g_JSGlobalObject;
  RValue out = CopyVariable(global != nullptr ? global->FindSlot(id) : nullptr);
  sp = VMItem_PushValue(context, sp, out);
  if (RValue_Kind(&out) == KIND_UNSET) {
    VM_FatalError(context, "global variable name '%s' index (%d) not set before reading it.",
                  Code_Variable_GetName(id), id);
  }
  return sp;
}

VM_HANDLER(DoPushBuiltin) {
  int32_t id = VMVariableRef_Of(word, operand).Id();
  RValue out;
  RValue_SetReal(&out, 0.0);
  if (id >= g_BuiltinVariableCount) {
    VM_FatalError(context, "DoPushBuiltin :: variable index is out of range %d max is %d", id,
                  g_BuiltinVariableCount);
  } else if (BuiltinVariableGetter getter = g_BuiltinVariables[id].getter) {
    getter(nullptr, WHOLE_VALUE_INDEX, &out);
  }
  return VMItem_PushValue(context, sp, out);
}
