// Stack-overflow guard over POSIX signals: the fault lands on an alternate
// signal stack, where the handler jumps back to the outermost guarded run.
// Faults elsewhere go to the handler that was installed before ours.
#include "platform/os/stack_guard.h"

#include <pthread.h>
#include <signal.h>

#include <csetjmp>
#include <cstdint>

namespace {

// A fault this close to the low end of the stack counts as an overflow: the
// kernel keeps a gap below a growing stack, and one large frame can reach
// past its first page.
constexpr uintptr_t kOverflowReach = uintptr_t(1) << 20;
constexpr size_t kAltStackSize = 64 * 1024;

bool g_tried = false;
bool g_installed = false;
pthread_t g_thread;
uintptr_t g_stack_low = 0;
struct sigaction g_previous;
alignas(16) char g_alt_stack[kAltStackSize];

// Written only by the guarded thread; the handler runs on that thread.
int g_depth = 0;
sigjmp_buf g_jump;

void OnFault(int, siginfo_t* info, void*) {
  auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  if (g_depth > 0 && pthread_equal(pthread_self(), g_thread) && at < g_stack_low + kOverflowReach &&
      at + kOverflowReach > g_stack_low) {
    g_depth = 0;
    siglongjmp(g_jump, 1);
  }
  // Not an overflow of ours: the access repeats under the previous handler.
  sigaction(SIGSEGV, &g_previous, nullptr);
}

bool Install() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
  void* low = nullptr;
  size_t size = 0;
  int got = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  if (got != 0) return false;

  // A sanitizer may have given the thread an alternate stack already.
  stack_t current;
  if (sigaltstack(nullptr, &current) != 0) return false;
  if ((current.ss_flags & SS_DISABLE) != 0 || current.ss_size < kAltStackSize) {
    stack_t alt{};
    alt.ss_sp = g_alt_stack;
    alt.ss_size = sizeof g_alt_stack;
    if (sigaltstack(&alt, nullptr) != 0) return false;
  }
  struct sigaction action{};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSEGV, &action, &g_previous) != 0) return false;
  g_thread = pthread_self();
  g_stack_low = reinterpret_cast<uintptr_t>(low);
  return true;
}

}  // namespace

bool PlatStackGuard_Run(PlatStackGuardBody body, void* argument) {
  if (!g_tried) {
    g_tried = true;
    g_installed = Install();
  }
  if (!g_installed || !pthread_equal(pthread_self(), g_thread)) {
    body(argument);
    return true;
  }
  if (g_depth > 0) {
    ++g_depth;
    struct Leave {
      ~Leave() { --g_depth; }
    } leave;
    body(argument);
    return true;
  }
  // The signal mask is not saved: the handler runs without blocking the
  // fault (SA_NODEFER), so there is nothing to restore.
  if (sigsetjmp(g_jump, 0) != 0) return false;
  g_depth = 1;
  struct Leave {
    ~Leave() { g_depth = 0; }
  } leave;
  body(argument);
  return true;
}
