// Threads over pthreads. Priorities map onto the thread's nice value and the
// real-time round-robin policy; both are applied by the new thread to itself
// before its body runs.
#include "platform/os/os_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

struct StartBlock {
  PlatThreadBody body;
  void* argument;
  int priority;
};

// Failures (EPERM without real-time rights, mostly) keep the default.
void ApplyPriority(int priority) {
  if (priority == 0) {
    // On Linux the nice value of a thread id is that thread's alone.
    pid_t tid = gettid();
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0) setpriority(PRIO_PROCESS, tid, nice + 1);
  } else if (priority == 2) {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);
  }
}

void* Entry(void* raw) {
  StartBlock start = *static_cast<StartBlock*>(raw);
  delete static_cast<StartBlock*>(raw);
  ApplyPriority(start.priority);
  intptr_t result = start.body(start.argument);
  return reinterpret_cast<void*>(result);
}

}  // namespace

int PlatThread_Start(uint64_t* handle, PlatThreadBody body, void* argument, int priority) {
  StartBlock* start = new StartBlock{body, argument, priority};
  pthread_t thread;
  int error = pthread_create(&thread, nullptr, Entry, start);
  if (error != 0) {
    delete start;
    return error;
  }
  *handle = static_cast<uint64_t>(thread);
  return 0;
}

void PlatThread_Join(uint64_t handle) { pthread_join(static_cast<pthread_t>(handle), nullptr); }
