// The Interaction registrar and its splash, message, dialog, highscore and
// file-name dialog rows. The splash
// and show_* image, text and video hooks succeed without showing anything
// on this platform, so those rows store their flags and clear input.
#include "runner/input/devices/builtins_interaction.h"

#include <cstdio>
#include <cstring>

#include "platform/window/window.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/message_box.h"
#include "runner/base/text_util.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/debugger_state.h"
#include "runner/data/game_header.h"
#include "runner/input/devices/builtins_gesture.h"
#include "runner/input/devices/builtins_keyboard.h"
#include "runner/input/devices/input_services.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/dialogs/async_dialogs.h"
#include "runner/input/dialogs/file_dialogs.h"
#include "runner/input/dialogs/input_query.h"
#include "runner/io/allowed_paths.h"
#include "runner/io/high_score.h"

// As a global it is zero-initialized, so the caption starts null and every flag false until a
// splash row or Interaction_Reset writes it.
SplashSettings g_SplashSettings;

namespace {

// Becomes the window caption only when the game header has no display name or an empty one.
constexpr const char* kDefaultCaption = "Made with Brisklume: Tessor";

// Debugger notes are written only when the header marks the newer runtime and its debug byte is
// zero; in any other combination the modal rows log nothing.
bool DebuggerLogs() { return g_GameHeaderFlags.newer_runtime && g_GameHeaderFlags.debug_byte == 0; }

// The argument's text form with the older format's "#" line breaks; the
// caller frees it.
char* ValueText(RValue* args, int32_t index) {
  const char* text = Arg_GetString(args, index);
  const size_t n = std::strlen(text);
  // Text_ConvertLegacyNewlines takes a writable buffer, so the argument's text is duplicated with
  // its terminator (n + 1 bytes) instead of being edited in place.
  char* copy = static_cast<char*>(MM_Alloc(n + 1));
  std::memcpy(copy, text, n + 1);
  Text_ConvertLegacyNewlines(copy, g_GameHeaderFlags.newer_format);
  return copy;
}

void F_SplashSetCaption(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  const size_t n = std::strlen(text);
  // The settings own this copy: it is complete before the previous caption is released, and
  // Interaction_Reset releases the last one.
  char* copy = static_cast<char*>(MM_Alloc(n + 1));
  std::memcpy(copy, text, n + 1);
  MM_Free(g_SplashSettings.caption);
  g_SplashSettings.caption = copy;
}

// Expands to one handler per flag, each storing its single argument as a bool in the named field
// of g_SplashSettings.
#define SPLASH_FLAG(function, field)                                          \
  void function(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {     \
    g_SplashSettings.field = Arg_GetBool(args, 0);                            \
  }
SPLASH_FLAG(F_SplashSetFullscreen, fullscreen)
SPLASH_FLAG(F_SplashSetBorder, border)
SPLASH_FLAG(F_SplashSetAdapt, adapt)
SPLASH_FLAG(F_SplashSetTop, top)
SPLASH_FLAG(F_SplashSetMain, main_window)
SPLASH_FLAG(F_SplashSetCursor, cursor)
SPLASH_FLAG(F_SplashSetInterrupt, interrupt)
SPLASH_FLAG(F_SplashSetStopKey, stop_key)
SPLASH_FLAG(F_SplashSetStopMouse, stop_mouse)
#undef SPLASH_FLAG

void F_SplashSetSize(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Width and height are stored as given; nothing here reads them back.
  g_SplashSettings.width = Arg_GetInt32(args, 0);
  g_SplashSettings.height = Arg_GetInt32(args, 1);
}

void F_SplashSetColor(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_SplashSettings.colour = Arg_GetInt32(args, 0);
}

void F_SplashSetScale(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_SplashSettings.scale = Arg_GetReal(args, 0);
}

// The hook shows the file; were it to fail, its text is the error.
void Show(bool (*hook)(const char*), const char* failure, RValue* args) {
  // The hook is called once with argument 0 as the file name; only a false return reports the
  // row's failure text as a runtime error.
  if (!hook(Arg_GetString(args, 0))) VM_ReportErrorText(failure);
}

constexpr const char* kNoImage = "Image file not found.";
constexpr const char* kNoVideo = "Video file not found (or name too long).";
constexpr const char* kNoText = "Text file not found.";

void F_SplashShowVideo(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Show(Platform_ShowVideo, kNoVideo, args);
  IO_Clear();
}

void F_SplashShowImage(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Show(Platform_ShowImage, kNoImage, args);
  IO_Clear();
}

void F_SplashShowText(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Show(Platform_ShowText, kNoText, args);
  IO_Clear();
}

// Shared by the three show_* rows: argument 1 chooses fullscreen and main_window always takes the
// opposite, so show_image(file, true, ...) leaves fullscreen true and main_window false.
void SetScreenFlags(RValue* args) {
  const bool full = Arg_GetBool(args, 1);
  g_SplashSettings.fullscreen = full;
  g_SplashSettings.main_window = !full;
}

void F_ShowImage(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  SetScreenFlags(args);
  Show(Platform_ShowImage, kNoImage, args);
  // IO_Clear runs after the hook whether it succeeded or not, so input seen before the call does
  // not carry over.
  IO_Clear();
}

void F_ShowVideo(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  SetScreenFlags(args);
  Show(Platform_ShowVideo, kNoVideo, args);
  IO_Clear();
}

void F_ShowText(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  SetScreenFlags(args);
  // show_text also writes argument 2 into the same colour field splash_set_color uses, before the
  // hook runs.
  g_SplashSettings.colour = Arg_GetInt32(args, 2);
  Show(Platform_ShowText, kNoText, args);
  IO_Clear();
}

void F_ShowMessage(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  char* text = ValueText(args, 0);
  // The debugger note comes before the message box call.
  if (DebuggerLogs()) Debug_AddMessage(1, "%s", "Show modal dialog");
  Support_ShowMessageBox(text);
  // The converted copy is freed only after the box call returns.
  MM_Free(text);
  IO_Clear();
}

void F_ShowQuestion(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  char* text = ValueText(args, 0);
  if (DebuggerLogs()) Debug_AddMessage(1, "%s", "Show modal dialog");
  // The window's current caption titles the question; the script gets 1 for yes and 0 otherwise.
  const bool yes = InputQuery_ShowQuestion(Window_GetCaption(), text);
  MM_Free(text);
  RValue_SetReal(&result, yes ? 1.0 : 0.0);
  IO_Clear();
}

void F_ShowMessageAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  char* text = ValueText(args, 0);
  // Answers at once with the real value InputQuery_ShowMessageAsync returns, not with a yes or no.
  RValue_SetReal(&result, InputQuery_ShowMessageAsync(Window_GetCaption(), text));
  MM_Free(text);
  IO_Clear();
}

void F_ShowQuestionAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  char* text = ValueText(args, 0);
  RValue_SetReal(&result, InputQuery_ShowQuestionAsync(Window_GetCaption(), text));
  MM_Free(text);
  IO_Clear();
}

