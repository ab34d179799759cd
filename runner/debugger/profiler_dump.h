// Starting and finishing the profiler, its text dump and the block the
// debugger's status read ends with.
#pragma once

#include <cstdint>

class IBuffer;

// A dump path without a folder goes into the save area; null selects
// capture mode (unless the game is of the newer runtime).
void Profiler_Init(const char* dump_path, int32_t interval);
// At shutdown, before Profiler_Free: one more dump when one was requested.
void Profiler_Finish();
// Rewrites the dump file with everything since start.
void Profiler_Dump();
// One line of the dump (at most 1021 characters) and its line end.
void Profiler_PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The profiler's part of the status reply; resets the totals it sends.
void Profiler_SendToDebugger(IBuffer* reply);
