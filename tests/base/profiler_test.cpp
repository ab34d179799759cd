// The profiler's call tree and frame accounting on a clock the test drives:
// nodes per call path, the profiler's own time taken out, frames that stop
// counting, the capture entries, growth of the stack and the node table,
// and the periodic dump.
#include "runner/base/profiler.h"

#include <gtest/gtest.h>

#include "runner/base/memory_manager.h"

namespace {

// Every read returns the time and then moves it on by `step`.
int64_t g_time = 0;
int64_t g_step = 0;
int64_t FakeNow() {
  const int64_t t = g_time;
  g_time += g_step;
  return t;
}

int g_dumps = 0;
void CountDump() { ++g_dumps; }

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_time = 1000;
    g_step = 0;
    g_dumps = 0;
    Profiler_SetClock(FakeNow);
  }
  void TearDown() override {
    Profiler_Free();
    Profiler_SetClock(nullptr);
  }
  static void Start(bool capture) {
    Profiler_Setup(nullptr, 0, capture, 10, 10);
    Profiler_SetEnabled(true);
  }
  static const ProfilerNode& Node(int32_t i) { return g_Profiler.nodes[i]; }
};

TEST_F(ProfilerTest, OneBuiltinUnderTwoCallersMakesTwoNodes) {
  Start(false);
  Profiler_FrameStart();
  ASSERT_TRUE(profilingActive);
  for (uint32_t script : {7u, 8u}) {
    Profiler_Push(PROFILER_KIND_CODE, script);
    Profiler_Push(PROFILER_KIND_BUILTIN, 3);
    Profiler_Pop();
    Profiler_Push(PROFILER_KIND_BUILTIN, 3);  // the same path again reuses its node
    Profiler_Pop();
    Profiler_Pop();
  }
  Profiler_FrameEnd();
  ASSERT_EQ(g_Profiler.nodeCount, 5);
  EXPECT_EQ(Node(1).key, (1u << 28) | 7u);
  EXPECT_EQ(Node(2).key, 3u);
  EXPECT_EQ(Node(2).calls, 2u);
  EXPECT_EQ(Node(3).key, (1u << 28) | 8u);
  EXPECT_EQ(Node(4).key, 3u);
  EXPECT_EQ(Node(0).first_child, 1);
  EXPECT_EQ(Node(1).next_sibling, 3);
  EXPECT_EQ(Node(1).first_child, 2);
  EXPECT_EQ(Node(3).first_child, 4);
  EXPECT_EQ(g_Profiler.frameCount, 1);
}

TEST_F(ProfilerTest, TimeSpentInPushIsNotCounted) {
  Start(false);
  g_step = 10;
  Profiler_FrameStart();      // reads 1000
  Profiler_Push(PROFILER_KIND_BUILTIN, 1);  // reads 1010 and 1020: 10 of overhead
  Profiler_Pop();             // reads 1030
  EXPECT_EQ(Node(1).total, 10u);
  EXPECT_EQ(g_Profiler.overhead, 10);
  Profiler_FrameEnd();        // reads 1040: 40 less 10 of overhead
  EXPECT_EQ(g_Profiler.frameTotal, 30u);
  Profiler_FrameStart();
  EXPECT_EQ(g_Profiler.lastOverhead, 10);
  EXPECT_EQ(g_Profiler.overhead, 0);
}

TEST_F(ProfilerTest, DisablingMidFrameLeavesTheFrameUncounted) {
  Start(false);
  Profiler_FrameStart();
  Profiler_Push(PROFILER_KIND_STAGE, PROFILER_HANDLE_STEP);
  Profiler_SetEnabled(false);
  EXPECT_FALSE(profilingActive);
  Profiler_EndScope();  // a call site's close after the switch does nothing
  Profiler_FrameEnd();
  EXPECT_EQ(g_Profiler.frameCount, 0);
  EXPECT_EQ(Node(1).calls, 0u);
  Profiler_FrameStart();
  EXPECT_FALSE(profilingActive);
  EXPECT_EQ(g_Profiler.frameStartTime, 0);
}

TEST_F(ProfilerTest, NothingIsProfiledWithoutTheTables) {
  Profiler_SetEnabled(true);  // a debugger's ask before the game allowed it
  Profiler_FrameStart();
  EXPECT_FALSE(profilingActive);
}

TEST_F(ProfilerTest, CaptureOfARootOnlyFrameIsThreeEntries) {
  Start(true);
  g_step = 0;
  Profiler_FrameStart();
  g_time += 250;
  Profiler_FrameEnd();
  ASSERT_EQ(g_Profiler.captureCount, 3);
  EXPECT_EQ(g_Profiler.captureBuffer[0], 250);
  EXPECT_EQ(g_Profiler.captureBuffer[1], 0);
  EXPECT_EQ(g_Profiler.captureBuffer[2], 1);
}

