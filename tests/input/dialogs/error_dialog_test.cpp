// The error dialog's buttons over a scripted box, and the answer when no
// dialog can be shown.
#include "runner/input/dialogs/error_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/window_message_box.h"
#include "tests/support/runtime_reset.h"

namespace {

// Buttons ScriptedBox returns, taken from the front one per showing.
std::vector<int32_t> g_script;
std::vector<std::string> g_shown;
std::vector<bool> g_ignore_shown;

// Stands in for the message box: records each text and whether Ignore was offered, and returns -1
// once the script runs out.
int32_t ScriptedBox(const char* text, bool show_ignore) {
  g_shown.push_back(text);
  g_ignore_shown.push_back(show_ignore);
  if (g_script.empty()) return -1;
  const int32_t button = g_script.front();
  g_script.erase(g_script.begin());
  return button;
}

class ErrorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ErrorDialogBox = ScriptedBox;
    g_shown.clear();
    g_ignore_shown.clear();
  }
  void TearDown() override { Runtime_ResetForTests(); }
};

// Copy shows the same text again; Clear sets request.text to null and shows " " from then on;
// Abort makes Show return 1.
TEST_F(ErrorDialogTest, ClearEmptiesTheTextAndAbortEnds) {
  g_script = {WINDOW_ERROR_COPY, WINDOW_ERROR_CLEAR, WINDOW_ERROR_COPY, WINDOW_ERROR_ABORT};
  ErrorDialogRequest request = {"boom", false};
  EXPECT_EQ(ErrorDialog_Show(&request), 1);
  EXPECT_EQ(g_shown, (std::vector<std::string>{"boom", "boom", " ", " "}));
  EXPECT_EQ(request.text, nullptr);
  EXPECT_FALSE(g_ignore_shown[0]);
}

// Ignore is not taken while hidden: the dialog shows again until Abort gives 1; with Ignore shown
// it gives 0.
TEST_F(ErrorDialogTest, IgnoreOnlyWhereShown) {
  g_script = {WINDOW_ERROR_IGNORE, WINDOW_ERROR_ABORT};
  ErrorDialogRequest hidden = {"x", false};
  EXPECT_EQ(ErrorDialog_Show(&hidden), 1);
  g_script = {WINDOW_ERROR_IGNORE};
  ErrorDialogRequest shown = {"x", true};
  EXPECT_EQ(ErrorDialog_Show(&shown), 0);
}

// Without a dialog an error that may not go on ends the game; one that may
// goes on.
TEST_F(ErrorDialogTest, NoDialogAnswers) {
  // With nothing scripted the box returns -1, so Answer takes the no-dialog path and prints the
  // text to stdout.
  g_script = {};
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(ErrorDialog_Answer("fatal text", false));
  EXPECT_FALSE(ErrorDialog_Answer("other text", true));
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("fatal text"), std::string::npos);
  EXPECT_NE(out.find("other text"), std::string::npos);
  g_script = {WINDOW_ERROR_ABORT};
  // Once the box answers Abort, even an error that may go on ends the game.
  EXPECT_TRUE(ErrorDialog_Answer("x", true));
}

// The program's request is filled before each showing, and Clear empties
// that record.
TEST_F(ErrorDialogTest, AnswersFillTheProgramsRequest) {
  ErrorDialogRequest program = {"stale", false};
  // Registers the program's request, which Answer fills with its text and show_ignore flag before
  // each showing.
  ErrorForm_Create(&program);
  g_script = {WINDOW_ERROR_CLEAR, WINDOW_ERROR_IGNORE};
  EXPECT_FALSE(ErrorDialog_Answer("first", true));
  EXPECT_EQ(program.text, nullptr);
  EXPECT_TRUE(program.show_ignore);
  g_script = {WINDOW_ERROR_ABORT};
  EXPECT_TRUE(ErrorDialog_Answer("second", false));
  EXPECT_STREQ(program.text, "second");
  EXPECT_FALSE(program.show_ignore);
  EXPECT_EQ(g_shown, (std::vector<std::string>{"first", " ", "second"}));
}

}  // namespace
