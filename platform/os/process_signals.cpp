// Termination requests remembered for the main loop; broken pipes ignored.
#include "platform/os/process_signals.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "platform/os/helper_processes.h"

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Lock-free, so the handler may store it.
std::atomic<int> g_request{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The dialogs a player may have open then are closed, so that the waits for
// them end and the game can end in order.
void OnTermination(int signal) {
  const int saved_errno = errno;
  int none = 0;
  g_request.compare_exchange_strong(none, signal);
  PlatHelpers_EndAll();
  errno = saved_errno;
}

}  // namespace

void PlatSignals_InstallTermination() {
  struct sigaction action = {};
  action.sa_handler = OnTermination;
  sigemptyset(&action.sa_mask);
  // Interrupted waits resume; the loop sees the request at its next pump.
  action.sa_flags = SA_RESTART;
  for (const int signal : kTerminationSignals) {
    // One ignored when the game started stays ignored, as nohup and a
    // shell's background jobs ask.
    struct sigaction current = {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void PlatSignals_IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

int PlatSignals_TerminationRequest() { return g_request.load(); }
