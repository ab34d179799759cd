// The platform family's query, display and virtual-key builtins: the
// system and device queries (most answer this platform's fixed values),
// the GUI size and the application surface flags the draw pass reads,
// device positions in GUI space, and the script's virtual keys.
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/os/system_info.h"
#include "runner/base/memory_manager.h"
#include "runner/base/platform_services.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/data/game_header.h"
#include "runner/data/options.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_grid.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/devices/virtual_buttons.h"
#include "runner/input/devices/window_convert.h"
#include "runner/input/window/os_services.h"
#include "runner/input/window/window_control.h"
#include "runner/render/display.h"
#include "runner/render/vertex_buffer.h"
#include "runner/services/builtins_platform.h"
#include "runner/services/platform_state.h"
#include "runner/views/screen/draw_frame.h"

namespace {

// Stored in both GUI offsets by display_set_gui_size and display_set_gui_maximise whenever the
// script passes no offset.
constexpr float kOffsetNotGiven = 2147483648.0f;

void Real(RValue& result, double x) { RValue_SetReal(&result, x); }

// The value expression sits inside the function body, so it is evaluated on each call, not at
// registration: F_GetTimer reads Timing_Time every time and F_WindowHasFocus reports the focus as
// it is now.
#define FIXED(function, value) \
  void function(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { Real(result, value); }
FIXED(F_Zero, 0)
FIXED(F_One, 1)
FIXED(F_DeviceUnknown, Platform_GetDeviceType())
FIXED(F_CpuDetails, Platform_GetCPUDetails())
FIXED(F_OsType, ReturnZeroValue())
FIXED(F_OsIsPaused, Platform_IsPaused() ? 1 : 0)
FIXED(F_WindowHasFocus, Window_HasFocus() ? 1 : 0)
FIXED(F_GetTimer, double(Timing_Time()))
FIXED(F_ApplicationSurfaceIsEnabled, g_FramePass.app_enabled ? 1 : 0)
#undef FIXED

// Rows that exist for other platforms' games: no argument read, no result.
void F_Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// The device id is the machine's; a machine without one gets no "udid".
void F_OsGetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // The handle of the map Platform_GetOSInfo fills; the entries below go into that map, and the
  // handle itself is the answer.
  const int32_t map = Platform_GetOSInfo();
  const std::string id = Platform_GetDeviceId();
  // substr keeps at most the first 2047 characters; a shorter id is added whole.
  if (id != PLATFORM_NO_DEVICE_ID) DsMap_AddString(map, "udid", id.substr(0, 2047).c_str());
  // Added whatever the machine reports.
  DsMap_AddReal(map, "is64bit", 1);
  Real(result, map);
}

void F_OsGetLanguage(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetString(&result, Platform_GetLanguage());
}

void F_OsGetRegion(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  char* region = Platform_GetRegion();
  RValue_SetString(&result, region);
  // The region buffer is released here, after it has been set into the result.
  MM_Free(region);
}

void F_OsGetConfig(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetString(&result, g_GameHeader.config_name);
}

void F_OsIsNetworkConnected(RValue& result, CInstance*, CInstance*, int32_t argc,
                            RValue* args) {
  // The optional argument is converted but its value is dropped; the answer depends only on
  // Platform_IsNetworkConnected.
  if (argc > 0) Arg_GetBool(args, 0);
  Real(result, Platform_IsNetworkConnected() ? 1 : 0);
}

void F_OsLockOrientation(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Locking keeps the orientations the game accepts.
  Arg_GetInt32(args, 0);
  Platform_SetOrientationLock(g_GameOptions.orient_landscape, g_GameOptions.orient_portrait,
                              g_GameOptions.orient_landscape_flipped,
                              g_GameOptions.orient_portrait_flipped);
  // Answers the orientation in force after the lock, not the argument passed.
  Real(result, Platform_GetOrientation());
}

void F_OsPowersaveEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The argument is read but ignored; Platform_SetPowerSave takes no value.
  Arg_GetBool(args, 0);
  Platform_SetPowerSave();
}

void F_ShopLeaveRating(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Reads the four string arguments from last to first and drops them; only Platform_LeaveRating
  // acts.
  for (int32_t i = 3; i >= 0; --i) Arg_GetString(args, i);
  Platform_LeaveRating();
}

void F_VslReleaseMode(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Written as !(x < 0.5), so 1 turns release mode on, 0 turns it off, and NaN fails the
  // comparison and also turns it on.
  StartUp_SetReleaseMode(!(Arg_GetReal(args, 0) < 0.5));
}

void F_ExtensionStubfuncString(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Answers a string built from a null pointer rather than a real.
  RValue_SetString(&result, nullptr);
}

void F_DisplayGetDpiX(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, Platform_GetDisplayDpiX());
}

void F_DisplayGetDpiY(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  Real(result, Platform_GetDisplayDpiY());
}

void F_DisplayGetGuiWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  const FramePassState& pass = g_FramePass;
  // A negative gui_width means no GUI size is set (display_set_gui_maximise stores -1), so the
  // width follows the application surface. After a maximise, for example, this answers app_width.
  Real(result, pass.gui_width >= 0 ? pass.gui_width : pass.app_width);
}

