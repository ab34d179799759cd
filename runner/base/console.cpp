// Console objects and the three global console references.
#include "runner/base/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kMaxOutput = 4096;

TConsole g_output_console(false);
TConsole g_debug_output_console(true);
DummyConsole g_dummy_console;
TConsole g_writing_silent_console(false);
}  // namespace

bool g_ConsoleDebuggerOutput = false;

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

TConsole::~TConsole() { std::free(log_file_); }

void TConsole::SetLogFile(const char* path) {
  std::free(log_file_);
  log_file_ = (path != nullptr && path[0] != '\0') ? strdup(path) : nullptr;
}

void TConsole::OutputV(const char* format, va_list args) {
  if (format == nullptr) return;
  char text[kMaxOutput];
  std::vsnprintf(text, sizeof text, format, args);
  if (g_ConsoleDebuggerOutput) std::fputs(text, stderr);
  if (log_file_ != nullptr) {
    if (std::FILE* file = std::fopen(log_file_, "ab")) {
      std::fputs(text, file);
      std::fclose(file);
    }
    return;
  }
  std::fputs(text, stdout);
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
