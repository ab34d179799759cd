// Dialog processes end with the game: at a termination request, and when
// the game dies. Each case runs in a child of its own standing for the
// game, whose termination handler and helpers stay with it; it answers 0,
// or the line of the check that failed.
#include "platform/os/helper_processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/os/process_signals.h"

namespace {

using std::chrono::milliseconds;

// A helper that waits for ever, as a dialog waits for its player.
pid_t Sleeper() {
  const pid_t pid = fork();
  if (pid == 0) {
    for (;;) pause();
  }
  return pid;
}

// How the helper ended: its wait status once it has, or -1 when it still
// ran after the time (it is ended and reaped then).
int EndOf(pid_t pid, milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Waits until a copy forked in a scope has run its part of the fork: it no
// longer catches SIGTERM (the copy's answers are reset first, its place
// written right after).
void WaitUntilSetUp(pid_t copy) {
  const auto end = std::chrono::steady_clock::now() + milliseconds(10000);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream status("/proc/" + std::to_string(copy) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigCgt:", 0) != 0) continue;
      const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
      if ((caught & (1ull << (SIGTERM - 1))) == 0) return;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
}

constexpr milliseconds kEnds{10000};
// Long enough for a kill that was coming to have come.
constexpr milliseconds kStays{300};

bool Killed(int status) {
  return status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

#define CHECK_OR_LINE(condition) \
  if (!(condition)) return __LINE__

int WatchedHelperEndsAtARequest() {
  PlatSignals_InstallTermination();
  const pid_t helper = Sleeper();
  PlatHelpers_Watch(helper);
  kill(getpid(), SIGTERM);
  CHECK_OR_LINE(PlatSignals_TerminationRequest() == SIGTERM);
  CHECK_OR_LINE(Killed(EndOf(helper, kEnds)));
  return 0;
}

int HelperWatchedAfterTheRequestEndsAtOnce() {
  PlatSignals_InstallTermination();
  kill(getpid(), SIGTERM);
  const pid_t helper = Sleeper();
  PlatHelpers_Watch(helper);
  CHECK_OR_LINE(Killed(EndOf(helper, kEnds)));
  return 0;
}

int ReleasedHelperIsLeftAlone() {
  PlatSignals_InstallTermination();
  const pid_t helper = Sleeper();
  PlatHelpers_Release(PlatHelpers_Watch(helper));
  kill(getpid(), SIGTERM);
  CHECK_OR_LINE(EndOf(helper, kStays) == -1);
  return 0;
}

int CopyForkedInAScopeEndsAtARequest() {
  PlatSignals_InstallTermination();
  PlatHelpers_ForkScope scope;
  const pid_t copy = Sleeper();
  WaitUntilSetUp(copy);
  kill(getpid(), SIGTERM);
  // Killed, or (had the request come between its set-up and the writing of
  // its place) ended by itself.
  CHECK_OR_LINE(EndOf(copy, kEnds) >= 0);
  return 0;
}

int CopyForkedAfterTheRequestEndsAtOnce() {
  PlatSignals_InstallTermination();
  kill(getpid(), SIGTERM);
  PlatHelpers_ForkScope scope;
  const int status = EndOf(Sleeper(), kEnds);
  CHECK_OR_LINE(status >= 0);
  return 0;
}

// The game's handler only remembers a request; the copy ends on SIGTERM.
int CopyEndsOnItsOwnTermination() {
  PlatSignals_InstallTermination();
  PlatHelpers_ForkScope scope;
  const pid_t copy = Sleeper();
  WaitUntilSetUp(copy);
  kill(copy, SIGTERM);
  const int status = EndOf(copy, kEnds);
  CHECK_OR_LINE(status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  CHECK_OR_LINE(PlatSignals_TerminationRequest() == 0);
  return 0;
}

int ForkOutsideAScopeIsLeftAlone() {
  PlatSignals_InstallTermination();
  { PlatHelpers_ForkScope ended_before; }
  const pid_t other = Sleeper();
  kill(getpid(), SIGTERM);
  CHECK_OR_LINE(EndOf(other, kStays) == -1);
  return 0;
}

// The game dies (here without running anything more) while its copy shows
// a box: the copy dies too. The case's process adopts the orphan to see it.
int CopyDiesWithTheGame() {
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return __LINE__;
  int ends[2];
  if (pipe(ends) != 0) return __LINE__;
  const pid_t game = fork();
  if (game == 0) {
    PlatHelpers_ForkScope scope;
    const pid_t copy = Sleeper();
    WaitUntilSetUp(copy);
    if (write(ends[1], &copy, sizeof copy) != sizeof copy) _exit(2);
    _exit(0);
  }
  pid_t copy = -1;
  CHECK_OR_LINE(read(ends[0], &copy, sizeof copy) == sizeof copy);
  waitpid(game, nullptr, 0);
  CHECK_OR_LINE(Killed(EndOf(copy, kEnds)));
  return 0;
}

// A child whose parent is not the one it was forked by any more ends at once.
int ChildOfAGoneParentEnds() {
  const pid_t child = fork();
  if (child == 0) {
    PlatHelpers_TieToParent(getppid() + 1);
    for (;;) pause();
  }
  const int status = EndOf(child, kEnds);
  CHECK_OR_LINE(status >= 0 && WIFEXITED(status));
  return 0;
}

TEST(HelperProcesses, EndAtATerminationRequestAndWithTheGame) {
  const struct {
    const char* name;
    int (*run)();
  } kCases[] = {
      {"a watched helper ends at a request", WatchedHelperEndsAtARequest},
      {"a helper watched after the request ends at once", HelperWatchedAfterTheRequestEndsAtOnce},
      {"a released helper is left alone", ReleasedHelperIsLeftAlone},
      {"a copy forked in a scope ends at a request", CopyForkedInAScopeEndsAtARequest},
      {"a copy forked after the request ends at once", CopyForkedAfterTheRequestEndsAtOnce},
      {"a copy ends on its own SIGTERM", CopyEndsOnItsOwnTermination},
      {"a fork outside a scope is left alone", ForkOutsideAScopeIsLeftAlone},
      {"a copy dies with the game", CopyDiesWithTheGame},
      {"a child of a gone parent ends", ChildOfAGoneParentEnds},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) _exit(c.run());
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check at line " << WEXITSTATUS(status) << " failed";
  }
}

}  // namespace
