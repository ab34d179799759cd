// The end of a game: every module freed in a fixed order, and the run
// values reset before the restart loop decides whether to start again.
#pragma once

// A script exception stops the list and goes to the uncaught-exception
// path.
void Shutdown_FreeAll();
// Frees and resets what one start leaves behind: captions, game file,
// directory caches, the pending room change, the console mode and the
// reuse pools.
void StartUp_ResetRunGlobals();
