// Installing the input layer into the tables of the layers below.
#include "runner/input/devices/input_install.h"

#include <cstring>

#include "platform/dialog/dialog.h"
#include "platform/window/window_services.h"
#include "runner/base/hook_tables.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/data/data_file.h"
#include "runner/data/loader_input_services.h"
#include "runner/data/options.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_overlay.h"
#include "runner/input/devices/builtins_interaction.h"
#include "runner/input/devices/builtins_keyboard.h"
#include "runner/input/devices/event_names.h"
#include "runner/input/devices/gamepad_device.h"
#include "runner/input/devices/gamepad_dinput.h"
#include "runner/input/devices/gamepad_xinput.h"
#include "runner/input/devices/gesture_events.h"
#include "runner/input/devices/gestures.h"
#include "runner/input/devices/input_events.h"
#include "runner/input/devices/input_services.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/devices/input_variables.h"
#include "runner/input/devices/view_services.h"
#include "runner/input/devices/virtual_buttons.h"
#include "runner/input/devices/window_convert.h"
#include "runner/input/dialogs/async_dialogs.h"
#include "runner/input/dialogs/error_dialog.h"
#include "runner/input/dialogs/file_dialogs.h"
#include "runner/input/window/window_control.h"
#include "runner/world/instances/joystick_events.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_lifecycle.h"

namespace {

// The window's second argument is dropped. The repeat flag goes through, so that IO_OnKeyDown can
// keep auto-repeats from counting as new presses.
void OnKeyDown(int32_t key, int32_t, bool repeat) { IO_OnKeyDown(key, repeat); }
void OnKeyUp(int32_t key, int32_t) { IO_OnKeyUp(key); }

// Characters reach the tables as UTF-16 units.
void OnCharacter(uint32_t c) {
  if (c < 0x10000) {
    IO_OnChar(c);
    return;
  }
  c -= 0x10000;
  IO_OnChar(0xD800 + ((c >> 10) & 0x3FF));
  IO_OnChar(0xDC00 + (c & 0x3FF));
}

// Only the sign of the delta counts and the other three arguments are ignored. Each report sets a
// flag to 1, so several notches before one commit count as one.
void OnWheel(int32_t delta, int32_t, int32_t, int32_t) {
  if (delta > 0) IO_OnWheelUp();
  if (delta < 0) IO_OnWheelDown();
}

// A controller came or went: the legacy joysticks' availability, the
// standard slots, then the raw devices.
void OnDeviceChange() {
  // The legacy joysticks are polled first, then the standard slots are rescanned. DirectInput
  // enumeration is skipped while g_NoDirectInput is set.
  Joystick_Poll();
  XInput_ScanConnections();
  if (!g_NoDirectInput) DInput_EnumDevices();
}

// The frame copy of the pointer records is taken before the step's input.
void StartStep() {
  // IO_StartStep's commit rewrites record 0's position with the committed mouse position. Copying
  // first keeps the state and position the button handlers wrote, as they stood before this step.
  std::memcpy(g_IOPointersFrame, g_IOPointers, sizeof g_IOPointersFrame);
  IO_StartStep();
}

// The keyboard and mouse stages read the tables that StartStep commits. The last row names an ask
// function instead of a step function.
constexpr FrameStageRow kStageRows[] = {
    {FRAME_STAGE_INPUT, StartStep},
    {FRAME_STAGE_KEYBOARD, IO_PerformKeyboardEvents},
    {FRAME_STAGE_MOUSE, IO_PerformMouseEvents},
    // The game window is the active one while it has the keyboard focus.
    {.stage = FRAME_STAGE_WINDOW_ACTIVE, .ask = Window_HasFocus},
};

// The debug overlay's tap: a release of the left button this frame.
bool OverlayTap(int32_t* x, int32_t* y) {
  // Button 1 of device 0 is the left button, the one the handlers mirror into the pointer record.
  // The released flag lasts one step, because IO_StartStep clears it.
  if (!IO_MouseButtonReleased(1, 0)) return false;
  *x = IO_GetMouseX(0);
  *y = IO_GetMouseY(0);
  return true;
}

// The debugger's picking reads the left button as the window reports it,
// not as the last frame committed it: a paused game commits nothing.
bool PickPointer(int32_t* room_x, int32_t* room_y) {
  // Record 0 is written by the button handlers as each message arrives, not by the commit.
  // kTouching has its sign bit set, so the state is negative only while the left button is held,
  // and it is 0 after a release.
  const IO_PointerRecord& pointer = g_IOPointers[0];
  IO_WindowToRoom(pointer.x, pointer.y, room_x, room_y);
  return pointer.state < 0;
}

void ToggleFullscreen() { Window_SetFullscreen(!Window_GetFullscreen()); }

}  // namespace

