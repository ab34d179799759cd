// The mouse-button tests.
#include "runner/input/devices/mouse_buttons.h"

#include "runner/core/foundation/rvalue.h"
#include "runner/input/devices/input_state.h"

namespace {

using ButtonTest = bool (*)(int32_t button, int32_t device);

// Button 0 answers 1 when none of buttons 1..3 passes the test, and -1 answers 1 when any does.
// For example, with only button 2 held, Check(down, 0) has any = true and gives (false == true) =
// 0.
double Check(ButtonTest test, int32_t button, int32_t device) {
  if (button == 0 || button == -1) {
    const bool any = test(1, device) || test(2, device) || test(3, device);
    return (button == -1) == any ? 1.0 : 0.0;
  }
  // Other values, including ones outside 1..3, go to the test unchanged.
  return test(button, device) ? 1.0 : 0.0;
}

}  // namespace

void IO_CheckMouseButtonDown(RValue* result, int32_t button, int32_t device) {
  RValue_SetReal(result, Check(IO_MouseButtonDown, button, device));
}

void IO_CheckMouseButtonPressed(RValue* result, int32_t button, int32_t device) {
  RValue_SetReal(result, Check(IO_MouseButtonPressed, button, device));
}

void IO_CheckMouseButtonReleased(RValue* result, int32_t button, int32_t device) {
  RValue_SetReal(result, Check(IO_MouseButtonReleased, button, device));
}