void F_HighscoreClear(RValue&, CInstance*, CInstance*, int32_t, RValue*) { HighScore_Clear(); }

void F_HighscoreAdd(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = Arg_GetString(args, 0);
  HighScore_Add(name, Arg_GetInt32(args, 1));
}

// Entries outside 1..10 have no name and score 0.
void F_HighscoreValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // HighScore_GetValue receives the 1-based position exactly as the script passed it.
  RValue_SetReal(&result, HighScore_GetValue(Arg_GetInt32(args, 0)));
}

void F_HighscoreName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* name = HighScore_GetName(Arg_GetInt32(args, 0));
  // A missing name answers the empty string rather than leaving the result unset.
  RValue_SetString(&result, name != nullptr ? name : "");
}

// Names from x1, scores right-aligned to x2, one row per tenth of the
// height.
void F_DrawHighscore(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t x1 = Arg_GetInt32(args, 0);
  const int32_t y1 = Arg_GetInt32(args, 1);
  const int32_t x2 = Arg_GetInt32(args, 2);
  const int32_t y2 = Arg_GetInt32(args, 3);
  // In 64 bits: far-apart corners must not overflow.
  const int64_t step = (int64_t(y2) - int64_t(y1)) / HIGHSCORE_COUNT;
  // If HIGHSCORE_COUNT is 10, y1 = 0 and y2 = 205 give step 20 (integer division drops the 5), so
  // rows sit at 0, 20, ..., 180; with y2 below y1 the step is negative and rows run upward.
  int64_t y = y1;
  for (int32_t n = 1; n <= HIGHSCORE_COUNT; ++n, y += step) {
    const char* name = HighScore_GetName(n);
    // An entry with no name still gets its row, drawn as the empty string so its score keeps its
    // line.
    g_InputServices.draw_text(float(x1), float(y), name != nullptr ? name : "");
    char score[16];
    // Sixteen bytes hold any int in decimal with its sign and terminator, so the score text is
    // never cut.
    std::snprintf(score, sizeof score, "%d", HighScore_GetValue(n));
    const int32_t width = g_InputServices.text_width(score);
    // The score's left edge is x2 minus its measured width, so it ends at x2: x2 = 300 and width
    // 24 draw from 276; the subtraction is done in 64 bits before the float conversion.
    g_InputServices.draw_text(float(int64_t(x2) - width), float(y), score);
  }
}

