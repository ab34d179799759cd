// Processes that show a dialog for the game: a program it starts (zenity)
// and the copy of itself a library forks to draw a message box. They end
// with the game: at a termination request, which closes them so that the
// game can end in order, and when the game itself dies, however it dies.
#pragma once

#include <sys/types.h>

// Ends the process at a termination request (SIGKILL) until it is
// released; one kept before the call ends it at once. The process stays a
// zombie until it is reaped, so release it before reaping it. -1 when
// every place is taken (the process is then only ended with the game).
int PlatHelpers_Watch(pid_t pid);
void PlatHelpers_Release(int watch);

// For a child just forked, before it runs anything else: it is killed when
// the thread that forked it ends (PR_SET_PDEATHSIG), and ends at once when
// its parent is no longer `parent` (the parent died before it could ask).
// Async-signal-safe.
void PlatHelpers_TieToParent(pid_t parent);

// While one lives, each process this thread forks (through a library that
// forks a copy to show a box) is tied to the game as above, gets the
// default answer to SIGTERM, SIGINT and SIGHUP back, and is ended at a
// termination request. Forks of other threads are left alone.
class PlatHelpers_ForkScope {
 public:
  PlatHelpers_ForkScope();
  ~PlatHelpers_ForkScope();
  PlatHelpers_ForkScope(const PlatHelpers_ForkScope&) = delete;
  PlatHelpers_ForkScope& operator=(const PlatHelpers_ForkScope&) = delete;

 private:
  int watch_ = -1;
};

// The termination handler's part: ends every watched process. Async-signal-safe.
void PlatHelpers_EndAll();
