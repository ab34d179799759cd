// The game window over SDL2.
#include "platform/window/window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window/window_input.h"
#include "platform/window/window_proc.h"

MainWindowState g_MainWindow;

namespace {

std::string g_caption;

}  // namespace

bool Window_StartVideo(bool headless) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return true;
  }
  // Without a display a headless run still gets a window, one that shows
  // nothing; its graphics then draw off-screen.
  if (headless && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // Events of an earlier start, such as its quit request, are not this one's.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  return true;
}

bool Window_GetScreenSize(int32_t* width, int32_t* height) {
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(0, &area) != 0) return false;
  *width = area.w;
  *height = area.h;
  return true;
}

bool Window_Create(int32_t width, int32_t height, uint32_t style) {
  Uint32 flags = SDL_WINDOW_SHOWN;
  if ((style & WINDOW_BORDERLESS) != 0) flags |= SDL_WINDOW_BORDERLESS;
  if ((style & WINDOW_RESIZABLE) != 0) flags |= SDL_WINDOW_RESIZABLE;
  const char* title = g_caption.c_str();
  // The framebuffer carries depth and stencil, so frames drawn straight
  // into the window can clip through the stencil (the visual is chosen
  // with the window).
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, flags | SDL_WINDOW_OPENGL);
  const bool opengl = window != nullptr;
  // Drivers without OpenGL (the dummy one) still give a plain window.
  if (window == nullptr) {
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, flags);
  }
  if (window == nullptr) return false;
  MainWindowState& state = g_MainWindow;
  state = MainWindowState{};
  state.handle = window;
  state.opengl = opengl;
  state.client_width = width;
  state.client_height = height;
  state.has_focus = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  return true;
}

void Window_Destroy() {
  Window_FreeCursors();
  if (g_MainWindow.handle != nullptr) SDL_DestroyWindow(g_MainWindow.handle);
  g_MainWindow = MainWindowState{};
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* Window_LastError() { return SDL_GetError(); }

void Window_SetCaption(const char* text) {
  g_caption = text != nullptr ? text : "";
  if (g_MainWindow.handle != nullptr) SDL_SetWindowTitle(g_MainWindow.handle, g_caption.c_str());
}

const char* Window_GetCaption() { return g_caption.c_str(); }

void Window_ShowCursor(bool show) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void Window_BringToFront() {
  if (g_MainWindow.handle == nullptr) return;
  SDL_ShowWindow(g_MainWindow.handle);
  SDL_RaiseWindow(g_MainWindow.handle);
}

bool Window_IsFullscreen() {
  SDL_Window* window = g_MainWindow.handle;
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window_PostQuit() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_Event quit;
  std::memset(&quit, 0, sizeof quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

bool Window_PumpMessages() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) return true;
    WndProc(event);
  }
  return false;
}