void F_DisplayGetGuiHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  const FramePassState& pass = g_FramePass;
  Real(result, pass.gui_height >= 0 ? pass.gui_height : pass.app_height);
}

// Inside the GUI events the projection changes at once; otherwise the GUI
// pass applies the settings when it next sets it.
void ApplyGuiSettings() {
  if (g_FramePass.gui_pass) View_SetGUIProjection();
}

void F_DisplaySetGuiSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t width = Arg_GetInt32(args, 0);
  const int32_t height = Arg_GetInt32(args, 1);
  FramePassState& pass = g_FramePass;
  // A fixed size clears maximise and resets offsets and scales, so a previous maximise's scale or
  // offset does not carry over.
  pass.gui_width = width;
  pass.gui_height = height;
  pass.gui_maximise = false;
  pass.gui_xoffset = pass.gui_yoffset = kOffsetNotGiven;
  pass.gui_xscale = pass.gui_yscale = 1.0f;
  ApplyGuiSettings();
  Real(result, 0);
}

void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  FramePassState& pass = g_FramePass;
  // Defaults are written first; then the arguments overwrite, in order, xscale, yscale, xoffset
  // and yoffset. Two arguments set only the scales and leave both offsets at kOffsetNotGiven.
  pass.gui_maximise = true;
  pass.gui_xoffset = pass.gui_yoffset = kOffsetNotGiven;
  pass.gui_xscale = pass.gui_yscale = 1.0f;
  // -1 makes the GUI width and height queries fall back to the application surface size.
  pass.gui_width = pass.gui_height = -1;
  float* fields[] = {&pass.gui_xscale, &pass.gui_yscale, &pass.gui_xoffset, &pass.gui_yoffset};
  // The loop follows argc, not the row's declared count of 2, and stops at four arguments.
  for (int32_t i = 0; i < argc && i < 4; ++i) *fields[i] = Arg_GetFloat(args, i);
  ApplyGuiSettings();
}

void F_ApplicationSurfaceEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Values above 0.5 enable; 0.5 itself disables.
  const bool enable = Arg_GetReal(args, 0) > 0.5;
  FramePassState& pass = g_FramePass;
  // The size is saved whenever the surface was enabled, whatever the new value; disabling twice
  // keeps the size recorded on the first call.
  if (pass.app_enabled) {
    pass.saved_width = pass.app_width;
    pass.saved_height = pass.app_height;
  }
  pass.app_enabled = enable;
}

void F_ApplicationSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_FramePass.app_draw_enabled = Arg_GetReal(args, 0) > 0.5;
}

void F_ApplicationGetPosition(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  int32_t rect[4] = {};
  // The four values come back in the order Window_GetAppSurfaceRect fills them and are returned as
  // a four-element real array.
  Window_GetAppSurfaceRect(&rect[0], &rect[1], &rect[2], &rect[3]);
  const double values[4] = {double(rect[0]), double(rect[1]), double(rect[2]), double(rect[3])};
  RValue_SetRealArray(&result, 4, values);
}

// Valid devices run from 0 to IO_MOUSE_DEVICES - 1.
bool DeviceInRange(int32_t device) { return device >= 0 && device < IO_MOUSE_DEVICES; }

void MouseToGui(RValue& result, RValue* args, bool vertical) {
  const int32_t device = Arg_GetInt32(args, 0);
  // An out-of-range device returns without setting the result.
  if (!DeviceInRange(device)) return;
  float x = 0;
  float y = 0;
  GUI_TransformPoint(float(IO_GetMouseRawX(device)), float(IO_GetMouseRawY(device)), &x, &y);
  // The transformed point is floored, so 12.7 answers 12 and -0.3 answers -1.
  Real(result, std::floor(vertical ? y : x));
}

void F_DeviceMouseXToGui(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  MouseToGui(result, args, false);
}

void F_DeviceMouseYToGui(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  MouseToGui(result, args, true);
}

void F_DeviceMouseRawX(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, IO_GetMouseRawX(Arg_GetInt32(args, 0)));
}

void F_DeviceMouseRawY(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, IO_GetMouseRawY(Arg_GetInt32(args, 0)));
}

void F_VirtualKeyAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t x = Arg_GetInt32(args, 0);
  const int32_t y = Arg_GetInt32(args, 1);
  const int32_t width = Arg_GetInt32(args, 2);
  const int32_t height = Arg_GetInt32(args, 3);
  const int32_t key = Arg_GetInt32(args, 4);
  IO_VirtualButton* button = IO_AllocVirtualButton();
  if (button == nullptr) {
    // When the allocator has no record to give, the answer is -1 and nothing is set.
    Real(result, -1);
    return;
  }
  button->x = x;
  button->y = y;
  button->width = width;
  button->height = height;
  button->key = key;
  // Wrapping sums, as 32-bit registers give them, never undefined.
  button->right = int32_t(uint32_t(x) + uint32_t(width));
  button->bottom = int32_t(uint32_t(y) + uint32_t(height));
  // Texture coordinates, mouse button and flags are reset, so no state from a previous use of the
  // record survives.
  button->u = button->v = 0;
  button->button = 0;
  button->flags = IO_VIRTUAL_BUTTON_IN_USE;
  // Handles are index + 1: the record at index 0 answers handle 1, and VirtualKey subtracts 1
  // again.
  Real(result, button->index + 1);
}

