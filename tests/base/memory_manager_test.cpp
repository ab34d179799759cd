#include "runner/base/memory_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runner/base/bucket.h"

namespace {

void* Alloc(uint64_t size, bool zero = true) { return MemoryManager::Alloc(size, __FILE__, __LINE__, zero); }

// Switches the pools on and gives every size class a page, so that the
// tracked-byte total below moves only with the blocks a test makes.
void WarmPools() {
  MemoryManager::EnablePools();
  for (uint64_t size : {8, 16, 32, 64, 128, 256, 512, 16384}) MemoryManager::Free(Alloc(size));
}

// Must run before anything in this process switches the pools on: ctest runs
// every test in a process of its own, and the one-process runs leave out
// suites named "Alone".
TEST(MemoryManagerAlone, BlocksFromBeforeThePoolsAreFreedAfterwards) {
  void* early = Alloc(24);
  ASSERT_TRUE(MemoryManager::IsAllocated(early)) << "pools were already on";
  int64_t before = MemoryManager::TrackedBytes();
  MemoryManager::EnablePools();
  MemoryManager::Free(early);
  EXPECT_EQ(MemoryManager::TrackedBytes(), before - 24);
}

TEST(MemoryManager, SizesGoToTheirPoolOrTheSystemHeap) {
  WarmPools();
  struct Case {
    uint64_t size;
    bool tracked;
  } cases[] = {{1, false},    {8, false},      {9, false},    {512, false},
               {513, true},   {16383, true},   {16384, false}, {16385, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    int64_t tracked_before = MemoryManager::TrackedBytes();
    void* p = Alloc(c.size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemoryManager::IsAllocated(p), c.tracked);
    EXPECT_EQ(MemoryManager::TrackedBytes() - tracked_before, c.tracked ? int64_t(c.size) : 0);
    std::memset(p, 0xAB, c.size);  // the whole request is usable
    MemoryManager::Free(p);
    EXPECT_EQ(MemoryManager::TrackedBytes(), tracked_before);
  }
}

TEST(MemoryManager, ZeroSizesGiveNull) {
  EXPECT_EQ(Alloc(0), nullptr);
  EXPECT_EQ(MemoryManager::AllocAligned(0, 128, __FILE__, __LINE__, true), nullptr);
  MemoryManager::Free(nullptr);
}

TEST(MemoryManager, CellsAreZeroedOnlyWhenAsked) {
  WarmPools();
  auto* p = static_cast<uint8_t*>(Alloc(40, false));
  std::memset(p, 0xCD, 40);
  MemoryManager::Free(p);
  auto* q = static_cast<uint8_t*>(Alloc(40, true));
  ASSERT_EQ(p, q);  // the freed cell is the first one handed out again
  for (int i = 0; i < 40; ++i) ASSERT_EQ(q[i], 0) << i;
  // Not asked: the cell comes back as it was left, but for its first word,
  // which held the free list's link.
  std::memset(q, 0xCD, 40);
  MemoryManager::Free(q);
  auto* r = static_cast<uint8_t*>(Alloc(40, false));
  ASSERT_EQ(r, q);
  for (int i = 8; i < 40; ++i) ASSERT_EQ(r[i], 0xCD) << i;
  MemoryManager::Free(r);
}

TEST(MemoryManager, FreeingACellParksItInItsPool) {
  WarmPools();
  void* p = Alloc(100);
  uint64_t parked = MemoryManager::BucketBytes();
  MemoryManager::Free(p);
  EXPECT_EQ(MemoryManager::BucketBytes(), parked + 128);
}

TEST(MemoryManager, ReallocGrowsOnlyPastTheCapacity) {
  WarmPools();
  auto* p = static_cast<uint8_t*>(Alloc(100));
  std::memset(p, 0x5A, 128);  // the cell holds 128 bytes
  EXPECT_EQ(MemoryManager::ReAlloc(p, 120, __FILE__, __LINE__), p);
  EXPECT_EQ(MemoryManager::ReAlloc(p, 50, __FILE__, __LINE__), p);
  EXPECT_EQ(MemoryManager::ReAlloc(p, 0, __FILE__, __LINE__), p);

  auto* q = static_cast<uint8_t*>(MemoryManager::ReAlloc(p, 200, __FILE__, __LINE__));
  ASSERT_NE(q, p);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(q[i], 0x5A) << i;
  for (int i = 128; i < 200; ++i) ASSERT_EQ(q[i], 0) << i;

  // Tracked blocks grow the same way and keep their bytes.
  auto* big = static_cast<uint8_t*>(MemoryManager::ReAlloc(q, 5000, __FILE__, __LINE__));
  EXPECT_TRUE(MemoryManager::IsAllocated(big));
  for (int i = 0; i < 128; ++i) ASSERT_EQ(big[i], 0x5A) << i;
  for (int i = 128; i < 5000; ++i) ASSERT_EQ(big[i], 0) << i;
  MemoryManager::Free(big);
}

TEST(MemoryManager, ReallocOfNullAllocatesZeroed) {
  auto* p = static_cast<uint8_t*>(MemoryManager::ReAlloc(nullptr, 700, __FILE__, __LINE__));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(p[i], 0);
  MemoryManager::Free(p);
}

TEST(MemoryManager, AlignedBlocksAreRecognisedAndFreed) {
  WarmPools();
  int64_t before = MemoryManager::TrackedBytes();
  std::vector<void*> blocks;
  for (uint64_t size : {1, 100, 300, 800, 5000}) {
    void* p = MemoryManager::AllocAligned(size, 128, __FILE__, __LINE__, true);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u) << size;
    std::memset(p, 1, size);
    blocks.push_back(p);
  }
  // The tracked ones (800 and 5000 bytes) are seen through the marker.
  EXPECT_TRUE(MemoryManager::IsAllocated(blocks[3]));
  EXPECT_TRUE(MemoryManager::IsAllocated(blocks[4]));
  auto* grown = static_cast<uint8_t*>(MemoryManager::ReAlloc(blocks[4], 9000, __FILE__, __LINE__));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 128, 0u);
  EXPECT_EQ(grown[4999], 1);
  blocks[4] = grown;
  for (void* p : blocks) MemoryManager::Free(p);
  EXPECT_EQ(MemoryManager::TrackedBytes(), before);
}

