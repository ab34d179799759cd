// Catching an overflow of the native stack: a run of a body during which a
// fault just below the thread's stack comes back to the guard instead of
// killing the process.
#pragma once

using PlatStackGuardBody = void (*)(void* argument);

// Runs body(argument). True when it returned (or threw: the exception passes
// through). False when the native stack overflowed inside it: the stack is
// then cut back to the outermost guarded run of the thread without running
// any destructor, and the caller must end the process. Nested runs share the
// outermost one's guard; only the first thread that runs a guard is guarded
// (others run the body unguarded).
bool PlatStackGuard_Run(PlatStackGuardBody body, void* argument);