// Registered here: the window sits below the registry.
const HookTable kWindowServicesHooks("g_WindowServices", g_WindowServices, kWindowServicesDefaults,
                                     {"key_down", "key_up", "character", "mouse_button_down",
                                      "mouse_button_up", "mouse_move", "mouse_wheel",
                                      "clear_keyboard", "clear_mouse", "pause", "device_change",
                                      "toggle_fullscreen"});

// The error form is created before IO_Init. The window handlers are installed before the frame
// stages are registered.
void Input_InstallServices() {
  // The error form's request lives as long as the program.
  static ErrorDialogRequest error_request;
  ErrorForm_Create(&error_request);
  // Empties the key and mouse tables, zeroes the frame copy and resets the key map and virtual
  // buttons.
  IO_Init();
  g_LoaderInputServices = {Support_GetOpenFileName, Window_SetColour, IO_LoadVirtualButtons};
  // Virtual buttons are cleared whenever a room ends.
  g_RoomEndInput = IO_ClearVirtualButtons;
  g_DebugInput.tap = OverlayTap;
  g_DebugInput.left_button = PickPointer;
  View_InitPortRecords();
  WindowServices& window = g_WindowServices;
  window.key_down = OnKeyDown;
  window.key_up = OnKeyUp;
  window.character = OnCharacter;
  // The button and move handlers match the window's signatures, so they are installed directly.
  // The key, character and wheel handlers need the adapters above.
  window.mouse_button_down = IO_OnMouseButtonDown;
  window.mouse_button_up = IO_OnMouseButtonUp;
  window.mouse_move = IO_OnMouseMove;
  window.mouse_wheel = OnWheel;
  // Clears both the committed and the pending keyboard tables, so a cleared key does not come back
  // at the next commit.
  window.clear_keyboard = IO_ClearKeyboard;
  window.clear_mouse = IO_ClearMouseDevice;
  window.device_change = OnDeviceChange;
  window.toggle_fullscreen = ToggleFullscreen;
  FrameStages_Register(kStageRows);
  g_ErrorServices.event_name = Event_GetName;
  g_ErrorServices.clear_input = IO_Clear;
  g_ErrorServices.show_dialog = ErrorDialog_Answer;
  // The first four variables are read-only (their setter is null). The rest can also be assigned
  // by scripts.
  Variable_BuiltIn_Provide("browser_width", Variable_GetBrowserWidth, nullptr);
  Variable_BuiltIn_Provide("browser_height", Variable_GetBrowserHeight, nullptr);
  Variable_BuiltIn_Provide("mouse_x", Variable_GetMouseX, nullptr);
  Variable_BuiltIn_Provide("mouse_y", Variable_GetMouseY, nullptr);
  Variable_BuiltIn_Provide("mouse_button", Variable_GetMouseButton, Variable_SetMouseButton);
  Variable_BuiltIn_Provide("mouse_lastbutton", Variable_GetMouseLastButton,
                           Variable_SetMouseLastButton);
  Variable_BuiltIn_Provide("keyboard_key", Variable_GetKeyboardKey, Variable_SetKeyboardKey);
  Variable_BuiltIn_Provide("keyboard_lastkey", Variable_GetKeyboardLastKey,
                           Variable_SetKeyboardLastKey);
  Variable_BuiltIn_Provide("keyboard_lastchar", Variable_GetKeyboardLastChar,
                           Variable_SetKeyboardLastChar);
  Variable_BuiltIn_Provide("keyboard_string", Variable_GetKeyboardString,
                           Variable_SetKeyboardString);
}

// Every module of the input layer is reset, followed by the state this file owns. IO_Reset also
// closes any input record file.
void Input_Reset() {
  Gestures_Reset();
  GestureEvents_Reset();
  Gamepad_Shutdown();
  IO_Reset();
  InputServices_Reset();
  ViewServices_Reset();
  ErrorDialog_Reset();
  WindowControl_Reset();
  Interaction_Reset();
  InputQuery_Reset();
  PlatDialog_SetBackend(nullptr);
  // The globals go back to their start values: double clicks on, room mouse at 0,0, and every port
  // record default-constructed.
  g_MouseDoubleClickEnabled = true;
  g_RoomMouseX = 0;
  g_RoomMouseY = 0;
  for (ViewPortRecord& record : g_ViewPortRecords) record = ViewPortRecord{};
}
