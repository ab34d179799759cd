// Try blocks of interpreted code: the try records on interpreter frames, the
// builtins that bytecode calls around try, catch and finally blocks, the
// recording of a thrown value and the search for the handler that takes it.
// Compiled code throws and catches the native exception instead.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// One per active try block, innermost first from its frame's record.
// Positions are distances from the top of the interpreter stack block, so
// they stay valid when the block grows.
struct TryRecord {
  TryRecord* previous;  // the enclosing try block of the same frame
  CInstance* saved_self;
  CInstance* saved_other;
  // Where the stack pointer is once the hook's two arguments are removed.
  int32_t stack_position;
  int32_t catch_target;  // code offset, -1 for none
  int32_t finally_target;
  int32_t argc;
  int32_t args_position;
};

// Set by every throw, cleared by @@finish_catch@@.
extern bool g_ThrowPending;

// @@try_hook@@ (catch target, finally target): opens a try block on the
// running frame.
void F_JS_TryHook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// @@try_unhook@@ (): closes the innermost try block of the running frame,
// giving self and other back.
void F_JS_TryUnhook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// @@finish_catch@@ (): the exception has been handled.
void F_JS_FinishCatch(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                      RValue* args);
// @@finish_finally@@ (): at the end of a finally block entered by an
// exception that no catch took, carries the search on outward with the same
// value; the result is a copy of it.
void F_JS_FinishFinally(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                        RValue* args);

// Whether a builtin's argument array lies on the running activation's
// stack, that is, whether bytecode called it.
bool VM_IsBytecodeCall(const RValue* args);

// Records a copy of the value as the pending thrown value and searches for
// its handler: the interpreter's entry for a caught native exception.
void JS_SetThrownValue(const RValue* value);
// The same, taking the value's references over (it is left undefined): the
// throw of bytecode, whose argument stays on the stack below the handler's
// position and would otherwise keep them.
void JS_TakeThrownValue(RValue* value);
// The handler search. Frames without try block are removed; the first try
// block with a catch or finally target, from the running activation
// outward, gets control after the current instruction. With none, the
// runtime error "Unable to find a handler for exception" is reported.
void JS_UnwindToHandler();
// Whether any frame of any activation lies inside a try block with a catch
// or finally target.
bool VM_IsInsideTryBlock();
