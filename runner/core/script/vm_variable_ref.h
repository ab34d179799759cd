// How the variable instructions name a variable: the reference word that
// follows "push", "pop" and their kin, the scope numbers, the items a
// variable instruction takes off the stack, and the places of the scopes
// that only the interpreter has (locals, closures, arguments).
#pragma once

#include <cstdint>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/vm.h"

class KKObjectBase;

// "VMBadRefsIgnore" of debug_event: references to no object read as
// undefined and writes through them are skipped, instead of raising errors.
extern bool g_VMBadRefsIgnore;

// Scope numbers of a variable instruction; 0 to 99999 name an object
// index, 100000 and up an instance id.
enum VMScope : int32_t {
  VM_SCOPE_SELF = -1,
  VM_SCOPE_OTHER = -2,
  VM_SCOPE_ALL = -3,
  VM_SCOPE_NOONE = -4,
  VM_SCOPE_GLOBAL = -5,
  VM_SCOPE_BUILTIN = -6,
  VM_SCOPE_LOCAL = -7,
  VM_SCOPE_LOCAL_OR_SELF = -8,
  VM_SCOPE_STACK_VALUE = -9,  // one value on the stack names the object
  VM_SCOPE_STACK_KEY = -10,   // a target and a key on the stack
  VM_SCOPE_CHAIN = -11,
  VM_SCOPE_CLOSURE = -12,
  VM_SCOPE_ARGUMENT_DEPTH = -13,  // argument n (id bits 0-7) at depth k (bits 8-15)
  VM_SCOPE_NONE = -14,
  VM_SCOPE_ARGUMENT = -15,
  VM_SCOPE_STATIC = -16,
};

// The 4-byte reference word of a variable instruction.
struct VMVariableRef {
  uint32_t bits;

  int32_t Id() const { return int32_t(bits & 0x07FFFFFFu); }
  // Read: the element is made an array and a reference to it pushed.
  // Write: flag bit 1 of the stored value is cleared first.
  bool Element() const { return (bits & 0x10000000u) != 0; }
  bool ScopeIsImmediate() const { return (bits & 0x20000000u) != 0; }
  bool ScopeIsInstance() const { return (bits & 0x40000000u) != 0; }
  bool IndexOnStack() const { return (bits & 0x80000000u) == 0; }
  // The "grow" form of a read also takes an index.
  bool Grow() const { return !IndexOnStack() && Element(); }
};

// The reference of an instruction. Without an operand (bit 30 clear, or a
// first type that has none) no variable is named (the id names nothing) and
// the scope is the immediate.
VMVariableRef VMVariableRef_Of(uint32_t word, const uint8_t* operand);

// What a variable instruction takes off the stack. The scope values are
// moved off the stack: the instruction owns them and releases them.
struct VMVariableOperands {
  VMVariableRef ref;
  int32_t id;
  int32_t index;  // WHOLE_VALUE_INDEX when the instruction pops none
  int32_t scope;
  int32_t value_count;  // 1 for scope -9, 2 for -10 (target, then key)
  RValue values[2];
  uint8_t* end;  // just above the last item taken
};

// Takes the index, scope and scope values lying from `at` upward; a read
// also takes an index in the grow form. False, after the fatal error naming
// the operation, when they are not on the stack; nothing is taken then.
bool VMVariable_TakeOperands(VMContext* context, uint32_t word, const uint8_t* operand,
                             uint8_t* at, bool read, const char* operation,
                             VMVariableOperands* out);
void VMVariable_ReleaseScopeValues(VMVariableOperands* operands);

// Releases the scope values on every exit, script exceptions included.
class VMScopeValuesGuard {
 public:
  explicit VMScopeValuesGuard(VMVariableOperands* operands) : operands_(operands) {}
  ~VMScopeValuesGuard() { VMVariable_ReleaseScopeValues(operands_); }
  VMScopeValuesGuard(const VMScopeValuesGuard&) = delete;
  VMScopeValuesGuard& operator=(const VMScopeValuesGuard&) = delete;

 private:
  VMVariableOperands* operands_;
};

// Whether an object holds variables at all.
bool VMVariable_HasSlots(const KKObjectBase* object);
// The locals' slot of a variable id: the slot array when it covers
// id - 100000, else the member map. Null when missing and not created.
RValue* VMLocals_Slot(KKObjectBase* locals, int32_t id, bool create);
// Along the closure chain (the locals, then the scope links): the first
// object whose slot of the id is set, and that slot. Null when none.
KKObjectBase* VMClosure_Find(KKObjectBase* locals, int32_t id, RValue** slot);
// Scope -13: the slot of argument id bits 0-7 at depth id bits 8-15, and
// the object that holds it (null at depth 0: the running call's arguments).
// Null when there is none; *short_chain tells that the closure chain had
// fewer links than the depth.
RValue* VMArgumentScope_Slot(VMContext* context, int32_t id, KKObjectBase** holder,
                             bool* short_chain);
// Scope -15: the argument the id names (id minus the row of argument0) when
// the running call has it, else null.
RValue* VMArgument_Slot(VMContext* context, int32_t id);

// The scope as messages name it; the no-instance flag is left as it was.
const char* VMVariable_ScopeText(VMContext* context, int32_t scope);
// The self's instance id, -1 for a self that is no instance.
int32_t VMVariable_SelfId(const VMContext* context);

constexpr int32_t VM_MESSAGE_SIZE = 1024;
// "Variable <scope>.<name>(id, index) cannot be resolved.", or with the name
// in brackets.
void VMVariable_FormatUnresolved(char (&message)[VM_MESSAGE_SIZE], VMContext* context,
                                 const VMVariableOperands* operands, bool bracketed);
// The fatal error of scope -13 when the closure chain is shorter than the
// depth.
void VMVariable_ReportShortChain(VMContext* context, int32_t id);

// Names the object whose member an instruction reads or writes (the
// container of arrays a read creates); restored on every exit.
class VMAccessObjectScope {
 public:
  explicit VMAccessObjectScope(KKObjectBase* object) : saved_(g_CurrentAccessObject) {
    g_CurrentAccessObject = object;
  }
  ~VMAccessObjectScope() { g_CurrentAccessObject = saved_; }
  VMAccessObjectScope(const VMAccessObjectScope&) = delete;
  VMAccessObjectScope& operator=(const VMAccessObjectScope&) = delete;

 private:
  KKObjectBase* saved_;
};

// Bytes of the running call's operand stack from sp up to its frame record:
// what an instruction may take or move.
inline int64_t VM_OperandStackBytes(const uint8_t* sp, const VMContext* context) {
  return reinterpret_cast<const uint8_t*>(context->frame) - sp;
}

inline KKObjectBase* VM_AsObject(CInstance* instance) {
  return reinterpret_cast<KKObjectBase*>(instance);
}

// The two variable instructions (reads of "push"/"pushv", writes of
// "pop"/"popv" with first type variable or int); give the new stack pointer.
uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* context);
uint8_t* VM_PopVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMContext* context);
