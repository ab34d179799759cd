// The game-speed builtins, a family of the miscellaneous group.
#include "runner/core/script/builtins_misc.h"

#include "runner/base/frame_timer.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"

namespace {

// The second argument of both speed builtins: 0 reads the value as frames per second and 1 as
// microseconds per frame. With any other type, game_set_speed does nothing unless the value is 0.
constexpr int32_t kSpeedFramesPerSecond = 0;
constexpr int32_t kSpeedMicrosecondsPerFrame = 1;

// A negative value reports an error and keeps the current rate. A zero value sets the rate to 0
// whatever the type. For type 1 the value is inverted: 16666 microseconds per frame becomes
// 1000000 / 16666, about 60 frames per second.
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

// Returns 0 while the timer's stored rate is not above 0. Otherwise type 0 returns the rate, and
// any other type returns 1000000 divided by it, so 60 gives about 16666.67.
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

void GameSpeed_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"game_set_speed", F_GameSetSpeed, 2},
      {"game_get_speed", F_GameGetSpeed, 2},
  };
  BuiltinRows_Register(kRows);
}
