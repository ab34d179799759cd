// Setters store their argument unchecked (times as whole microseconds cut
// toward zero); getters answer reals (times in seconds).
#include "runner/input/devices/builtins_gesture.h"

#include <cstdint>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/input/devices/gesture_events.h"

namespace {

// One instantiation per time field: the pointer-to-member template argument picks which member of
// g_GestureSettings the row writes, so each setter row in kSetters binds its own field with no
// per-field code.
template <int64_t GestureSettings::*Field>
void SetTime(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Seconds become microseconds by multiplying, then the int64_t conversion truncates toward zero:
  // 0.25 stores 250000, 0.0000015 stores 1 and -0.0000015 stores -1.
  g_GestureSettings.*Field = int64_t(Arg_GetReal(args, 0) * 1000000.0);
}

template <float GestureSettings::*Field>
void SetFloat(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_GestureSettings.*Field = Arg_GetFloat(args, 0);
}

// Only a truth value is kept; GetTapCount answers it back as 1 or 0.
void SetTapCount(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_GestureSettings.tap_count = Arg_GetBool(args, 0);
}

template <int64_t GestureSettings::*Field>
void GetTime(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Divides by the same factor the setter multiplied by, so a stored 250000 answers 0.25; any
  // fraction of a microsecond lost when setting is not recovered.
  RValue_SetReal(&result, double(g_GestureSettings.*Field) / 1000000.0);
}

template <float GestureSettings::*Field>
void GetFloat(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // The float widens to double exactly, so a setter given 0.1 answers the float nearest 0.1, not
  // 0.1 itself.
  RValue_SetReal(&result, double(g_GestureSettings.*Field));
}

void GetTapCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, g_GestureSettings.tap_count ? 1.0 : 0.0);
}

using S = GestureSettings;

// Each row gives the script name, the handler and its argument count; every setter takes one
// argument.
constexpr BuiltinRow kSetters[] = {
    {"gesture_drag_time", SetTime<&S::drag_time>, 1},
    {"gesture_drag_distance", SetFloat<&S::drag_distance>, 1},
    {"gesture_flick_speed", SetFloat<&S::flick_speed>, 1},
    {"gesture_double_tap_time", SetTime<&S::double_tap_time>, 1},
    {"gesture_double_tap_distance", SetFloat<&S::double_tap_distance>, 1},
    {"gesture_pinch_distance", SetFloat<&S::pinch_distance>, 1},
    {"gesture_pinch_angle_towards", SetFloat<&S::pinch_angle_towards>, 1},
    {"gesture_pinch_angle_away", SetFloat<&S::pinch_angle_away>, 1},
    {"gesture_rotate_time", SetTime<&S::rotate_time>, 1},
    {"gesture_rotate_angle", SetFloat<&S::rotate_angle>, 1},
    {"gesture_tap_count", SetTapCount, 1},
};

// The getters take no arguments and mirror kSetters field for field, in the same order.
constexpr BuiltinRow kGetters[] = {
    {"gesture_get_drag_time", GetTime<&S::drag_time>, 0},
    {"gesture_get_drag_distance", GetFloat<&S::drag_distance>, 0},
    {"gesture_get_flick_speed", GetFloat<&S::flick_speed>, 0},
    {"gesture_get_double_tap_time", GetTime<&S::double_tap_time>, 0},
    {"gesture_get_double_tap_distance", GetFloat<&S::double_tap_distance>, 0},
    {"gesture_get_pinch_distance", GetFloat<&S::pinch_distance>, 0},
    {"gesture_get_pinch_angle_towards", GetFloat<&S::pinch_angle_towards>, 0},
    {"gesture_get_pinch_angle_away", GetFloat<&S::pinch_angle_away>, 0},
    {"gesture_get_rotate_time", GetTime<&S::rotate_time>, 0},
    {"gesture_get_rotate_angle", GetFloat<&S::rotate_angle>, 0},
    {"gesture_get_tap_count", GetTapCount, 0},
};

}  // namespace

// Setters are registered before getters, each table handed whole to BuiltinRows_Register.
void Gesture_RegisterFunctions() {
  BuiltinRows_Register(kSetters);
  BuiltinRows_Register(kGetters);
}
