// Window control under SDL's dummy video driver, and input events that
// travel through SDL's queue into the tables.
#include "runner/input/window/window_control.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/window/window.h"
#include "platform/window/window_input.h"
#include "platform/window/window_services.h"
#include "runner/base/memory_manager.h"
#include "runner/core/script/code_function.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/window/builtins_window.h"
#include "runner/render/display.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"

namespace {

class WindowControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ASSERTs stop the test when the dummy video driver or the 320x240 window cannot be
    // started.
    ASSERT_TRUE(Window_StartVideo(true));
    ASSERT_TRUE(Window_Create(320, 240, 0));
    g_D3DDisplay.fullscreen_wanted = false;
    IO_StartStep();  // the first commit only takes the current state
  }
  void TearDown() override {
    Window_Destroy();
    g_D3DDisplay.fullscreen_wanted = false;
    // Both saved sizes go back to -1 so one test's full-screen switch leaves nothing for the next.
    g_D3DDisplay.saved_width = g_D3DDisplay.saved_height = -1;
    Runtime_ResetForTests();
  }
};

// Asking for the current size starts nothing, and a zero width leaves the pending width at 320.
TEST_F(WindowControlTest, SetSizeStartsTheCountdownOnlyForANewSize) {
  Window_SetSize(320, 240);
  EXPECT_EQ(g_MainWindow.resize_countdown, 0);
  Window_SetSize(0, 100);
  EXPECT_EQ(g_MainWindow.pending_width, 320);
  Window_SetSize(400, 300);
  EXPECT_EQ(g_MainWindow.resize_countdown, WINDOW_MODE_CHANGE_FRAMES);
  EXPECT_EQ(g_MainWindow.pending_width, 400);
  // A countdown of 1 is left running while the pending size still takes the newest request.
  g_MainWindow.resize_countdown = 1;  // about to apply: left alone
  Window_SetSize(500, 300);
  EXPECT_EQ(g_MainWindow.resize_countdown, 1);
  EXPECT_EQ(g_MainWindow.pending_width, 500);
}

TEST_F(WindowControlTest, FullscreenTwiceIsOneChange) {
  g_D3DDisplay.window_width = 320;
  g_D3DDisplay.window_height = 240;
  // The first switch stores the windowed size in saved_width and starts the countdown.
  Window_SetFullscreen(true);
  EXPECT_EQ(g_MainWindow.resize_countdown, WINDOW_MODE_CHANGE_FRAMES);
  EXPECT_EQ(g_D3DDisplay.saved_width, 320);
  g_MainWindow.resize_countdown = 4;
  // A second switch to the mode already set leaves the countdown as it was.
  Window_SetFullscreen(true);
  EXPECT_EQ(g_MainWindow.resize_countdown, 4);
  EXPECT_TRUE(Window_GetFullscreen());
  Window_SetSize(100, 100);  // full screen: stored only
  EXPECT_EQ(g_MainWindow.resize_countdown, 4);
}

// Alt+Enter (while the option allows it) switches full screen on and off.
TEST_F(WindowControlTest, AltEnterTogglesFullscreen) {
  g_WindowServices.toggle_fullscreen();
  EXPECT_TRUE(Window_GetFullscreen());
  // A second toggle returns to windowed.
  g_WindowServices.toggle_fullscreen();
  EXPECT_FALSE(Window_GetFullscreen());
}

