// The input and question dialogs' layouts, in dialog units, and how a
// layout grows or shrinks to show every line of its prompt. The dialog
// itself is drawn by the dialog back end's own program, so the text is
// measured here with the dialog font's metrics (a character 4 units wide,
// a line 8 units high) and the fitted size goes to the back end in pixels.
#pragma once

#include <cstdint>

struct DialogControl {
  int32_t id;
  int32_t x, y, width, height;
};

struct DialogLayout {
  int32_t width, height;
  DialogControl controls[4];
  int32_t control_count;
};

// The controls the dialogs are fitted around.
constexpr int32_t INPUTQUERY_EDIT = 1061;
constexpr int32_t INPUTQUERY_PROMPT = 1055;
constexpr int32_t INPUTQUERY_QUESTION_TEXT = 1068;

// IDD_INPUTQUERY (OK, Cancel, the edit field, the prompt) and IDD_QUESTION
// (Yes, No, the text) as their resources lay them out.
DialogLayout InputQuery_InputLayout();
DialogLayout InputQuery_QuestionLayout();

// Fits the dialog to the text: n lines, each a line of the text (ended by a
// line feed, which belongs to it) word-wrapped in the text control's width
// and counted as its wrapped lines plus one (n at most 100000); the text
// control becomes n lines high, the dialog grows by the difference and the
// listed controls move by it. Alignment 1 centres the lines, 0 aligns them
// left; it does not change the height. Returns the last move's result: 1,
// or 0 when the text control or the last listed control is missing.
int32_t InputQuery_FitDialogToText(DialogLayout* dialog, const char* text,
                                   int32_t text_control, int32_t alignment,
                                   const int32_t* control_ids, int32_t control_count);

// The dialog font's base units at 96 dots per inch: a dialog unit is a
// quarter of 6 pixels across and an eighth of 13 pixels down.
int32_t InputQuery_UnitsToPixelsX(int32_t units);
int32_t InputQuery_UnitsToPixelsY(int32_t units);
