// The collector's per-frame driver (which generations to collect, when to
// resume, when to escalate), the full collection, reset and shutdown, and
// "GC Thread", which frees what the sweep handed to it while the main
// thread goes on with the next frame.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "runner/base/mutex.h"
#include "runner/base/thread.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/kk_object.h"

namespace {

// Where the layers above keep their one-of-a-kind objects (prototypes and
// the like), registered once; shutdown drops each.
constexpr int32_t kMaxPermanent = 64;
KKObjectBase** g_permanent[kMaxPermanent];
int32_t g_permanent_count = 0;

constexpr int32_t kShrinkMinCapacity = 16;
constexpr int32_t kShrinkFactor = 16;
constexpr int32_t kCheapTouched = 200;
constexpr int64_t kCheapTraversal = 500;
constexpr double kSurvivorGrowth = 2.0;
constexpr double kCollectedRatioLimit = 4.0;
constexpr double kRatioDrop = 0.5;
constexpr float kRatioStep = 1.1f;
constexpr double kTraversalGrowth = 2.0;
constexpr int32_t kHighestAutomaticGeneration = 3;

bool g_headless = false;
ThreadObject* g_thread = nullptr;

// The thread writes its busy time while the main thread may read it.
std::atomic_ref<int64_t> ThreadBusyTime() { return std::atomic_ref<int64_t>(g_GC.thread_busy_time); }

bool ThreadRunning() { return g_thread != nullptr && g_thread->running.load(); }

// Raised with every batch handed over and with the stop request: the thread
// sleeps on it while it has nothing to free.
std::atomic<uint32_t> g_thread_wake{0};

void WakeThread() {
  g_thread_wake.fetch_add(1, std::memory_order_release);
  g_thread_wake.notify_one();
}

// Until every batch handed out is freed. Without a running thread (not
// started yet, failed to start, or stopped) nobody else would ever finish
// the batch, so the main thread does it.
void WaitForThread() {
  // The counter is read before it is compared, so a batch finished in
  // between ends the sleep instead of being slept through.
  for (int32_t seen = g_GCThreadFrame.load(std::memory_order_acquire);
       seen < g_GCMainFrame.load(std::memory_order_relaxed);
       seen = g_GCThreadFrame.load(std::memory_order_acquire)) {
    if (ThreadRunning()) {
      GC_AwaitThreadFrame(seen);
    } else {
      GC_ThreadFreeBatch();
    }
  }
}

// A batch handed over while the thread frees another is taken up as soon as
// that one is done; a stop request is acted on once nothing is left.
int GC_ThreadMain(ThreadObject* thread) {
  for (;;) {
    const uint32_t seen = g_thread_wake.load(std::memory_order_acquire);
    const int64_t start = Timing_Time();
    if (GC_ThreadFreeBatch()) {
      ThreadBusyTime().store(Timing_Time() - start, std::memory_order_relaxed);
      continue;
    }
    if (thread->stop.load()) return 0;
    g_thread_wake.wait(seen, std::memory_order_acquire);
  }
}

// Remembered sets below the collected generation that fell below a
// sixteenth full give their memory back.
void ShrinkRememberedSets(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    PointerMap& set = g_GCGenerations[i].remembered;
    if (set.Capacity() > kShrinkMinCapacity && set.Count() * kShrinkFactor < set.Capacity()) {
      set.Shrink();
    }
  }
}

}  // namespace

int32_t GC_ChooseNextTopGeneration(int32_t f) {
  GCGeneration& gen = g_GCGenerations[f];
  if (gen.touched_at_reference == 0) return 0;
  if (gen.touched <= kCheapTouched && gen.traversal_time <= kCheapTraversal) return 0;

  // Survivors against the reference collection of this generation.
  int32_t reference_survivors = gen.touched_at_reference - gen.collected_at_reference;
  double growth =
      reference_survivors < 1 ? 0.0 : double(gen.touched - gen.collected) / reference_survivors;
  bool escalate = growth > kSurvivorGrowth;
  if (!escalate && f <= 2 && gen.touched >= 1) {
    float r = gen.ratio;
    if (r == 0.0f) {
      escalate = true;
    } else if (r > 0.0f) {
      double collected_share = double(gen.collected) / gen.touched;
      escalate = collected_share < kCollectedRatioLimit && collected_share / r < kRatioDrop;
      gen.ratio = r * kRatioStep;
    }
  }
  if (!escalate && (f == 1 || f == 2)) {
    int64_t below = g_GCGenerations[f - 1].traversal_time;
    if (below > 0 && double(gen.traversal_time) / double(below) > kTraversalGrowth) escalate = true;
  }
  if (!escalate) return 0;
  if (f + 1 > kHighestAutomaticGeneration) {
    GCGeneration& top = g_GCGenerations[kHighestAutomaticGeneration];
    top.touched_at_reference = top.touched;
    return kHighestAutomaticGeneration;
  }
  return f + 1;
}

