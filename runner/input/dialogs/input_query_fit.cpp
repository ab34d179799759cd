// The dialogs' layouts and their fitting to the prompt's lines.
#include "runner/input/dialogs/input_query_fit.h"

#include <algorithm>
#include <string>

#include "runner/base/utf8.h"

namespace {

constexpr int32_t kCharWidth = 4;
constexpr int32_t kLineHeight = 8;
// No screen shows more; the sizes stay in range whatever the prompt holds.
constexpr int32_t kMaxLines = 100000;

DialogControl* Find(DialogLayout* dialog, int32_t id) {
  for (int32_t i = 0; i < dialog->control_count; ++i) {
    if (dialog->controls[i].id == id) return &dialog->controls[i];
  }
  return nullptr;
}

// Wrapped lines of one line of text (its line feed left out) in a width of
// `columns` characters: breaks go between words; a word wider than the
// width stands on a line of its own, as the text-drawing call leaves it.
int32_t WrappedLines(const std::u32string& line, int32_t columns) {
  if (columns < 1) columns = 1;
  int32_t lines = 1;
  int32_t used = 0;
  size_t at = 0;
  while (at < line.size()) {
    size_t end = at;
    while (end < line.size() && line[end] != U' ') ++end;
    const int32_t word = int32_t(end - at);
    if (used > 0 && used + 1 + word > columns) {
      ++lines;
      used = word;
    } else {
      used += (used > 0 ? 1 : 0) + word;
    }
    at = end;
    while (at < line.size() && line[at] == U' ') ++at;
  }
  return lines;
}

}  // namespace

DialogLayout InputQuery_InputLayout() {
  return {319, 74,
          {{1, 205, 53, 50, 14},  // OK
           {2, 262, 53, 50, 14},  // Cancel
           {INPUTQUERY_EDIT, 17, 27, 282, 14},
           {INPUTQUERY_PROMPT, 17, 16, 248, 8}},
          4};
}

DialogLayout InputQuery_QuestionLayout() {
  return {319, 74,
          {{1066, 60, 53, 50, 14},  // Yes
           {1067, 211, 53, 50, 14},  // No
           {INPUTQUERY_QUESTION_TEXT, 17, 16, 286, 30}},
          3};
}

int32_t InputQuery_FitDialogToText(DialogLayout* dialog, const char* text,
                                   int32_t text_control, int32_t /*alignment*/,
                                   const int32_t* control_ids, int32_t control_count) {
  DialogControl* label = Find(dialog, text_control);
  if (label == nullptr) return 0;
  const int32_t columns = label->width / kCharWidth;
  int32_t n = 0;
  const char* cursor = text != nullptr ? text : "";
  std::u32string line;
  while (*cursor != '\0') {
    const uint32_t c = UTF8_DecodeChar(&cursor);
    if (c != U'\n') line += char32_t(c);
    if (c == U'\n' || *cursor == '\0') {
      n = std::min(n + WrappedLines(line, columns) + 1, kMaxLines);
      line.clear();
    }
  }
  const int32_t growth = n * kLineHeight - label->height;
  dialog->height += growth;
  label->height = n * kLineHeight;
  int32_t result = 0;
  for (int32_t i = 0; i < control_count; ++i) {
    DialogControl* control = Find(dialog, control_ids[i]);
    result = control != nullptr ? 1 : 0;
    if (control != nullptr) control->y += growth;
  }
  return result;
}

int32_t InputQuery_UnitsToPixelsX(int32_t units) { return units * 6 / 4; }
int32_t InputQuery_UnitsToPixelsY(int32_t units) { return units * 13 / 8; }
