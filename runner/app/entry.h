// The runner's entry: the restart loop, which runs one game file per pass
// (parse the command line, start, run the main loop, shut down) and starts
// again when the game asked for another game file; and the small process
// services the rest of the runner relies on.
#pragma once

#include <cstdint>

#include "runner/base/console.h"

// Runs the game files of the command line; the process's exit code: 1 when
// a start fails, else the code the last game left (0 unless it set one).
// The game sets the signal dispositions, registers its link function and
// installs the services (App_InstallServices) before; a termination signal
// also ends the restart loop.
int WinMain(int argc, const char* const* argv);

// The process's signal dispositions, set by the game's main before anything
// else runs: SIGTERM, SIGINT and SIGHUP end the run in order at the next
// message pump (exit code 0), also when they come while the game starts; a
// write to a closed pipe (the console's) or past the file-size limit (the
// save keeps the old file) fails instead of ending the process.
void Entry_SetSignalDispositions();

// The arguments the next pass parses (copies), the program path first.
void Entry_SetCommandLine(int32_t count, const char* const* arguments);
// Set for another pass of the restart loop.
extern bool g_RestartRequested;

// The message pump of the main thread (other threads return at once): a
// quit request (the window's, or a termination signal) stops the run state
// and is remembered.
void Run_PumpMessages();

// Moves the at-sign files of the game file's folder into their folders.
void MoveAtSignFiles();
void StdoutPrintf(const char* format, ...) CONSOLE_PRINTF(1, 2);
