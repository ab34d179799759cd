// The main window.
#include "runner/app/main_window.h"

#include "platform/window/window.h"
#include "runner/app/command_line.h"
#include "runner/base/console.h"
#include "runner/data/game_header.h"
#include "runner/data/options.h"
#include "runner/input/devices/gamepad_dinput.h"

// Shrinks a size to fit the screen, width first and then height, and with keep_aspect scales the
// other side by the same ratio. For example, 1920x1080 on a 1280x1024 screen gives h =
// 1280/1920*1080 = 720, so 1280x720 when the aspect is kept; without it the result is 1280x1024.
void MainWindow_FitToScreen(int32_t* width, int32_t* height, int32_t screen_width,
                            int32_t screen_height, bool keep_aspect) {
  int32_t w = *width;
  int32_t h = *height;
  if (w > screen_width) {
    if (keep_aspect) h = int32_t(float(screen_width) / float(w) * float(h));
    w = screen_width;
  }
  if (h > screen_height) {
    // This scale uses the already narrowed width, so after both steps the result is within both
    // screen limits.
    if (keep_aspect) w = int32_t(float(screen_height) / float(h) * float(w));
    h = screen_height;
  }
  *width = w;
  *height = h;
}

void CreateMainWindow(int32_t width, int32_t height) {
  DInput_CreatePads();
  const uint32_t flags = g_GameHeader.flag_word;
  // When video fails to start, the window layer's error is logged and the call returns with no
  // window and no result for the caller.
  if (!Window_StartVideo(g_CommandLine.headless)) {
    OutputConsole->Output("Failed to create mainwindow\n");
    OutputConsole->Output("%s\n", Window_LastError());
    return;
  }
  int32_t screen_width = 0;
  int32_t screen_height = 0;
  // Fitting is skipped when the screen size cannot be read.
  if (Window_GetScreenSize(&screen_width, &screen_height)) {
    MainWindow_FitToScreen(&width, &height, screen_width, screen_height,
                           (flags & GAME_FLAG_KEEP_ASPECT) != 0);
  }
  uint32_t style = 0;
  // A game that starts full screen gets a window without a frame.
  if ((flags & (GAME_FLAG_BORDERLESS | GAME_FLAG_FULLSCREEN)) != 0) {
    style = WINDOW_BORDERLESS;
  } else if ((flags & GAME_FLAG_RESIZABLE) != 0) {
    style = WINDOW_RESIZABLE;
  }
  SilentConsole->Output("AdjustWindowRectEx\n");
  SilentConsole->Output("RegisterClassEx\n");
  SilentConsole->Output("CreateWindowEx\n");
  Window_SetCaption(g_GameHeader.display_name);
  // The check comes after fitting, because a kept-aspect scale of a very thin window truncates a
  // side to 0: 4000x1 on a 1920-wide screen gives h = int(0.48) = 0.
  if (width < 1 || height < 1) {
    OutputConsole->Output("Failed to create mainwindow\n");
    OutputConsole->Output("The window size %d x %d is empty\n", width, height);
    return;
  }
  if (!Window_Create(width, height, style)) {
    OutputConsole->Output("Failed to create mainwindow\n");
    OutputConsole->Output("%s\n", Window_LastError());
    return;
  }
  // The cursor shows only when both the header flag and the game option allow it.
  Window_ShowCursor((flags & GAME_FLAG_SHOW_CURSOR) != 0 && g_GameOptions.show_cursor);
  // The pads are created on entry, but this runs only after a window has been created.
  DInput_Init();
}
