// Setters store their argument unchecked (times as whole microseconds cut
// toward zero); getters answer reals (times in seconds).
#include "runner/input/builtins_gesture.h"

#include <cstdint>

#include "runner/foundation/builtin_args.h"
#include "runner/foundation/rvalue.h"
#include "runner/input/gesture_events.h"
#include "runner/script/code_function.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);

// Seconds in, microseconds stored: 0.25 becomes 250000 and 1.0000004 becomes 1000000, so anything
// finer than a microsecond is lost on the round trip through GetTime.
template <int64_t GestureSettings::*Field>
void SetTime(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_GestureSettings.*Field = int64_t(Arg_GetReal(args, 0) * 1000000.0);
}

// One instantiation per float field of g_GestureSettings; the member pointer picks which field the
// builtin overwrites.
template <float GestureSettings::*Field>
void SetFloat(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_GestureSettings.*Field = Arg_GetFloat(args, 0);
}

void SetTapCount(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Any argument is read as a bool, so the getter can only ever answer 1 or 0 whatever number was
  // set.
  g_GestureSettings.tap_count = Arg_GetBool(args, 0);
}

template <int64_t GestureSettings::*Field>
void GetTime(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Divides the stored microseconds back into seconds: 250000 reads as 0.25.
  RValue_SetReal(&result, double(g_GestureSettings.*Field) / 1000000.0);
}

template <float GestureSettings::*Field>
void GetFloat(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Widens the stored float to double without scaling.
  RValue_SetReal(&result, double(g_GestureSettings.*Field));
}

void GetTapCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, g_GestureSettings.tap_count ? 1.0 : 0.0);
}

using S = GestureSettings;

// Pairs a script-visible name with its handler; both tables are walked in order at registration.
struct Row {
  const char* name;
  Builtin function;
};

// Each setter row is registered with one argument, the new value.
constexpr Row kSetters[] = {
    {"gesture_drag_time", SetTime<&S::drag_time>},
    {"gesture_drag_distance", SetFloat<&S::drag_distance>},
    {"gesture_flick_speed", SetFloat<&S::flick_speed>},
    {"gesture_double_tap_time", SetTime<&S::double_tap_time>},
    {"gesture_double_tap_distance", SetFloat<&S::double_tap_distance>},
    {"gesture_pinch_distance", SetFloat<&S::pinch_distance>},
    {"gesture_pinch_angle_towards", SetFloat<&S::pinch_angle_towards>},
    {"gesture_pinch_angle_away", SetFloat<&S::pinch_angle_away>},
    {"gesture_rotate_time", SetTime<&S::rotate_time>},
    {"gesture_rotate_angle", SetFloat<&S::rotate_angle>},
    {"gesture_tap_count", SetTapCount},
};

// Getter rows take no arguments and read the same fields the setter rows of the matching name
// write.
constexpr Row kGetters[] = {
    {"gesture_get_drag_time", GetTime<&S::drag_time>},
    {"gesture_get_drag_distance", GetFloat<&S::drag_distance>},
    {"gesture_get_flick_speed", GetFloat<&S::flick_speed>},
    {"gesture_get_double_tap_time", GetTime<&S::double_tap_time>},
    {"gesture_get_double_tap_distance", GetFloat<&S::double_tap_distance>},
    {"gesture_get_pinch_distance", GetFloat<&S::pinch_distance>},
    {"gesture_get_pinch_angle_towards", GetFloat<&S::pinch_angle_towards>},
    {"gesture_get_pinch_angle_away", GetFloat<&S::pinch_angle_away>},
    {"gesture_get_rotate_time", GetTime<&S::rotate_time>},
    {"gesture_get_rotate_angle", GetFloat<&S::rotate_angle>},
    {"gesture_get_tap_count", GetTapCount},
};

}  // namespace

void Gesture_RegisterFunctions() {
  // Setters are registered first, then getters; every row passes the same trailing flag.
  for (const Row& row : kSetters) Code_Function_Register(row.name, row.function, 1, true);
  for (const Row& row : kGetters) Code_Function_Register(row.name, row.function, 0, true);
}
