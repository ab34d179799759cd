// The display services over platform/window.
#include "runner/input/window/display_install.h"

#include "platform/window/display_modes.h"
#include "platform/window/window.h"
#include "platform/window/window_display.h"
#include "runner/render/display_services.h"

namespace {

// Converts the window layer's desktop mode field by field; when the query fails, *mode is left as
// it was.
bool DesktopMode(DisplayMode* mode) {
  WindowDisplayMode desktop;
  if (!Window_GetDesktopMode(&desktop)) return false;
  *mode = {desktop.width, desktop.height, desktop.bits, desktop.frequency};
  return true;
}

// Test and set pass the same four fields, in the same order, to the window layer's mode structure.
bool TestMode(const DisplayMode& mode) {
  return Window_HasDisplayMode({mode.width, mode.height, mode.bits, mode.frequency});
}

bool SetMode(const DisplayMode& mode) {
  return Window_SetDisplayMode({mode.width, mode.height, mode.bits, mode.frequency});
}

}  // namespace

// The three mode calls go through the converters above and the cursor and placement calls go
// straight to the window layer. Entries not assigned here keep their values.
void StartUp_InstallDisplayServices() {
  DisplayServices& services = g_DisplayServices;
  services.desktop_mode = DesktopMode;
  services.test_mode = TestMode;
  services.set_mode = SetMode;
  services.restore_mode = Window_RestoreDisplayMode;
  services.cursor_position = Window_GetCursorPosition;
  services.set_cursor_position = Window_SetCursorPosition;
  services.window_rect = Window_GetClientRect;
  services.place_window = Window_Place;
  services.show_window = Window_BringToFront;
}
