// The keyboard and mouse builtins: they read their arguments and ask the
// input tables. Out-of-range keys and buttons are no errors: tests answer 0
// and clears do nothing.
#include "runner/input/devices/builtins_keyboard.h"

#include "platform/window/window_input.h"
#include "runner/base/message_pump.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/input/devices/input_state.h"
#include "runner/input/devices/mouse_buttons.h"

// Starts true until device_mouse_dbclick_enable stores its argument.
bool g_MouseDoubleClickEnabled = true;

namespace {

// The key code sent to Window_InjectKey to toggle the lock.
constexpr int32_t kNumLock = 144;

using KeyTest = bool (*)(int32_t key);

// 0: no key of 0..255 set; 1: any set; 2..255: that key.
double CheckKey(KeyTest test, int32_t key) {
  // Codes 0 and 1 are pseudo-keys; both scan every real code with the same test.
  if (key == 0 || key == 1) {
    bool any = false;
    // The scan stops at the first key the test accepts: with only 65 down, keyboard_check(1)
    // answers 1 and keyboard_check(0) answers 0, and with no key down they answer 0 and 1.
    for (int32_t k = 0; k < IO_KEY_COUNT && !any; ++k) any = test(k);
    return (key == 1) == any ? 1.0 : 0.0;
  }
  // Other codes reach the test only inside 2..IO_KEY_COUNT-1; negative or larger codes answer 0
  // without calling it.
  return key >= 2 && key < IO_KEY_COUNT && test(key) ? 1.0 : 0.0;
}

void F_KeyboardGetNumlock(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, Window_NumLockOn() ? 1.0 : 0.0);
}

void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Nothing is injected when the lock already matches the request, since each press and release
  // pair toggles it.
  if (Arg_GetBool(args, 0) == Window_NumLockOn()) return;
  // A full press then release, so the window sees one complete keystroke.
  Window_InjectKey(kNumLock, true);
  Window_InjectKey(kNumLock, false);
}

void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_InjectKey(Arg_GetInt32(args, 0), true);
}

void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_InjectKey(Arg_GetInt32(args, 0), false);
}

void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Maps the first key code to the second in the input tables; keyboard_get_map reads through
  // IO_MapKey and keyboard_unset_map resets with IO_ResetKeyMap.
  IO_SetKeyMap(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_KeyboardGetMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, IO_MapKey(Arg_GetInt32(args, 0)));
}

void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int32_t, RValue*) { IO_ResetKeyMap(); }

void F_KeyboardCheck(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, CheckKey(IO_KeyDown, Arg_GetInt32(args, 0)));
}

void F_KeyboardCheckPressed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, CheckKey(IO_KeyPressed, Arg_GetInt32(args, 0)));
}

void F_KeyboardCheckReleased(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, CheckKey(IO_KeyReleased, Arg_GetInt32(args, 0)));
}

void F_KeyboardCheckDirect(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Asks the window for the key's held state directly rather than the input tables, with no range
  // check in this function.
  RValue_SetReal(&result, Window_IsKeyHeld(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_MouseCheckButton(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The mouse rows pass the button code unchanged, with 0 as the last argument, and let the IO
  // helpers write the result.
  IO_CheckMouseButtonDown(&result, Arg_GetInt32(args, 0), 0);
}

void F_MouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IO_CheckMouseButtonPressed(&result, Arg_GetInt32(args, 0), 0);
}

void F_MouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IO_CheckMouseButtonReleased(&result, Arg_GetInt32(args, 0), 0);
}

void F_MouseWheelUp(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, IO_MouseWheelUp(0) ? 1.0 : 0.0);
}

void F_MouseWheelDown(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, IO_MouseWheelDown(0) ? 1.0 : 0.0);
}

// The on-screen keyboard rows exist for the game's sake and do nothing here.
void F_Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// Input the system already queued enters the pending tables first, so it
// cannot come back at the next commit.
void F_KeyboardClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t key = Arg_GetInt32(args, 0);
  ProcessMessages();
  IO_ClearKey(key);
}

void F_MouseClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t button = Arg_GetInt32(args, 0);
  ProcessMessages();
  if (button == -1) {
    // -1 clears buttons 1 through 3 in turn; any other value, in range or not, goes to
    // IO_ClearMouseButton as it is.
    for (int32_t b = 1; b <= 3; ++b) IO_ClearMouseButton(b, 0);
  } else {
    IO_ClearMouseButton(button, 0);
  }
}

void F_IoClear(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  // Pending system messages are pumped first, as in keyboard_clear, so the clear also covers them.
  ProcessMessages();
  IO_Clear();
}

void F_DeviceMouseDbclickEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_MouseDoubleClickEnabled = Arg_GetBool(args, 0);
}

}  // namespace

void Keyboard_RegisterFunctions() {
  // Three tables let the on-screen keyboard rows fall between the device rows and the clear rows
  // when the newer runtime is on.
  static constexpr BuiltinRow kRows[] = {
      {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
      {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
      {"keyboard_key_press", F_KeyboardKeyPress, 1},
      {"keyboard_key_release", F_KeyboardKeyRelease, 1},
      {"keyboard_set_map", F_KeyboardSetMap, 2},
      {"keyboard_get_map", F_KeyboardGetMap, 1},
      {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
      {"keyboard_check", F_KeyboardCheck, 1},
      {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
      {"keyboard_check_released", F_KeyboardCheckReleased, 1},
      {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
      {"mouse_check_button", F_MouseCheckButton, 1},
      {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
      {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
      {"mouse_wheel_up", F_MouseWheelUp, 0},
      {"mouse_wheel_down", F_MouseWheelDown, 0},
  };
  BuiltinRows_Register(kRows);
  if (g_GameHeaderFlags.newer_runtime) {
    static constexpr BuiltinRow kRows2[] = {
        {"keyboard_virtual_show", F_Nothing, 4},
        {"keyboard_virtual_hide", F_Nothing, 0},
        {"keyboard_virtual_status", F_Nothing, 0},
        {"keyboard_virtual_height", F_Nothing, 0},
    };
    BuiltinRows_Register(kRows2);
  }
  // browser_input_capture takes one argument and also maps to F_Nothing.
  static constexpr BuiltinRow kRows3[] = {
      {"keyboard_clear", F_KeyboardClear, 1},
      {"mouse_clear", F_MouseClear, 1},
      {"io_clear", F_IoClear, 0},
      {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1},
      {"browser_input_capture", F_Nothing, 1},
  };
  BuiltinRows_Register(kRows3);
}
