// Console objects: where the runtime's diagnostic text goes.
#pragma once

#include <cstdarg>
#include <cstdio>

#define CONSOLE_PRINTF(fmt_index, args_index) \
  __attribute__((format(printf, fmt_index, args_index)))

struct tagIConsole {
  virtual ~tagIConsole();
  virtual bool IsReady();
  virtual void Output(const char* format, ...) CONSOLE_PRINTF(2, 3);
  virtual void OutputV(const char* format, va_list args) = 0;
};

// Writes every line to its stream (standard output unless another is
// given) and, when its log file is set, appends it there too: the log is
// opened when it is named and kept open, and each line is flushed as it is
// written, so a crash loses nothing. A line is cut at 4,095 bytes. A
// stream or log that is a pipe nobody reads any more (`game | head`) is
// written no more: a failed write never ends the game.
class TConsole : public tagIConsole {
 public:
  explicit TConsole(bool is_debug_console, std::FILE* stream = stdout)
      : is_debug_console_(is_debug_console), stream_(stream) {}
  ~TConsole() override;

  void OutputV(const char* format, va_list args) override;
  // A copy of the path is kept and the file opened for appending (the one
  // open before is closed); null or empty: no log file.
  void SetLogFile(const char* path);
  const char* LogFile() const { return log_file_; }
  bool IsDebugConsole() const { return is_debug_console_; }

 private:
  bool is_debug_console_;
  std::FILE* stream_;
  char* log_file_ = nullptr;
  std::FILE* log_ = nullptr;
  bool log_closed_ = false;  // its reader went away
};

class DummyConsole : public tagIConsole {
 public:
  void OutputV(const char* format, va_list args) override;
};

// "-output" log: errors, memory totals, show_debug_message.
extern tagIConsole* OutputConsole;
// "-debugoutput" log: most runtime diagnostics.
extern tagIConsole* DebugOutputConsole;
// Loader progress; silent unless "-debugoutput" was given.
extern tagIConsole* SilentConsole;
// Failures the player must hear of even when nobody reads standard output
// (a save that did not reach the disk): standard error, and the "-output"
// log when one is named.
extern tagIConsole* ErrorConsole;

// Applies the log switches: "-output" file (also the error console's log),
// "-debugoutput" file (which also makes the silent console write, like the
// output console does).
void Console_Configure(const char* output_file, const char* debug_output_file);
// The game header's newer-runtime mode: standard output then gets each line
// with every CR LF or LF CR pair made one LF, after it is formatted; in the
// older mode it gets the text straight from the format, before anything
// else is written.
void Console_SetNewerRuntimeMode(bool newer);
// "-outputdebugstring" and debug_event "OutputDebugOn"/"OutputDebugOff":
// every line also goes to standard error, the debugger output of this
// platform (the error console's lines are there already). Off at start.
void Console_SetDebuggerOutput(bool on);
bool Console_DebuggerOutput();
