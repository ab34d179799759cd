// The pointer's place over Xlib, on SDL's own connection: the answer comes
// after every request SDL has sent, the window's moves among them, and SDL
// reads the motion sent back as it reads the server's own.
#include "platform/window/window_pointer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/window/window.h"

void Window_FollowPointer() {
  SDL_Window* window = g_MainWindow.handle;
  if (window == nullptr) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Window target = info.info.x11.window;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  XMotionEvent& motion = event.xmotion;
  if (XQueryPointer(display, target, &motion.root, &motion.subwindow, &motion.x_root,
                    &motion.y_root, &motion.x, &motion.y, &motion.state) == False) {
    return;
  }
  int seen_x = 0, seen_y = 0;
  SDL_GetMouseState(&seen_x, &seen_y);
  if (motion.x == seen_x && motion.y == seen_y) return;
  motion.type = MotionNotify;
  motion.display = display;
  motion.window = target;
  motion.time = CurrentTime;
  motion.same_screen = True;
  XSendEvent(display, target, False, PointerMotionMask, &event);
  // The motion is in Xlib's queue, which SDL reads, before this returns.
  XSync(display, False);
}
