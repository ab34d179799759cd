// Fitting the input and question dialogs to their prompt: lines counted as
// the dialog font wraps them, the text control's new height, the dialog's
// growth and the controls below moved by it.
#include "runner/input/dialogs/input_query_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const DialogControl* Control(const DialogLayout& layout, int32_t id) {
  for (int32_t i = 0; i < layout.control_count; ++i) {
    if (layout.controls[i].id == id) return &layout.controls[i];
  }
  return nullptr;
}

constexpr int32_t kBelow[] = {1, 2, INPUTQUERY_EDIT};

TEST(InputQueryFit, ThePromptsLinesSetTheTextHeightAndMoveTheControlsBelow) {
  // The prompt is 248 units wide: 62 characters of 4 units.
  const std::string wraps = std::string(40, 'a') + " " + std::string(40, 'b');
  const struct {
    std::string text;
    int32_t lines;
  } cases[] = {
      {"Name?", 2},               // one line counts as two
      {"", 0},                    // nothing: the text shrinks away
      {"a\nb", 4},                // each line of the text
      {"a\n", 2},                 // the line feed belongs to its line
      {wraps, 3},                 // two wrapped lines
      {std::string(70, 'w'), 2},  // a word wider than the line stays whole
      {"\xC3\xA9t\xC3\xA9", 2},   // characters, not bytes
      {std::string(300000, '\n'), 100000},  // sizes stay in range
  };
  for (const auto& c : cases) {
    DialogLayout layout = InputQuery_InputLayout();
    EXPECT_EQ(InputQuery_FitDialogToText(&layout, c.text.c_str(), INPUTQUERY_PROMPT, 1, kBelow, 3),
              1);
    const int32_t growth = c.lines * 8 - 8;
    EXPECT_EQ(Control(layout, INPUTQUERY_PROMPT)->height, c.lines * 8) << c.text;
    EXPECT_EQ(layout.height, 74 + growth) << c.text;
    EXPECT_EQ(Control(layout, 1)->y, 53 + growth) << c.text;
    EXPECT_EQ(Control(layout, 2)->y, 53 + growth) << c.text;
    EXPECT_EQ(Control(layout, INPUTQUERY_EDIT)->y, 27 + growth) << c.text;
    EXPECT_EQ(Control(layout, INPUTQUERY_PROMPT)->y, 16) << "the text itself stays";
  }
}

TEST(InputQueryFit, MissingControlsMakeTheResultZero) {
  DialogLayout layout = InputQuery_InputLayout();
  EXPECT_EQ(InputQuery_FitDialogToText(&layout, "x", 999, 1, kBelow, 3), 0);
  EXPECT_EQ(layout.height, 74) << "nothing changes without the text control";
  const int32_t missing_last[] = {1, 999};
  EXPECT_EQ(InputQuery_FitDialogToText(&layout, "x", INPUTQUERY_PROMPT, 0, missing_last, 2), 0);
  EXPECT_EQ(Control(layout, 1)->y, 61) << "the others still move";
  const int32_t missing_first[] = {999, 1067};
  layout = InputQuery_QuestionLayout();
  EXPECT_EQ(
      InputQuery_FitDialogToText(&layout, "x", INPUTQUERY_QUESTION_TEXT, 1, missing_first, 2), 1);
  // The question's text is 30 units high: two lines shrink it by 14.
  EXPECT_EQ(layout.height, 60);
  EXPECT_EQ(Control(layout, 1067)->y, 39);
}

}  // namespace