TEST(MemoryManager, IsAllocatedKnowsTrackedBlocksOnly) {
  WarmPools();
  void* big = Alloc(800);
  void* small = Alloc(16);
  EXPECT_TRUE(MemoryManager::IsAllocated(big));
  EXPECT_FALSE(MemoryManager::IsAllocated(small));
  EXPECT_FALSE(MemoryManager::IsAllocated(nullptr));
  MemoryManager::Free(big);
  MemoryManager::Free(small);
}

std::string g_failure_text;
void RecordFailure(const char* text, bool) { g_failure_text = text; }

TEST(MemoryManager, FailureReachesTheCallback) {
  g_MemoryFailureCallback = RecordFailure;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Alloc(uint64_t(1) << 40), nullptr);
  std::string dumped = testing::internal::GetCapturedStdout();
  g_MemoryFailureCallback = nullptr;
  EXPECT_EQ(g_failure_text, "Memory allocation failed: Attempting to allocate 1099511627776 bytes\n");
  EXPECT_EQ(dumped.rfind("Total memory used = ", 0), 0u) << dumped;
}

TEST(MemoryManager, DumpMemoryPrintsTheTotalTwice) {
  void* p = Alloc(1000);
  testing::internal::CaptureStdout();
  long total = long(MemoryManager::TrackedBytes());
  MemoryManager::DumpMemory();
  std::string text = testing::internal::GetCapturedStdout();
  char expected[128];
  std::snprintf(expected, sizeof expected, "Total memory used = %ld(0x%08lx) bytes\n", total,
                static_cast<unsigned long>(total));
  EXPECT_EQ(text, expected);
  MemoryManager::Free(p);
}

