// The failure report of every device call: a message box naming the call,
// the result and the source; a removed device is reported once, and only
// on the debug console when the device itself says it was removed.
#include <cstdio>
#include <cstring>

#include "runner/base/console.h"
#include "runner/render/display.h"
#include "runner/render/display_services.h"

const char* const kDisplaySource = "Files\\Graphics_API\\WinMetro\\Graphics_DisplayM";

void GR_D3D_CheckHResult(int32_t result, const char* call, const char* path, int32_t line) {
  D3DDisplay& display = g_D3DDisplay;
  if (!Gpu_Failed(result) || display.device_lost_reported) return;
  const char* file = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') file = p;
  }
  char text[1024];
  const int length =
      std::snprintf(text, sizeof text,
                    "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                    uint32_t(result), call, line, file);
  if (result == GPU_ERROR_DEVICE_REMOVED) {
    display.device_lost_reported = true;
    const int32_t reason =
        display.device != nullptr ? display.device->GetDeviceRemovedReason() : result;
    if (length > 0 && size_t(length) < sizeof text) {
      std::snprintf(text + length, sizeof text - size_t(length), "\nDevice lost - reason: 0x%x\n",
                    uint32_t(reason));
    }
    if (reason == GPU_ERROR_DEVICE_REMOVED) {
      DebugOutputConsole->Output("%s", text);
      return;
    }
  }
  Display_ShowMessageBox(text);
}
