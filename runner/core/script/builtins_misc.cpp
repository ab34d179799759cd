// The rows of the miscellaneous builtins in their fixed order: each family
// registers a contiguous run of rows at its place. The game-speed builtins
// live here too.
#include "runner/core/script/builtins_misc.h"

#include "runner/base/frame_timer.h"
#include "runner/base/hook_tables.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/script/builtins_variable.h"

constexpr MiscRowFamilies kMiscRowFamiliesDefaults = {};
MiscRowFamilies g_MiscRowFamilies = kMiscRowFamiliesDefaults;
const HookTable kMiscRowFamiliesHooks("g_MiscRowFamilies", g_MiscRowFamilies,
                                      kMiscRowFamiliesDefaults,
                                      {"events", "external", "alarms", "window", "gif", "clipboard",
                                       "extension_options"});

namespace {

constexpr int32_t kSpeedFramesPerSecond = 0;
constexpr int32_t kSpeedMicrosecondsPerFrame = 1;

void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const double value = Arg_GetReal(args, 0);
  const int32_t type = Arg_GetInt32(args, 1);
  if (value < 0) {
    VM_ReportErrorText("game_set_speed() - game time can't run backwards");
    return;
  }
  if (value == 0) {
    FrameTimer_SetFPS(&g_FrameTimer, 0.0);
  } else if (type == kSpeedFramesPerSecond) {
    FrameTimer_SetFPS(&g_FrameTimer, value);
  } else if (type == kSpeedMicrosecondsPerFrame) {
    FrameTimer_SetFPS(&g_FrameTimer, 1000000.0 / value);
  }
}

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t type = Arg_GetInt32(args, 0);
  double speed = 0.0;
  if (g_FrameTimer.rate.load(std::memory_order_relaxed) > 0) {
    const double rate = FrameTimer_GetFPS(&g_FrameTimer);
    speed = type == kSpeedFramesPerSecond ? rate : 1000000.0 / rate;
  }
  RValue_SetReal(&result, speed);
}

}  // namespace

void Function_Misc_Register() {
  if (g_MiscRowFamilies.events != nullptr) g_MiscRowFamilies.events();
  if (g_MiscRowFamilies.external != nullptr) g_MiscRowFamilies.external();
  if (g_MiscRowFamilies.window != nullptr) g_MiscRowFamilies.window();
  Function_Debug_Register();
  if (g_MiscRowFamilies.gif != nullptr) g_MiscRowFamilies.gif();
  if (g_MiscRowFamilies.alarms != nullptr) g_MiscRowFamilies.alarms();
  Function_Variable_Register();
  Function_GC_Register();
  if (g_MiscRowFamilies.clipboard != nullptr) g_MiscRowFamilies.clipboard();
  Function_Date_Register();
  static constexpr BuiltinRow kRows[] = {
      {"game_set_speed", F_GameSetSpeed, 2},
      {"game_get_speed", F_GameGetSpeed, 2},
  };
  BuiltinRows_Register(kRows);
  if (g_MiscRowFamilies.extension_options != nullptr) g_MiscRowFamilies.extension_options();
}
