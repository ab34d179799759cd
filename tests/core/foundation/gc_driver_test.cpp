/*
 * Tests the collector's driver: when GC_CollectGenerations runs, how the next top generation is
 * chosen from survivor counts, ratios and traversal times, the hand-off of freeing to a thread,
 * and shutdown. Test objects are structs linked through member kIdNext, and a chain is rooted by
 * adding its head to generation 0's remembered set. FakeClock replaces real time, so budget checks
 * come out the way a test chooses. Every test starts and ends with Reset, which stops the thread,
 * frees every object and restores the driver's settings and counters, so no test inherits
 * another's objects.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/structs/js_globals.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

// Member ids used only here, one for links and one for a shared string.
constexpr int32_t kIdNext = 100300;
constexpr int32_t kIdText = 100301;

// Current fake time in clock units and the amount each reading adds; a step of 0 makes time stand
// still.
int64_t g_now = 0;
int64_t g_step = 0;
// Advances by g_step at every reading.
int64_t FakeClock() { return g_now += g_step; }

// length structs, each holding the next; the head is a gen-0 root.
KKObjectBase* RootedChain(int32_t length) {
  KKObjectBase* head = NewStruct();
  KKObjectBase* at = head;
  for (int32_t i = 1; i < length; ++i) {
    KKObjectBase* next = NewStruct();
    Link(at, kIdNext, next);
    at = next;
  }
  // Only the head is a root; every other struct survives only through its link, so a collection
  // touches exactly length objects.
  g_GCGenerations[0].AddToSet(head);
  return head;
}

// Garbage that shares a string with the test, so its release is visible.
KKObjectBase* GarbageHolding(RValue* text) {
  KKObjectBase* garbage = NewStruct();
  // The copy raises the string's count, so the count falls again only once the garbage's members
  // are released.
  RValue_Copy(garbage->GetMemberSlotForWrite(kIdText), text);
  return garbage;
}

void WaitUntilCaughtUp() {
  // The wait is capped at 20 seconds, so a stuck thread fails the test instead of hanging it.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!GC_ThreadCaughtUp() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
  ASSERT_TRUE(GC_ThreadCaughtUp());
}

class GcDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  static void Reset() {
    // The thread is stopped first, so nothing frees concurrently while the state below is
    // rewritten.
    GC_StopThread();
    GC_Shutdown();
    GC_SetThreadedFreeing(false);
    GC_SetHeadless(false);
    GC_SetEnabled(true);
    GC_SetNewObjectGeneration(0);
    GC_SetClock(nullptr);
    GC_SetTargetFrameTime(100);
    g_GC.in_progress = false;
    g_GC.collect_requested = false;
    g_GC.last_listed_count = -1;
    g_GC.growth = 0.0;
    for (GCGeneration& g : g_GCGenerations) {
      g.remembered.Init(16);
      g.root_count = 0;
    }
    // With every set emptied just above, a forced collection up to generation 4 frees everything.
    // The generation records and pools are then cleared, so new objects start fresh.
    GC_CollectCore(4, 0, true);
    GC_ResetGenerations();
    KKObjectBase_FreePools();
    g_now = 0;
    g_step = 0;
  }
};

TEST_F(GcDriverTest, DisabledWithoutARequestDoesNothing) {
  GC_SetEnabled(false);
  KKObjectBase* garbage = NewStruct();
  GC_CollectGenerations(-1);
  // Disabled with no request, the call does nothing: no frame is counted and no collection is left
  // in progress.
  EXPECT_TRUE(Listed(garbage));
  EXPECT_EQ(g_GC.gc_frame, 0);
  EXPECT_FALSE(g_GC.collected_this_frame);
  EXPECT_FALSE(g_GC.in_progress);

  // Headless mode also reports the collector as disabled, and GC_Collect then leaves the garbage
  // listed.
  GC_SetHeadless(true);
  EXPECT_FALSE(GC_IsEnabled());
  GC_Collect();
  EXPECT_TRUE(Listed(garbage));
}

TEST_F(GcDriverTest, ARequestRunsAFullCollectionOfGenerationsZeroToThreeEvenWhenDisabled) {
  GC_SetClock(FakeClock);
  g_step = 1000;  // every budget check is past the deadline
  RootedChain(100);
  GC_SetNewObjectGeneration(3);
  KKObjectBase* old_garbage = NewStruct();
  GC_SetNewObjectGeneration(0);
  KKObjectBase* young_garbage = NewStruct();

  // An automatic collection runs out of time while marking.
  GC_CollectGenerations(-1);
  // Marking is still unfinished, so no frame has been counted.
  ASSERT_TRUE(g_GC.in_progress);
  EXPECT_EQ(g_GC.gc_frame, 0);

  GC_SetEnabled(false);
  g_GC.collect_requested = true;
  g_GC.next_top_generation = 3;
  // The request runs even while disabled and finishes in this call despite the clock. It reaches
  // generation 3, so the old garbage goes too.
  GC_CollectGenerations(-1);
  EXPECT_FALSE(g_GC.in_progress);
  EXPECT_TRUE(g_GC.collected_this_frame);
  EXPECT_FALSE(g_GC.collect_requested);
  EXPECT_EQ(g_GC.last_top_generation, 3);
  EXPECT_EQ(g_GC.gc_frame, 1);
  EXPECT_FALSE(Listed(old_garbage));
  EXPECT_FALSE(Listed(young_garbage));

  // With the request cleared and collection disabled, a further call counts no frame.
  GC_CollectGenerations(-1);
  EXPECT_EQ(g_GC.gc_frame, 1);
}

TEST_F(GcDriverTest, ACheapGenerationZeroCollectionIsFollowedByAnother) {
  GC_SetClock(FakeClock);
  // A huge frame target keeps the budget from cutting marking short, so each call completes.
  GC_SetTargetFrameTime(1000000000);
  struct Case {
    int32_t touched;
    int64_t clock_step;
    int32_t next;
  } cases[] = {{200, 0, 0}, {201, 0, 1}, {200, 1000, 1}};
  for (const Case& c : cases) {
    // Reset restores the real clock and default target, so both are set again for each case.
    Reset();
    GC_SetClock(FakeClock);
    GC_SetTargetFrameTime(1000000000);
    g_step = c.clock_step;
    RootedChain(c.touched);
    GC_CollectGenerations(-1);
    ASSERT_FALSE(g_GC.in_progress);
    EXPECT_EQ(g_GCGenerations[0].touched, c.touched);
    EXPECT_EQ(g_GC.last_top_generation, 0);
    EXPECT_EQ(g_GC.next_top_generation, c.next) << c.touched << " " << c.clock_step;
  }
}

TEST_F(GcDriverTest, NextTopGenerationFollowsSurvivalRatioAndTraversalCost) {
  // The cases give these outcomes. Survivors more than three times the reference (901 against 300)
  // escalate one generation. A collected share of 120/300 escalates when the ratio is 1.0 but not
  // at 0.5, and both ratios are scaled by 1.1. A ratio of zero from generation 1 goes to 2.
  // Traversal of 700 against 300 below goes to 3, while 600 stays at 0. Starting from 3 or 4, the
  // result is capped at 3.
  struct Case {
    const char* what;
    int32_t f;
    int32_t touched_at_reference, collected_at_reference, touched, collected;
    float ratio;
    int64_t traversal, traversal_below;
    int32_t next;
    float ratio_after;
  } cases[] = {
      {"no reference", 0, 0, 0, 5000, 0, 4096.0f, 9000, 0, 0, 4096.0f},
      {"cheap", 0, 100, 0, 200, 0, 4096.0f, 500, 0, 0, 4096.0f},
      {"survivors tripled", 0, 300, 0, 901, 0, 4096.0f, 0, 0, 1, 4096.0f},
      {"ratio zero", 1, 300, 0, 300, 0, 0.0f, 0, 0, 2, 0.0f},
      {"collected share fell", 0, 300, 0, 300, 120, 1.0f, 0, 0, 1, 1.1f},
      {"collected share held", 0, 300, 0, 300, 120, 0.5f, 0, 0, 0, 0.55f},
      {"traversal doubled", 2, 300, 0, 300, 120, 0.5f, 700, 300, 3, 0.55f},
      {"traversal steady", 2, 300, 0, 300, 120, 0.5f, 600, 300, 0, 0.55f},
      {"from three stays at three", 3, 300, 0, 901, 0, 4096.0f, 0, 0, 3, 4096.0f},
      {"three without growth", 3, 300, 0, 300, 0, 0.0f, 9000, 100, 0, 0.0f},
      {"from four", 4, 300, 0, 901, 0, 4096.0f, 0, 0, 3, 4096.0f},
  };
  for (const Case& c : cases) {
    // Every generation is reset so counts from the previous case cannot sway this one.
    for (GCGeneration& g : g_GCGenerations) g.Reset();
    GCGeneration& gen = g_GCGenerations[c.f];
    gen.touched_at_reference = c.touched_at_reference;
    gen.collected_at_reference = c.collected_at_reference;
    gen.touched = c.touched;
    gen.collected = c.collected;
    gen.ratio = c.ratio;
    gen.traversal_time = c.traversal;
    // The generation below's traversal time is what this generation's time is compared against.
    if (c.f > 0) g_GCGenerations[c.f - 1].traversal_time = c.traversal_below;
    // A distinct count for generation 3, so the check below can see it become the reference.
    if (c.f == 4) g_GCGenerations[3].touched = 777;
    EXPECT_EQ(GC_ChooseNextTopGeneration(c.f), c.next) << c.what;
    EXPECT_FLOAT_EQ(gen.ratio, c.ratio_after) << c.what;
    // Capping at 3 makes generation 3's last count its reference.
    if (c.f >= 3 && c.next == 3) {
      EXPECT_EQ(g_GCGenerations[3].touched_at_reference, g_GCGenerations[3].touched) << c.what;
    }
  }
}

// A higher collection moves every survivor up and leaves generation 0
// empty; its next collection touches nothing and cannot be the reference,
// or generation 0 would never escalate again and what older containers once
// held would stay its roots.
TEST_F(GcDriverTest, AGenerationLeftEmptyByAHigherCollectionEscalatesAgain) {
  GC_SetClock(FakeClock);
  GC_SetTargetFrameTime(1000000000);
  RootedChain(10);
  GC_CollectGenerations(0);
  GC_CollectGenerations(3);
  GC_CollectGenerations(0);
  // The setup really left generation 0 empty and not escalating.
  ASSERT_EQ(g_GCGenerations[0].touched, 0);
  ASSERT_EQ(g_GC.next_top_generation, 0);

  RootedChain(300);
  GC_CollectGenerations(-1);
  ASSERT_FALSE(g_GC.in_progress);
  EXPECT_EQ(g_GC.last_top_generation, 0);
  // The 300-object collection becomes the reference instead of the empty one before it, and the
  // next collection escalates.
  EXPECT_EQ(g_GCGenerations[0].touched_at_reference, 300);
  EXPECT_EQ(g_GC.next_top_generation, 1);
}

TEST_F(GcDriverTest, TheThreadFreesAfterTheHandShakeAndGCCollectWaitsForIt) {
  GC_SetThreadedFreeing(true);
  GC_StartThread();
  RootedChain(3);
  RValue text;
  RValue_InitString(&text, "shared");
  KKObjectBase* garbage = GarbageHolding(&text);
  // One reference belongs to the test and one to the garbage's member.
  ASSERT_EQ(text.str->ref_count, 2);

  // The garbage leaves the object list at once; its freeing is handed to the thread.
  GC_CollectGenerations(0);
  EXPECT_FALSE(Listed(garbage));
  WaitUntilCaughtUp();
  // The thread has freed the struct; its string and its return to the pool
  // wait for the main thread.
  EXPECT_EQ(text.str->ref_count, 2);
  // The freed struct waits at the head of the struct free list until the main thread returns it.
  EXPECT_EQ(g_GCFreeContext.freed_head[OBJECT_KIND_STRUCT], garbage);

  GC_CollectGenerations(-1);  // next frame: hand-shake, then the pending work
  EXPECT_TRUE(g_GC.collected_this_frame);
  EXPECT_EQ(text.str->ref_count, 1);
  // The returned cell is the first one the next struct takes.
  EXPECT_EQ(NewStruct(), garbage);

  GarbageHolding(&text);
  GarbageHolding(&text);
  ASSERT_EQ(text.str->ref_count, 3);
  // GC_Collect waits for the thread and makes the pending releases before returning, so both
  // copies are gone; it leaves collection enabled.
  GC_Collect();
  EXPECT_EQ(text.str->ref_count, 1);
  EXPECT_TRUE(GC_IsEnabled());
  RValue_Free(&text);
}

// With nothing handed to it the thread sleeps: the process uses next to no
// processor while the test waits; a batch handed over then wakes it.
TEST_F(GcDriverTest, AnIdleThreadSleepsUntilHandedABatch) {
  GC_SetThreadedFreeing(true);
  GC_StartThread();
  // The first sleep gives the thread time to start and go idle before processor time is measured.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::clock_t before = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Less than 10 ms of processor time over 300 ms of wall time.
  EXPECT_LT(double(std::clock() - before) / CLOCKS_PER_SEC, 0.01);
  RootedChain(1);
  KKObjectBase* garbage = NewStruct();
  GC_CollectGenerations(0);
  EXPECT_FALSE(Listed(garbage));
  WaitUntilCaughtUp();
  EXPECT_EQ(g_GCFreeContext.freed_head[OBJECT_KIND_STRUCT], garbage);
}

class GcDriverSurvivorTest : public GcDriverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GcDriverSurvivorTest, FullCollectionKeepsTheSameSurvivorsWithAndWithoutTheThread) {
  // True runs the same collection with the freeing thread.
  bool threaded = GetParam();
  GC_SetThreadedFreeing(threaded);
  if (threaded) GC_StartThread();

  GC_SetNewObjectGeneration(4);
  KKObjectBase* root = NewStruct();
  GC_SetNewObjectGeneration(0);
  // The root sits in generation 4 and in its own set, so a full collection treats it as a root.
  g_GCGenerations[4].AddToSet(root);
  KKObjectBase* kept = NewStruct();
  KKObjectBase* kept_deep = NewStruct();
  Link(root, kIdNext, kept);
  Link(kept, kIdNext, kept_deep);
  std::vector<KKObjectBase*> garbage;
  for (int32_t i = 0; i < 40; ++i) garbage.push_back(NewStruct());
  for (int32_t i = 0; i + 1 < 40; ++i) Link(garbage[i], kIdNext, garbage[i + 1]);
  Link(garbage.back(), kIdNext, kept);  // garbage may point at live objects

  GC_Collect();
  EXPECT_TRUE(Listed(root));
  EXPECT_TRUE(Listed(kept));
  EXPECT_TRUE(Listed(kept_deep));
  for (KKObjectBase* g : garbage) EXPECT_FALSE(Listed(g));
  // Only the three reachable structs remain, and the thread has nothing left to free.
  EXPECT_EQ(g_GCObjectList.count, 3);
  EXPECT_TRUE(GC_ThreadCaughtUp());
  EXPECT_EQ(g_GCThreadList.count, 0);
}

// Runs the test once without the thread and once with it.
INSTANTIATE_TEST_SUITE_P(DirectAndThreaded, GcDriverSurvivorTest, ::testing::Bool());

// The end of a run: shutdown drops the roots, a full collection takes
// everything, and the generation records start afresh.
TEST_F(GcDriverTest, ShutdownCollectAndResetLeaveNothing) {
  GC_SetNewObjectGeneration(4);
  KKObjectBase* global = NewStruct();
  auto* container = new GCObjectContainer();
  GC_SetNewObjectGeneration(0);
  g_JSGlobalObject = global;
  g_pObjectContainer = container;
  g_GCGenerations[4].AddToSet(global);
  Link(global, kIdNext, container);
  KKObjectBase* permanent = NewStruct();
  // The permanent struct is held by the object container, which the global links to.
  GC_AddGlobalRoot(permanent);
  GC_Collect();
  ASSERT_TRUE(Listed(permanent));
  ASSERT_EQ(g_GC.gc_frame, 1);

  GC_Shutdown();
  // Shutdown clears both globals, so nothing roots the permanent struct any longer.
  EXPECT_EQ(g_JSGlobalObject, nullptr);
  EXPECT_EQ(g_pObjectContainer, nullptr);
  GC_Collect();
  EXPECT_EQ(g_GCObjectList.count, 0);

  GC_ResetGenerations();
  EXPECT_EQ(g_GC.gc_frame, 0);
  EXPECT_EQ(g_GC.next_top_generation, 0);
  for (const GCGeneration& g : g_GCGenerations) {
    EXPECT_EQ(g.last_collection_frame, -1);
    EXPECT_EQ(g.touched, 0);
    EXPECT_EQ(g.remembered.Count(), 0);
    EXPECT_EQ(g.highest_index, -1);
  }
}

}  // namespace
