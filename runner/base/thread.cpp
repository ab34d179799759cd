// Thread records over the platform's threads.
#include "runner/base/thread.h"

#include <thread>

#include "platform/os/clock.h"
#include "platform/os/os_thread.h"
#include "runner/base/mutex.h"

// Each thread has its own copy, starting at 0, and only Thread_SetMainThread raises it.
static thread_local int t_main_thread = 0;

static int Thread_Entry(void* argument) {
  ThreadObject* thread = static_cast<ThreadObject*>(argument);
  t_main_thread = 0;
  int result = thread->function(thread);
  // Cleared only after the body returns, so an owner polling running never sees false while the
  // body still runs.
  thread->running.store(false);
  return result;
}

void ThreadObject_Init(ThreadObject* thread) {
  thread->handle = 0;
  thread->error = 0;
  thread->stop.store(false);
  thread->running.store(false);
  thread->spare = 0;
  thread->argument = nullptr;
  thread->function = nullptr;
  thread->term_mutex = Mutex_CreateNamed("TermMutex");
}

bool Thread_Start(ThreadObject* thread, ThreadBody body, void* argument, const char* /*name*/,
                  int priority) {
  thread->argument = argument;
  thread->function = body;
  // Set before the platform start, so a poll right after a successful start cannot see false
  // before the new thread has begun.
  thread->running.store(true);
  int error = PlatThread_Start(&thread->handle, Thread_Entry, thread, priority);
  if (error != 0) {
    thread->error = error;
    thread->running.store(false);
    return false;
  }
  return true;
}

void Thread_Join(ThreadObject* thread) {
  if (thread->handle == 0) return;
  PlatThread_Join(thread->handle);
  thread->handle = 0;
}

void Thread_Sleep(int millis) {
  if (millis <= 0) {
    std::this_thread::yield();
    return;
  }
  PlatClock_SleepMillis(millis);
}

void Thread_SetMainThread() { t_main_thread = 1; }

bool Thread_IsMainThread() { return t_main_thread == 1; }
