// The error report, the error form and the text-collecting console.
#include "runner/core/foundation/error_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/debug_trap.h"
#include "runner/base/hook_tables.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/script_exception.h"

namespace {

// Starting size in bytes of each stream console's text; OutputV grows it as needed.
constexpr int32_t kStreamCapacity = 102400;
// Report headers longer than this many characters are cut before the source-position line is
// appended.
constexpr size_t kHeaderLimit = 32767;
constexpr const char* kSeparator = "___________________________________________";

// Default services until a layer installs its own: names read as "<undefined>", no code object is
// reported as running, and the pre-dialog step and input clearing do nothing.
const char* UndefinedName(int32_t) { return "<undefined>"; }
const char* UndefinedEventName(int32_t, int32_t) { return "<undefined>"; }
bool NoCurrentCode(const char**, int32_t*, const char**) { return false; }
void NoPreDialog() {}
void NoInputToClear() {}

// Always answers true, which ErrorForm_Show passes on as Abort, so a non-aborting error shown
// through the form still ends the game under this default.
bool ConsoleDialog(const char* text, bool) {
  OutputConsole->Output("%s\n", text);
  return true;
}

// The default end_game only records the request; Error_ResetContext clears it.
bool g_end_game_requested = false;
void RecordEndGame() { g_end_game_requested = true; }

// Without the struct runtime the thrown value is the message itself.
void MessageAsException(RValue* out, const char* message, const char*, const char*, int32_t,
                        const char* const*, int32_t) {
  RValue_SetString(out, message);
}

// Holds one reference to the last error text; Error_Show and Error_SetLastText replace it,
// Error_Reset releases it.
RefCountedString* g_last_error = nullptr;
bool g_error_occurred = false;
// Once set, Error_Show returns at once for every later error until Error_Reset clears it.
bool g_fatal_shown = false;

// Formats in two passes: first measuring with a null buffer, then writing into a string of exactly
// that length.
std::string Format(const char* format, ...) CONSOLE_PRINTF(1, 2);
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass consumes a va_list, so it runs on a copy and args stays usable for the
  // second pass.
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative length (formatting failure) or zero gives an empty string.
  std::string text(length > 0 ? size_t(length) : 0, '\0');
  // size() + 1 lets vsnprintf write its terminating zero into the string's own terminator slot, so
  // all length characters fit.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

// The number formed by the digits at the end of a name, or -1.
int32_t TrailingNumber(const char* name) {
  size_t end = std::strlen(name);
  size_t start = end;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  // Example: "Step_12" backs start over "12" and gives 12; a name ending in a non-digit leaves
  // start == end and gives -1.
  if (start == end) return -1;
  return int32_t(std::strtol(name + start, nullptr, 10));
}

std::string ReportHeader(const char* message, int32_t action_number) {
  const CurrentEventContext& context = g_CurrentEventContext;
  // Checked in order; the timeline test must precede the event_type >= 0 test because the timeline
  // marker is itself non-negative.
  if (context.event_type == EVENT_CONTEXT_ROOM_CREATION) {
    return Format("%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                  g_ErrorServices.room_name(context.room_index), message);
  }
  if (context.event_type == EVENT_CONTEXT_TIMELINE) {
    return Format("%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", "",
                  action_number, context.timeline_step,
                  g_ErrorServices.timeline_name(context.timeline_index), message);
  }
  if (context.event_type >= 0) {
    return Format("%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", "", action_number,
                  g_ErrorServices.event_name(context.event_type, context.event_number),
                  g_ErrorServices.object_name(context.object_index), message);
  }
  if (context.shader_name != nullptr) {
    const char* kind = context.shader_is_fragment
                           ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                           : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
    return Format("%s%s\n\n\n%s\n", kind, context.shader_name, message);
  }
  // Outside any event the message speaks for itself.
  return message;
}

}  // namespace

CurrentEventContext g_CurrentEventContext;
// Ten entries in declaration order; debugger_hold is not listed, so it keeps its null default.
constexpr ErrorServices kErrorServicesDefaults = {
    UndefinedName, UndefinedName, UndefinedName,  UndefinedEventName, NoCurrentCode,
    NoPreDialog,   ConsoleDialog, NoInputToClear, RecordEndGame,      MessageAsException};
ErrorServices g_ErrorServices = kErrorServicesDefaults;
// Exposes g_ErrorServices to the hook tables by these entry names against its defaults; the last
// two arguments single out pre_dialog and debugger_hold with a note on each.
const HookTable kErrorServicesHooks("g_ErrorServices", g_ErrorServices, kErrorServicesDefaults,
                                    {"object_name", "room_name", "timeline_name", "event_name",
                                     "current_code", "pre_dialog", "show_dialog", "clear_input",
                                     "end_game", "create_exception", "debugger_hold"},
                                    "pre_dialog debugger_hold",
                                    "the step before a modal dialog is empty on this platform; "
                                    "a debugger holds errors only while connected");
// These start values are the ones Error_ResetContext restores.
bool g_ErrorOptionAbortOnAll = false;
bool g_ErrorOptionShowDialog = true;
bool g_ErrorHeadless = false;
bool g_ErrorBreakOnError = false;

TErrStreamConsole::TErrStreamConsole()
    : capacity_(kStreamCapacity),
      text_(static_cast<char*>(MemoryManager::Alloc(kStreamCapacity, __FILE__, __LINE__, true))) {}

TErrStreamConsole::~TErrStreamConsole() { MM_Free(text_); }

void TErrStreamConsole::OutputV(const char* format, va_list args) {
  // Main thread only: one scratch buffer serves every stream console.
  static char scratch[16384];
  // The result is the untruncated length, which can exceed what scratch holds; strlen below
  // measures what was actually stored (at most 16383 characters).
  int written = std::vsnprintf(scratch, sizeof scratch, format, args);
  if (written < 0) return;
  auto added = int32_t(std::strlen(scratch));
  // The +2 keeps room for the copied terminator; example: capacity 102400, length 102300, added
  // 200 gives 102502, so capacity becomes 103624.
  if (length_ + added + 2 >= capacity_) {
    capacity_ += added + 1024;
    text_ = static_cast<char*>(MemoryManager::ReAlloc(text_, uint64_t(capacity_), __FILE__, __LINE__));
  }
  // Copying the terminator too keeps Text() ending where length_ does.
  std::memcpy(text_ + length_, scratch, size_t(added) + 1);
  length_ += added;
}

RefCountedString* Error_LastText() { return g_last_error; }
void Error_SetLastText(RefCountedString* text) {
  // The new reference is taken before the old one is released, so passing the text already held
  // never frees it in between.
  if (text != nullptr) RefCountedString_AddRef(text);
  g_last_error = RefCountedString_ReleaseNull(g_last_error);
  g_last_error = text;
}
bool Error_Occurred() { return g_error_occurred; }
void Error_SetOccurred(bool occurred) { g_error_occurred = occurred; }
bool Error_FatalShown() { return g_fatal_shown; }

void Error_Reset() {
  g_last_error = RefCountedString_ReleaseNull(g_last_error);
  g_error_occurred = false;
  g_fatal_shown = false;
}

void Error_ResetContext() {
  g_CurrentEventContext = CurrentEventContext{};
  g_ErrorOptionAbortOnAll = false;
  g_ErrorOptionShowDialog = true;
  g_ErrorHeadless = false;
  g_end_game_requested = false;
}

void Error_Report(const char* message, bool abort, bool show) {
  (void)abort;
  (void)show;
  const char* script = nullptr;
  int32_t line = -1;
  const char* source_line = nullptr;
  bool code_running = g_ErrorServices.current_code(&script, &line, &source_line);

  // Defaults to the event number + 1; scripts whose name begins "vsl_Object" use their trailing
  // digits instead, -1 when there are none.
  int32_t action_number = g_CurrentEventContext.event_number + 1;
  if (code_running && std::strncmp(script, "vsl_Object", 10) == 0) {
    action_number = TrailingNumber(script);
  }

  // Compiled code keeps its place in the call-trace chain: the innermost
  // record names the running function when no code object is interpreted.
  // A leading builtin record (line -1) is the builtin that reported.
  const CallTraceRecord* record = g_CallTraceHead;
  if (record != nullptr && record->line < 0) record = record->previous;
  // With no interpreted code object, the innermost compiled record after the skipped builtin names
  // the script and line.
  if (!code_running && record != nullptr) {
    script = record->what;
    line = record->line;
  }
  std::vector<std::string> stack;
  // One stack entry per record from there outward: "name (line N)", or the bare name for a
  // negative line; a null name prints as empty.
  for (; record != nullptr; record = record->previous) {
    const char* name = record->what != nullptr ? record->what : "";
    stack.push_back(record->line >= 0 ? Format("%s (line %d)", name, record->line) : std::string(name));
  }

  std::string header = ReportHeader(message, action_number);
  if (header.size() > kHeaderLimit) header.resize(kHeaderLimit);
  std::string long_text = header;
  // Only an interpreted code object adds a position line, with its source text when the service
  // supplied it.
  if (code_running) {
    long_text += "\n";
    long_text += source_line != nullptr ? Format(" at %s (line %d) - %s\n", script, line, source_line)
                                        : Format("at %s\n", script);
  }

  // texts points into stack's strings, so both vectors must stay alive through the
  // create_exception call.
  std::vector<const char*> texts;
  texts.reserve(stack.size());
  for (const std::string& entry : stack) texts.push_back(entry.c_str());
  KKVSLException exception;
  // The script falls back to "unknown" when neither the interpreter nor the call trace named one.
  g_ErrorServices.create_exception(&exception.value, message, long_text.c_str(),
                           script != nullptr ? script : "unknown", line, texts.data(),
                           int32_t(texts.size()));
  // Unwinds to the script's handler, running scope destructors such as CompiledCallScope's on the
  // way.
  throw exception;
}

void Error_Show(const char* text, bool abort) {
  if (g_fatal_shown) return;
  if (g_ErrorOptionAbortOnAll) abort = true;
  // Headless runs skip the dialog entirely; with the dialog option off the caller's abort stands,
  // and an already aborting error shows the form but ignores its answer.
  if (!g_ErrorHeadless) {
    g_ErrorServices.pre_dialog();
    if (g_ErrorOptionShowDialog) {
      if (abort) {
        ErrorForm_Show(text, true);
      } else {
        abort = ErrorForm_Show(text, false);
      }
    }
  }
  // These steps run whether or not a dialog was shown, headless included.
  g_ErrorServices.clear_input();
  g_last_error = RefCountedString_ReleaseNull(g_last_error);
  g_last_error = RefCountedString_FromText(text);
  if (!g_ErrorSuppressed) OutputConsole->Output("ERROR!!! :: %s\n", text);
  g_error_occurred = true;
  // Marks the fatal error so later ones are ignored, then asks the end_game service to end the
  // game.
  if (abort) {
    g_fatal_shown = true;
    g_ErrorServices.end_game();
  }
}

char* ErrorForm_BuildText(const char* text) {
  std::string out = "\r\n";
  out += kSeparator;
  out += "\r\n";
  // Example: "a\r\nb\n\rc\n\nd" gives a, break, b, break, c, break, break, d: a pair counts once,
  // two LFs count twice.
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '\t') {
      out += "       ";
    } else if (*at == '\r' || *at == '\n') {
      // CR, LF, CR LF and LF CR each make one break.
      char pair = *at == '\r' ? '\n' : '\r';
      // Safe to read at[1]: at points at a non-zero character, so at[1] is at worst the
      // terminator.
      if (at[1] == pair) ++at;
      out += "\r\n";
    } else {
      out += *at;
    }
  }
  // ErrorForm_Show releases this copy with MM_Free after the dialog.
  return String_Duplicate(out.c_str());
}

bool ErrorForm_Show(const char* text, bool abort_only) {
  // A debugger that holds the error answers Continue at once, so neither the trap nor the dialog
  // runs.
  if (g_ErrorServices.debugger_hold != nullptr && g_ErrorServices.debugger_hold(text)) return false;
  if (g_ErrorBreakOnError) PlatDebug_TrapIfTraced();
  char* dialog_text = ErrorForm_BuildText(text);
  // can_continue is the opposite of abort_only; the dialog's answer becomes the caller's abort
  // decision.
  bool abort = g_ErrorServices.show_dialog(dialog_text, !abort_only);
  MM_Free(dialog_text);
  return abort;
}
