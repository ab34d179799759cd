// Thread records: start, stop request, join, and the main-thread marker.
#pragma once

#include <atomic>
#include <cstdint>

struct Mutex;
struct ThreadObject;

// Its result is the thread's exit code.
using ThreadBody = int (*)(ThreadObject* thread);

struct ThreadObject {
  uint64_t handle = 0;  // 0 while no unjoined thread is held
  int32_t error = 0;    // error number of a failed start
  // The owner sets stop (holding term_mutex) and the body polls it once per
  // pass; running is cleared by the thread when its body returns. Both cross
  // threads without other synchronisation, hence atomic.
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  uint8_t spare = 0;  // third flag byte of the record; nothing reads it
  void* argument = nullptr;
  ThreadBody function = nullptr;
  // Made by ThreadObject_Init; the owner destroys it and frees the holder.
  Mutex* term_mutex = nullptr;
};

void ThreadObject_Init(ThreadObject* thread);
// Priority 0 below normal, 1 normal, 2 time critical, others the default.
// The name is for readers of the calling code only. On failure the error is
// kept in the record, running is cleared and the result is false.
bool Thread_Start(ThreadObject* thread, ThreadBody body, void* argument, const char* name,
                  int priority);
// Waits without time limit; returns at once when no thread is held, so a
// second join of the same record is harmless.
void Thread_Join(ThreadObject* thread);
// 0 or less gives up the rest of the time slice.
void Thread_Sleep(int millis);

// Start-up marks the main thread; threads started by Thread_Start are never it.
void Thread_SetMainThread();
bool Thread_IsMainThread();