// The modal input dialog; the entered text, or null when cancelled.
char* AskText(RValue* args) {
  // Only the fallback text gets the legacy newline conversion; the prompt goes to the dialog as
  // read.
  const char* prompt = Arg_GetString(args, 0);
  char* fallback = ValueText(args, 1);
  char* answer = nullptr;
  // answer stays null unless the dialog writes one; AskText hands it to the caller, who frees it.
  InputQuery_GetString(Window_GetCaption(), prompt, fallback, &answer);
  MM_Free(fallback);
  return answer;
}

void F_GetInteger(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Only an entered text sets the result, to the value InputQuery_LeadingNumber reads from it; a
  // cancel sets nothing here.
  if (char* answer = AskText(args)) {
    RValue_SetReal(&result, InputQuery_LeadingNumber(answer));
    MM_Free(answer);
  }
  IO_Clear();
}

void F_GetString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  char* answer = AskText(args);
  // A cancelled dialog answers the empty string.
  RValue_SetString(&result, answer != nullptr ? answer : "");
  MM_Free(answer);
  IO_Clear();
}

void F_GetStringAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* prompt = Arg_GetString(args, 0);
  char* fallback = ValueText(args, 1);
  // Unlike get_string, the result is the real InputQuery_GetStringAsync returns rather than text,
  // and no IO_Clear follows.
  RValue_SetReal(&result, InputQuery_GetStringAsync(Window_GetCaption(), prompt, fallback));
  MM_Free(fallback);
}

void F_GetLoginAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* user = Arg_GetString(args, 0);
  const char* password = Arg_GetString(args, 1);
  // Both strings pass straight through, without the newline conversion the prompt rows apply to
  // their fallback text.
  RValue_SetReal(&result, InputQuery_GetLoginAsync(user, password));
}

// A chosen path joins the list the mappings then let through.
void FileDialog(RValue& result, RValue* args, int32_t argc, bool save) {
  const char* filter = Arg_GetString(args, 0);
  const char* name = Arg_GetString(args, 1);
  // Only the _ext rows register four arguments; the plain rows arrive with argc 2, so directory
  // and title reach the dialog as null.
  const char* directory = argc > 2 ? Arg_GetString(args, 2) : nullptr;
  const char* title = argc > 3 ? Arg_GetString(args, 3) : nullptr;
  const char* path = save ? Dialog_GetSaveFileName(filter, name, directory, title)
                          : Dialog_GetOpenFileName(filter, name, directory, title);
  // A chosen save path joins the write list and an open path the read list; a cancel adds nothing
  // and answers "".
  if (path != nullptr) {
    LoadSave_AddAllowedPath(save ? &g_WriteAllowedPaths : &g_ReadAllowedPaths, path, false);
  }
  RValue_SetString(&result, path != nullptr ? path : "");
  IO_Clear();
}

void F_GetOpenFilename(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  FileDialog(result, args, argc, false);
}

