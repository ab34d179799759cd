// Getters and setters of the game-level builtin variables. They ignore the
// instance. Rows over the current room read -1 and write nothing while no
// room runs.
#include "runner/world/rooms/variables_game.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "runner/base/console.h"
#include "runner/base/frame_timer.h"
#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/foundation/variable_convert.h"
#include "runner/core/script/date_time.h"
#include "runner/data/game_header.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/variables_instance.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_commands.h"
#include "runner/world/rooms/room_table.h"
#include "runner/world/rooms/run_globals.h"
#include "runner/world/rooms/variables_game_rows.h"

// Read and written by the font_texture_page_size row; its setter stores whatever 32-bit integer it
// is given.
int32_t g_FontTexturePageSize = 1024;

namespace {

// The id that instance_id reads when its index names no instance.
constexpr int32_t kTargetNoone = -4;
// Event numbers within the other-event type, sent to every instance by the lives and health
// setters when the counter runs out.
constexpr int32_t kOtherNoMoreLives = 6;
constexpr int32_t kOtherNoMoreHealth = 9;

// Every getter here reports success, so this helper stores the real and returns true, letting a
// getter end in one statement.
bool Real(RValue* out, double x) {
  RValue_SetReal(out, x);
  return true;
}

// Fixed values.
bool GetDebugMode(CInstance*, int32_t, RValue* out) {
  // Reads 1 when the header's debug byte has its lowest bit clear and 0 when it is set; e.g. a
  // byte of 2 gives 1 and a byte of 3 gives 0.
  return Real(out, (g_GameHeader.debug_byte & 1) == 0 ? 1.0 : 0.0);
}
bool GetPointerInvalid(CInstance*, int32_t, RValue* out) {
  // Every bit of the pointer is set, which keeps it apart from pointer_null's null.
  RValue_SetPtr(out, reinterpret_cast<void*>(~uintptr_t(0)));
  return true;
}
bool GetPointerNull(CInstance*, int32_t, RValue* out) {
  RValue_SetPtr(out, nullptr);
  return true;
}
bool GetUndefined(CInstance*, int32_t, RValue* out) {
  RValue_SetUndefined(out);
  return true;
}
bool GetNaN(CInstance*, int32_t, RValue* out) {
  // Sign set, exponent all ones, only the top fraction bit.
  RValue_SetReal(out, 0.0);
  // The real is set first so the value carries the real kind; only then is its 64-bit field
  // overwritten with the bit pattern.
  out->i64 = int64_t(0xFFF8000000000000ull);
  return true;
}
bool GetInfinity(CInstance*, int32_t, RValue* out) {
  return Real(out, std::numeric_limits<double>::infinity());
}

// The room and the room order.
bool GetRoom(CInstance*, int32_t, RValue* out) { return Real(out, g_CurrentRoomIndex); }
bool SetRoom(CInstance*, int32_t, RValue* v) {
  // The value goes through VariableValue_RoundNearest to pick the target room, and the change
  // itself is left to Command_RoomGoto with the current transition kind.
  Command_RoomGoto(VariableValue_RoundNearest(v->real), g_RunGlobals.transition_kind);
  return true;
}
// Both rows read -1 while the room order is empty.
bool GetRoomFirst(CInstance*, int32_t, RValue* out) { return Real(out, Room_First()); }
bool GetRoomLast(CInstance*, int32_t, RValue* out) { return Real(out, Room_Last()); }

bool GetTransitionKind(CInstance*, int32_t, RValue* out) {
  return Real(out, g_RunGlobals.transition_kind);
}
// Transitions are not run: the kind always falls back to 0, with a line
// saying so.
bool SetTransitionKind(CInstance*, int32_t, RValue* v) {
  g_RunGlobals.transition_kind = VariableValue_RoundNearest(v->real);
  DebugOutputConsole->Output(
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
      "SV_TransitionKind() .\n");
  g_RunGlobals.transition_kind = 0;
  return true;
}
// Shared by transition_steps, event_action and the input rows, which therefore read 0.
bool GetZero(CInstance*, int32_t, RValue* out) { return Real(out, 0.0); }
// Accepts and drops any value, so assignments to those rows succeed with no effect.
bool SetIgnored(CInstance*, int32_t, RValue*) { return true; }

// Game-wide counters.
bool GetScore(CInstance*, int32_t, RValue* out) { return Real(out, g_RunGlobals.score); }
bool SetScore(CInstance*, int32_t, RValue* v) {
  // Score goes through VariableValue_Nearest and is stored as a double.
  g_RunGlobals.score = VariableValue_Nearest(v);
  return true;
}
bool GetLives(CInstance*, int32_t, RValue* out) { return Real(out, g_RunGlobals.lives); }
bool SetLives(CInstance*, int32_t, RValue* v) {
  // Lives pass through an int32_t, so the stored double is always whole.
  const int32_t lives = VariableValue_Nearest(v);
  const double old = g_RunGlobals.lives;
  g_RunGlobals.lives = lives;
  // The no-more-lives event runs only when lives step from above 0 to below 1: 1 to 0 fires it, 0
  // to -1 does not, and from the start value -1 nothing fires until lives have first been raised
  // above 0.
  if (old > 0 && lives < 1) Event_PerformAll(EVENT_OTHER, kOtherNoMoreLives);
  return true;
}
bool GetHealth(CInstance*, int32_t, RValue* out) { return Real(out, g_RunGlobals.health); }
bool SetHealth(CInstance*, int32_t, RValue* v) {
  // Health keeps any fraction, unlike lives.
  const double health = VariableValue_Number(v);
  const double old = g_RunGlobals.health;
  g_RunGlobals.health = health;
  // Fires only when health crosses from above 0 to 0 or below; e.g. 100 to 0 fires it, while 0 to
  // -5 does not.
  if (old > 0 && health <= 0) Event_PerformAll(EVENT_OTHER, kOtherNoMoreHealth);
  return true;
}
bool GetGameId(CInstance*, int32_t, RValue* out) { return Real(out, g_GameHeader.game_id); }

// The current room's instances.
bool GetInstanceCount(CInstance*, int32_t, RValue* out) {
  return Real(out, g_CurrentRoom != nullptr ? g_CurrentRoom->active.count : -1);
}
// The index-th instance is found by stepping from the head of the active list through room_next,
// e.g. twice for index 2; an index outside 0 .. count - 1, or a list that ends early, gives
// kTargetNoone.
bool GetInstanceId(CInstance*, int32_t index, RValue* out) {
  int32_t id = kTargetNoone;
  if (g_CurrentRoom != nullptr && index >= 0 && index < g_CurrentRoom->active.count) {
    CInstance* i = g_CurrentRoom->active.head;
    for (int32_t n = 0; n < index && i != nullptr; ++n) i = i->room_next;
    if (i != nullptr) id = i->id;
  }
  return Real(out, id);
}

// Fields of the current room, its own or its InstanceRoom part's.
template <auto Field>
bool GetRoomInt(CInstance*, int32_t, RValue* out) {
  // Field is a CRoom member pointer chosen per row at registration; e.g. GetRoomInt<&CRoom::width>
  // reads the current room's width.
  return Real(out, g_CurrentRoom != nullptr ? g_CurrentRoom->*Field : -1);
}
template <auto Field>
bool SetRoomNearest(CInstance*, int32_t, RValue* v) {
  // The value is converted before the room check, so with no room the argument is still converted
  // and then dropped.
  const int32_t n = VariableValue_Nearest(v);
  if (g_CurrentRoom != nullptr) g_CurrentRoom->*Field = n;
  return true;
}
template <auto Field>
bool GetRoomFlag(CInstance*, int32_t, RValue* out) {
  // Three outcomes: -1 with no room, otherwise 1 or 0 for the flag.
  return Real(out, g_CurrentRoom == nullptr ? -1.0 : g_CurrentRoom->*Field ? 1.0 : 0.0);
}
template <auto Field>
bool SetRoomSwitch(CInstance*, int32_t, RValue* v) {
  const bool on = VariableValue_Switch(v);
  if (g_CurrentRoom != nullptr) g_CurrentRoom->*Field = on;
  return true;
}
bool GetRoomSpeed(CInstance*, int32_t, RValue* out) {
  // With the newer runtime the speed is the frame timer's rate, whatever room runs; otherwise it
  // is the current room's own speed field.
  if (g_GameHeaderFlags.newer_runtime) return Real(out, FrameTimer_GetFPS(&g_FrameTimer));
  return Real(out, g_CurrentRoom != nullptr ? g_CurrentRoom->speed : -1);
}
bool SetRoomSpeed(CInstance*, int32_t, RValue* v) {
  const double value = VariableValue_Number(v);
  // The check uses the rounded value, but the store uses the unrounded number for the frame timer
  // or its truncation toward zero for the room; e.g. 30.7 is stored as 30.7 or as 30.
  if (VariableValue_RoundNearest(value) < 1) {
    VM_ReportErrorText("Trying to set the room speed to a value <= 0.");
    return false;
  }
  if (g_GameHeaderFlags.newer_runtime) {
    FrameTimer_SetFPS(&g_FrameTimer, value);
  } else if (g_CurrentRoom != nullptr) {
    g_CurrentRoom->speed = int32_t(std::trunc(value));
  }
  return true;
}
bool GetRoomCaption(CInstance*, int32_t, RValue* out) {
  // No room and a room without a caption both read as the empty string.
  const char* caption = g_CurrentRoom != nullptr ? g_CurrentRoom->caption : nullptr;
  RValue_SetString(out, caption != nullptr ? caption : "");
  return true;
}
// A string becomes a copy; any other value removes the caption.
bool SetRoomCaption(CInstance*, int32_t, RValue* v) {
  if (g_CurrentRoom == nullptr) return true;
  // Only a value whose kind, masked with KIND_MASK, is a string and whose string body is present
  // gets copied.
  char* caption = (v->kind & KIND_MASK) == KIND_STRING && v->str != nullptr
                      ? String_Duplicate(v->str->text)
                      : nullptr;
  // The old caption is freed only after the copy exists, and the room then owns the new copy.
  MM_Free(g_CurrentRoom->caption);
  g_CurrentRoom->caption = caption;
  return true;
}
bool GetBackgroundColour(CInstance*, int32_t, RValue* out) {
  return Real(out, g_CurrentRoom != nullptr ? double(g_CurrentRoom->background_colour) : -1.0);
}
bool SetBackgroundColour(CInstance*, int32_t, RValue* v) {
  const int32_t colour = VariableValue_Nearest(v);
  // The colour passes through an int32_t and keeps its bits when stored unsigned; e.g. -1 becomes
  // 0xFFFFFFFF.
  if (g_CurrentRoom != nullptr) g_CurrentRoom->background_colour = uint32_t(colour);
  return true;
}

// Display switches of the counters.
template <bool RunGlobals::*Field>
bool GetShow(CInstance*, int32_t, RValue* out) {
  // Field picks one of the RunGlobals switches, so these rows work with or without a room.
  return Real(out, g_RunGlobals.*Field ? 1.0 : 0.0);
}
template <bool RunGlobals::*Field>
bool SetShow(CInstance*, int32_t, RValue* v) {
  g_RunGlobals.*Field = VariableValue_Switch(v);
  return true;
}
bool SetShowScore(CInstance* self, int32_t index, RValue* v) {
  SetShow<&RunGlobals::show_score>(self, index, v);
  // Only show_score records that it was assigned, whatever value it took.
  g_RunGlobals.show_score_assigned = true;
  return true;
}

// The view the draw pass is drawing (0 outside it); -1 without a room.
bool GetViewCurrent(CInstance*, int32_t, RValue* out) {
  // view_current is read from the run globals only while a room exists.
  return Real(out, g_CurrentRoom != nullptr ? g_RunGlobals.view_current : -1);
}

// Mouse and keyboard state lives in the input layer, which provides these
// rows. Without it nothing is pressed or typed.
bool GetNoInputString(CInstance*, int32_t, RValue* out) {
  RValue_SetString(out, "");
  return true;
}

bool GetCursorSprite(CInstance*, int32_t, RValue* out) {
  return Real(out, g_RunGlobals.cursor_sprite);
}
bool SetCursorSprite(CInstance*, int32_t, RValue* v) {
  // The sprite index goes through VariableValue_Nearest; -1 is its start value.
  g_RunGlobals.cursor_sprite = VariableValue_Nearest(v);
  return true;
}

// The application surface is made by the draw pass, which provides the
// row; until it exists the id is this marker.
bool GetNoApplicationSurface(CInstance*, int32_t, RValue* out) {
  // The unsigned constant is cast to int32_t, so the row reads a negative number.
  return Real(out, int32_t(0xFEEEDEADu));
}

// Clocks.
bool GetCurrentTime(CInstance*, int32_t, RValue* out) {
  return Real(out, double(Timing_Time() / 1000));
}
template <int32_t CalendarFields::*Field, int32_t Offset>
bool GetCalendar(CInstance*, int32_t, RValue* out) {
  // Each row adds its Offset to the calendar field: 1900 for the year, 1 for the month and 0 for
  // the rest; e.g. a month field of 0 reads 1.
  return Real(out, Date_CurrentTimeFields()->*Field + Offset);
}

// The current event.
bool GetEventType(CInstance*, int32_t, RValue* out) {
  const int32_t type = g_CurrentEventContext.event_type;
  // Outside any event the context type is EVENT_CONTEXT_NONE, which reads as 0.
  return Real(out, type == EVENT_CONTEXT_NONE ? 0 : type);
}
bool GetEventNumber(CInstance*, int32_t, RValue* out) {
  return Real(out, g_CurrentEventContext.event_number);
}
bool GetEventObject(CInstance*, int32_t, RValue* out) {
  return Real(out, g_CurrentEventContext.object_index);
}

bool GetFontTexturePageSize(CInstance*, int32_t, RValue* out) {
  return Real(out, g_FontTexturePageSize);
}
bool SetFontTexturePageSize(CInstance*, int32_t, RValue* v) {
  // Argument 0 of v is taken as a 32-bit integer.
  g_FontTexturePageSize = Arg_GetInt32(v, 0);
  return true;
}

}  // namespace