void GC_CollectGenerations(int32_t requested) {
  g_GC.collected_this_frame = false;
  // Between frames no array chain is in progress: the element references
  // go every frame, also while collection is off.
  Array_ForgetReferences();
  if (!GC_GENERATIONAL) return;
  if (!g_GC.enabled && !g_GC.collect_requested) return;
  if (!ThreadRunning()) WaitForThread();

  bool forced = g_GC.collect_requested || requested >= 0;
  // A requested collection starts afresh and runs to the end.
  if (forced) g_GC.in_progress = false;
  bool resuming = g_GC.in_progress;
  g_GC.collect_requested = false;
  int32_t n = g_GC.top_generation;
  if (!resuming) {
    n = requested >= 0 ? requested : g_GC.next_top_generation;
    if (n >= GC_GENERATION_COUNT) return;
    ShrinkRememberedSets(n);
  }
  GC_CollectCore(n, g_GC.gc_frame, forced);
  if (g_GC.in_progress) return;

  g_GC.last_top_generation = n;
  g_GC.next_top_generation = GC_ChooseNextTopGeneration(n);
  ++g_GC.gc_frame;
}

void GC_Collect() {
  if (!GC_GENERATIONAL || g_headless) return;
  bool enabled = g_GC.enabled;
  g_GC.enabled = true;
  GC_CollectGenerations(GC_GENERATION_COUNT - 1);
  if (g_GC.threaded) {
    WaitForThread();
    GC_FreePending();
  }
  g_GC.enabled = enabled;
}

void GC_ResetGenerations() {
  WaitForThread();
  GC_FreePending();
  g_GC.next_top_generation = 0;
  g_GC.gc_frame = 0;
  for (GCGeneration& gen : g_GCGenerations) gen.Reset();
}

void GC_Shutdown() {
  WaitForThread();
  GC_FreePending();
  if (g_JSGlobalObject != nullptr) GC_ForgetObject(g_JSGlobalObject);
  // Nothing but these names keeps the permanent objects alive any more: the
  // next full collection frees them.
  g_JSGlobalObject = nullptr;
  g_JSGlobalScope = nullptr;
  g_pObjectContainer = nullptr;
  for (int32_t i = 0; i < g_permanent_count; ++i) *g_permanent[i] = nullptr;
}

void GC_AddPermanentObject(KKObjectBase** holder) {
  for (int32_t i = 0; i < g_permanent_count; ++i) {
    if (g_permanent[i] == holder) return;
  }
  if (g_permanent_count == kMaxPermanent) {
    // A fixed table: growing it is a change to the code, not to a game.
    std::abort();
  }
  g_permanent[g_permanent_count++] = holder;
}

void GC_StartThread() {
  if (g_thread != nullptr) return;
  g_thread = new ThreadObject();
  ThreadObject_Init(g_thread);
  Thread_Start(g_thread, GC_ThreadMain, nullptr, "GC Thread", 1);
}

void GC_StopThread() {
  if (g_thread == nullptr) return;
  {
    MutexGuard lock(g_thread->term_mutex);
    g_thread->stop.store(true);
  }
  WakeThread();
  Thread_Join(g_thread);
  Mutex_Destroy(g_thread->term_mutex);
  delete g_thread->term_mutex;
  delete g_thread;
  g_thread = nullptr;
}

void GC_SetHeadless(bool headless) {
  g_headless = headless;
  if (headless) g_GC.enabled = false;
}

bool GC_IsHeadless() { return g_headless; }

int64_t GC_GetThreadBusyTime() { return ThreadBusyTime().load(std::memory_order_relaxed); }

void GC_HandBatchToThread() {
  g_GCMainFrame.fetch_add(1, std::memory_order_release);
  WakeThread();
}
