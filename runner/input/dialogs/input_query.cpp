// The modal dialogs and the input and question answer handlers.
#include "runner/input/dialogs/input_query.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/dialog/dialog.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/input/dialogs/async_dialogs.h"
#include "runner/input/dialogs/input_query_fit.h"

// The one state all dialogs here share. The entry points fill caption, text and answer before the
// content is built. The answer handlers then overwrite answer with the result, so a dialog's
// default text and its answer live in the same string.
InputQueryState g_InputQueryState;

namespace {

// A new memory-manager block of size()+1 bytes holding the text and its terminating zero; an empty
// string gives a one-byte block.
char* Copy(const std::string& text) {
  auto* copy = static_cast<char*>(MM_Alloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The back end's answer as the command of the dialog's buttons; a dialog
// that could not be shown is cancelled.
bool RunModal(const PlatDialogContent& content, PlatDialogAnswer* answer) {
  // A negative handle means the back end showed nothing; that is logged and reported as not shown,
  // so callers treat it as a cancel.
  PlatDialogBackend* backend = PlatDialog_Backend();
  const int32_t handle = backend->Open(content);
  if (handle < 0) {
    InputQuery_LogNotShown(backend->Name());
    return false;
  }
  // Only one poll is made, so the caller reads whatever this call leaves in *answer.
  backend->Poll(handle, true, answer);
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string InputQuery_CutDefault(const char* text) {
  if (text == nullptr) return {};
  size_t length = std::strlen(text);
  if (length <= INPUTQUERY_DEFAULT_LIMIT) return std::string(text, length);
  // Example: a 9000-byte text is cut to 8193 bytes. If byte 8193 is a continuation byte
  // (10xxxxxx), the length steps back to that character's lead byte, so the kept prefix ends just
  // before it. A text at or under the limit is kept whole.
  length = INPUTQUERY_DEFAULT_LIMIT;
  // Back to the start of the character the limit falls in.
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return std::string(text, length);
}

double InputQuery_LeadingNumber(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  size_t digits = 0;
  while (IsDigit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p, ++digits;
  }
  // A sign or a point without any digit, such as "-" or "+.", counts as no number and gives 0.
  if (digits == 0) return 0;
  // The exponent joins only when a digit follows its optional sign: "2e+" parses as 2 and "2e+3"
  // as 2000.
  if (*p == 'e' || *p == 'E') {
    const char* exponent = p + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (IsDigit(*exponent)) {
      p = exponent;
      while (IsDigit(*p)) ++p;
    }
  }
  // strtod on exactly the accepted part: no hexadecimal, "inf" or "nan".
  const std::string number(start, size_t(p - start));
  const double value = std::strtod(number.c_str(), nullptr);
  // An exponent too large, such as "1e999", makes strtod give infinity, which is reported as 0
  // like no number.
  return std::isfinite(value) ? value : 0;
}

void InputQuery_LogNotShown(const char* backend) {
  DebugOutputConsole->Output("Dialog not shown (dialog back end \"%s\"): cancelled\n", backend);
}

// A null caption or text becomes an empty string. Only the input and question kinds get a fitted
// width and height; any other kind returns with the sizes PlatDialogContent starts with.
PlatDialogContent InputQuery_Content(int32_t kind, bool modal) {
  PlatDialogContent content;
  content.kind = PlatDialogKind(kind);
  content.modal = modal;
  const InputQueryState& s = g_InputQueryState;
  content.caption = s.caption != nullptr ? s.caption : "";
  content.text = s.text != nullptr ? s.text : "";
  content.default_text = s.answer;
  content.default_password = s.second;
  // The two dialogs grow or shrink to their text as their resources would.
  DialogLayout layout{};
  if (kind == PLAT_DIALOG_INPUT) {
    layout = InputQuery_InputLayout();
    static constexpr int32_t kBelow[] = {INPUTQUERY_OK, INPUTQUERY_CANCEL, INPUTQUERY_EDIT};
    // The prompt's lines resize the prompt control, and OK, Cancel and the edit field move by the
    // same amount.
    InputQuery_FitDialogToText(&layout, content.text.c_str(), INPUTQUERY_PROMPT, 1, kBelow, 3);
  } else if (kind == PLAT_DIALOG_QUESTION) {
    layout = InputQuery_QuestionLayout();
    static constexpr int32_t kBelow[] = {INPUTQUERY_YES, INPUTQUERY_NO};
    InputQuery_FitDialogToText(&layout, content.text.c_str(), INPUTQUERY_QUESTION_TEXT, 1,
                               kBelow, 2);
  } else {
    return content;
  }
  // The layout is in dialog units and the back end takes pixels, e.g. the 319-unit width becomes
  // 319*6/4 = 478 pixels with integer division.
  content.width = InputQuery_UnitsToPixelsX(layout.width);
  content.height = InputQuery_UnitsToPixelsY(layout.height);
  return content;
}

bool InputQuery_GetString(const char* caption, const char* prompt, const char* default_text,
                          char** answer) {
  InputQueryState& s = g_InputQueryState;
  s.caption = caption;
  s.text = prompt;
  // The cut default goes into the shared answer, where InputQuery_Content reads it as the edit
  // field's initial text.
  s.answer = InputQuery_CutDefault(default_text);
  PlatDialogAnswer reply;
  const bool shown = RunModal(InputQuery_Content(PLAT_DIALOG_INPUT, true), &reply);
  // A dialog that failed to open counts as Cancel; reply's text is still passed, but the Cancel
  // branch of the handler ignores it.
  const int32_t command = shown && reply.accepted ? INPUTQUERY_OK : INPUTQUERY_CANCEL;
  if (InputQuery_InputDialogProc(-1, command, reply.text.c_str()) == 0) return false;
  // The old text is freed only after an accept. On cancel the handler has cleared the shared
  // answer, but *answer stays as it was.
  MM_Free(*answer);
  *answer = Copy(s.answer);
  return true;
}

bool InputQuery_ShowQuestion(const char* caption, const char* text) {
  InputQueryState& s = g_InputQueryState;
  s.caption = caption;
  s.text = text;
  PlatDialogAnswer reply;
  const bool shown = RunModal(InputQuery_Content(PLAT_DIALOG_QUESTION, true), &reply);
  // A dialog that was not shown and one that was not accepted both become No, so the handler logs
  // IDCANCEL and returns 0.
  const int32_t command = shown && reply.accepted ? INPUTQUERY_YES : INPUTQUERY_NO;
  return InputQuery_QuestionDialogProc(-1, command) != 0;
}

// OK stores the entered text as the answer, with null becoming empty; any other command, not just
// Cancel, clears it. A request id of 0 or more is completed with 1 or 0 and a fresh copy of the
// answer.
int32_t InputQuery_InputDialogProc(int32_t request_id, int32_t command, const char* entered) {
  InputQueryState& s = g_InputQueryState;
  if (command == INPUTQUERY_OK) {
    s.answer = entered != nullptr ? entered : "";
    if (request_id >= 0) InputQuery_CompleteRequest(request_id, 1, Copy(s.answer));
    return 1;
  }
  s.answer.clear();
  if (request_id >= 0) InputQuery_CompleteRequest(request_id, 0, Copy(s.answer));
  return 0;
}

// Yes makes the answer "1" and anything else makes it empty. A request id of 0 or more is
// completed with that answer, and the console gets IDOK or IDCANCEL either way.
int32_t InputQuery_QuestionDialogProc(int32_t request_id, int32_t command) {
  InputQueryState& s = g_InputQueryState;
  if (command == INPUTQUERY_YES) {
    s.answer = "1";
    if (request_id >= 0) InputQuery_CompleteRequest(request_id, 1, Copy(s.answer));
    DebugOutputConsole->Output("%s", "Finished dialog - IDOK\n");
    return 1;
  }
  s.answer.clear();
  if (request_id >= 0) InputQuery_CompleteRequest(request_id, 0, Copy(s.answer));
  DebugOutputConsole->Output("%s", "Finished dialog - IDCANCEL\n");
  return 0;
}
