// The gamepad builtins: they read their arguments, translate the gp_*
// constants for the slot and ask the pad. A device out of range is no
// error; each builtin answers its neutral value.
#include "runner/input/devices/builtins_gamepad.h"

#include <string>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/input/devices/gamepad_device.h"
#include "runner/input/devices/gamepad_mapping.h"
#include "runner/input/devices/gamepad_xinput.h"

namespace {

// Script gamepad constants start at kFirstConstant; codes below it are raw indices passed through
// untouched. kFace1..kPadR is the 16-value button range and kAxisLH..kAxisRV the 4-value axis
// range, matching the sizes of the two tables below.
constexpr int32_t kFirstConstant = 32768;
constexpr int32_t kFace1 = 32769;
constexpr int32_t kPadR = 32784;
constexpr int32_t kAxisLH = 32785;
constexpr int32_t kAxisRV = 32788;

// gp_face1 .. gp_padr on the standard layout.
constexpr int32_t kStandardButtons[] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
// gp_axislh .. gp_axisrv: the vertical sticks read negated.
constexpr int32_t kStandardAxes[] = {0, 1 | GAMEPAD_CODE_NEGATE, 2, 3 | GAMEPAD_CODE_NEGATE};

// The pad of the first argument, or null.
GamepadDevice* PadArg(const RValue* args) {
  // The device index is always argument 0; a negative index or one at or past g_GamepadCount gives
  // null, so with 4 pads index 4 answers the neutral value.
  const int32_t device = Arg_GetInt32(args, 0);
  return device >= 0 && device < g_GamepadCount ? g_Gamepads[device] : nullptr;
}

void SetReal(RValue& result, double x) { RValue_SetReal(&result, x); }

void F_GamepadIsSupported(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Answers 1 only when XInput_IsLoaded is true; no pad is consulted.
  SetReal(result, XInput_IsLoaded() ? 1.0 : 0.0);
}

void F_GamepadGetDeviceCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  SetReal(result, g_GamepadCount);
}

void F_GamepadIsConnected(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  GamepadDevice* pad = PadArg(args);
  // An index out of range and a disconnected pad both answer 0.
  SetReal(result, pad != nullptr && pad->Connected() ? 1.0 : 0.0);
}

void F_GamepadGetDescription(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  GamepadDevice* pad = PadArg(args);
  // Out of range answers an empty string rather than an error.
  RValue_SetString(&result, pad != nullptr ? pad->Description() : "");
}

void F_GamepadGetButtonThreshold(RValue& result, CInstance*, CInstance*, int32_t,
                                 RValue* args) {
  GamepadDevice* pad = PadArg(args);
  SetReal(result, pad != nullptr ? pad->button_threshold : 0.0);
}

// A slot of the table checks the range whether a pad is connected or not;
// a NaN is outside it.
void F_GamepadSetButtonThreshold(RValue& result, CInstance*, CInstance*, int32_t,
                                 RValue* args) {
  // The result is set to 0 up front so every early return, out-of-range pad or rejected value,
  // still answers 0; a successful set answers 0 too.
  SetReal(result, 0.0);
  GamepadDevice* pad = PadArg(args);
  if (pad == nullptr) return;
  const float threshold = Arg_GetFloat(args, 1);
  // Written as a negated range test so anything failing either comparison is rejected: 1.5 and
  // -0.1 report an error and leave the old threshold in place.
  if (!(threshold >= 0.0f && threshold <= 1.0f)) {
    VM_ReportErrorText("Button threshold is outside the accepted range");
    return;
  }
  pad->button_threshold = threshold;
}

void F_GamepadGetAxisDeadzone(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  GamepadDevice* pad = PadArg(args);
  SetReal(result, pad != nullptr ? pad->axis_deadzone : 0.0);
}

