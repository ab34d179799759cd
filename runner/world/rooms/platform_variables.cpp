// The platform's six read-only builtin variables.
#include <cstdint>

#include "runner/base/platform_services.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/world/rooms/variables_game_rows.h"

namespace {

// os_type reports this constant whatever the host, and os_browser always reports -1.
constexpr double kOsWindows = 0;
constexpr double kNotABrowser = -1;

bool Real(RValue* out, double x) {
  RValue_SetReal(out, x);
  return true;
}

// Every getter stores a real and reports success.
bool GetOsType(CInstance*, int32_t, RValue* out) { return Real(out, kOsWindows); }
bool GetOsDevice(CInstance*, int32_t, RValue* out) { return Real(out, Platform_GetDeviceType()); }
bool GetOsVersion(CInstance*, int32_t, RValue* out) { return Real(out, Platform_GetOSVersion()); }
bool GetOsBrowser(CInstance*, int32_t, RValue* out) { return Real(out, kNotABrowser); }
// The window's client size, which the input layer provides; without a
// window it is 0.
bool GetNoWindowSize(CInstance*, int32_t, RValue* out) { return Real(out, 0); }

}  // namespace

// Each row is registered with a null setter. The two browser size rows go through the provided-row
// call, with a getter that reports 0.
void Platform_RegisterVariables() {
  Variable_BuiltIn_Add("os_type", GetOsType, nullptr, false);
  Variable_BuiltIn_Add("os_device", GetOsDevice, nullptr, false);
  Variable_BuiltIn_Add("os_version", GetOsVersion, nullptr, false);
  Variable_BuiltIn_Add("os_browser", GetOsBrowser, nullptr, false);
  Variable_BuiltIn_AddProvided("browser_width", GetNoWindowSize, nullptr);
  Variable_BuiltIn_AddProvided("browser_height", GetNoWindowSize, nullptr);
}
