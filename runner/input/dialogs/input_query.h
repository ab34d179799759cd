// Modal dialogs (get_string, get_integer, show_question) and what the
// asynchronous dialogs share with them: the module's state and the answer
// handlers the dialog back ends' answers go through. Texts are UTF-8 and of
// any length. Each open dialog carries its own request id (-1 for a modal
// one), so a modal dialog answered while an asynchronous one is open never
// completes the asynchronous request.
#pragma once

#include <cstdint>
#include <string>

struct PlatDialogContent;

struct InputQueryState {
  const char* caption = nullptr;  // of the dialog being opened
  const char* text = nullptr;     // its prompt or message
  // The default text when a dialog opens, the answer when it closes.
  std::string answer;
  std::string second;  // the login's password
};
extern InputQueryState g_InputQueryState;

// The commands an answer stands for.
constexpr int32_t INPUTQUERY_OK = 1;
constexpr int32_t INPUTQUERY_CANCEL = 2;
constexpr int32_t INPUTQUERY_YES = 1066;
constexpr int32_t INPUTQUERY_NO = 1067;
// Defaults are cut to this many bytes, at a character boundary.
constexpr size_t INPUTQUERY_DEFAULT_LIMIT = 8193;

// True when accepted: *answer then holds a new memory-manager copy of the
// entered text (its old text freed first). False when cancelled, or when no
// dialog could be shown; *answer is then untouched.
bool InputQuery_GetString(const char* caption, const char* prompt, const char* default_text,
                          char** answer);
// True for Yes; false for No and when no dialog could be shown.
bool InputQuery_ShowQuestion(const char* caption, const char* text);

// The answer handlers: the command with the entered text; complete the
// request of that id (none for -1); the dialog's result, 1 or 0.
int32_t InputQuery_InputDialogProc(int32_t request_id, int32_t command, const char* entered);
int32_t InputQuery_QuestionDialogProc(int32_t request_id, int32_t command);

// The dialog the back end shows for the state's caption and text.
PlatDialogContent InputQuery_Content(int32_t kind, bool modal);
// The default text cut to the limit without splitting a character.
std::string InputQuery_CutDefault(const char* text);
// The number a text starts with: leading white space, an optional sign,
// digits with an optional decimal point and exponent; 0 without one.
double InputQuery_LeadingNumber(const char* text);
// The line written when a dialog cannot be shown and counts as cancelled.
void InputQuery_LogNotShown(const char* backend);
