// Requests to run another game file, and the command line that runs it.
#include "runner/app/game_change.h"

#include "platform/os/executable_path.h"
#include "runner/app/command_line.h"
#include "runner/app/entry.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/ref_string.h"

namespace {

// The requested game and its return game are heap copies owned here, and each is null when no
// request is pending.
char* g_game = nullptr;
char* g_return_game = nullptr;

// Frees the string a slot owns and nulls the slot, so a later Forget or request does not free it
// again.
void Forget(char** slot) {
  MM_Free(*slot);
  *slot = nullptr;
}

}  // namespace

void StartUp_RequestGameChange(const char* game, const char* return_game) {
  // Any earlier request is dropped first, so an empty game name cancels a pending one rather than
  // keeping it.
  GameChange_Reset();
  if (game == nullptr || game[0] == '\0') return;
  g_game = String_Duplicate(game);
  if (return_game != nullptr && return_game[0] != '\0') {
    g_return_game = String_Duplicate(return_game);
  }
}

bool StartUp_GameChangeRequested() { return g_game != nullptr; }

void StartUp_GameChange() {
  const char* program = GetExecutablePath();
  if (g_game != nullptr) {
    if (g_return_game != nullptr) {
      const char* arguments[] = {program, "-game", g_game, "-exit", g_return_game};
      Entry_SetCommandLine(5, arguments);
      // Only the form with a return game echoes its arguments to stdout.
      StdoutPrintf("-game \"%s\" -exit \"%s\"\n", g_game, g_return_game);
    } else {
      const char* arguments[] = {program, "-game", g_game};
      Entry_SetCommandLine(3, arguments);
    }
    g_RestartRequested = true;
    // The request is cleared once the command line is set; kept, it would restart again after the
    // next pass's shutdown.
    GameChange_Reset();
    return;
  }
  if (g_CommandLine.exit_game != nullptr) {
    const char* arguments[] = {program, "-game", g_CommandLine.exit_game};
    Entry_SetCommandLine(3, arguments);
    g_RestartRequested = true;
    // Forgetting the exit game makes this return happen once per start with "-exit".
    Forget(&g_CommandLine.exit_game);
  }
}

void GameChange_Reset() {
  Forget(&g_game);
  Forget(&g_return_game);
}
