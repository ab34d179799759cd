// Operating-system threads: start with a priority hint, join.
#pragma once

#include <cstdint>

using PlatThreadBody = int (*)(void* argument);

// Starts a thread that runs body(argument) at once. Priority hint: 0 below
// normal, 1 normal, 2 time critical, anything else the default; the hint is
// best effort and a refused change leaves the default. On success stores the
// thread's handle (never 0) and returns 0, otherwise returns the error number.
int PlatThread_Start(uint64_t* handle, PlatThreadBody body, void* argument, int priority);
// Waits without time limit for the thread to end; once per started thread.
void PlatThread_Join(uint64_t handle);
