// The interpreter's activations: running a code object's bytecode, the two
// dispatch loops, frame removal, stack growth, the fatal-error exit and the
// locals object of a run.
#pragma once

#include <cstdint>

#include "runner/base/console.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_items.h"

class CCode;
class CInstance;
class KKObjectBase;
struct RValue;

// "-trace": every run of a code object prints its name on the debug output.
extern bool g_VMTrace;

// Runs the code's bytecode with argc values of args as its arguments (more
// when the code declares more: those read undefined). The arguments are
// moved onto the interpreter's stack and moved back when the run ends, so
// the caller sees the code's writes to them. locals: the run's locals
// object, or null for a new one; bound: the struct bound to slot 0 of the
// locals (object runtime only), or null. The result receives the value left
// on the stack; it is untouched when nothing is left.
// The error report's view of interpreted code: the innermost activation's
// name and, when it runs a code object, the source line of the instruction
// being executed and that line's text. False when no interpreter runs.
bool VM_CurrentCode(const char** script, int32_t* line, const char** source_line);

void VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result,
                    KKObjectBase* locals, int32_t argc, RValue* args, KKObjectBase* bound);

// The table loop (a debugger is connected): dispatches through g_VMHandlers.
// With release_locals, supplied locals are recycled at the end.
void VM_ExecuteLoop(VMContext* context, RValue* result, bool release_locals);
// The prepared loop: dispatches through the buffer's prepared handlers.
void VM_ExecuteLoopPrepared(VMContext* context, RValue* result);

// Removes the innermost frame record and its arguments; gives the stack
// pointer just above them. A frame with a bad magic stops the process.
uint8_t* VM_PopFrame(uint8_t* sp, VMContext* context);
// Grows the stack block by 16 KB when fewer than 1024 bytes remain below
// sp; every item keeps its distance from the top of the block. A block that
// would pass VM_STACK_MAX_SIZE is a fatal error instead, which gives null.
uint8_t* VM_GrowStack(uint8_t* sp, VMContext* context);

// Native code takes argument arrays as arrays of values, and a frame record
// goes right below them: argc 16-byte items at args that a 4-byte item below
// them left off the 8-byte boundary move down by 4 bytes, and the unit they
// leave above them is tagged as the pad (also when there are none). Gives
// where they now start.
inline uint8_t* VM_AlignArguments(const VMContext* context, uint8_t* args, int32_t argc) {
  if (reinterpret_cast<uintptr_t>(args) % alignof(RValue) == 0) return args;
  const int64_t bytes = int64_t(argc) * VM_VALUE_SIZE;
  VMStack_Move(context, args - VM_UNIT_SIZE, args, bytes);
  args -= VM_UNIT_SIZE;
  *VMItem_Tags(context, args + bytes) = VM_TAG_PAD;
  return args;
}

// Where the argc arguments at args end on the stack, their pad included:
// where the stack pointer goes once the call that took them is done.
uint8_t* VM_ArgumentsEnd(const VMContext* context, uint8_t* args, int32_t argc);
// The interpreter's error exit: with errors suppressed it ends the running
// activation (the loop leaves after the current instruction); otherwise the
// message is shown and the process exits with -1.
void VM_FatalError(VMContext* context, const char* format, ...) CONSOLE_PRINTF(2, 3);

// A new "Locals" object with slot_count slots, all unset.
KKObjectBase* VM_CreateLocals(int32_t slot_count);
