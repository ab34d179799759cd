// The display and window builtins: the desktop mode (switched where the
// session can change it; elsewhere the setters answer false), frame timing,
// and the game window through window control. Results are reals; flags are
// 1 or 0.
#include "runner/input/devices/builtins_display.h"

#include <cstdint>

#include "platform/window/window.h"
#include "runner/base/memory_manager.h"
#include "runner/base/platform_services.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/input/devices/window_convert.h"
#include "runner/input/window/window_control.h"
#include "runner/render/display.h"
#include "runner/render/frame.h"
#include "runner/world/rooms/run_globals.h"

namespace {

int32_t I(RValue* args, int32_t i) { return Arg_GetInt32(args, i); }
void Real(RValue& result, double x) { RValue_SetReal(&result, x); }
void Flag(RValue& result, bool on) { RValue_SetReal(&result, on ? 1.0 : 0.0); }

// Defines a builtin that ignores its arguments and instance pointers and answers the expression as
// a real; bool-valued expressions are turned into 1 or 0 first so the result stays numeric.
#define REAL_QUERY(function, expression)                                      \
  void function(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {   \
    Real(result, expression);                                                 \
  }
// Each line below defines one argument-free builtin named by its first macro argument.
REAL_QUERY(F_DisplayGetWidth, GR_D3D_GetDisplayWidth())
REAL_QUERY(F_DisplayGetHeight, GR_D3D_GetDisplayHeight())
REAL_QUERY(F_DisplayGetColordepth, GR_D3D_GetDesktopColourDepth())
REAL_QUERY(F_DisplayGetFrequency, GR_D3D_GetDesktopFrequency())
// Desktops here have no orientation of their own: landscape.
REAL_QUERY(F_DisplayGetOrientation, Platform_GetOrientation())
REAL_QUERY(F_DisplayMouseGetX, GR_D3D_GetCursorX())
REAL_QUERY(F_DisplayMouseGetY, GR_D3D_GetCursorY())
REAL_QUERY(F_DisplayGetSleepMargin, Timing_GetSleepMargin())
REAL_QUERY(F_DisplayGetTimingMethod, g_DisplayTiming.sleep_timing_chosen ? 0 : 1)
REAL_QUERY(F_WindowGetCursor, Window_GetCursor())
REAL_QUERY(F_WindowGetColour, Window_GetColour())
REAL_QUERY(F_WindowGetX, Window_GetX())
REAL_QUERY(F_WindowGetY, Window_GetY())
REAL_QUERY(F_WindowGetWidth, Window_GetWidth())
REAL_QUERY(F_WindowGetHeight, Window_GetHeight())
REAL_QUERY(F_WindowMouseGetX, Window_GetMouseX())
REAL_QUERY(F_WindowMouseGetY, Window_GetMouseY())
REAL_QUERY(F_WindowViewsMouseGetX, Window_GetDeviceMouseRoomX(0))
REAL_QUERY(F_WindowViewsMouseGetY, Window_GetDeviceMouseRoomY(0))
REAL_QUERY(F_WindowGetFullscreen, Window_GetFullscreen() ? 1 : 0)
REAL_QUERY(F_WindowGetVisible, g_WindowControl.visible ? 1 : 0)
// Window styles are the window layer's own; these rows answer 0.
REAL_QUERY(F_Zero, 0)
#undef REAL_QUERY

// Desktop modes: the result, then the display starts from cleared targets
// whether or not the mode changed.
void ModeResult(RValue& result, bool changed) {
  Flag(result, changed);
  GR_D3D_ClearAndResetStates();
}

// Two ints go to the size setter; the result is 1 only when that call reports the mode changed.
void F_DisplaySetSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  ModeResult(result, GR_D3D_SetDisplaySize(I(args, 0), I(args, 1)));
}
// A single int passed unchanged; the result follows ModeResult like the size setter.
void F_DisplaySetColordepth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  ModeResult(result, GR_D3D_SetDisplayColourDepth(I(args, 0)));
}
void F_DisplaySetFrequency(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  ModeResult(result, GR_D3D_SetDisplayFrequency(I(args, 0)));
}
// The four ints are passed straight through to GR_D3D_SetDisplayMode in the order given.
void F_DisplaySetAll(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  ModeResult(result, GR_D3D_SetDisplayMode(I(args, 0), I(args, 1), I(args, 2), I(args, 3)));
}
// Asks whether a mode would work but changes nothing, so unlike the setters it skips ModeResult
// and leaves the targets alone.
void F_DisplayTestAll(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Flag(result, GR_D3D_TestDisplayMode(I(args, 0), I(args, 1), I(args, 2), I(args, 3)));
}