// The record a handle names, or null after reporting a bad handle.
IO_VirtualButton* VirtualKey(RValue* args) {
  // Handle 0 gives index -1 and is reported; handle IO_VIRTUAL_BUTTON_COUNT names the last record.
  const int32_t index = Arg_GetInt32(args, 0) - 1;
  if (index < 0 || index >= IO_VIRTUAL_BUTTON_COUNT) {
    VM_ReportError("Illegal virtual key handle");
    return nullptr;
  }
  return &g_IOVirtualButtons[index];
}

void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Deletion goes by the record's own index, not the handle.
  if (IO_VirtualButton* button = VirtualKey(args)) IO_DeleteVirtualButton(button->index);
}

void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (IO_VirtualButton* button = VirtualKey(args)) button->flags |= IO_VIRTUAL_BUTTON_VISIBLE;
}

void F_VirtualKeyHide(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  if (IO_VirtualButton* button = VirtualKey(args)) {
    // ~ promotes to int, so the result is cast back to the 16-bit flags field.
    button->flags = int16_t(button->flags & ~IO_VIRTUAL_BUTTON_VISIBLE);
  }
}

// Each Vael_ name is an alias that shares its function and count with the plain name beside it.
constexpr BuiltinRow kRows[] = {
    {"os_get_info", F_OsGetInfo, 0},
    {"os_get_language", F_OsGetLanguage, 0},
    {"os_get_region", F_OsGetRegion, 0},
    {"os_get_config", F_OsGetConfig, 0},
    {"Vael_GetConfig", F_OsGetConfig, 0},
    {"os_is_network_connected", F_OsIsNetworkConnected, 0},
    {"os_is_paused", F_OsIsPaused, 0},
    {"os_lock_orientation", F_OsLockOrientation, 1},
    {"os_powersave_enable", F_OsPowersaveEnable, 1},
    {"os_request_permission", F_Zero, 1},
    {"os_check_permission", F_Zero, 1},
    {"Vael_GetPlatform", F_OsType, 0},
    {"Vael_GetDevice", F_DeviceUnknown, 0},
    {"Vael_GetCPUDetails", F_CpuDetails, 0},
    {"Vael_GetSessionKey", F_Zero, 0},
    {"code_is_compiled", F_One, 0},
    {"window_has_focus", F_WindowHasFocus, 0},
    {"get_timer", F_GetTimer, 0},
    {"Vael_GetTimer", F_GetTimer, 0},
    // Nothing on this platform tilts the device or opens a keypad.
    {"device_get_tilt_x", F_Zero, 0},
    {"Vael_GetTiltX", F_Zero, 0},
    {"device_get_tilt_y", F_Zero, 0},
    {"Vael_GetTiltY", F_Zero, 0},
    {"device_get_tilt_z", F_Zero, 0},
    {"Vael_GetTiltZ", F_Zero, 0},
    {"device_is_keypad_open", F_Zero, 0},
    {"Vael_IsKeypadOpen", F_Zero, 0},
    {"shop_leave_rating", F_ShopLeaveRating, 4},
    {"Vael_LeaveRating", F_ShopLeaveRating, 4},
    {"vsl_release_mode", F_VslReleaseMode, 1},
    {"clickable_add", F_Nothing, 6},
    {"clickable_add_ext", F_Nothing, 8},
    {"clickable_change", F_Nothing, 4},
    {"clickable_change_ext", F_Nothing, 5},
    {"clickable_delete", F_Nothing, 1},
    {"clickable_exists", F_Nothing, 1},
    {"clickable_set_style", F_Nothing, 2},
    {"extension_stubfunc_real", F_Zero, 0},
    {"extension_stubfunc_string", F_ExtensionStubfuncString, 0},
    {"display_get_dpi_x", F_DisplayGetDpiX, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2},
    {"display_set_gui_maximize", F_DisplaySetGuiMaximise, 2},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1},
    {"application_get_position", F_ApplicationGetPosition, 0},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"Vael_MouseXRaw", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"Vael_MouseYRaw", F_DeviceMouseRawY, 1},
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"Vael_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"Vael_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"Vael_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
    {"Vael_HideVirtualKey", F_VirtualKeyHide, 1},
};

}  // namespace

void StartUp_SetReleaseMode(bool on) {
  // DebugChecks is the inverse of release mode; the accessors and vertex builtins are registered
  // again with the new setting, so checked or unchecked forms apply from the next call.
  DebugChecks = !on;
  Function_Data_Structures_RegisterAccessors(DebugChecks);
  Vertex_SetCheckedBuiltins(DebugChecks);
}

// Registers the whole kRows table in one call, aliases included.
void Platform_RegisterQueryFunctions() { BuiltinRows_Register(kRows); }