TEST_F(WindowControlTest, CaptionColourAndCursor) {
  Window_SetCaption("Hex Bees");
  EXPECT_STREQ(Window_GetCaption(), "Hex Bees");
  Window_SetCaption("");
  EXPECT_STREQ(Window_GetCaption(), "");
  // The getter returns only the low 24 bits; the stored colour has its top byte forced to FF.
  Window_SetColour(0x12345678);
  EXPECT_EQ(Window_GetColour(), 0x345678u);
  EXPECT_EQ(g_WindowControl.colour, 0xFF345678u);

  Window_SetCursor(5);
  EXPECT_EQ(Window_GetCursor(), 5);
  // Kinds 0 down to -22 map to slots; -23 and the positive 5 have none and give -1.
  const struct {
    int32_t kind, slot;
  } rows[] = {{0, 0},   {-1, 1},  {-2, 0},  {-5, 1},   {-12, 10}, {-13, 11},
              {-18, 11}, {-19, 12}, {-21, 10}, {-22, 14}, {-23, -1}, {5, -1}};
  for (const auto& row : rows) EXPECT_EQ(Window_CursorSlot(row.kind), row.slot) << row.kind;
  for (const auto& row : rows) Window_SetCursor(row.kind);  // every slot shows
  // The last row sets 5 again, so the getter reads the last kind set.
  EXPECT_EQ(Window_GetCursor(), 5);
}

TEST_F(WindowControlTest, ClipboardAndDisplays) {
  // Text with a three-byte UTF-8 character round-trips; setting empty text makes HasText report
  // none.
  ASSERT_TRUE(Window_ClipboardSetText("bees \xE2\x82\xAC"));
  EXPECT_TRUE(Window_ClipboardHasText());
  char* text = Window_ClipboardGetText();
  EXPECT_STREQ(text, "bees \xE2\x82\xAC");
  Window_FreeText(text);
  Window_ClipboardSetText("");
  EXPECT_FALSE(Window_ClipboardHasText());

  double* list = nullptr;
  // The list starts with the query rectangle, whose negative corners read back as 0 here, and
  // comes in a buffer freed with MM_Free.
  const int32_t outputs = Window_GetVisibleRects(-100, -100, -50, -50, &list);
  ASSERT_GE(outputs, 1);
  EXPECT_EQ(list[0], 0.0);
  EXPECT_EQ(list[2], 0.0);
  EXPECT_GT(list[6], list[4]);
  MM_Free(list);
  Window_GetVisibleRects(10, 20, 30, 40, &list);
  EXPECT_EQ(list[0], 10.0);
  EXPECT_EQ(list[3], 40.0);
  MM_Free(list);
}

TEST_F(WindowControlTest, ClipboardBuiltins) {
  Window_RegisterHandleFunctions();
  // Both groups are registered before the builtins are called by name, and Code_Function_Free
  // drops them at the end.
  Window_RegisterClipboardFunctions();
  test_support::CallRow("clipboard_set_text", {test_support::String("honey")});
  EXPECT_EQ(test_support::CallReal("clipboard_has_text"), 1.0);
  RValue text = test_support::CallRow("clipboard_get_text");
  EXPECT_EQ(test_support::TextOf(text), "honey");
  RValue_Free(&text);
  RValue handle = test_support::CallRow("window_handle");
  EXPECT_EQ(RValue_Kind(&handle), KIND_PTR);
  Code_Function_Free();
}

// A key injected into SDL's queue reaches the tables through the window
// procedure once the pump runs and the next step commits.
TEST_F(WindowControlTest, QueuedKeysReachTheTables) {
  Window_InjectKey('R', true);
  Window_InjectKey(0xA2, true);  // left Control: the general key, then the side
  // The pump moves the injected keys from SDL's queue into the tables, but only IO_StartStep makes
  // them visible as pressed or down.
  Window_PumpMessages();
  IO_StartStep();
  EXPECT_TRUE(IO_KeyPressed('R'));
  EXPECT_TRUE(IO_KeyDown(17));
  EXPECT_TRUE(IO_KeyDown(0xA2));
  Window_InjectKey(0xA2, false);
  Window_PumpMessages();
  IO_StartStep();
  // Releasing left Control releases the general key 17 as well.
  EXPECT_TRUE(IO_KeyReleased(17));
  EXPECT_TRUE(IO_KeyReleased(0xA2));

  // A code point outside the 16-bit range reaches the keyboard string as its four-byte UTF-8 form,
  // which the caller frees with MM_Free.
  g_WindowServices.character(0x1F41D);
  IO_StartStep();
  char* typed = IO_GetKeyboardString();
  EXPECT_STREQ(typed, "\xF0\x9F\x90\x9D");
  MM_Free(typed);
}

}  // namespace