// Reports an error and changes nothing when fewer than two arguments arrive; otherwise it only
// stores the new settings and arms the countdown.
void F_DisplayReset(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The row records one argument; the vsync flag is the second.
  if (argc < 2) {
    VM_ReportError("display_reset() - wrong number of arguments");
    return;
  }
  // Only the low eight bits of the first argument reach the antialias setting: 0x104 arrives as 4.
  GR_D3D_SetAntialias(I(args, 0) & 0xFF);
  GR_D3D_SetVsync(Arg_GetBool(args, 1));
  // The main loop's countdown at its last step resets the display.
  if (g_MainWindow.resize_countdown == 0) g_MainWindow.resize_countdown = 1;
}

// Two ints passed to the cursor setter; the result is left untouched.
void F_DisplayMouseSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  GR_D3D_SetCursorPos(I(args, 0), I(args, 1));
}
void F_DisplaySetSleepMargin(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Timing_SetSleepMargin(I(args, 0));
}
// Method 0 chooses sleep timing and 1 the other method; any other value, such as 2, leaves the
// current choice unchanged. The getter above answers 0 for sleep and 1 otherwise, so a value set
// here reads back the same.
void F_DisplaySetTimingMethod(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t method = I(args, 0);
  if (method == 0 || method == 1) g_DisplayTiming.sleep_timing_chosen = method == 0;
}
// Accepts and discards its arguments and leaves the result untouched; the window style setters,
// window_default and both view mouse setters are registered with it.
void F_Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

void F_DrawEnableDrawevent(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Stores the bool into the run globals; no builtin in this file reads it back.
  g_RunGlobals.draw_events_enabled = Arg_GetBool(args, 0);
}

// Any argument is read as a bool; window_get_fullscreen answers the state as 1 or 0 through
// Window_GetFullscreen.
void F_WindowSetFullscreen(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_SetFullscreen(Arg_GetBool(args, 0));
}
void F_WindowSetCaption(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_SetCaption(Arg_GetString(args, 0));
}
void F_WindowGetCaption(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // The caption comes back as a string result, the only non-real answer in this file apart from
  // the visible-rects array.
  RValue_SetString(&result, Window_GetCaption());
}
void F_WindowSetCursor(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_SetCursor(I(args, 0));
}
void F_WindowSetColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The int is reinterpreted as unsigned, so -1 arrives as 0xFFFFFFFF.
  Window_SetColour(uint32_t(I(args, 0)));
}
// The four limit setters pass one int each to their window call and answer nothing.
void F_WindowSetMinWidth(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_SetMinWidth(I(args, 0));
}
void F_WindowSetMaxWidth(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_SetMaxWidth(I(args, 0));
}
void F_WindowSetMinHeight(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_SetMinHeight(I(args, 0));
}
void F_WindowSetMaxHeight(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_SetMaxHeight(I(args, 0));
}
// Position, size and rectangle each pass their int arguments through in the order given.
void F_WindowSetPosition(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_SetPosition(I(args, 0), I(args, 1));
}
void F_WindowSetSize(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_SetSize(I(args, 0), I(args, 1));
}
void F_WindowSetRectangle(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_SetRectangle(I(args, 0), I(args, 1), I(args, 2), I(args, 3));
}
void F_WindowCenter(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Window_Center(); }

void F_WindowGetVisibleRects(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Starts null so a call that fills in nothing is seen as no list.
  double* list = nullptr;
  const int32_t outputs = Window_GetVisibleRects(I(args, 0), I(args, 1), I(args, 2), I(args, 3),
                                                 &list);
  // Eight reals per output when a list came back, none otherwise: 3 outputs make a 24-element
  // array; a null list gives an empty one whatever outputs says.
  RValue_SetRealArray(&result, list != nullptr ? outputs * 8 : 0, list);
  // The list is released here once the result has been built from it.
  MM_Free(list);
}

