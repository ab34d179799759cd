// The room and game commands.
#include "runner/world/rooms/room_commands.h"

#include "runner/base/data_image.h"
#include "runner/core/foundation/function_types.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_object.h"
#include "runner/data/data_file.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/rooms/room_table.h"
#include "runner/world/rooms/run_globals.h"

namespace {

// Set only while Command_GameEnd walks the game-end list. It is cleared on a normal finish and
// when a script throws, so Command_GameEndRunning never stays true after a failed run.
bool g_game_end_running = false;

// The code object and the result go however the script ends.
void RunGameEndScript(int32_t code_index) {
  CCode code(code_index);
  RValue result;
  RValue_SetUndefined(&result);
  CInstance* global = JS_AsSelf(g_JSGlobalObject);
  try {
    // Self and other are both the global instance. The result is freed on the throwing path before
    // the rethrow and on the normal path after it, so neither path leaks it.
    Code_ExecuteChecked(global, global, &code, &result);
  } catch (...) {
    RValue_Free(&result);
    throw;
  }
  RValue_Free(&result);
}

}  // namespace

// The second parameter is ignored: the transition kind is always reset to 0. PendingRoom is set
// before the existence check, so a valid room needs no further step.
void Command_RoomGoto(int32_t room, int32_t) {
  PendingRoom = room;
  g_RunGlobals.transition_kind = 0;
  if (!Room_Exists(room)) {
    VM_ReportError("Unexisting room number: %d", room);
    // This line is reached only when the error report returns instead of raising. The pending room
    // then becomes a quit rather than a room that does not exist.
    PendingRoom = ROOM_CHANGE_QUIT;
  }
}

void Command_RoomGotoNext(int32_t transition_kind) {
  // Room_Last and Room_Next follow the room order, not index arithmetic. Stepping past the end
  // quits instead of wrapping.
  if (g_CurrentRoomIndex == Room_Last()) {
    VM_ReportError("Moving to next room after the last room.");
    PendingRoom = ROOM_CHANGE_QUIT;
    return;
  }
  Command_RoomGoto(Room_Next(g_CurrentRoomIndex), transition_kind);
}

void Command_RoomGotoPrevious(int32_t transition_kind) {
  if (g_CurrentRoomIndex == Room_First()) {
    VM_ReportError("Moving to previous room before the first room.");
    PendingRoom = ROOM_CHANGE_QUIT;
    return;
  }
  Command_RoomGoto(Room_Previous(g_CurrentRoomIndex), transition_kind);
}

void Command_GameEnd() {
  LoadedGameData& data = g_LoadedGameData;
  // A negative size is clamped to 0, so every read fails and the loop below stops at once.
  const DataImage image{data.image, uint64_t(data.size > 0 ? data.size : 0)};
  g_game_end_running = true;
  try {
    // After a completed run game_end_count is -1, so a later call skips the loop and only sets the
    // pending change.
    for (int32_t k = 0; k < data.game_end_count; ++k) {
      uint32_t code_index = 0;
      // Entries are 4-byte code indices packed one after another, so entry 2 is read at
      // game_end_list + 8. A read that falls outside the image ends the list early without an
      // error.
      if (!DataImage_ReadU32(image, data.game_end_list + uint64_t(k) * 4, &code_index)) break;
      RunGameEndScript(int32_t(code_index));
    }
  } catch (...) {
    g_game_end_running = false;
    throw;
  }
  // The list runs once per process, even when the game goes on.
  data.game_end_count = -1;
  g_game_end_running = false;
  PendingRoom = ROOM_CHANGE_END_GAME;
}

bool Command_GameEndRunning() { return g_game_end_running; }

// A restart changes nothing at once. The main loop acts on this pending value after the frame.
void Command_GameRestart() { PendingRoom = ROOM_CHANGE_RESTART; }