TEST(MemoryManagerDeathTest, ReallocOfAForeignBlockStops) {
  std::vector<uint8_t> foreign(64, 0);
  // The debug console writes to standard output; the death test reads
  // standard error.
  EXPECT_EXIT(
      {
        std::freopen("/dev/stderr", "w", stdout);
        MemoryManager::ReAlloc(foreign.data() + 32, 100, __FILE__, __LINE__);
      },
      testing::KilledBySignal(SIGABRT), "Why are we reallocing a block that we didn't alloc\\?!");
}

TEST(MemoryManager, ThreadsShareThePoolsSafely) {
  WarmPools();
  auto work = [](unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::pair<uint8_t*, uint32_t>> live;
    for (int i = 0; i < 20000; ++i) {
      if (live.size() < 64 && random() % 3 != 0) {
        uint32_t size = 1 + random() % 1024;
        auto* p = static_cast<uint8_t*>(Alloc(size, false));
        std::memset(p, int(seed), size);
        live.emplace_back(p, size);
      } else if (!live.empty()) {
        auto [p, size] = live.back();
        live.pop_back();
        for (uint32_t k = 0; k < size; ++k) ASSERT_EQ(p[k], uint8_t(seed));
        MemoryManager::Free(p);
      }
    }
    for (auto& [p, size] : live) MemoryManager::Free(p);
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t <= 4; ++t) threads.emplace_back(work, t);
  for (auto& thread : threads) thread.join();
}

// Cells a thread has parked count as free while it runs, and go back to the
// pools when it ends, wherever they were allocated.
TEST(MemoryManager, ParkedCellsCountAsFreeAndReturnWhenTheirThreadEnds) {
  WarmPools();
  const uint64_t before = MemoryManager::BucketBytes();
  std::vector<void*> cells;
  for (int i = 0; i < 1000; ++i) cells.push_back(Alloc(i % 2 == 0 ? 24 : 200));
  const uint64_t taken = 500 * 32 + 500 * 256;
  EXPECT_EQ(MemoryManager::BucketBytes(), before - taken);

  {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&cells, t] {
        for (size_t i = size_t(t); i < cells.size(); i += 4) MemoryManager::Free(cells[i]);
      });
    }
    for (auto& thread : threads) thread.join();
  }
  EXPECT_EQ(MemoryManager::BucketBytes(), before);

  // The holder thread's own start-up state is live while it runs: measure
  // against a total taken once it has started.
  std::atomic<int> step{0};
  auto wait_for = [&step](int value) {
    while (step != value) std::this_thread::yield();
  };
  std::thread holder([&step, &wait_for] {
    step = 1;
    wait_for(2);
    void* held[5];
    for (void*& p : held) p = Alloc(64);
    step = 3;
    wait_for(4);
    for (void* p : held) MemoryManager::Free(p);
  });
  wait_for(1);
  const uint64_t running = MemoryManager::BucketBytes();
  step = 2;
  wait_for(3);
  EXPECT_EQ(MemoryManager::BucketBytes(), running - 5 * 64);
  step = 4;
  holder.join();
  EXPECT_EQ(MemoryManager::BucketBytes(), before);
}