void Variable_BuiltIn_RegisterGame() {
  // Every row added from here on counts as global; the instance rows that Variable_BuiltIn_Init
  // registers first sit below this index.
  g_FirstGlobalBuiltinVariable = g_BuiltinVariableCount;
  using C = CalendarFields;
  VariableRows_AddScriptContext();
  Variable_BuiltIn_Add("debug_mode", GetDebugMode, nullptr, false);
  Variable_BuiltIn_Add("pointer_invalid", GetPointerInvalid, nullptr, false);
  Variable_BuiltIn_Add("pointer_null", GetPointerNull, nullptr, false);
  Variable_BuiltIn_Add("undefined", GetUndefined, nullptr, false);
  Variable_BuiltIn_Add("NaN", GetNaN, nullptr, false);
  Variable_BuiltIn_Add("infinity", GetInfinity, nullptr, false);
  // The last argument is true exactly where a setter is given, and false with a null setter.
  Variable_BuiltIn_Add("room", GetRoom, SetRoom, true);
  Variable_BuiltIn_Add("room_first", GetRoomFirst, nullptr, false);
  Variable_BuiltIn_Add("room_last", GetRoomLast, nullptr, false);
  Variable_BuiltIn_Add("transition_kind", GetTransitionKind, SetTransitionKind, true);
  // transition_steps reads 0 and drops writes.
  Variable_BuiltIn_Add("transition_steps", GetZero, SetIgnored, true);
  Variable_BuiltIn_Add("score", GetScore, SetScore, true);
  Variable_BuiltIn_Add("lives", GetLives, SetLives, true);
  Variable_BuiltIn_Add("health", GetHealth, SetHealth, true);
  Variable_BuiltIn_Add("game_id", GetGameId, nullptr, false);
  VariableRows_AddGameIdentity();
  Variable_BuiltIn_Add("instance_count", GetInstanceCount, nullptr, false);
  Variable_BuiltIn_Add("instance_id", GetInstanceId, nullptr, false);
  Variable_BuiltIn_Add("room_width", GetRoomInt<&CRoom::width>, SetRoomNearest<&CRoom::width>,
                       true);
  Variable_BuiltIn_Add("room_height", GetRoomInt<&CRoom::height>, SetRoomNearest<&CRoom::height>,
                       true);
  Variable_BuiltIn_Add("room_caption", GetRoomCaption, SetRoomCaption, true);
  Variable_BuiltIn_Add("room_speed", GetRoomSpeed, SetRoomSpeed, true);
  Variable_BuiltIn_Add("room_persistent", GetRoomFlag<&CRoom::persistent>,
                       SetRoomSwitch<&CRoom::persistent>, true);
  // Both spellings share one getter and setter, so they read and write the same room field.
  Variable_BuiltIn_Add("background_color", GetBackgroundColour, SetBackgroundColour, true);
  Variable_BuiltIn_Add("background_showcolor", GetRoomFlag<&CRoom::show_background_colour>,
                       SetRoomSwitch<&CRoom::show_background_colour>, true);
  Variable_BuiltIn_Add("background_colour", GetBackgroundColour, SetBackgroundColour, true);
  Variable_BuiltIn_Add("background_showcolour", GetRoomFlag<&CRoom::show_background_colour>,
                       SetRoomSwitch<&CRoom::show_background_colour>, true);
  VariableRows_AddBackgroundSlots();
  Variable_BuiltIn_Add("view_enabled", GetRoomFlag<&CRoom::views_enabled>,
                       SetRoomSwitch<&CRoom::views_enabled>, true);
  Variable_BuiltIn_Add("view_current", GetViewCurrent, nullptr, false);
  VariableRows_AddViewSlots();
  // mouse_x and mouse_y get no setter here, unlike the other input rows, which accept writes and
  // drop them.
  Variable_BuiltIn_AddProvided("mouse_x", GetZero, nullptr);
  Variable_BuiltIn_AddProvided("mouse_y", GetZero, nullptr);
  for (const char* name : {"mouse_button", "mouse_lastbutton", "keyboard_key", "keyboard_lastkey"}) {
    Variable_BuiltIn_AddProvided(name, GetZero, SetIgnored);
  }
  Variable_BuiltIn_AddProvided("keyboard_lastchar", GetNoInputString, SetIgnored);
  Variable_BuiltIn_AddProvided("keyboard_string", GetNoInputString, SetIgnored);
  Variable_BuiltIn_Add("cursor_sprite", GetCursorSprite, SetCursorSprite, true);
  Variable_BuiltIn_Add("show_score", GetShow<&RunGlobals::show_score>, SetShowScore, true);
  Variable_BuiltIn_Add("show_lives", GetShow<&RunGlobals::show_lives>,
                       SetShow<&RunGlobals::show_lives>, true);
  Variable_BuiltIn_Add("show_health", GetShow<&RunGlobals::show_health>,
                       SetShow<&RunGlobals::show_health>, true);
  VariableRows_AddCaptions();
  VariableRows_AddFrameRates();
  Variable_BuiltIn_Add("current_time", GetCurrentTime, nullptr, false);
  Variable_BuiltIn_Add("current_year", GetCalendar<&C::year, 1900>, nullptr, false);
  Variable_BuiltIn_Add("current_month", GetCalendar<&C::month, 1>, nullptr, false);
  Variable_BuiltIn_Add("current_day", GetCalendar<&C::day, 0>, nullptr, false);
  Variable_BuiltIn_Add("current_weekday", GetCalendar<&C::weekday, 0>, nullptr, false);
  Variable_BuiltIn_Add("current_hour", GetCalendar<&C::hour, 0>, nullptr, false);
  Variable_BuiltIn_Add("current_minute", GetCalendar<&C::minute, 0>, nullptr, false);
  Variable_BuiltIn_Add("current_second", GetCalendar<&C::second, 0>, nullptr, false);
  Variable_BuiltIn_Add("event_type", GetEventType, nullptr, false);
  Variable_BuiltIn_Add("event_number", GetEventNumber, nullptr, false);
  Variable_BuiltIn_Add("event_object", GetEventObject, nullptr, false);
  Variable_BuiltIn_Add("event_action", GetZero, nullptr, false);
  VariableRows_AddErrors();
  Variable_BuiltIn_AddProvided("application_surface", GetNoApplicationSurface, nullptr);
  Variable_BuiltIn_Add("font_texture_page_size", GetFontTexturePageSize, SetFontTexturePageSize,
                       true);
  Platform_RegisterVariables();
}

// Clearing comes first, then the instance rows before the game rows; the order matters because
// Variable_BuiltIn_RegisterGame takes the row count at its start as the first global index.
void Variable_BuiltIn_Init() {
  Variable_BuiltIn_Clear();
  g_FirstGlobalBuiltinVariable = 0;
  Variable_BuiltIn_RegisterInstance();
  Variable_BuiltIn_RegisterGame();
}
