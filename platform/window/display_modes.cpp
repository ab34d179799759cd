// The desktop's modes over RandR 1.2, on an X connection of our own to the
// display SDL's window is on. While a change is in force the connection is
// kept, so the desktop's mode can be put back after SDL's video has stopped,
// and at exit.
#include "platform/window/display_modes.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/window/window.h"

namespace {

// The desktop's mode before the first change: the CRTC changed and the mode
// it showed. `display` stays open until the mode is put back.
struct SavedDesktop {
  Display* display = nullptr;
  RRCrtc crtc = 0;
  RRMode mode = 0;
};
SavedDesktop g_saved;
bool g_restore_at_exit = false;

// Xlib's own handler ends the process on an error; here one is an answer (a
// refused change, an output gone meanwhile), so errors are counted while
// the connection is in use. All of it runs on the main thread.
int g_x_errors = 0;
int CountError(Display*, XErrorEvent*) {
  ++g_x_errors;
  return 0;
}

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display)
      : display_(display), previous_(XSetErrorHandler(CountError)) {
    g_x_errors = 0;
  }
  ~ErrorTrap() {
    if (display_ != nullptr) XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  Display* display_;
  XErrorHandler previous_;
};

// The name of the X display SDL's window is on; empty on any other video
// driver or without a window.
std::string WindowDisplayName() {
  SDL_Window* window = g_MainWindow.handle;
  if (window == nullptr) return {};
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return {};
  const char* name = XDisplayString(info.info.x11.display);
  return name != nullptr ? name : "";
}

// A connection to a server with RandR 1.2 or later, or null.
Display* OpenRandR() {
  const std::string name = WindowDisplayName();
  if (name.empty()) return nullptr;
  Display* display = XOpenDisplay(name.c_str());
  if (display == nullptr) return nullptr;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base) ||
      !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 2)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return display;
}

// The kept connection while a change is in force, else one for this call.
class XConnection {
 public:
  XConnection() : display_(g_saved.display != nullptr ? g_saved.display : OpenRandR()) {}
  ~XConnection() {
    if (display_ != nullptr && display_ != g_saved.display) XCloseDisplay(display_);
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_;
};

const XRRModeInfo* ModeInfo(const XRRScreenResources* resources, RRMode id) {
  for (int i = 0; i < resources->nmode; ++i) {
    if (resources->modes[i].id == id) return &resources->modes[i];
  }
  return nullptr;
}

// Whole hertz, as the desktop reports it; 0 for a mode without timings.
int32_t RefreshRate(const XRRModeInfo& mode) {
  double lines = mode.vTotal;
  if ((mode.modeFlags & RR_DoubleScan) != 0) lines *= 2;
  if ((mode.modeFlags & RR_Interlace) != 0) lines /= 2;
  if (mode.hTotal == 0 || lines <= 0) return 0;
  return int32_t(std::lround(double(mode.dotClock) / (double(mode.hTotal) * lines)));
}

// The mode's size as the screen shows it: a CRTC turned sideways swaps it.
void ShownSize(const XRRModeInfo& mode, Rotation rotation, int32_t* width, int32_t* height) {
  const bool sideways = (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
  *width = int32_t(sideways ? mode.height : mode.width);
  *height = int32_t(sideways ? mode.width : mode.height);
}

// A pixel's storage: a 24-bit colour in four bytes is a 32-bit mode.
int32_t BitsPerPixel(Display* display) {
  const int depth = DefaultDepth(display, DefaultScreen(display));
  int32_t bits = depth;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  if (formats != nullptr) XFree(formats);
  return bits;
}

// A lit CRTC, its first output and the screen's resources.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (output_ != nullptr) XRRFreeOutputInfo(output_);
    if (crtc_info_ != nullptr) XRRFreeCrtcInfo(crtc_info_);
    if (resources_ != nullptr) XRRFreeScreenResources(resources_);
  }