// Cells go from the thread that allocated them to the one that frees them,
// through that thread's cache and its pool's stacked batches, and back out,
// also one at a time to requests that pass the caches (aligned blocks). No
// cell may be lost from the totals or handed out twice.
TEST(MemoryManager, CellsCrossingThreadsAreNeitherLostNorSharedTwice) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  const uint32_t sizes[] = {8, 24, 200, 500, 16384};
  // Pages (tracked blocks themselves) made first, with room for what every
  // thread parks (a few of the biggest cells, up to some thousand of the
  // others), so that the totals below move only with the cells.
  WarmPools();
  for (uint32_t size : sizes) {
    std::vector<void*> warm;
    const int parked = size == 16384 ? 8 : 1200;
    for (int i = 0; i < (kThreads + 1) * (kPerThread / int(std::size(sizes)) + parked); ++i) {
      warm.push_back(Alloc(size, false));
    }
    for (void* p : warm) MemoryManager::Free(p);
  }
  auto stamp = [](int thread, int i) { return uint8_t(thread * 31 + i); };
  std::vector<std::vector<std::pair<uint8_t*, uint32_t>>> made(kThreads);
  for (auto& list : made) list.reserve(kPerThread);
  std::vector<void*> blocks;  // of the second part
  blocks.reserve(10000);
  const uint64_t parked_before = MemoryManager::BucketBytes();
  const int64_t tracked_before = MemoryManager::TrackedBytes();
  {
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
      producers.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i) {
          uint32_t size = sizes[size_t(i) % std::size(sizes)];
          auto* p = static_cast<uint8_t*>(Alloc(size, false));
          std::memset(p, stamp(t, i), size);
          made[size_t(t)].emplace_back(p, size);
        }
      });
    }
    for (auto& thread : producers) thread.join();
  }
  {
    std::vector<std::thread> consumers;
    for (int t = 0; t < kThreads; ++t) {
      consumers.emplace_back([&, t] {
        const int from = (t + 1) % kThreads;
        int i = 0;
        for (auto [p, size] : made[size_t(from)]) {
          ASSERT_EQ(p[0], stamp(from, i)) << size;
          ASSERT_EQ(p[size - 1], stamp(from, i)) << size;
          MemoryManager::Free(p);
          ++i;
        }
      });
    }
    for (auto& thread : consumers) thread.join();
  }
  EXPECT_EQ(MemoryManager::BucketBytes(), parked_before);
  EXPECT_EQ(MemoryManager::TrackedBytes(), tracked_before);

  // More 512-byte cells than the warm pages hold, one at a time past the
  // cache: the pool's free list runs dry, the stacked batches are split, a
  // page is added.
  for (int i = 0; i < 5000; ++i) {
    blocks.push_back(MemoryManager::AllocAligned(300, 128, __FILE__, __LINE__, false));
    blocks.push_back(Alloc(24, false));
  }
  const uint64_t parked_while_held = MemoryManager::BucketBytes();
  {
    std::vector<void*> sorted = blocks;  // a tracked block: the pools stay as they are
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  }
  for (void* p : blocks) MemoryManager::Free(p);
  const uint64_t parked_after = MemoryManager::BucketBytes();
  EXPECT_EQ(parked_while_held + 5000 * 512 + 5000 * 32, parked_after);
  // What the pools gained since is whole new pages of the two classes.
  ASSERT_GE(parked_after, parked_before);
  const uint64_t gained = parked_after - parked_before;
  bool whole_pages = false;
  for (uint64_t pages32 = 0; pages32 * 8191 * 32 <= gained; ++pages32) {
    whole_pages |= (gained - pages32 * 8191 * 32) % (4095 * 512) == 0;
  }
  EXPECT_TRUE(whole_pages) << gained;
}

// The cells taken again after `cells` went back are theirs, in ascending
// order: the first `checked` of them, since the cache's last partial batch
// may hold a few older cells under ours.
void ExpectTakenAgainInAddressOrder(std::vector<void*> cells, const std::vector<void*>& again,
                                    int checked) {
  std::sort(cells.begin(), cells.end());
  for (int i = 0; i < checked; ++i) {
    ASSERT_TRUE(std::binary_search(cells.begin(), cells.end(), again[size_t(i)])) << i;
    if (i > 0) {
      ASSERT_LT(again[size_t(i) - 1], again[size_t(i)]) << i;
    }
  }
}

