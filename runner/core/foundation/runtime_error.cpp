// The runtime error call and its suppression flags.
#include "runner/core/foundation/runtime_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/error_report.h"

CallTraceRecord* g_CallTraceHead = nullptr;
bool g_ErrorSuppressed = false;
bool g_ErrorPending = false;

namespace {
constexpr int kMessageSize = 1024;
}

// While suppressed, only the pending mark is set and the caller goes on with its fallback value;
// otherwise the message, cut short by vsnprintf past 1024 bytes, goes to Error_Report and the
// process exits with status 1 if that call returns.
void VM_ReportError(const char* format, ...) {
  if (g_ErrorSuppressed) {
    g_ErrorPending = true;
    return;
  }
  char message[kMessageSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  Error_Report(message, true, false);
  std::exit(1);
}

// The text goes in as the argument of "%s", so percent signs in it are printed, not read as
// directives.
void VM_ReportErrorText(const char* text) { VM_ReportError("%s", text); }

void ArrayOwner_Restore(void* saved_owner) { CurrentArrayOwner = saved_owner; }

void CallTrace_Restore(CallTraceRecord* saved_head) { g_CallTraceHead = saved_head; }

// Pending is saved as well, so an error inside a nested scope is no longer seen as pending once
// that scope ends.
ErrorSuppressScope::ErrorSuppressScope()
    : saved_suppressed_(g_ErrorSuppressed), saved_pending_(g_ErrorPending) {
  g_ErrorSuppressed = true;
}

ErrorSuppressScope::~ErrorSuppressScope() {
  g_ErrorSuppressed = saved_suppressed_;
  g_ErrorPending = saved_pending_;
}

CallTraceScope::CallTraceScope(const char* name, int32_t line)
    : record_{g_CallTraceHead, name, line} {
  g_CallTraceHead = &record_;
}

void RuntimeError_Reset() {
  g_ErrorSuppressed = false;
  g_ErrorPending = false;
  g_CallTraceHead = nullptr;
}