  // The CRTC the window is on: the one at its display's top-left corner,
  // else the primary output's, else the first lit one.
  bool ReadWindows(Display* display) {
    if (!ReadResources(display)) return false;
    SDL_Rect bounds = {0, 0, 0, 0};
    const int index = SDL_GetWindowDisplayIndex(g_MainWindow.handle);
    const bool known = index >= 0 && SDL_GetDisplayBounds(index, &bounds) == 0;
    RRCrtc primary = 0;
    if (const RROutput output = XRRGetOutputPrimary(display, root_); output != None) {
      if (XRROutputInfo* info = XRRGetOutputInfo(display, resources_, output)) {
        primary = info->crtc;
        XRRFreeOutputInfo(info);
      }
    }
    RRCrtc first = 0;
    for (int i = 0; i < resources_->ncrtc; ++i) {
      const RRCrtc crtc = resources_->crtcs[i];
      XRRCrtcInfo* info = XRRGetCrtcInfo(display, resources_, crtc);
      if (info == nullptr) continue;
      const bool lit = info->mode != None && info->noutput > 0;
      const bool at_window = known && info->x == bounds.x && info->y == bounds.y;
      XRRFreeCrtcInfo(info);
      if (!lit) continue;
      if (at_window) return ReadCrtc(display, crtc);
      if (first == 0) first = crtc;
    }
    return ReadCrtc(display, primary != 0 ? primary : first);
  }

  bool ReadCrtc(Display* display, RRCrtc crtc) {
    if (resources_ == nullptr && !ReadResources(display)) return false;
    if (crtc == 0) return false;
    crtc_ = crtc;
    crtc_info_ = XRRGetCrtcInfo(display, resources_, crtc);
    if (crtc_info_ == nullptr || crtc_info_->mode == None || crtc_info_->noutput < 1) return false;
    output_ = XRRGetOutputInfo(display, resources_, crtc_info_->outputs[0]);
    return output_ != nullptr;
  }

  // The listed mode for the wanted values, or None. The mode shown now wins
  // when it fits; without a wanted rate, one of the present rate.
  RRMode Choose(const WindowDisplayMode& wanted) const {
    if (wanted.bits > 0 && wanted.bits != bits_) return None;
    int32_t width = 0, height = 0, rate = 0;
    if (const XRRModeInfo* shown = ModeInfo(resources_, crtc_info_->mode)) {
      ShownSize(*shown, crtc_info_->rotation, &width, &height);
      rate = RefreshRate(*shown);
    }
    if (wanted.width > 0) width = wanted.width;
    if (wanted.height > 0) height = wanted.height;
    RRMode chosen = None;
    bool chosen_keeps_rate = false;
    for (int i = 0; i < output_->nmode; ++i) {
      const XRRModeInfo* mode = ModeInfo(resources_, output_->modes[i]);
      if (mode == nullptr) continue;
      int32_t w = 0, h = 0;
      ShownSize(*mode, crtc_info_->rotation, &w, &h);
      const int32_t r = RefreshRate(*mode);
      if (w != width || h != height || (wanted.frequency > 0 && r != wanted.frequency)) continue;
      if (mode->id == crtc_info_->mode) return mode->id;
      const bool keeps_rate = wanted.frequency <= 0 && r == rate;
      if (chosen == None || (keeps_rate && !chosen_keeps_rate)) {
        chosen = mode->id;
        chosen_keeps_rate = keeps_rate;
      }
    }
    return chosen;
  }

  RRCrtc crtc() const { return crtc_; }
  RRMode shown() const { return crtc_info_->mode; }

  bool ShownMode(WindowDisplayMode* mode) const {
    const XRRModeInfo* shown = ModeInfo(resources_, crtc_info_->mode);
    if (shown == nullptr) return false;
    ShownSize(*shown, crtc_info_->rotation, &mode->width, &mode->height);
    mode->bits = bits_;
    mode->frequency = RefreshRate(*shown);
    return true;
  }

