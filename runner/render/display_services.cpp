// The window services' defaults (no display) and the message box.
#include "runner/render/display_services.h"

#include <cstring>

#include "runner/base/console.h"
#include "runner/base/hook_tables.h"
#include "runner/render/display.h"

namespace {

// With these defaults every query fails and every action does nothing. Display_ScreenSize then
// leaves its outputs unchanged, and the desktop colour depth reads as -1.
bool NoDesktop(DisplayMode*) { return false; }
bool NoMode(const DisplayMode&) { return false; }
void NoRestore() {}
bool NoCursor(int32_t*, int32_t*) { return false; }
void NoCursorMove(int32_t, int32_t) {}
bool NoWindowRect(int32_t*, int32_t*, int32_t*, int32_t*) { return false; }
void NoPlacement(int32_t, int32_t, int32_t, int32_t) {}
void NoWindow() {}

// Without a display the box's text goes to the output console.
int32_t ConsoleBox(const char* text) {
  const size_t length = std::strlen(text);
  // A newline is added only when the text lacks one: "Done\n" is printed as it is, and "Done" gets
  // one. Empty text prints a single newline.
  OutputConsole->Output(length > 0 && text[length - 1] == '\n' ? "%s" : "%s\n", text);
  // 1 is the result of a box that was only printed.
  return 1;
}

// The entries follow the field order of DisplayServices.
constexpr DisplayServices kNoDisplay = {NoDesktop,    NoMode,       NoMode,      NoRestore,
                                        NoCursor,     NoCursorMove, NoWindowRect, NoPlacement,
                                        NoWindow,     ConsoleBox};

}  // namespace

DisplayServices g_DisplayServices = kNoDisplay;
const HookTable kDisplayServicesHooks("g_DisplayServices", g_DisplayServices, kNoDisplay,
                                      {"desktop_mode", "test_mode", "set_mode", "restore_mode",
                                       "cursor_position", "set_cursor_position", "window_rect",
                                       "place_window", "show_window", "message_box"},
                                      "message_box",
                                      "start-up puts the display's box in unless headless");

// Puts every entry back to the no-display defaults, whatever start-up installed.
void DisplayServices_Reset() { g_DisplayServices = kNoDisplay; }

void Display_ScreenSize(int32_t* width, int32_t* height) {
  DisplayMode mode;
  if (g_DisplayServices.desktop_mode(&mode)) {
    *width = mode.width;
    *height = mode.height;
  }
}

int32_t Display_ShowMessageBox(const char* text) {
  // The hook runs before the box on every path, including the console one.
  GR_D3D_PreModalDialogHook();
  return g_DisplayServices.message_box(text);
}