void F_GetSaveFilename(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  FileDialog(result, args, argc, true);
}

void F_ShowError(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  Arg_GetBool(args, 1);
  // The text is reported as a runtime error before the debugger note is written.
  VM_ReportErrorText(text);
  if (DebuggerLogs()) Debug_AddMessage(1, "%s", "Show error");
}

void F_ShowInfo(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  // Prints a notice to the debug console and shows nothing.
  DebugOutputConsole->Output("%s", "show_info(str) not supported\n");
  IO_Clear();
}

void F_LoadInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Arg_GetString(args, 0);
  DebugOutputConsole->Output("%s", "load_info(str) not supported\n");
  // Always answers 0 after its notice.
  RValue_SetReal(&result, 0.0);
}

}  // namespace

void Interaction_RegisterFunctions() {
  const char* name = g_GameHeader.display_name;
  // A null or empty display name falls back to kDefaultCaption, and the caption is set before any
  // row is registered.
  Window_SetCaption(name != nullptr && name[0] != '\0' ? name : kDefaultCaption);
  // Each row gives the script name, the handler and the argument count; some names share a
  // handler, such as the plain and _ext file dialogs, which differ only in the count that reaches
  // FileDialog as argc.
  static constexpr BuiltinRow kRows[] = {
      {"splash_set_caption", F_SplashSetCaption, 1},
      {"splash_set_fullscreen", F_SplashSetFullscreen, 1},
      {"splash_set_border", F_SplashSetBorder, 1},
      {"splash_set_size", F_SplashSetSize, 2},
      {"splash_set_adapt", F_SplashSetAdapt, 1},
      {"splash_set_top", F_SplashSetTop, 1},
      {"splash_set_color", F_SplashSetColor, 1},
      {"splash_set_main", F_SplashSetMain, 1},
      {"splash_set_scale", F_SplashSetScale, 1},
      {"splash_set_cursor", F_SplashSetCursor, 1},
      {"splash_set_interrupt", F_SplashSetInterrupt, 1},
      {"splash_set_stop_key", F_SplashSetStopKey, 1},
      {"splash_set_stop_mouse", F_SplashSetStopMouse, 1},
      {"splash_show_video", F_SplashShowVideo, 2},
      {"splash_show_image", F_SplashShowImage, 2},
      {"splash_show_text", F_SplashShowText, 2},
      {"show_image", F_ShowImage, 3},
      {"show_video", F_ShowVideo, 3},
      {"show_text", F_ShowText, 4},
      {"show_message", F_ShowMessage, 1},
      {"show_question", F_ShowQuestion, 1},
      {"show_message_async", F_ShowMessageAsync, 1},
      {"show_question_async", F_ShowQuestionAsync, 1},
      {"show_error", F_ShowError, 2},
      {"show_info", F_ShowInfo, 0},
      {"load_info", F_LoadInfo, 1},
      {"highscore_clear", F_HighscoreClear, 0},
      {"highscore_add", F_HighscoreAdd, 2},
      {"highscore_value", F_HighscoreValue, 1},
      {"highscore_name", F_HighscoreName, 1},
      {"draw_highscore", F_DrawHighscore, 4},
      {"get_integer", F_GetInteger, 2},
      {"get_integer_async", F_GetStringAsync, 2},
      {"get_string", F_GetString, 2},
      {"get_string_async", F_GetStringAsync, 2},
      {"get_login_async", F_GetLoginAsync, 2},
      {"get_open_filename", F_GetOpenFilename, 2},
      {"get_save_filename", F_GetSaveFilename, 2},
      {"get_open_filename_ext", F_GetOpenFilename, 4},
      {"get_save_filename_ext", F_GetSaveFilename, 4},
  };
  BuiltinRows_Register(kRows);
  Keyboard_RegisterFunctions();
  if (g_GameHeaderFlags.newer_runtime) Gesture_RegisterFunctions();
}

void Interaction_Reset() {
  MM_Free(g_SplashSettings.caption);
  // The owned caption is freed first, then value-initialization resets every field to zero, false
  // or null, so a later splash_set_caption starts from no caption.
  g_SplashSettings = SplashSettings{};
}
