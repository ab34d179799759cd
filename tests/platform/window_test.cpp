// The game window on a display: a private Xvfb server.
#include "platform/window/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/window/window_message_box.h"
#include "tests/platform/xvfb_server.h"

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_.display().empty()) {
      if (test_support::DisplayRequired()) {
        FAIL() << "Xvfb could not be started and RUNNER_REQUIRE_DISPLAY=1";
      }
      GTEST_SKIP() << "Xvfb could not be started; no display server";
    }
    setenv("DISPLAY", server_.display().c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  void TearDown() override {
    Window_Destroy();
    SDL_Quit();
  }

  test_support::XvfbServer server_;
};

}  // namespace

TEST_F(WindowTest, AWindowOnADisplayCarriesOpenGLAndItsCaption) {
  ASSERT_TRUE(Window_StartVideo(false)) << Window_LastError();
  int32_t width = 0;
  int32_t height = 0;
  ASSERT_TRUE(Window_GetScreenSize(&width, &height));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);

  Window_SetCaption("Hex Bees");
  ASSERT_TRUE(Window_Create(320, 200, WINDOW_RESIZABLE)) << Window_LastError();
  EXPECT_TRUE(g_MainWindow.opengl);
  EXPECT_STREQ(SDL_GetWindowTitle(g_MainWindow.handle), "Hex Bees");
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(g_MainWindow.handle, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_NE(SDL_GetWindowFlags(g_MainWindow.handle) & SDL_WINDOW_RESIZABLE, 0u);
  Window_SetCaption("Renamed");
  EXPECT_STREQ(SDL_GetWindowTitle(g_MainWindow.handle), "Renamed");
  Window_BringToFront();
  // A user could see a box here; none is shown by the test.
  EXPECT_TRUE(Window_CanShowMessageBox());
  Window_SetCaption("");
}

// A headless start uses no display even where one exists, unless the
// environment names a video driver.
TEST_F(WindowTest, AHeadlessStartUsesNoDisplay) {
  ASSERT_TRUE(Window_StartVideo(true));
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
  EXPECT_FALSE(Window_CanShowMessageBox());
}
