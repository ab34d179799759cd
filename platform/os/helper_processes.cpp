// Dialog processes ended with the game: a page of places shared with the
// forked copies, which the termination handler reads.
#include "platform/os/helper_processes.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "platform/os/process_signals.h"

namespace {

constexpr int kPlaces = 32;
// A place a fork scope holds until its forked copy writes its pid there.
constexpr pid_t kHeld = -1;

// Shared (MAP_SHARED) with the copies forked in a scope: a copy writes its
// own pid into its scope's place, then reads whether a request came since
// it was forked. The handler sets the request, then reads the places; so
// one of the two always sees the other.
struct Places {
  pid_t owner;
  std::atomic<int> requested;
  std::atomic<pid_t> pids[kPlaces];
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// A forked child inherits the pointer to its parent's page; it makes its
// own before it watches anything, so it never ends its parent's helpers.
std::atomic<Places*> g_places{nullptr};

// The scope of this thread, copied into the child it forks.
thread_local int t_scope_place = -1;
thread_local pid_t t_scope_parent = 0;
thread_local Places* t_scope_page = nullptr;

void InForkedCopy() {
  if (t_scope_place < 0) return;
  // The game's handlers only remember a request; a copy showing a box
  // ends on one, as any program would.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current = {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      ::signal(signal, SIG_DFL);
    }
  }
  PlatHelpers_TieToParent(t_scope_parent);
  t_scope_page->pids[t_scope_place].store(getpid());
  if (t_scope_page->requested.load() != 0) _exit(1);
  t_scope_place = -1;
}

Places* OwnPlaces() {
  Places* page = g_places.load();
  if (page != nullptr && page->owner == getpid()) return page;
  void* memory = mmap(nullptr, sizeof(Places), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  page = new (memory) Places{};
  page->owner = getpid();
  static const bool registered = pthread_atfork(nullptr, nullptr, InForkedCopy) == 0;
  (void)registered;
  g_places.store(page);
  // A request kept before the page was there counts too: the handler sets
  // the request before it reads the pointer.
  if (PlatSignals_TerminationRequest() != 0) page->requested.store(1);
  return page;
}

int Claim(Places* page, pid_t value) {
  for (int i = 0; i < kPlaces; ++i) {
    pid_t free = 0;
    if (page->pids[i].compare_exchange_strong(free, value)) return i;
  }
  return -1;
}

}  // namespace

int PlatHelpers_Watch(pid_t pid) {
  Places* page = OwnPlaces();
  if (page == nullptr || pid <= 0) return -1;
  const int place = Claim(page, pid);
  if (page->requested.load() != 0) kill(pid, SIGKILL);
  return place;
}

void PlatHelpers_Release(int watch) {
  Places* page = g_places.load();
  if (page == nullptr || watch < 0 || watch >= kPlaces) return;
  page->pids[watch].store(0);
}

void PlatHelpers_TieToParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
}

PlatHelpers_ForkScope::PlatHelpers_ForkScope() {
  Places* page = OwnPlaces();
  if (page == nullptr || t_scope_place >= 0) return;
  watch_ = Claim(page, kHeld);
  if (watch_ < 0) return;
  t_scope_place = watch_;
  t_scope_parent = getpid();
  t_scope_page = page;
}

PlatHelpers_ForkScope::~PlatHelpers_ForkScope() {
  if (watch_ < 0) return;
  t_scope_place = -1;
  t_scope_page->pids[watch_].store(0);
}

void PlatHelpers_EndAll() {
  Places* page = g_places.load();
  if (page == nullptr || page->owner != getpid()) return;
  page->requested.store(1);
  for (std::atomic<pid_t>& place : page->pids) {
    const pid_t pid = place.load();
    if (pid > 0) kill(pid, SIGKILL);
  }
}
