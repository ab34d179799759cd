/*
 * Tests the thread record: ThreadObject_Init clears it and creates a term mutex, Thread_Start runs
 * a body with an argument, Thread_Join waits for it to end, and a polling body watches the stop
 * flag. The fixture joins and then destroys and deletes the term mutex after each test, so a test
 * may end with its thread still running or already joined.
 */
#include "runner/base/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runner/base/mutex.h"

namespace {

struct ThreadFixture : ::testing::Test {
  ThreadObject thread;
  void SetUp() override { ThreadObject_Init(&thread); }
  void TearDown() override {
    Thread_Join(&thread);
    Mutex_Destroy(thread.term_mutex);
    delete thread.term_mutex;
  }
};

int ReturnAtOnce(ThreadObject*) { return 0; }

int RecordMainMarker(ThreadObject* thread) {
  *static_cast<int*>(thread->argument) = Thread_IsMainThread() ? 1 : 0;
  return 0;
}

int PollUntilStopped(ThreadObject* thread) {
  auto* passes = static_cast<std::atomic<int>*>(thread->argument);
  while (!thread->stop.load()) {
    passes->fetch_add(1);
    Thread_Sleep(1);
  }
  return 0;
}

}  // namespace

TEST_F(ThreadFixture, InitClearsRecordAndMakesTermMutex) {
  EXPECT_EQ(thread.handle, 0u);
  EXPECT_FALSE(thread.running.load());
  EXPECT_FALSE(thread.stop.load());
  ASSERT_NE(thread.term_mutex, nullptr);
  EXPECT_TRUE(Mutex_Lock(thread.term_mutex));
  Mutex_Unlock(thread.term_mutex);
}

TEST_F(ThreadFixture, UnknownPriorityStartsAndBodyReturningClearsRunning) {
  // Values outside 0 to 2, such as 3 and -1, still start the thread.
  for (int priority : {3, 0, 1, 2, -1}) {
    ASSERT_TRUE(Thread_Start(&thread, ReturnAtOnce, nullptr, "Test Thread", priority)) << priority;
    Thread_Join(&thread);
    EXPECT_FALSE(thread.running.load()) << priority;
    Thread_Join(&thread);  // a second join returns at once
  }
}

TEST_F(ThreadFixture, StartedThreadIsNeverMainThread) {
  int seen = -1;
  // The mark is set on a helper thread that then starts the body, so the check shows a started
  // thread does not inherit the main-thread mark.
  std::thread marked([&] {
    Thread_SetMainThread();
    EXPECT_TRUE(Thread_IsMainThread());
    ASSERT_TRUE(Thread_Start(&thread, RecordMainMarker, &seen, "Test Thread", 1));
    Thread_Join(&thread);
  });
  marked.join();
  EXPECT_EQ(seen, 0);
}

TEST_F(ThreadFixture, PollingBodySeesStopFlag) {
  std::atomic<int> passes{0};
  ASSERT_TRUE(Thread_Start(&thread, PollUntilStopped, &passes, "Test Thread", 1));
  while (passes.load() == 0) Thread_Sleep(0);
  EXPECT_TRUE(thread.running.load());
  {
    // The flag is stored inside the guard's scope so the mutex is released again before
    // Thread_Join waits.
    MutexGuard lock(thread.term_mutex);
    thread.stop.store(true);
  }
  Thread_Join(&thread);
  EXPECT_FALSE(thread.running.load());
}
