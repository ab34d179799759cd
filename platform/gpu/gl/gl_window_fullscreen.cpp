// Full screen through SDL, and by hand where no window manager runs.
#include "platform/gpu/gl/gl_window_fullscreen.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace {

// Xlib's own handler ends the process on an error; the check window of a
// window manager that has just gone is no reason to.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// The one window a property of the given window names, or None.
Window NamedWindow(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = None;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1) {
    named = *reinterpret_cast<Window*>(data);
  }
  if (data != nullptr) XFree(data);
  return named;
}

// A window manager that follows the desktop conventions names a check
// window on the root, which names itself again, and lists the window
// states it carries out on the root.
bool ManagerTakesFullscreen(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  XErrorHandler previous = XSetErrorHandler(IgnoreError);
  const Window manager = NamedWindow(display, root, check);
  const bool running = manager != None && NamedWindow(display, manager, check) == manager;
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!running) return false;
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool listed = false;
  if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_ATOM && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    listed = std::find(atoms, atoms + count, fullscreen) != atoms + count;
  }
  if (data != nullptr) XFree(data);
  return listed;
}

}  // namespace

bool GlWindowFullscreen::Set(bool on) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const bool x11 =
      SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
  const bool by_hand = on && x11 && !ManagerTakesFullscreen(info.info.x11.display);
  // A display reset while full screen asks again: the windowed place kept
  // stays.
  if (by_hand && !by_hand_) {
    SDL_GetWindowPosition(window_, &x_, &y_);
    SDL_GetWindowSize(window_, &width_, &height_);
  }
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
  if (by_hand) {
    // SDL has taken the display's bounds as the window's; the screen may be
    // smaller since a change of the desktop's mode, which SDL does not see.
    Display* display = info.info.x11.display;
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &width, &height);
    Window root = None;
    int root_x = 0, root_y = 0;
    unsigned root_width = 0, root_height = 0, border = 0, depth = 0;
    if (XGetGeometry(display, DefaultRootWindow(display), &root, &root_x, &root_y, &root_width,
                     &root_height, &border, &depth)) {
      width = std::min(width, int(root_width) - x);
      height = std::min(height, int(root_height) - y);
    }
    XMoveResizeWindow(display, info.info.x11.window, x, y, unsigned(std::max(width, 1)),
                      unsigned(std::max(height, 1)));
    XRaiseWindow(display, info.info.x11.window);
    // The window's new size is in SDL's queue before the next frame.
    XSync(display, False);
    by_hand_ = true;
  } else if (!on && by_hand_) {
    by_hand_ = false;
    SDL_SetWindowSize(window_, width_, height_);
    SDL_SetWindowPosition(window_, x_, y_);
  }
  return true;
}