// Cells set aside in any order and freed together come back in address
// order, also when there are more whole batches than the pool stacks; a
// block no pool serves is freed at once. A set-aside cell is off limits
// until it is handed out again.
TEST(MemoryManager, CellsFreedTogetherComeBackInAddressOrder) {
  WarmPools();
  constexpr int kCells = 20000;  // over 600 batches of the 512-byte class
  // Reserved up front: a vector growing takes cells of the class watched.
  std::vector<void*> cells, aside, again;
  cells.reserve(kCells);
  aside.reserve(kCells);
  again.reserve(kCells);
  for (int i = 0; i < kCells; ++i) cells.push_back(Alloc(400, false));
  std::shuffle(cells.begin(), cells.end(), std::mt19937(7));
  void* tracked = Alloc(4000);
  const int64_t tracked_before = MemoryManager::TrackedBytes();
  EXPECT_FALSE(MemoryManager::SetAside(tracked));
  EXPECT_EQ(MemoryManager::TrackedBytes(), tracked_before - 4000);
  for (void* p : cells) {
    ASSERT_TRUE(MemoryManager::SetAside(p));
    aside.push_back(p);
  }
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_TRUE(__asan_address_is_poisoned(cells[0]));
  EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(cells[0]) + 511));
#endif
  const uint64_t parked_before = MemoryManager::BucketBytes();
  MemoryManager::FreeSetAside(aside.data(), int32_t(aside.size()));
  EXPECT_EQ(MemoryManager::BucketBytes(), parked_before + uint64_t(kCells) * 512);

  for (int i = 0; i < kCells; ++i) again.push_back(Alloc(400));
  ExpectTakenAgainInAddressOrder(cells, again, kCells - 32);
  for (void* p : again) MemoryManager::Free(p);
}

// Cells freed one by one in a run wait until the outermost run closes and
// then come back in address order; outside a run they go back at once.
TEST(MemoryManager, CellsFreedInARunComeBackInAddressOrder) {
  WarmPools();
  constexpr int kCells = 5000;
  std::vector<void*> cells, again;
  cells.reserve(kCells);
  again.reserve(kCells);
  for (int i = 0; i < kCells; ++i) cells.push_back(Alloc(32, false));
  std::shuffle(cells.begin(), cells.end(), std::mt19937(11));

  void* alone = Alloc(32);
  uint64_t parked = MemoryManager::BucketBytes();
  MemoryManager::FreeInRun(alone);
  EXPECT_EQ(MemoryManager::BucketBytes(), parked + 32) << "no run open: freed at once";

  void* tracked = Alloc(4000);
  const int64_t tracked_before = MemoryManager::TrackedBytes();
  parked = MemoryManager::BucketBytes();
  MemoryManager::OpenFreeRun();
  MemoryManager::OpenFreeRun();
  MemoryManager::FreeInRun(tracked);
  EXPECT_EQ(MemoryManager::TrackedBytes(), tracked_before - 4000) << "no pool cell: freed at once";
  for (void* p : cells) MemoryManager::FreeInRun(p);
  MemoryManager::CloseFreeRun();
  EXPECT_EQ(MemoryManager::BucketBytes(), parked) << "the inner run keeps them";
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_TRUE(__asan_address_is_poisoned(cells[0]));
#endif
  MemoryManager::CloseFreeRun();
  EXPECT_EQ(MemoryManager::BucketBytes(), parked + uint64_t(kCells) * 32);

  for (int i = 0; i < kCells; ++i) again.push_back(Alloc(32));
  ExpectTakenAgainInAddressOrder(cells, again, kCells - 128);
  for (void* p : again) MemoryManager::Free(p);
}

// Batches that two threads gave their pool go back to their givers: a
// thread that frees more than it keeps and allocates again gets its own
// cells, still in its core's cache, before the other thread's newer ones.
TEST(MemoryManager, AThreadTakesBackTheBatchesItGaveBeforeAnotherThreads) {
  WarmPools();
  constexpr int kCells = 1024;  // 16 batches of the 256-byte class, more than a thread keeps
  std::vector<void*> first_cells(kCells), second_cells(kCells), again(kCells);
  std::atomic<int> step{0};
  auto wait_for = [&step](int value) {
    while (step != value) std::this_thread::yield();
  };
  std::thread first([&] {
    for (void*& p : first_cells) p = Alloc(200, false);
    step = 1;
    wait_for(2);
    for (void* p : first_cells) MemoryManager::Free(p);
    step = 3;
    wait_for(4);
    for (void*& p : again) p = Alloc(200, false);
    for (void* p : again) MemoryManager::Free(p);
    step = 5;
  });
  std::thread second([&] {
    wait_for(1);
    for (void*& p : second_cells) p = Alloc(200, false);
    step = 2;
    wait_for(3);
    for (void* p : second_cells) MemoryManager::Free(p);
    step = 4;
    // Alive until then: an ending thread gives back what it kept.
    wait_for(5);
  });
  first.join();
  second.join();
  std::sort(first_cells.begin(), first_cells.end());
  for (int i = 0; i < kCells; ++i) {
    ASSERT_TRUE(std::binary_search(first_cells.begin(), first_cells.end(), again[size_t(i)])) << i;
  }
}

