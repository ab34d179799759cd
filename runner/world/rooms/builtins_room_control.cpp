// The room and game control builtins: each reads its arguments and calls
// the room commands, the precise sleep or the scheduler period.
#include "runner/base/scheduler.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/core/structs/js_exception.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/room_commands.h"
#include "runner/world/rooms/room_table.h"
#include "runner/world/rooms/run_globals.h"

namespace {

// The microseconds of a sleep are a 32-bit product: large or negative
// values wrap as that product does, without overflowing here.
int32_t SleepMicros(int32_t millis) { return int32_t(uint32_t(millis) * 1000u); }

// Every goto row passes the transition kind held in the run globals.
void F_RoomGoto(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  Command_RoomGoto(Arg_GetInt32(args, 0), g_RunGlobals.transition_kind);
}

void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  Command_RoomGotoNext(g_RunGlobals.transition_kind);
}

void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  Command_RoomGotoPrevious(g_RunGlobals.transition_kind);
}

void F_RoomRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  // A restart is a goto to the current room's index, with the same transition kind.
  Command_RoomGoto(g_CurrentRoomIndex, g_RunGlobals.transition_kind);
}

void F_RoomNext(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t room = Arg_GetInt32(args, 0);
  // A room that does not exist, and the last room, both give -1. For example,
  // room_next(Room_Last()) is -1, and any other room gives Room_Next's answer.
  const bool none = !Room_Exists(room) || room == Room_Last();
  RValue_SetReal(&result, none ? -1.0 : double(Room_Next(room)));
}

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const int32_t room = Arg_GetInt32(args, 0);
  // Like room_next, but the first room is the one that has no neighbour.
  const bool none = !Room_Exists(room) || room == Room_First();
  RValue_SetReal(&result, none ? -1.0 : double(Room_Previous(room)));
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // The row takes any number of arguments, so the raw argc reaches VSL_game_end.
  VSL_game_end(argc, args);
}

void F_GameRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { VSL_game_restart(); }

void F_Sleep(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // The argument is in milliseconds and becomes microseconds, so 16 becomes 16000.
  Timing_SleepPrecise(SleepMicros(Arg_GetInt32(args, 0)));
}

void F_SchedulerResolutionSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  SetSchedulerResolution(Arg_GetInt32(args, 0));
}

void F_SchedulerResolutionGet(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, GetSchedulerResolution());
}

// Both transition_define and transition_exists use this handler: it returns -1 and does nothing
// else.
void F_TransitionNone(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, -1.0);
}

}  // namespace

void VSL_game_end(int32_t argc, RValue* args) {
  // The return code changes only when an argument is given; otherwise the earlier code stays.
  if (argc >= 1) g_GameReturnCode = Arg_GetInt32(args, 0);
  // The end is started only when one is not already running, so a second game_end does not start
  // another.
  if (!Command_GameEndRunning()) Command_GameEnd();
}

void VSL_game_restart() { Command_GameRestart(); }

void Function_RoomControl_Register() {
  static constexpr BuiltinRow kRows[] = {
      {"room_goto", F_RoomGoto, 1},
      {"room_goto_next", F_RoomGotoNext, 0},
      {"room_goto_previous", F_RoomGotoPrevious, 0},
      {"room_restart", F_RoomRestart, 0},
      {"room_next", F_RoomNext, 1},
      {"room_previous", F_RoomPrevious, 1},
      {"game_end", F_GameEnd, -1},
      {"game_restart", F_GameRestart, 0},
      {"sleep", F_Sleep, 1},
      {"scheduler_resolution_set", F_SchedulerResolutionSet, 1},
      {"scheduler_resolution_get", F_SchedulerResolutionGet, 0},
      {"transition_define", F_TransitionNone, 2},
      {"transition_exists", F_TransitionNone, 1},
  };
  BuiltinRows_Register(kRows);
}
