// Console objects: where the runtime's diagnostic text goes.
#pragma once

#include <cstdarg>

#define CONSOLE_PRINTF(fmt_index, args_index) \
  __attribute__((format(printf, fmt_index, args_index)))

struct tagIConsole {
  virtual ~tagIConsole();
  virtual bool IsReady();
  virtual void Output(const char* format, ...) CONSOLE_PRINTF(2, 3);
  virtual void OutputV(const char* format, va_list args) = 0;
};

// Writes each output to its log file (opened and closed per call, so a crash
// loses nothing) when one is set, and to standard output otherwise.
class TConsole : public tagIConsole {
 public:
  explicit TConsole(bool is_debug_console) : is_debug_console_(is_debug_console) {}
  ~TConsole() override;

  void OutputV(const char* format, va_list args) override;
  // A copy of the path is kept; null or empty sends output back to stdout.
  void SetLogFile(const char* path);
  const char* LogFile() const { return log_file_; }
  bool IsDebugConsole() const { return is_debug_console_; }

 private:
  bool is_debug_console_;
  char* log_file_ = nullptr;
};

class DummyConsole : public tagIConsole {
 public:
  void OutputV(const char* format, va_list args) override;
};

// The switch of "-outputdebugstring" and of debug_event "OutputDebugOn":
// every output of a TConsole also goes to the debugger's output (standard
// error). Off at start.
extern bool g_ConsoleDebuggerOutput;

// "-output" log: errors, memory totals, show_debug_message.
extern tagIConsole* OutputConsole;
// "-debugoutput" log: most runtime diagnostics.
extern tagIConsole* DebugOutputConsole;
// Loader progress; silent unless "-debugoutput" was given.
extern tagIConsole* SilentConsole;

// Applies the log switches: "-output" file, "-debugoutput" file (which also
// makes the silent console write, like the output console does).
void Console_Configure(const char* output_file, const char* debug_output_file);