// Same shape as the threshold setter: the result is always 0, with error text and no change
// outside 0 to 1.
void F_GamepadSetAxisDeadzone(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  SetReal(result, 0.0);
  GamepadDevice* pad = PadArg(args);
  if (pad == nullptr) return;
  const float deadzone = Arg_GetFloat(args, 1);
  if (!(deadzone >= 0.0f && deadzone <= 1.0f)) {
    VM_ReportErrorText("Axis dead zone is outside the accepted range");
    return;
  }
  pad->axis_deadzone = deadzone;
}

// Counts come from the pad object and answer 0 when the index is out of range.
void F_GamepadButtonCount(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  GamepadDevice* pad = PadArg(args);
  SetReal(result, pad != nullptr ? pad->ButtonCount() : 0);
}

void F_GamepadAxisCount(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  GamepadDevice* pad = PadArg(args);
  SetReal(result, pad != nullptr ? pad->AxisCount() : 0);
}

void F_GamepadHatCount(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  GamepadDevice* pad = PadArg(args);
  SetReal(result, pad != nullptr ? pad->HatCount() : 0);
}

using ButtonTest = bool (GamepadDevice::*)(int32_t) const;

// Shared by the three button checks; the member pointer picks ButtonDown, ButtonPressed or
// ButtonReleased, so all three translate the code the same way.
void ButtonCheck(RValue& result, RValue* args, ButtonTest test) {
  // Runs before the pad lookup, so the warning path is taken even for an out-of-range index.
  XInput_WarnMissing();
  SetReal(result, 0.0);
  GamepadDevice* pad = PadArg(args);
  if (pad == nullptr) return;
  // Argument 0 serves as both the device index and the slot that decides which table translates
  // argument 1.
  const int32_t code = Gamepad_TranslateButtonCode(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
  SetReal(result, (pad->*test)(code) ? 1.0 : 0.0);
}

void F_GamepadButtonCheck(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  ButtonCheck(result, args, &GamepadDevice::ButtonDown);
}

void F_GamepadButtonCheckPressed(RValue& result, CInstance*, CInstance*, int32_t,
                                 RValue* args) {
  ButtonCheck(result, args, &GamepadDevice::ButtonPressed);
}

void F_GamepadButtonCheckReleased(RValue& result, CInstance*, CInstance*, int32_t,
                                  RValue* args) {
  ButtonCheck(result, args, &GamepadDevice::ButtonReleased);
}

void F_GamepadButtonValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  XInput_WarnMissing();
  SetReal(result, 0.0);
  GamepadDevice* pad = PadArg(args);
  if (pad == nullptr) return;
  const int32_t code = Gamepad_TranslateButtonCode(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
  // Unlike the checks this answers the pad's reading as a real rather than 1 or 0.
  SetReal(result, pad->GetButtonValue(code));
}

void F_GamepadAxisValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  XInput_WarnMissing();
  SetReal(result, 0.0);
  GamepadDevice* pad = PadArg(args);
  if (pad == nullptr) return;
  // Axis constants go through their own translation and table, not the button one.
  const int32_t code = Gamepad_TranslateAxisCode(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
  SetReal(result, pad->GetAxisValue(code));
}

void F_GamepadHatValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  XInput_WarnMissing();
  SetReal(result, 0.0);
  GamepadDevice* pad = PadArg(args);
  // The hat index in argument 1 is passed raw; no gp_* translation applies to hats.
  if (pad != nullptr) SetReal(result, pad->HatValue(Arg_GetInt32(args, 1)));
}

// Leaves the result untouched, as does the test-mapping builtin; both do nothing for an index out
// of range.
void F_GamepadRemoveMapping(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  GamepadDevice* pad = PadArg(args);
  if (pad != nullptr) pad->RemoveMapping();
}

void F_GamepadTestMapping(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  GamepadDevice* pad = PadArg(args);
  if (pad != nullptr) pad->SetTestMapping(Arg_GetString(args, 1));
}

