// Console objects and the three global console references.
#include "runner/base/console.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kMaxOutput = 4096;

TConsole g_output_console(false);
TConsole g_debug_output_console(true);
DummyConsole g_dummy_console;
TConsole g_writing_silent_console(false);

// Read by consoles on any thread.
std::atomic<bool> g_newer_runtime{false};
std::atomic<bool> g_debugger_output{false};

// The text with each CR LF and LF CR pair written as one LF; a lone CR or
// LF stays.
void WriteWithPlainLineEnds(const char* text, std::FILE* stream) {
  for (const char* at = text; *at != '\0'; ++at) {
    if ((at[0] == '\r' && at[1] == '\n') || (at[0] == '\n' && at[1] == '\r')) {
      std::fputc('\n', stream);
      ++at;
    } else {
      std::fputc(*at, stream);
    }
  }
}
}  // namespace

tagIConsole* OutputConsole = &g_output_console;
tagIConsole* DebugOutputConsole = &g_debug_output_console;
tagIConsole* SilentConsole = &g_dummy_console;

tagIConsole::~tagIConsole() = default;

bool tagIConsole::IsReady() { return true; }

void tagIConsole::Output(const char* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  OutputV(format, args);
  va_end(args);
}

TConsole::~TConsole() { SetLogFile(nullptr); }

void TConsole::SetLogFile(const char* path) {
  if (log_ != nullptr) std::fclose(log_);
  log_ = nullptr;
  std::free(log_file_);
  log_file_ = (path != nullptr && path[0] != '\0') ? strdup(path) : nullptr;
  if (log_file_ != nullptr) log_ = std::fopen(log_file_, "ab");
}

void TConsole::OutputV(const char* format, va_list args) {
  if (format == nullptr) return;
  const bool newer = g_newer_runtime.load(std::memory_order_relaxed);
  if (!newer) {
    va_list direct;
    va_copy(direct, args);
    std::vfprintf(stdout, format, direct);
    va_end(direct);
  }
  char text[kMaxOutput];
  std::vsnprintf(text, sizeof text, format, args);
  if (g_debugger_output.load(std::memory_order_relaxed)) {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
  if (log_ != nullptr) {
    std::fputs(text, log_);
    std::fflush(log_);
  }
  if (newer) WriteWithPlainLineEnds(text, stdout);
  std::fflush(stdout);
}

void DummyConsole::OutputV(const char*, va_list) {}

void Console_Configure(const char* output_file, const char* debug_output_file) {
  g_output_console.SetLogFile(output_file);
  g_debug_output_console.SetLogFile(debug_output_file);
  if (debug_output_file != nullptr && debug_output_file[0] != '\0') {
    g_writing_silent_console.SetLogFile(output_file);
    SilentConsole = &g_writing_silent_console;
  } else {
    SilentConsole = &g_dummy_console;
  }
}

void Console_SetNewerRuntimeMode(bool newer) {
  g_newer_runtime.store(newer, std::memory_order_relaxed);
}

void Console_SetDebuggerOutput(bool on) { g_debugger_output.store(on, std::memory_order_relaxed); }

bool Console_DebuggerOutput() { return g_debugger_output.load(std::memory_order_relaxed); }