  // Shows the mode on the CRTC. The server wants every CRTC inside the
  // screen, so the screen grows before the change and shrinks after it to
  // the box of the lit CRTCs; its size in millimetres keeps its DPI. The
  // server is grabbed meanwhile, so no client sees the step between.
  bool Show(Display* display, RRMode mode) {
    const XRRModeInfo* info = ModeInfo(resources_, mode);
    if (info == nullptr) return false;
    int32_t width = 0, height = 0;
    ShownSize(*info, crtc_info_->rotation, &width, &height);
    width += crtc_info_->x;
    height += crtc_info_->y;
    for (int i = 0; i < resources_->ncrtc; ++i) {
      if (resources_->crtcs[i] == crtc_) continue;
      XRRCrtcInfo* other = XRRGetCrtcInfo(display, resources_, resources_->crtcs[i]);
      if (other == nullptr) continue;
      if (other->mode != None) {
        width = std::max(width, other->x + int32_t(other->width));
        height = std::max(height, other->y + int32_t(other->height));
      }
      XRRFreeCrtcInfo(other);
    }
    int min_width = 0, min_height = 0, max_width = 0, max_height = 0;
    if (!XRRGetScreenSizeRange(display, root_, &min_width, &min_height, &max_width,
                               &max_height) ||
        width > max_width || height > max_height) {
      return false;
    }
    width = std::max(width, min_width);
    height = std::max(height, min_height);
    Window root_back = 0;
    int x = 0, y = 0;
    unsigned old_width = 0, old_height = 0, border = 0, depth = 0;
    XGetGeometry(display, root_, &root_back, &x, &y, &old_width, &old_height, &border, &depth);
    const int screen = DefaultScreen(display);
    // The connection's own record of the screen: its size when it opened.
    const double mm_x = double(DisplayWidthMM(display, screen)) / DisplayWidth(display, screen);
    const double mm_y = double(DisplayHeightMM(display, screen)) / DisplayHeight(display, screen);
    auto resize = [&](int32_t w, int32_t h) {
      XRRSetScreenSize(display, root_, w, h, int(std::lround(w * mm_x)),
                       int(std::lround(h * mm_y)));
    };

    g_x_errors = 0;
    XGrabServer(display);
    const int32_t grown_width = std::max(width, int32_t(old_width));
    const int32_t grown_height = std::max(height, int32_t(old_height));
    if (grown_width != int32_t(old_width) || grown_height != int32_t(old_height)) {
      resize(grown_width, grown_height);
    }
    // A reply: the errors of the requests before it have come in with it.
    const Status status =
        XRRSetCrtcConfig(display, resources_, crtc_, CurrentTime, crtc_info_->x, crtc_info_->y,
                         mode, crtc_info_->rotation, crtc_info_->outputs, crtc_info_->noutput);
    const bool shown = status == RRSetConfigSuccess && g_x_errors == 0;
    const int32_t final_width = shown ? width : int32_t(old_width);
    const int32_t final_height = shown ? height : int32_t(old_height);
    if (final_width != grown_width || final_height != grown_height) {
      resize(final_width, final_height);
    }
    XUngrabServer(display);
    XSync(display, False);
    return shown;
  }

 private:
  bool ReadResources(Display* display) {
    root_ = DefaultRootWindow(display);
    bits_ = BitsPerPixel(display);
    resources_ = XRRGetScreenResourcesCurrent(display, root_);
    return resources_ != nullptr;
  }

  Window root_ = 0;
  int32_t bits_ = 0;
  XRRScreenResources* resources_ = nullptr;
  RRCrtc crtc_ = 0;
  XRRCrtcInfo* crtc_info_ = nullptr;
  XRROutputInfo* output_ = nullptr;
};

}  // namespace

bool Window_HasDisplayMode(const WindowDisplayMode& wanted) {
  const XConnection connection;
  if (connection.get() == nullptr) return false;
  const ErrorTrap trap(connection.get());
  Output output;
  return output.ReadWindows(connection.get()) && output.Choose(wanted) != None;
}

bool Window_SetDisplayMode(const WindowDisplayMode& wanted) {
  const XConnection connection;
  Display* display = connection.get();
  if (display == nullptr) return false;
  const ErrorTrap trap(display);
  Output output;
  if (!output.ReadWindows(display)) return false;
  const RRMode mode = output.Choose(wanted);
  if (mode == None) return false;
  const RRMode before = output.shown();
  if (mode == before) return true;
  if (!output.Show(display, mode)) return false;
  if (g_saved.display == nullptr) {
    g_saved = {display, output.crtc(), before};
    // An exit that skips the shutdown (a fatal script error) puts it back
    // too.
    if (!g_restore_at_exit) g_restore_at_exit = std::atexit(Window_RestoreDisplayMode) == 0;
  }
  return true;
}

void Window_RestoreDisplayMode() {
  Display* display = g_saved.display;
  if (display == nullptr) return;
  {
    const ErrorTrap trap(display);
    Output output;
    if (output.ReadCrtc(display, g_saved.crtc) && output.shown() != g_saved.mode) {
      output.Show(display, g_saved.mode);
    }
  }
  XCloseDisplay(display);
  g_saved = {};
}

bool Window_GetChangedMode(WindowDisplayMode* mode) {
  Display* display = g_saved.display;
  if (display == nullptr) return false;
  const ErrorTrap trap(display);
  Output output;
  return output.ReadCrtc(display, g_saved.crtc) && output.ShownMode(mode);
}
