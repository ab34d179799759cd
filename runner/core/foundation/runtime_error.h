// Runtime errors of script code: the one reporting call, its suppression
// protocol, and the call-trace chain that names the running script code.
#pragma once

#include <cstdint>

#include "runner/base/console.h"

// One record per running compiled function (or builtin called by the
// interpreter), kept on the native stack; the head is the innermost.
struct CallTraceRecord {
  CallTraceRecord* previous;
  // The function's name text; a builtin row starts with its name too.
  const char* what;
  int32_t line;
};

extern CallTraceRecord* g_CallTraceHead;
extern bool g_ErrorSuppressed;
extern bool g_ErrorPending;

// Reports a runtime error. While errors are suppressed it only marks one
// pending and returns; otherwise it raises the script exception and does
// not return.
void VM_ReportError(const char* format, ...) CONSOLE_PRINTF(1, 2);
void VM_ReportErrorText(const char* text);

// Clean-up steps run when an exception leaves a compiled call.
void ArrayOwner_Restore(void* saved_owner);
void CallTrace_Restore(CallTraceRecord* saved_head);
// No suppression, nothing pending, no call-trace record.
void RuntimeError_Reset();

// Runs a tentative operation with errors suppressed: both flags are saved,
// suppression set, and both restored when the scope ends.
class ErrorSuppressScope {
 public:
  ErrorSuppressScope();
  ~ErrorSuppressScope();
  ErrorSuppressScope(const ErrorSuppressScope&) = delete;
  ErrorSuppressScope& operator=(const ErrorSuppressScope&) = delete;
  // Whether an error was reported inside the scope so far.
  bool Pending() const { return g_ErrorPending; }

 private:
  bool saved_suppressed_;
  bool saved_pending_;
};

// Pushes a call-trace record for the life of a compiled call; the record is
// unlinked on every exit, exceptions included.
class CallTraceScope {
 public:
  explicit CallTraceScope(const char* name, int32_t line = 0);
  ~CallTraceScope() { g_CallTraceHead = record_.previous; }
  CallTraceScope(const CallTraceScope&) = delete;
  CallTraceScope& operator=(const CallTraceScope&) = delete;
  void SetLine(int32_t line) { record_.line = line; }

 private:
  CallTraceRecord record_;
};
