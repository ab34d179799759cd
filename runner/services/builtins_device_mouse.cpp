// The device-mouse rows of the "Vael.." group: each device's buttons and
// room position, under their current and older names.
#include "runner/services/builtins_device_mouse.h"

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/input/devices/mouse_buttons.h"
#include "runner/input/devices/window_convert.h"

namespace {

void F_DeviceMouseCheckButton(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Argument 0 is the device and argument 1 the button. The IO call writes its answer straight
  // into the result.
  const int32_t device = Arg_GetInt32(args, 0);
  IO_CheckMouseButtonDown(&result, Arg_GetInt32(args, 1), device);
}

void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int32_t,
                                     RValue* args) {
  const int32_t device = Arg_GetInt32(args, 0);
  // Same argument order as the down check, for the pressed state.
  IO_CheckMouseButtonPressed(&result, Arg_GetInt32(args, 1), device);
}

void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int32_t,
                                      RValue* args) {
  const int32_t device = Arg_GetInt32(args, 0);
  // Same argument order, for the released state.
  IO_CheckMouseButtonReleased(&result, Arg_GetInt32(args, 1), device);
}

void F_DeviceMouseX(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The device in argument 0 gives that device's mouse x in room coordinates, as a real.
  RValue_SetReal(&result, double(Window_GetDeviceMouseRoomX(Arg_GetInt32(args, 0))));
}

void F_DeviceMouseY(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The same as F_DeviceMouseX, for the room y.
  RValue_SetReal(&result, double(Window_GetDeviceMouseRoomY(Arg_GetInt32(args, 0))));
}

// Each function is registered twice, under its device_mouse_ name and its Vael_ name, with the
// same count.
constexpr BuiltinRow kRows[] = {
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"Vael_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Vael_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"Vael_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"Vael_MouseX", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"Vael_MouseY", F_DeviceMouseY, 1},
};

}  // namespace

// All ten rows are registered in one call.
void Platform_RegisterDeviceMouseFunctions() { BuiltinRows_Register(kRows); }
