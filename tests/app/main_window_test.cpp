// Fitting the game's window size to the screen.
#include "runner/app/main_window.h"

#include <gtest/gtest.h>

// Case "too wide, then too tall" (1920x1080 into 1366x700) cuts the width to 1366 and the height
// to 768 first; then 700 tall gives a width of 1366·700/768, which truncates to 1245.
TEST(MainWindow, FitToScreen) {
  const struct {
    const char* name;
    int32_t width, height, screen_width, screen_height;
    bool keep_aspect;
    int32_t fitted_width, fitted_height;
  } cases[] = {
      {"fits", 1024, 768, 1366, 768, true, 1024, 768},
      {"too wide, aspect kept", 1920, 1080, 1366, 768, true, 1366, 768},
      {"too wide, then too tall", 1920, 1080, 1366, 700, true, 1245, 700},
      {"too tall, aspect kept", 800, 2000, 1366, 768, true, 307, 768},
      {"each side cut on its own", 1920, 1080, 1366, 700, false, 1366, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t width = c.width;
    int32_t height = c.height;
    // The size is changed in place through the pointers, so each case starts from fresh copies.
    MainWindow_FitToScreen(&width, &height, c.screen_width, c.screen_height, c.keep_aspect);
    EXPECT_EQ(width, c.fitted_width);
    EXPECT_EQ(height, c.fitted_height);
  }
}
