// The game's one window over SDL2: starting the video, creating and
// destroying the window, its caption and cursor, the screen it is fitted
// to, the quit request and the event pump that hands every event to the
// window procedure, plus the state the procedure keeps for the runner.
#pragma once

#include <cstdint>

struct SDL_Window;

// Window styles.
constexpr uint32_t WINDOW_BORDERLESS = 0x1;
constexpr uint32_t WINDOW_RESIZABLE = 0x2;

struct MainWindowState {
  SDL_Window* handle = nullptr;
  bool opengl = false;  // made for an OpenGL context
  int32_t client_width = 0;
  int32_t client_height = 0;
  bool has_focus = false;
  // Set by the procedure for the graphics back end when the size changed.
  bool size_changed = false;
  // Ticks until the pending size is applied; the main-loop tick counts down.
  int32_t resize_countdown = 0;
  int32_t pending_width = -1;
  int32_t pending_height = -1;
  int32_t capture_count = 0;  // mouse buttons held
  uint32_t buttons_held = 0;  // bit 0 left, bit 1 right, bit 2 middle
  int32_t mouse_x = 0;        // last position in the window
  int32_t mouse_y = 0;
  // The game option: Alt+Enter toggles full screen.
  bool alt_enter_switch = true;
  // The window was last seen full screen by the procedure.
  bool fullscreen = false;
};
extern MainWindowState g_MainWindow;

// Starts SDL's video (headless: SDL's dummy driver unless the environment
// names one) and flushes any events left from an earlier start. False, with
// SDL's reason in Window_LastError, when no video driver starts.
bool Window_StartVideo(bool headless);
// The display area a window is fitted to: the first display without the
// desktop's panels.
bool Window_GetScreenSize(int32_t* width, int32_t* height);
// A centred window with that client size, shown. It is made for OpenGL
// when the video driver can give it a context. False when SDL refuses.
bool Window_Create(int32_t width, int32_t height, uint32_t style);
// Destroys the window and stops the video; the state goes back to its start.
void Window_Destroy();
const char* Window_LastError();
// Keeps a UTF-8 copy (also the caption of message boxes) and shows it.
void Window_SetCaption(const char* text);
// Empty until a caption is set.
const char* Window_GetCaption();
void Window_ShowCursor(bool show);
// Shows the window and brings it in front of the others.
void Window_BringToFront();
// Whether the window is shown full screen now.
bool Window_IsFullscreen();
// Queues a quit request, which the pump reports.
void Window_PostQuit();
// Hands every queued event to WndProc until the queue is empty or a quit
// request is taken from it; true when one was.
bool Window_PumpMessages();
