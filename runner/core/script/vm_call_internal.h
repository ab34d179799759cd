// Helpers shared by the call, return and break instructions: the 16-byte
// values on the interpreter stack, checking that a count taken from the
// bytecode fits the stack, and entering a script with a chosen self.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_items.h"

class CScript;
class KKObjectBase;

// The arguments of a builtin, extension or native function: the call
// consumes them. They are released here when the call does not complete
// (a script exception passing through it, or a throw it handed over, which
// resumes outside this call's items), else the result takes their place.
class VMCallArguments {
 public:
  VMCallArguments(const VMContext* context, uint8_t* at, int32_t count)
      : context_(context), at_(at), count_(count) {}
  ~VMCallArguments();
  VMCallArguments(const VMCallArguments&) = delete;
  VMCallArguments& operator=(const VMCallArguments&) = delete;
  // VMCall_ReplaceArguments; gives the result's slot.
  uint8_t* Replace(const RValue& result);

 private:
  const VMContext* context_;
  uint8_t* at_;
  int32_t count_;
};

// Whether count variable items lie from `at` upward; when not, the fatal
// error and false.
bool VMCall_CheckValues(VMContext* context, const uint8_t* at, int64_t count);
// Releases count values from at upward.
void VMCall_ReleaseValues(const VMContext* context, uint8_t* at, int64_t count);
// Releases the argc arguments at args and leaves the result where the last
// one ended (pushed there when there are none); gives the result's slot.
uint8_t* VMCall_ReplaceArguments(const VMContext* context, uint8_t* args, int32_t argc,
                                 const RValue& result);
// The argument array that native code takes: the argc values at args,
// moved to alignment.
inline RValue* VMCall_NativeArguments(const VMContext* context, uint8_t** args, int32_t argc) {
  *args = VM_AlignArguments(context, *args, argc);
  return reinterpret_cast<RValue*>(*args);
}
// Gives count - argc undefined arguments after the argc at args (stack room
// reserved by the caller), moving them down; gives where they now start.
uint8_t* VMCall_PadArguments(VMContext* context, uint8_t* args, int32_t argc, int32_t count);
// VM_CallScript with the self the callee runs for (the frame keeps the
// caller's); *entered tells whether a frame was pushed.
uint8_t* VMCall_EnterScript(CScript* script, int32_t argc, uint8_t* sp, VMContext* context,
                            KKObjectBase* locals, KKObjectBase* bound, CInstance* callee_self,
                            bool* entered);
// "call" of a callable value (first type variable).
uint8_t* VMCall_CallValue(int32_t argc, uint8_t* sp, VMContext* context);
