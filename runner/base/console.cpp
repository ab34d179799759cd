// Console objects and the three global console references.
#include "runner/base/console.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kMaxOutput = 4096;

TConsole g_output_console(false);
TConsole g_debug_output_console(true);
DummyConsole g_dummy_console;
TConsole g_writing_silent_console(false);
TConsole g_error_console(false, stderr);

// Standard output and error once a write to them found their pipe closed.
std::atomic<bool> g_stdout_closed{false};
std::atomic<bool> g_stderr_closed{false};

std::atomic<bool>& ClosedFlag(std::FILE* stream) {
  return stream == stderr ? g_stderr_closed : g_stdout_closed;
}

// Flushes what was written: true when the stream is a pipe whose reader is
// gone (EPIPE, SIGPIPE being ignored). Any other failure is forgotten, so
// the next line may get through.
bool FlushFindsReaderGone(std::FILE* stream) {
  errno = 0;
  if (std::fflush(stream) == 0 && std::ferror(stream) == 0) return false;
  const bool gone = errno == EPIPE;
  std::clearerr(stream);
  return gone;
}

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
tagIConsole* ErrorConsole = &g_error_console;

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
  log_closed_ = false;
}

void TConsole::OutputV(const char* format, va_list args) {
  if (format == nullptr) return;
  std::atomic<bool>& stream_closed = ClosedFlag(stream_);
  const bool to_stream = !stream_closed.load(std::memory_order_relaxed);
  const bool newer = g_newer_runtime.load(std::memory_order_relaxed);
  if (!newer && to_stream) {
    va_list direct;
    va_copy(direct, args);
    std::vfprintf(stream_, format, direct);
    va_end(direct);
  }
  char text[kMaxOutput];
  std::vsnprintf(text, sizeof text, format, args);
  if (g_debugger_output.load(std::memory_order_relaxed) && stream_ != stderr &&
      !g_stderr_closed.load(std::memory_order_relaxed)) {
    std::fputs(text, stderr);
    if (FlushFindsReaderGone(stderr)) g_stderr_closed.store(true, std::memory_order_relaxed);
  }
  if (log_ != nullptr && !log_closed_) {
    std::fputs(text, log_);
    if (FlushFindsReaderGone(log_)) log_closed_ = true;
  }
  if (!to_stream) return;
  if (newer) WriteWithPlainLineEnds(text, stream_);
  if (FlushFindsReaderGone(stream_)) stream_closed.store(true, std::memory_order_relaxed);
}

void DummyConsole::OutputV(const char*, va_list) {}

void Console_Configure(const char* output_file, const char* debug_output_file) {
  g_output_console.SetLogFile(output_file);
  g_debug_output_console.SetLogFile(debug_output_file);
  g_error_console.SetLogFile(output_file);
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