// A private pool shows the page layout every pool shares.
TEST(Bucket, FreshPageIsFilledAndHandsOutItsLastCellFirst) {
  CBucket<64, 4096, false> pool;
  auto* cell = static_cast<uint8_t*>(pool.Alloc(false));
  ASSERT_NE(cell, nullptr);
  auto page = reinterpret_cast<uintptr_t>(pool.pages);
  uintptr_t first = (page + 16 + 64) & ~uintptr_t(63);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cell), first + 62 * 64);  // 4096 / 64 - 1 cells
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cell) % 64, 0u);
  for (int i = sizeof(void*); i < 64; ++i) ASSERT_EQ(cell[i], 0x78) << i;
  EXPECT_EQ(pool.in_use, 1);
  EXPECT_EQ(pool.free_count, 62);

  int dummy = 0;
  EXPECT_FALSE(pool.Free(&dummy));  // not one of its cells
  EXPECT_TRUE(pool.Free(cell));
  EXPECT_EQ(pool.free_count, 63);
  pool.CheckFreeList();
  MemoryManager::Free(pool.pages);  // private pools keep their pages for good
}
}  // namespace

// Pool pages come from arenas the pools never give back: past the first
// arena's worth of pages of the 512-byte class, every cell handed out is
// still a cell of its own, whole and apart from the others, and each new
// page adds its size to the tracked total as a tracked block of that size
// would, so that the figures that count memory stay as they were.
TEST(MemoryManager, PoolPagesFromSeveralArenasHoldCellsApart) {
  WarmPools();
  using Pool512 = CBucket<512, 2097152, true>;
  constexpr int kCells = 120000;  // some 30 pages of 2 MB, more than one arena holds
  std::vector<void*> cells;
  cells.reserve(kCells);
  int64_t tracked = MemoryManager::TrackedBytes();
  int32_t pages = 0;
  for (int i = 0; i < kCells; ++i) {
    const uint64_t parked = MemoryManager::BucketBytes();
    void* p = Alloc(512, false);
    ASSERT_NE(p, nullptr);
    cells.push_back(p);
    const int64_t now = MemoryManager::TrackedBytes();
    if (now != tracked) {
      EXPECT_EQ(now - tracked, int64_t(Pool512::kPageAllocation)) << "cell " << i;
      EXPECT_GT(MemoryManager::BucketBytes(), parked) << "a new page's cells are free";
      ++pages;
      tracked = now;
    }
  }
  EXPECT_GE(pages, 16);
  for (int i = 0; i < kCells; ++i) std::memset(cells[size_t(i)], i & 0xFF, 512);
  {
    std::vector<void*> sorted = cells;
    std::sort(sorted.begin(), sorted.end());
    for (size_t k = 1; k < sorted.size(); ++k) {
      ASSERT_GE(static_cast<char*>(sorted[k]) - static_cast<char*>(sorted[k - 1]), 512);
    }
  }
  for (int i = 0; i < kCells; ++i) {
    const auto* bytes = static_cast<const unsigned char*>(cells[size_t(i)]);
    ASSERT_EQ(bytes[0], i & 0xFF);
    ASSERT_EQ(bytes[511], i & 0xFF);
  }
  for (void* p : cells) MemoryManager::Free(p);
  EXPECT_EQ(MemoryManager::TrackedBytes(), tracked) << "pages stay with their pool";
}
