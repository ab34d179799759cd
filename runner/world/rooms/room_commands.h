// The room and game commands behind the builtins and the room variable:
// none switches anything at once, each sets the pending room change that
// the main loop acts on after the frame.
#pragma once

#include <cstdint>

struct RValue;

// A room that does not exist raises "Unexisting room number: <room>" and,
// when errors are suppressed, quits instead. The transition kind is not
// used.
void Command_RoomGoto(int32_t room, int32_t transition_kind);
// From the last (first) room of the order this raises an error and quits.
void Command_RoomGotoNext(int32_t transition_kind);
void Command_RoomGotoPrevious(int32_t transition_kind);
// Runs the game-end scripts once per process, on the global object, then
// ends the game.
void Command_GameEnd();
// Whether the game-end scripts are running.
bool Command_GameEndRunning();
void Command_GameRestart();

// Typed entries of compiled code: game_end([exit code]) and game_restart().
void VSL_game_end(int32_t argc, RValue* args);
void VSL_game_restart();

// The room and game control builtins.
void Function_RoomControl_Register();
