// The "Debugger Thread": services the server while a modal dialog blocks
// the main thread. The main thread does not touch the link until it has
// joined the thread, so the two never handle packets at once.
#include "runner/base/mutex.h"
#include "runner/base/profiler.h"
#include "runner/base/thread.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_server.h"

namespace {

constexpr int kPassMillis = 16;

bool StopRequested(ThreadObject* thread) {
  MutexGuard lock(thread->term_mutex);
  return thread->stop.load();
}

int Debug_ThreadProc(ThreadObject* thread) {
  for (;;) {
    Debug_ProcessServer();
    if (StopRequested(thread)) return 0;
    Thread_Sleep(kPassMillis);
  }
}

}  // namespace

void Debug_StartThread() {
  Profiler_SetPaused(true);
  if (g_DebugLink.thread != nullptr) return;
  auto* thread = new ThreadObject;
  ThreadObject_Init(thread);
  g_DebugLink.thread = thread;
  Thread_Start(thread, Debug_ThreadProc, nullptr, "Debugger Thread", 1);
}

void Debug_StopThread() {
  Profiler_SetPaused(false);
  ThreadObject* thread = g_DebugLink.thread;
  if (thread == nullptr) return;
  {
    MutexGuard lock(thread->term_mutex);
    thread->stop.store(true);
  }
  Thread_Join(thread);
  Mutex_Destroy(thread->term_mutex);
  delete thread->term_mutex;
  delete thread;
  g_DebugLink.thread = nullptr;
}