TEST_F(ProfilerTest, CaptureListsEveryNodeWithItsLinks) {
  Start(true);
  Profiler_FrameStart();
  Profiler_StepStart();
  Profiler_Push(PROFILER_KIND_CODE, 4);
  g_time += 40;
  Profiler_Pop();
  g_time += 2;
  Profiler_StepEnd();
  Profiler_FrameEnd();
  // Header, then (key, time since capture, links) for root, step, code.
  const int32_t* c = g_Profiler.captureBuffer;
  ASSERT_EQ(g_Profiler.captureCount, 3 + 3 * 3);
  EXPECT_EQ(c[1], 42);  // the step's time
  EXPECT_EQ(c[2], 3);
  EXPECT_EQ(c[3], 0);
  EXPECT_EQ(c[5], (-1 << 16) | 1);  // root: no sibling, child 1
  EXPECT_EQ(c[6], 21 + 6 * 100000);
  EXPECT_EQ(c[7], 42);
  EXPECT_EQ(c[9], 4 + 100000);
  EXPECT_EQ(c[10], 40);
  EXPECT_EQ(c[11], int32_t(0xFFFFFFFFu));  // no sibling, no child
  EXPECT_EQ(Node(2).since_capture, 0);
  EXPECT_EQ(g_Profiler.stepTotal, 42u);
}

TEST_F(ProfilerTest, StackAndNodeTableGrow) {
  Start(false);
  Profiler_FrameStart();
  for (uint32_t depth = 0; depth < 25; ++depth) Profiler_Push(PROFILER_KIND_CODE, depth);
  EXPECT_EQ(g_Profiler.callCapacity, 30);
  for (int i = 0; i < 25; ++i) Profiler_Pop();
  EXPECT_EQ(g_Profiler.currentNode, 0);
  for (uint32_t id = 0; id < 300; ++id) {
    Profiler_Push(PROFILER_KIND_BUILTIN, id);
    Profiler_Pop();
  }
  EXPECT_EQ(g_Profiler.nodeCount, 1 + 25 + 300);
  EXPECT_EQ(g_Profiler.nodeCapacity, 512);
  // The 300 builtins hang under the root after the first code node.
  int32_t children = 0;
  for (int32_t i = Node(0).first_child; i >= 0; i = Node(i).next_sibling) ++children;
  EXPECT_EQ(children, 301);
  Profiler_Pop();  // more pops than pushes change nothing
  EXPECT_EQ(g_Profiler.callCount, 0);
}

TEST_F(ProfilerTest, ResetKeepsOnlyAFreshRoot) {
  Start(false);
  Profiler_FrameStart();
  Profiler_Push(PROFILER_KIND_BUILTIN, 1);
  Profiler_Pop();
  Profiler_FrameEnd();
  Profiler_Reset();
  EXPECT_EQ(g_Profiler.nodeCount, 1);
  EXPECT_EQ(Node(0).first_child, -1);
  EXPECT_EQ(g_Profiler.frameCount, 0);
  EXPECT_EQ(g_Profiler.frameTotal, 0u);
}

TEST_F(ProfilerTest, DumpModeDumpsOnceTheIntervalHasPassed) {
  char* path = static_cast<char*>(MM_Alloc(8));
  Profiler_Setup(path, 5, false, 0, 0);
  g_ProfilerDump = CountDump;
  EXPECT_TRUE(g_Profiler.enabled);
  const int64_t second = 1000000;
  for (int64_t at : {int64_t(1000), 4 * second, 5 * second, 5 * second + 1001, 6 * second}) {
    g_time = at;
    Profiler_FrameStart();
    Profiler_FrameEnd();
  }
  // The first frame only sets the mark; more than five seconds after it one
  // dump falls due.
  EXPECT_EQ(g_dumps, 1);
  EXPECT_EQ(g_Profiler.lastDumpTime, 5 * second + 1001);
}

TEST_F(ProfilerTest, StageNames) {
  EXPECT_STREQ(ProfilerStage_Name(PROFILER_DO_A_STEP), "DoAStep");
  EXPECT_STREQ(ProfilerStage_Name(PROFILER_END_FRAME), "End_Frame");
  EXPECT_STREQ(ProfilerStage_Name(14), "GraphicsFlush");
  EXPECT_EQ(ProfilerStage_Name(27), nullptr);
}

}  // namespace
