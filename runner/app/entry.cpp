// The entry point, the restart loop and the process services.
#include "runner/app/entry.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os/executable_path.h"
#include "platform/os/file.h"
#include "platform/os/process_signals.h"
#include "platform/window/window.h"
#include "runner/app/command_line.h"
#include "runner/app/crash_reports.h"
#include "runner/app/game_change.h"
#include "runner/app/main_loop.h"
#include "runner/app/shutdown.h"
#include "runner/app/startup.h"
#include "runner/base/frame_timer.h"
#include "runner/base/memory_manager.h"
#include "runner/base/message_pump.h"
#include "runner/base/scheduler.h"
#include "runner/base/thread.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/structs/js_exception.h"
#include "runner/data/data_file.h"
#include "runner/debugger/profiler_dump.h"
#include "runner/io/at_paths.h"
#include "runner/io/load_save.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_state.h"

bool g_RestartRequested = false;

namespace {

namespace fs = std::filesystem;

// The scheduler period the runner asks for while a game runs.
constexpr int32_t kTimerMinimumPeriod = 1;
constexpr int kStartFailed = 1;

std::vector<std::string> g_command_line;

void SetGameFile(const std::string& path) {
  MM_Free(g_CommandLine.game_file);
  g_CommandLine.game_file = path.empty() ? nullptr : String_Duplicate(path.c_str());
}

// "data.win" beside the executable, when it is a file that can be read
// (a FIFO of that name would hold a plain open); the loader names it when
// it is not there.
void ChooseDefaultGameFile() {
  SetGameFile("");
  const std::string executable = GetExecutablePath();
  const std::string path =
      executable.empty() ? "data.win"
                         : (fs::path(executable).parent_path() / "data.win").string();
  DataFile_SetDefaultGamePath(path.c_str());
  if (!executable.empty() && LoadSave_FileExistsUTF8(path.c_str())) SetGameFile(path);
}

void ResolveGameFile() {
  const char* game = g_CommandLine.game_file;
  if (game == nullptr || game[0] == '\0') return;
  std::error_code error;
  const fs::path full = fs::absolute(game, error);
  if (!error) SetGameFile(full.lexically_normal().string());
}

// One start of a game file.
int RunPass() {
  g_GameReturnCode = 0;
  ChooseDefaultGameFile();
  std::vector<const char*> arguments;
  for (const std::string& argument : g_command_line) arguments.push_back(argument.c_str());
  const CommandLine line = {int32_t(arguments.size()), arguments.data()};
  ParseCommandLine(&line);
  ResolveGameFile();
  MoveAtSignFiles();
  DataFile_SetGamePath(g_CommandLine.game_file);
  StartUp_InitSubsystems();
  SetSchedulerResolution(kTimerMinimumPeriod);
  if (!StartUp_Run()) {
    Shutdown_FreeAll();
    StartUp_ResetRunGlobals();
    // A termination request that closed a start-up dialog (the file chooser,
    // a message box) ends the run as one in the game does.
    return PlatSignals_TerminationRequest() != 0 ? 0 : kStartFailed;
  }
  CrashReports_Start();
  // Headless runs start the game and step no frame.
  if (!g_CommandLine.headless) {
    while (g_RunState == RUN_STATE_RUNNING) {
      MainLoop_Tick();
      ProcessMessages();
    }
  }
  if (g_RunState == RUN_STATE_STOPPED) EndGame();
  StartUp_AfterLoop();
  Shutdown_FreeAll();
  StartUp_GameChange();
  StartUp_ResetRunGlobals();
  return g_GameReturnCode;
}

}  // namespace

int WinMain(int argc, const char* const* argv) {
  Thread_SetMainThread();
  Entry_SetCommandLine(argc, argv);
  FrameTimer_Reset(&g_FrameTimer);
  int exit_code = 0;
  do {
    g_RestartRequested = false;
    exit_code = RunPass();
    // A termination request ends the process, not just this game.
  } while (g_RestartRequested && exit_code != kStartFailed &&
           PlatSignals_TerminationRequest() == 0);
  SetSchedulerResolution(0);
  CrashReports_Stop();
  GameChange_Reset();
  CommandLine_Free();
  g_command_line.clear();
  return exit_code;
}

void Entry_SetSignalDispositions() {
  PlatSignals_InstallTermination();
  PlatSignals_IgnoreBrokenPipe();
  PlatFile_IgnoreSizeLimitSignal();
}

void Entry_SetCommandLine(int32_t count, const char* const* arguments) {
  std::vector<std::string> line;
  for (int32_t i = 0; i < count; ++i) line.emplace_back(arguments[i] != nullptr ? arguments[i] : "");
  g_command_line = std::move(line);
}

void Run_PumpMessages() {
  if (!Thread_IsMainThread()) return;
  // A termination signal is a quit request like the window's close.
  if (Window_PumpMessages() || PlatSignals_TerminationRequest() != 0) {
    g_RunState = RUN_STATE_STOPPED;
    g_QuitRequested = true;
  }
}

void MoveAtSignFiles() {
  const char* game = g_CommandLine.game_file;
  if (game == nullptr || game[0] == '\0') return;
  File_MoveAtPaths(fs::path(game).parent_path().c_str());
}

void StdoutPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}