// Passes two ints to Window_SetMousePos; no result is set.
void F_WindowMouseSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Window_SetMousePos(I(args, 0), I(args, 1));
}
// The single-view forms take the view as argument 0, while the views forms above pass a fixed 0 to
// a different query.
void F_WindowViewMouseGetX(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, Window_GetViewMouseX(I(args, 0)));
}
void F_WindowViewMouseGetY(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  Real(result, Window_GetViewMouseY(I(args, 0)));
}

}  // namespace

// Each row gives the script name, handler and recorded argument count; the two setters mapped to
// F_Zero accept their argument and answer 0 without acting on it.
void Display_RegisterFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"display_get_width", F_DisplayGetWidth, 0},
      {"display_get_height", F_DisplayGetHeight, 0},
      {"display_get_colordepth", F_DisplayGetColordepth, 0},
      {"display_get_frequency", F_DisplayGetFrequency, 0},
      {"display_get_orientation", F_DisplayGetOrientation, 0},
      {"display_set_size", F_DisplaySetSize, 2},
      {"display_set_colordepth", F_DisplaySetColordepth, 1},
      {"display_set_frequency", F_DisplaySetFrequency, 1},
      {"display_set_all", F_DisplaySetAll, 4},
      {"display_test_all", F_DisplayTestAll, 4},
      {"display_reset", F_DisplayReset, 1},
      {"display_mouse_get_x", F_DisplayMouseGetX, 0},
      {"display_mouse_get_y", F_DisplayMouseGetY, 0},
      {"display_mouse_set", F_DisplayMouseSet, 2},
      {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1},
      {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0},
      {"display_set_timing_method", F_DisplaySetTimingMethod, 1},
      {"display_get_timing_method", F_DisplayGetTimingMethod, 0},
      {"display_set_ui_visibility", F_Zero, 1},
      {"display_set_windows_alternate_sync", F_Zero, 1},
      {"draw_enable_drawevent", F_DrawEnableDrawevent, 1},
  };
  BuiltinRows_Register(kRows);
}

// Window style getters answer 0 through F_Zero and their setters do nothing through F_Nothing;
// window_set_visible is a no-op even though window_get_visible reads g_WindowControl.visible.
void Window_RegisterControlFunctions() {
  static constexpr BuiltinRow kRows[] = {
      {"window_set_fullscreen", F_WindowSetFullscreen, 1},
      {"window_get_fullscreen", F_WindowGetFullscreen, 0},
      {"window_set_caption", F_WindowSetCaption, 1},
      {"window_get_caption", F_WindowGetCaption, 0},
      {"window_set_cursor", F_WindowSetCursor, 1},
      {"window_get_cursor", F_WindowGetCursor, 0},
      {"window_set_colour", F_WindowSetColour, 1},
      {"window_get_colour", F_WindowGetColour, 0},
      {"window_set_min_width", F_WindowSetMinWidth, 1},
      {"window_set_max_width", F_WindowSetMaxWidth, 1},
      {"window_set_min_height", F_WindowSetMinHeight, 1},
      {"window_set_max_height", F_WindowSetMaxHeight, 1},
      {"window_set_position", F_WindowSetPosition, 2},
      {"window_set_size", F_WindowSetSize, 2},
      {"window_set_rectangle", F_WindowSetRectangle, 4},
      {"window_center", F_WindowCenter, 0},
      {"window_get_x", F_WindowGetX, 0},
      {"window_get_y", F_WindowGetY, 0},
      {"window_get_width", F_WindowGetWidth, 0},
      {"window_get_height", F_WindowGetHeight, 0},
      {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
      {"window_mouse_get_x", F_WindowMouseGetX, 0},
      {"window_mouse_get_y", F_WindowMouseGetY, 0},
      {"window_mouse_set", F_WindowMouseSet, 2},
      {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
      {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
      {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
      {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
      {"window_get_visible", F_WindowGetVisible, 0},
      {"window_get_showborder", F_Zero, 0},
      {"window_get_showicons", F_Zero, 0},
      {"window_get_sizeable", F_Zero, 0},
      {"window_get_stayontop", F_Zero, 0},
      {"window_set_visible", F_Nothing, 1},
      {"window_set_showborder", F_Nothing, 1},
      {"window_set_showicons", F_Nothing, 1},
      {"window_set_sizeable", F_Nothing, 1},
      {"window_set_stayontop", F_Nothing, 1},
      {"window_default", F_Nothing, 0},
      {"window_view_mouse_set", F_Nothing, 3},
      {"window_views_mouse_set", F_Nothing, 2},
  };
  BuiltinRows_Register(kRows);
}