void F_GamepadGetMapping(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  GamepadDevice* pad = PadArg(args);
  if (pad == nullptr) {
    // Both of these string builtins answer text describing the failure instead of raising an
    // error.
    RValue_SetString(&result, "device index out of range");
    return;
  }
  // The text is freed here after the result string is set from it; null yields the fallback text.
  char* text = pad->GetMappingText();
  RValue_SetString(&result, text != nullptr ? text : "no mapping");
  MM_Free(text);
}

void F_GamepadGetGuid(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  GamepadDevice* pad = PadArg(args);
  if (pad == nullptr) {
    RValue_SetString(&result, "device index out of range");
    return;
  }
  // GUIDText is asked twice, once to test for null and once for the value.
  RValue_SetString(&result, pad->GUIDText() != nullptr ? pad->GUIDText() : "none");
}

void F_GamepadSetVibration(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  XInput_WarnMissing();
  SetReal(result, 0.0);
  GamepadDevice* pad = PadArg(args);
  // Arguments 1 and 2 are read as floats and passed in that order.
  if (pad != nullptr) pad->SetVibration(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_GamepadAddHardwareMappingFromString(RValue&, CInstance*, CInstance*, int32_t,
                                           RValue* args) {
  const char* text = Arg_GetString(args, 0);
  // A null mapping means the parse failed: the text is echoed to the debug console, nothing is
  // added and the result is left as it was.
  GamepadMapping* mapping = Gamepad_ParseMapping(text);
  if (mapping == nullptr) {
    DebugOutputConsole->Output("Unable to parse mapping string - %s\n", text);
    return;
  }
  Gamepad_AddMapping(mapping);
}

void F_GamepadAddHardwareMappingFromFile(RValue& result, CInstance*, CInstance*, int32_t,
                                         RValue* args) {
  // Whatever Gamepad_LoadMappingFile returns becomes the real result.
  SetReal(result, Gamepad_LoadMappingFile(Arg_GetString(args, 0)));
}

void F_GamepadGetHardwareMappings(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  std::string all;
  // Walks the g_GamepadMappings list through next and writes each mapping on its own line, ending
  // with a newline; an empty list answers an empty string.
  for (const GamepadMapping* m = g_GamepadMappings; m != nullptr; m = m->next) {
    char* text = Gamepad_MappingToString(m);
    all += text;
    all += '\n';
    // Each converted string is freed once appended, since the std::string holds its own copy of
    // the characters.
    MM_Free(text);
  }
  RValue_SetString(&result, all.c_str());
}

void F_GamepadSetColour(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  XInput_WarnMissing();
  SetReal(result, 0.0);
  GamepadDevice* pad = PadArg(args);
  // Keeps the low 24 bits of argument 1 and sets bit 24: 0xFF123456 becomes 0x1123456.
  if (pad != nullptr) pad->SetLightColour((Arg_GetUint32(args, 1) & 0xFFFFFF) | 0x1000000);
}

// The option name only when the argument is a string.
const char* OptionName(const RValue* args) {
  // Reads args[1] directly, so a number passed as the option name gives null and the set and get
  // builtins then log an empty name.
  return RValue_Kind(&args[1]) == KIND_STRING ? Arg_GetString(args, 1) : nullptr;
}

void F_GamepadSetOption(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  XInput_WarnMissing();
  // Unlike the other builtins here the result is a bool, false until SetOption succeeds.
  RValue_SetBool(&result, false);
  GamepadDevice* pad = PadArg(args);
  if (pad == nullptr) return;
  const char* name = OptionName(args);
  // A null name skips SetOption entirely and falls through to the failure message.
  if (name != nullptr && pad->SetOption(name, args[2])) {
    RValue_SetBool(&result, true);
    return;
  }
  DebugOutputConsole->Output("Failed to set option '%s' for gamepad %d.\n",
                             name != nullptr ? name : "", Arg_GetInt32(args, 0));
}

void F_GamepadGetOption(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  XInput_WarnMissing();
  // An out-of-range index leaves the result untouched and logs nothing.
  GamepadDevice* pad = PadArg(args);
  if (pad == nullptr) return;
  const char* name = OptionName(args);
  GamepadOption* option = pad->FindOption(name);
  if (option != nullptr) {
    // On success the result takes the option's stored value through RValue_Copy.
    RValue_Copy(&result, &option->value);
    return;
  }
  // When no option is found the result is left as it was and the failure is logged with the name,
  // or an empty one.
  DebugOutputConsole->Output("Could not get option '%s' for gamepad %d.\n",
                             name != nullptr ? name : "", Arg_GetInt32(args, 0));
}

}  // namespace

// Turns a gp_* constant into the pad's own button code for the given slot.
int32_t Gamepad_TranslateButtonCode(int32_t slot, int32_t value) {
  // Values below kFirstConstant are raw codes: 5 stays 5 on any slot.
  if (value < kFirstConstant) return value;
  const bool constant = value >= kFace1 && value <= kPadR;
  // Slots below GAMEPAD_STANDARD_SLOTS use the standard table: 32769 (kFace1) maps to entry 0,
  // which is 12; any value from kFirstConstant up that is not a button constant, such as 32768 or
  // 32785, becomes 0.
  if (slot < GAMEPAD_STANDARD_SLOTS) return constant ? kStandardButtons[value - kFace1] : 0;
  // Other slots take constants as offsets from kFace1, so 32771 becomes 2, while values outside
  // the button range stay as they are.
  return constant ? value - kFace1 : value;
}

int32_t Gamepad_TranslateAxisCode(int32_t slot, int32_t value) {
  if (value < kFirstConstant) return value;
  const bool constant = value >= kAxisLH && value <= kAxisRV;
  // On standard slots 32786 picks entry 1, axis 1 with GAMEPAD_CODE_NEGATE set; other slots turn
  // it into 1, and non-axis values from kFirstConstant up pass through.
  if (slot < GAMEPAD_STANDARD_SLOTS) return constant ? kStandardAxes[value - kAxisLH] : 0;
  return constant ? value - kAxisLH : value;
}

void Gamepad_Init() {
  // Both colour spellings share one handler, each row carrying kRowAsSpelt.
  static constexpr BuiltinRow kRows[] = {
      {"gamepad_is_supported", F_GamepadIsSupported, 0},
      {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
      {"gamepad_is_connected", F_GamepadIsConnected, 1},
      {"gamepad_get_description", F_GamepadGetDescription, 1},
      {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
      {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
      {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
      {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
      {"gamepad_button_count", F_GamepadButtonCount, 1},
      {"gamepad_button_check", F_GamepadButtonCheck, 2},
      {"gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2},
      {"gamepad_button_check_released", F_GamepadButtonCheckReleased, 2},
      {"gamepad_button_value", F_GamepadButtonValue, 2},
      {"gamepad_axis_count", F_GamepadAxisCount, 1},
      {"gamepad_axis_value", F_GamepadAxisValue, 2},
      {"gamepad_hat_value", F_GamepadHatValue, 2},
      {"gamepad_hat_count", F_GamepadHatCount, 1},
      {"gamepad_remove_mapping", F_GamepadRemoveMapping, 1},
      {"gamepad_test_mapping", F_GamepadTestMapping, 2},
      {"gamepad_get_mapping", F_GamepadGetMapping, 1},
      {"gamepad_get_guid", F_GamepadGetGuid, 1},
      {"gamepad_set_vibration", F_GamepadSetVibration, 3},
      {"gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1},
      {"gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1},
      {"gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0},
      {"gamepad_set_color", F_GamepadSetColour, 2, kRowAsSpelt},
      {"gamepad_set_colour", F_GamepadSetColour, 2, kRowAsSpelt},
      {"gamepad_set_option", F_GamepadSetOption, 3},
      {"gamepad_get_option", F_GamepadGetOption, 2},
  };
  BuiltinRows_Register(kRows);
  // Mappings are freed before the database is loaded, and XInput is loaded last, after every
  // builtin row exists.
  Gamepad_FreeMappings();
  Gamepad_LoadMappingDatabase();
  XInput_Load();
}
