// Helpers shared by the call, return and break instructions: the 16-byte
// values on the interpreter stack, checking that a count taken from the
// bytecode fits the stack, and entering a script with a chosen self.
#pragma once

#include <cstdint>

#include "runner/foundation/rvalue.h"
#include "runner/script/vm.h"
#include "runner/script/vm_items.h"

class CScript;
class KKObjectBase;

constexpr int32_t VM_VALUE_SIZE = int32_t(sizeof(RValue));

// A call's result: released unless taken, so a script exception passing
// through the call does not leak it.
struct VMResultValue {
  VMResultValue() { RValue_SetUndefined(&value); }
  ~VMResultValue() { RValue_Free(&value); }
  VMResultValue(const VMResultValue&) = delete;
  VMResultValue& operator=(const VMResultValue&) = delete;
  RValue Take() {
    RValue taken = value;
    RValue_SetUndefined(&value);
    return taken;
  }
  RValue value;
};

// The arguments of a builtin, extension or native function: the call
// consumes them. They are released here when the call does not complete
// (a script exception passing through it, or a throw it handed over, which
// resumes outside this call's items), else the result takes their place.
class VMCallArguments {
 public:
  VMCallArguments(uint8_t* at, int32_t count) : at_(at), count_(count) {}
  ~VMCallArguments();
  VMCallArguments(const VMCallArguments&) = delete;
  VMCallArguments& operator=(const VMCallArguments&) = delete;
  // VMCall_ReplaceArguments; gives the result's slot.
  uint8_t* Replace(const RValue& result);

 private:
  uint8_t* at_;
  int32_t count_;
};

// False, after the fatal error, when the running call's operand stack holds
// fewer than `bytes` above sp.
bool VMCall_CheckItems(uint8_t* sp, int64_t bytes, VMContext* context);
// Grows the stack block until `bytes` and the growth margin lie below sp;
// gives sp where the growth moved it.
uint8_t* VMCall_ReserveBelow(uint8_t* sp, int64_t bytes, VMContext* context);
// Releases count values from at upward and leaves them undefined.
void VMCall_ReleaseValues(uint8_t* at, int64_t count);
// Releases the argc arguments at sp and leaves the result in the slot of the
// last one (pushed when there are none); gives that slot.
uint8_t* VMCall_ReplaceArguments(uint8_t* sp, int32_t argc, const RValue& result);
// VM_CallScript with the self the callee runs for (the frame keeps the
// caller's); *entered tells whether a frame was pushed.
uint8_t* VMCall_EnterScript(CScript* script, int32_t argc, uint8_t* sp, VMContext* context,
                            KKObjectBase* locals, KKObjectBase* bound, CInstance* callee_self,
                            bool* entered);
// "call" of a callable value (first type variable).
uint8_t* VMCall_CallValue(int32_t argc, uint8_t* sp, VMContext* context);
