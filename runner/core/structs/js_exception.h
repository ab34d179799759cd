// Script exceptions: the struct that runtime errors throw, the game's
// unhandled-exception handler, and the end of the program for an exception
// that nothing caught.
#pragma once

#include <cstdint>

#include "runner/core/foundation/rvalue.h"

// out becomes a new exception struct with members message, longMessage,
// script, line and stacktrace (an array of the call-stack texts).
void VM_CreateExceptionStruct(RValue* out, const char* message, const char* long_message,
                              const char* script, int32_t line, const char* const* stack,
                              int32_t count);

// The game's return code: what game_end sets, and the exit code of a game
// ended by an uncaught exception.
extern int32_t g_GameReturnCode;

// How the process ends after an uncaught exception; tests put in a function
// that throws instead, to watch the exit without leaving.
extern void (*g_VMExitProcess)(int32_t code);

// The handler set by exception_unhandled_handler (undefined at start).
const RValue* VM_GetUnhandledExceptionHandler();
// previous (its old content released) receives the old handler and the
// handler becomes a copy of the value; the handler's object is kept alive
// by the collector's permanent container while it is the handler.
void VM_SetUnhandledExceptionHandler(const RValue* handler, RValue* previous);

// Ends the program for a thrown value that no try block caught: the game's
// handler decides the exit code when it has a callable one, else the error
// is shown (a runtime error's framed long message and stack trace, any other
// value's text) and the code is 1.
[[noreturn]] void VM_HandleUncaughtException(RValue* value);
