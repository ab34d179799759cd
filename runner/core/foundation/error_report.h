// How a runtime error reaches the user: the report with its script context
// and call stack (thrown as a script exception), the error form, and the
// text-collecting console that builds multi-line reports.
#pragma once

#include <cstdint>

#include "runner/base/console.h"

struct RValue;

struct RefCountedString;

// Collects output into one growing text.
class TErrStreamConsole : public tagIConsole {
 public:
  TErrStreamConsole();
  ~TErrStreamConsole() override;
  TErrStreamConsole(const TErrStreamConsole&) = delete;
  TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

  void OutputV(const char* format, va_list args) override;
  const char* Text() const { return text_; }
  int32_t Capacity() const { return capacity_; }

 private:
  int32_t capacity_;
  int32_t length_ = 0;
  char* text_;
};

// The event being run, kept by event dispatch and read by the report.
constexpr int32_t EVENT_CONTEXT_NONE = -1;
constexpr int32_t EVENT_CONTEXT_ROOM_CREATION = -2;
constexpr int32_t EVENT_CONTEXT_TIMELINE = 100000;

struct CurrentEventContext {
  int32_t event_type = EVENT_CONTEXT_NONE;
  int32_t event_number = 0;
  int32_t object_index = -1;
  int32_t room_index = -1;
  int32_t timeline_index = -1;
  int32_t timeline_step = 0;
  // Set while a shader compiles outside any event.
  const char* shader_name = nullptr;
  bool shader_is_fragment = false;
};
extern CurrentEventContext g_CurrentEventContext;

// The services the report and the error form take from the layers above;
// each layer installs its entries at start-up. Until then names read as
// "<undefined>", no dialog is shown (the text goes to the output console and
// the answer is Abort) and the game-ending request is only recorded.
struct ErrorServices {
  const char* (*object_name)(int32_t object_index);
  const char* (*room_name)(int32_t room_index);
  const char* (*timeline_name)(int32_t timeline_index);
  const char* (*event_name)(int32_t event_type, int32_t event_number);
  // The innermost running code object, when the interpreter runs one:
  // fills its script name, line and the text of that source line.
  bool (*current_code)(const char** script, int32_t* line, const char** source_line);
  void (*pre_dialog)();
  // Shows the error dialog; true means Abort.
  bool (*show_dialog)(const char* text, bool can_continue);
  void (*clear_input)();
  // Ends the game at the end of the frame (room change -400, quit message).
  void (*end_game)();
  // The value a runtime error throws (its old content released): the
  // struct runtime makes an exception struct of these parts.
  void (*create_exception)(RValue* out, const char* message, const char* long_message,
                           const char* script, int32_t line, const char* const* stack,
                           int32_t count);
  // A connected debugger holds the game on the error instead of the
  // dialog: true when it did (the answer is then to continue). Null, or
  // false without a debugger.
  bool (*debugger_hold)(const char* text) = nullptr;
};
extern ErrorServices g_ErrorServices;

// Error options of the game (runtime options) and the run switches.
extern bool g_ErrorOptionAbortOnAll;
extern bool g_ErrorOptionShowDialog;
extern bool g_ErrorHeadless;
// debug_event "BreakOnError": the error form stops in an attached debugger
// before it shows an error.
extern bool g_ErrorBreakOnError;

// State read by the builtin variables error_last and error_occurred.
RefCountedString* Error_LastText();
// Shares text as the last error's (null forgets it).
void Error_SetLastText(RefCountedString* text);
bool Error_Occurred();
void Error_SetOccurred(bool occurred);
// Whether a fatal error has been shown (later ones are ignored).
bool Error_FatalShown();
// Forgets the last error and the fatal mark: a new run of the start-up
// begins with a clean error state.
void Error_Reset();
// The event context, the error options and the headless switch back to
// their start values (the services stay as installed).
void Error_ResetContext();

// Builds the full report and throws it as a script exception.
[[noreturn]] void Error_Report(const char* message, bool abort, bool show);
void Error_Show(const char* text, bool abort);
// Lays the text out for the error dialog and shows it; true for Abort.
bool ErrorForm_Show(const char* text, bool abort_only);
// The dialog text: separator line, tabs as 7 spaces, every line break as CR LF.
char* ErrorForm_BuildText(const char* text);
