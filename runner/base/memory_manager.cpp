// The memory manager: size-class pools, tracked blocks with guard words, the
// aligned-block marker, the page map that finds a cell's pool, per-thread
// caches of free cells in front of the pools, each pool behind a lock of its
// own, and the global operator new and delete routed through it all.
#include "runner/base/memory_manager.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>

#include "platform/os/memory_pages.h"
#include "runner/base/address_sort.h"
#include "runner/base/bucket.h"
#include "runner/base/console.h"
#include "runner/base/hook_tables.h"
#include "runner/base/message_box.h"
#include "runner/base/mutex.h"
#include "runner/base/page_map.h"

bool g_BucketBadPointerSeen = false;
void (*g_MemoryFailureCallback)(const char* text, bool fatal) = nullptr;
const Hook kMemoryFailureCallbackHook("g_MemoryFailureCallback", g_MemoryFailureCallback, nullptr);

namespace {

constexpr uint32_t kGuard1 = 0xDEADC0DE;
constexpr uint32_t kGuard2 = 0xBAADB00B;
constexpr uint32_t kAlignedMarker = 0x1234ABCD;
constexpr uint64_t kHeaderBytes = 32;
constexpr uint64_t kLargestClass = 512;
constexpr uint64_t kPageClass = 16384;
// Tracked blocks from this size on are asked to be backed by huge pages.
constexpr uint64_t kLargeBlockBytes = 2 * kPlatHugePageBytes;
constexpr int kClassCount = 8;

struct TrackedBlockHeader {
  uint64_t link;
  int32_t size;
  uint32_t guard1;
  uint32_t guard2;
  uint8_t rest[12];
};
static_assert(sizeof(TrackedBlockHeader) == kHeaderBytes);

// Everything below is constant-initialised, so allocations made by static
// constructors of other files find a consistent (disabled) state.
// Each on lines of its own: threads working on different classes do not
// share them.
alignas(64) CBucket<8, 131072, true> g_pool8;
alignas(64) CBucket<16, 262144, true> g_pool16;
alignas(64) CBucket<32, 262144, true> g_pool32;
alignas(64) CBucket<64, 524288, true> g_pool64;
alignas(64) CBucket<128, 524288, true> g_pool128;
alignas(64) CBucket<256, 1048576, true> g_pool256;
alignas(64) CBucket<512, 2097152, true> g_pool512;
alignas(64) CBucket<16384, 262144, true> g_pool16384;

CBucketBase* const g_size_classes[kClassCount] = {&g_pool8,   &g_pool16,  &g_pool32,  &g_pool64,
                                                  &g_pool128, &g_pool256, &g_pool512, &g_pool16384};
constexpr int kCellSizes[kClassCount] = {8, 16, 32, 64, 128, 256, 512, 16384};
// Cells a thread takes from a pool at once (1 to 16 KB; few of the biggest
// cells). Large enough that four threads allocating at once seldom meet at a
// pool's lock.
constexpr int kCacheBatch[kClassCount] = {128, 128, 128, 128, 64, 64, 32, 2};
// Full batches a thread keeps besides the one it works on, up to 128 KB a
// class (the 256-byte cells; 64 KB or less of every other): a thread that
// frees what it allocated then keeps its cells, rather than trading them
// through the pool for cells other cores wrote last.
constexpr int kMostSpares = 8;
constexpr int kSpares[kClassCount] = {8, 8, 8, 8, 8, 8, 4, 2};
static_assert(*std::max_element(std::begin(kSpares), std::end(kSpares)) <= kMostSpares);
// Whole batches a pool keeps as they came back, up to this many.
constexpr int kStackedBatches = 256;

// A pool's lock is held for a few words' work: a thread finding it taken
// spins a little before it yields, rather than sleeping in the kernel and
// being woken (which costs far more than the wait).
class PoolMutex {
 public:
  void lock() {
    int spins = 0;
    while (held_.exchange(true, std::memory_order_acquire)) {
      while (held_.load(std::memory_order_relaxed)) {
        if (++spins < kSpinsBeforeYield) {
          __builtin_ia32_pause();
        } else {
          std::this_thread::yield();
        }
      }
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  static constexpr int kSpinsBeforeYield = 256;
  std::atomic<bool> held_{false};
};

// The lock of one size-class pool, and the batches threads gave back kept
// whole, so that moving a batch between a thread and its pool is a few words
// under the lock rather than a walk through cells other threads wrote last.
// The stacked cells count as the pool's free cells. The lock is innermost:
// nothing waits for another lock while holding it (a new page, which needs
// the manager's mutex, is made outside it). Past a full stack, whole
// batches are chained through the second word of their first cell (cells of
// more than one word), newest first, so that giving or taking a batch never
// walks its cells.
struct alignas(64) PoolLock {
  PoolMutex lock;
  int32_t stacked = 0;
  void* batches[kStackedBatches] = {};
  // Who gave each stacked batch: the giving thread's count of parked cells
  // stands for the thread (null for none).
  const void* givers[kStackedBatches] = {};
  void* overflow = nullptr;
};
PoolLock g_pool_locks[kClassCount];

// Stacked batches a thread looks through for one it gave itself.
constexpr int32_t kOwnBatchSearch = 16;

// The newest stacked batch the taker gave among the last few, else the
// newest: a thread's own cells are still in its core's cache, where another
// core's would be fetched line by line as the chain is walked.
void* TakeStacked(PoolLock& pool_lock, const void* taker) {
  int32_t at = pool_lock.stacked - 1;
  if (taker != nullptr) {
    for (int32_t i = at, end = std::max(0, at - kOwnBatchSearch + 1); i >= end; --i) {
      if (pool_lock.givers[i] == taker) {
        at = i;
        break;
      }
    }
  }
  void* chain = pool_lock.batches[at];
  --pool_lock.stacked;
  for (int32_t i = at; i < pool_lock.stacked; ++i) {
    pool_lock.batches[i] = pool_lock.batches[i + 1];
    pool_lock.givers[i] = pool_lock.givers[i + 1];
  }
  return chain;
}

void** BatchLink(void* batch) { return static_cast<void**>(batch) + 1; }

bool g_pools_enabled = false;
bool g_pools_initialised = false;
// Set once the pools are initialised; read without the lock by the caches.
std::atomic<bool> g_pools_ready{false};
bool g_oom_handler_installed = false;
bool g_headless = false;
int64_t g_tracked_bytes = 0;

// Made by whichever operation needs it first, before or after main.
Mutex g_memory_manager_mutex;
std::atomic<bool> g_memory_manager_mutex_made{false};

// Free cells parked with one thread, so that its allocations and frees take
// no lock: per class a loaded chain that allocations pop and frees push,
// and a few spare full batches. A batch moves to and from the pool whole, without a walk through
// its cells. The counts are read by other threads only for the totals.
struct ThreadCache {
  void* loaded[kClassCount] = {};
  int32_t loaded_count[kClassCount] = {};
  void* spares[kClassCount][kMostSpares] = {};  // oldest first
  int32_t spare_count[kClassCount] = {};
  std::atomic<int32_t> count[kClassCount] = {};  // loaded and spares
  bool live = false;  // listed, and flushed when its thread ends
  bool dead = false;  // flushed: this thread's later calls take the lock
  ThreadCache* next = nullptr;
};

thread_local ThreadCache t_cache;
ThreadCache* g_live_caches = nullptr;  // under the mutex

// Its destructor runs when the thread ends and returns the parked cells.
struct ThreadCacheReaper {
  bool armed = false;
  ~ThreadCacheReaper();
};
thread_local ThreadCacheReaper t_reaper;

}  // namespace

Mutex* MemoryManagerMutex() {
  if (!g_memory_manager_mutex_made.load(std::memory_order_acquire)) {
    static const bool made = [] {
      Mutex_Create(&g_memory_manager_mutex, "MemoryManagerMutex");
      g_memory_manager_mutex_made.store(true, std::memory_order_release);
      return true;
    }();
    (void)made;
  }
  return &g_memory_manager_mutex;
}

namespace {

TrackedBlockHeader* HeaderOf(void* p) {
  return reinterpret_cast<TrackedBlockHeader*>(static_cast<uint8_t*>(p) - kHeaderBytes);
}

// The header checks read words in front of any pointer they are given, which for a
// pool cell is the tail of its neighbour (a free, poisoned cell under ASan).
// The pointer may be any address (a texture inside the data file), so the
// words are read byte by byte.
__attribute__((no_sanitize("address"))) uint32_t ReadWord(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool HasIntactHeader(void* p) {
  const auto* bytes = static_cast<const uint8_t*>(p);
  return ReadWord(bytes - 20) == kGuard1 && ReadWord(bytes - 16) == kGuard2;
}

// The tracked block behind an aligned pointer with a gap, or null.
void* AlignedUnderlying(void* p) {
  const auto* bytes = static_cast<const uint8_t*>(p);
  auto distance = int32_t(ReadWord(bytes - 4));
  if (distance >= 0 || ReadWord(bytes - 8) != kAlignedMarker) return nullptr;
  void* block = const_cast<uint8_t*>(bytes) - (uint32_t(distance) & 0x7FFFFFFFu);
  return HasIntactHeader(block) ? block : nullptr;
}

void InitialisePools() {
  for (CBucketBase* pool : g_size_classes) pool->Reset();
  for (PoolLock& pool_lock : g_pool_locks) {
    pool_lock.stacked = 0;
    pool_lock.overflow = nullptr;
  }
  g_pools_initialised = true;
  g_pools_ready.store(true, std::memory_order_release);
}

// Size class by size in 8-byte steps, for sizes up to 512.
constexpr auto kClassBySteps = [] {
  struct {
    int8_t of[65];
  } table{};
  for (int steps = 0; steps <= 64; ++steps) {
    int size_class = 0;
    while (kCellSizes[size_class] < steps * 8) ++size_class;
    table.of[steps] = int8_t(size_class);
  }
  return table;
}();

int ClassOf(uint64_t size) {
  if (size <= kLargestClass) return kClassBySteps.of[(size + 7) >> 3];
  return size == kPageClass ? 7 : -1;
}

// Calls f with the size-class pool of that index.
template <class F>
decltype(auto) WithPool(int size_class, F&& f) {
  switch (size_class) {
    case 0: return f(g_pool8);
    case 1: return f(g_pool16);
    case 2: return f(g_pool32);
    case 3: return f(g_pool64);
    case 4: return f(g_pool128);
    case 5: return f(g_pool256);
    case 6: return f(g_pool512);
    default: return f(g_pool16384);
  }
}

void AddCount(std::atomic<int32_t>& count, int32_t delta) {
  count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

void* LastOf(void* chain) {
  while (*static_cast<void**>(chain) != nullptr) chain = *static_cast<void**>(chain);
  return chain;
}

// Up to n cells of a pool as a null-terminated chain, with *taken set and
// added to `parked` (a thread's count, so the totals never see the cells
// twice or not at all). A whole batch comes off the stack when there is one;
// a new page is made when the pool has nothing. Null when no page could be
// had.
void* PoolTake(int size_class, int n, int* taken, std::atomic<int32_t>* parked) {
  return WithPool(size_class, [&](auto& pool) -> void* {
    PoolLock& pool_lock = g_pool_locks[size_class];
    for (;;) {
      {
        std::lock_guard hold(pool_lock.lock);
        void* chain = nullptr;
        const bool whole = n == kCacheBatch[size_class] || pool.free_list == nullptr;
        if (whole && (pool_lock.overflow != nullptr || pool_lock.stacked > 0)) {
          // The batch given last comes first, from the stack the taker's own.
          if (pool_lock.overflow != nullptr) {
            chain = pool_lock.overflow;
            pool_lock.overflow = *BatchLink(chain);
            BUCKET_POISON(BatchLink(chain), sizeof(void*));
          } else {
            chain = TakeStacked(pool_lock, parked);
          }
          const int count = kCacheBatch[size_class];
          pool.free_count -= count;
          pool.in_use += count;
          if (n < count) {
            // The rest goes on the free list, where requests of any size
            // find it.
            void* rest = chain;
            for (int i = 1; i < n; ++i) rest = *static_cast<void**>(rest);
            pool.PutCells(*static_cast<void**>(rest), LastOf(rest), count - n);
            *static_cast<void**>(rest) = nullptr;
          }
          *taken = std::min(n, count);
        } else {
          chain = pool.TakeCells(n, taken);
        }
        if (chain != nullptr) {
          if (parked != nullptr) AddCount(*parked, *taken);
          return chain;
        }
      }
      typename std::remove_reference_t<decltype(pool)>::FreshPage fresh;
      if (!pool.MakePage(&fresh)) return nullptr;
      std::lock_guard hold(pool_lock.lock);
      pool.LinkPage(fresh);
    }
  });
}

// Gives a null-terminated chain of n cells back to its pool, taking n off
// `parked` when given. A whole batch is stacked as it is.
void PoolGive(int size_class, void* head, int n, std::atomic<int32_t>* parked) {
  PoolLock& pool_lock = g_pool_locks[size_class];
  CBucketBase* pool = g_size_classes[size_class];
  std::lock_guard hold(pool_lock.lock);
  if (n == kCacheBatch[size_class] &&
      (pool_lock.stacked < kStackedBatches || kCellSizes[size_class] > int(sizeof(void*)))) {
    if (pool_lock.stacked < kStackedBatches) {
      pool_lock.givers[pool_lock.stacked] = parked;
      pool_lock.batches[pool_lock.stacked++] = head;
    } else {
      BUCKET_UNPOISON(BatchLink(head), sizeof(void*));
      *BatchLink(head) = pool_lock.overflow;
      pool_lock.overflow = head;
    }
    pool->free_count += n;
    pool->in_use -= n;
  } else {
    // Rare: a thread's remainder at its end, or a full stack of cells too
    // small to chain batches.
    pool->PutCells(head, LastOf(head), n);
  }
  if (parked != nullptr) AddCount(*parked, -n);
}

// A pool cell without a thread's cache (the pools' first use, a thread that
// has ended), or null for a size no pool serves.
void* AllocSmall(uint64_t size, bool zero) {
  if (!g_pools_initialised) {
    if (!g_pools_enabled) return nullptr;
    InitialisePools();
  }
  const int size_class = ClassOf(size);
  if (size_class < 0) return nullptr;
  int taken = 0;
  void* cell = PoolTake(size_class, 1, &taken, nullptr);
  if (cell == nullptr) return nullptr;
  BUCKET_UNPOISON(cell, kCellSizes[size_class]);
  if (zero) std::memset(cell, 0, size_t(kCellSizes[size_class]));
  return cell;
}

void* AllocTracked(uint64_t size, bool zero) {
  MutexGuard lock(MemoryManagerMutex());
  if (void* cell = AllocSmall(size, zero)) return cell;
  if (size > uint64_t(INT32_MAX)) return nullptr;  // the header keeps an int32 size
  void* block = std::malloc(size + kHeaderBytes);
  if (block == nullptr) {
    if (g_oom_handler_installed) OutOfMemoryHandler(size);
    return nullptr;
  }
  auto* header = static_cast<TrackedBlockHeader*>(block);
  std::memset(header, 0, sizeof *header);
  header->size = int32_t(size);
  header->guard1 = kGuard1;
  header->guard2 = kGuard2;
  g_tracked_bytes += int64_t(size);
  return static_cast<uint8_t*>(block) + kHeaderBytes;
}

// Pool pages are carved in turn from arenas of whole huge pages, which they
// never leave: a large room's instances and their records then lie in few
// huge pages, and a walk over them misses the TLB a few times rather than
// once every few instances. Each page counts as a tracked block of its size.
constexpr uint64_t kArenaBytes = 16 * kPlatHugePageBytes;
constexpr uint64_t kPoolPageAlignment = 64;
uint8_t* g_arena_next = nullptr;
uint8_t* g_arena_end = nullptr;

void* CarvePoolPage(uint64_t size) {
  const uint64_t bytes = (size + kPoolPageAlignment - 1) & ~(kPoolPageAlignment - 1);
  if (bytes > kArenaBytes) return AllocTracked(size, false);
  if (uint64_t(g_arena_end - g_arena_next) < bytes) {
    void* block = std::malloc(kArenaBytes + kPlatHugePageBytes);
    if (block == nullptr) {
      if (g_oom_handler_installed) OutOfMemoryHandler(size);
      return nullptr;
    }
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kPlatHugePageBytes - 1) &
                            ~uintptr_t(kPlatHugePageBytes - 1);
    g_arena_next = reinterpret_cast<uint8_t*>(start);
    g_arena_end = g_arena_next + kArenaBytes;
    PlatMemory_AdviseHugePages(g_arena_next, kArenaBytes);
  }
  void* page = g_arena_next;
  g_arena_next += bytes;
  g_tracked_bytes += int64_t(size);
  return page;
}

void ReleaseTracked(void* p) {
  g_tracked_bytes -= HeaderOf(p)->size;
  std::free(HeaderOf(p));
}

// The pool owning the page that holds p, with the pool's class index in the
// low bits, or 0.
uintptr_t FindOwner(void* p) { return PageMap_Find(reinterpret_cast<uintptr_t>(p)); }

CBucketBase* PoolOf(uintptr_t owner) {
  return reinterpret_cast<CBucketBase*>(owner & ~uintptr_t(kClassCount - 1));
}

CBucketBase* FindBucket(void* p) {
  uintptr_t owner = FindOwner(p);
  return owner != 0 ? PoolOf(owner) : nullptr;
}

// Largest power of two dividing the address, kept within useful bounds.
uint64_t AlignmentOf(void* p) {
  auto at = reinterpret_cast<uintptr_t>(p);
  return std::clamp<uint64_t>(at & (~at + 1), 16, 4096);
}

// --- per-thread caches --------------------------------------------------

// The calling thread's cache, listed on first use; null once it was flushed
// at thread exit (static destructors of the main thread still free).
ThreadCache* LiveCache() {
  ThreadCache* cache = &t_cache;
  if (cache->live) return cache;
  MutexGuard lock(MemoryManagerMutex());
  if (cache->dead) return nullptr;
  cache->live = true;
  cache->next = g_live_caches;
  g_live_caches = cache;
  t_reaper.armed = true;
  return cache;
}

// With the loaded chain empty: the newest spare batch, else one from the
// pool.
void* CacheAlloc(ThreadCache& cache, int size_class, bool zero) {
  void* cell = cache.loaded[size_class];
  if (cell == nullptr) {
    if (cache.spare_count[size_class] > 0) {
      cell = cache.spares[size_class][--cache.spare_count[size_class]];
      cache.loaded_count[size_class] = kCacheBatch[size_class];
    } else {
      int taken = 0;
      cell = PoolTake(size_class, kCacheBatch[size_class], &taken, &cache.count[size_class]);
      if (cell == nullptr) return nullptr;
      cache.loaded_count[size_class] = taken;
    }
  }
  const int cell_size = kCellSizes[size_class];
  BUCKET_UNPOISON(cell, cell_size);
  cache.loaded[size_class] = *static_cast<void**>(cell);
  --cache.loaded_count[size_class];
  AddCount(cache.count[size_class], -1);
  if (zero) std::memset(cell, 0, size_t(cell_size));
  return cell;
}

// With the loaded chain full: it becomes the newest spare; with no room for
// it, the oldest goes back to the pool.
__attribute__((noinline)) void CacheRetire(ThreadCache& cache, int size_class) {
  void** spares = cache.spares[size_class];
  int32_t& spare_count = cache.spare_count[size_class];
  if (spare_count == kSpares[size_class]) {
    PoolGive(size_class, spares[0], kCacheBatch[size_class], &cache.count[size_class]);
    std::copy(spares + 1, spares + spare_count, spares);
    --spare_count;
  }
  spares[spare_count++] = cache.loaded[size_class];
  cache.loaded[size_class] = nullptr;
  cache.loaded_count[size_class] = 0;
}

void CacheFree(ThreadCache& cache, int size_class, void* cell) {
  if (cache.loaded_count[size_class] == kCacheBatch[size_class]) CacheRetire(cache, size_class);
  *static_cast<void**>(cell) = cache.loaded[size_class];
  cache.loaded[size_class] = cell;
  BUCKET_POISON(static_cast<char*>(cell) + sizeof(void*), kCellSizes[size_class] - sizeof(void*));
  ++cache.loaded_count[size_class];
  AddCount(cache.count[size_class], 1);
}

ThreadCacheReaper::~ThreadCacheReaper() {
  ThreadCache& cache = t_cache;
  MutexGuard lock(MemoryManagerMutex());
  for (int c = 0; c < kClassCount; ++c) {
    for (int i = 0; i < cache.spare_count[c]; ++i) {
      PoolGive(c, cache.spares[c][i], kCacheBatch[c], &cache.count[c]);
    }
    if (void* loaded = cache.loaded[c]) PoolGive(c, loaded, cache.loaded_count[c], &cache.count[c]);
    cache.spare_count[c] = 0;
    cache.loaded[c] = nullptr;
    cache.loaded_count[c] = 0;
  }
  for (ThreadCache** link = &g_live_caches; *link != nullptr; link = &(*link)->next) {
    if (*link == &cache) {
      *link = cache.next;
      break;
    }
  }
  cache.live = false;
  cache.dead = true;
}

}  // namespace

namespace MemoryManager {

// Past the thread's parked cells: refills, first use, tracked blocks and the
// failure report.
static __attribute__((noinline)) void* AllocSlow(uint64_t size, bool zero) {
  if (size == 0) return nullptr;
  if (int size_class = ClassOf(size);
      size_class >= 0 && g_pools_ready.load(std::memory_order_acquire)) {
    if (ThreadCache* cache = LiveCache()) {
      if (void* cell = CacheAlloc(*cache, size_class, zero)) return cell;
    }
  }
  void* p = AllocTracked(size, zero);
  // Tables this large (instance ids, roots, layer maps of big rooms) are
  // walked whole: huge pages keep the walk's TLB misses down.
  if (p != nullptr && size >= kLargeBlockBytes) PlatMemory_AdviseHugePages(p, size);
  if (p == nullptr && g_MemoryFailureCallback != nullptr) {
    DumpMemory();
    char text[1024];
    std::snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(size));
    g_MemoryFailureCallback(text, true);
  }
  if (zero && p != nullptr) std::memset(p, 0, size);
  return p;
}

void* Alloc(uint64_t size, const char* file, int line, bool zero) {
  // Only a live cache holds cells, so a parked cell needs no other check. A
  // cell comes whole-zeroed when asked, which covers the size bytes.
  if (size - 1 < kLargestClass || size == kPageClass) {
    const int size_class = ClassOf(size);
    ThreadCache& cache = t_cache;
    if (void* cell = cache.loaded[size_class]) {
      BUCKET_UNPOISON(cell, kCellSizes[size_class]);
      cache.loaded[size_class] = *static_cast<void**>(cell);
      --cache.loaded_count[size_class];
      AddCount(cache.count[size_class], -1);
      if (zero) std::memset(cell, 0, size_t(kCellSizes[size_class]));
      return cell;
    }
  }
  return AllocSlow(size, zero);
}

void* AllocAligned(uint64_t size, uint64_t alignment, const char* file, int line, bool zero) {
  if (size == 0) return nullptr;
  if (alignment < 2) return Alloc(size, file, line, zero);
  auto* block = static_cast<uint8_t*>(AllocTracked(size + alignment - 1, false));
  if (block == nullptr) return nullptr;
  auto start = reinterpret_cast<uintptr_t>(block);
  uintptr_t aligned = (start + alignment - 1) & ~uintptr_t(alignment - 1);
  auto* p = reinterpret_cast<uint8_t*>(aligned);
  if (aligned != start) {
    MutexGuard lock(MemoryManagerMutex());
    uint32_t marker = kAlignedMarker;
    uint32_t distance = uint32_t(aligned - start) | 0x80000000u;
    std::memcpy(p - 8, &marker, 4);
    std::memcpy(p - 4, &distance, 4);
  }
  if (zero) std::memset(p, 0, size);
  return p;
}

// Frees that the thread's cache does not take: first use, exit, tracked blocks.
static __attribute__((noinline)) void FreeSlow(void* p, uintptr_t owner) {
  if (owner != 0) {
    if (ThreadCache* cache = LiveCache()) {
      CacheFree(*cache, int(owner & (kClassCount - 1)), p);
      return;
    }
    const int size_class = int(owner & (kClassCount - 1));
    *static_cast<void**>(p) = nullptr;
    BUCKET_POISON(static_cast<char*>(p) + sizeof(void*), kCellSizes[size_class] - sizeof(void*));
    PoolGive(size_class, p, 1, nullptr);
    return;
  }
  MutexGuard lock(MemoryManagerMutex());
  if (HasIntactHeader(p)) {
    ReleaseTracked(p);
  } else if (void* block = AlignedUnderlying(p)) {
    ReleaseTracked(block);
  } else {
    std::free(p);
  }
}

void Free(void* p) {
  if (p == nullptr) return;
  const uintptr_t owner = FindOwner(p);
  ThreadCache& cache = t_cache;
  if (owner != 0 && cache.live) {
    CacheFree(cache, int(owner & (kClassCount - 1)), p);
    return;
  }
  FreeSlow(p, owner);
}

bool SetAside(void* p) {
  const uintptr_t owner = p != nullptr ? FindOwner(p) : 0;
  if (owner == 0) {
    Free(p);
    return false;
  }
  BUCKET_POISON(p, kCellSizes[owner & (kClassCount - 1)]);
  return true;
}

void FreeSetAside(void** cells, int32_t count) {
  Address_SortHighestFirst(cells, count);
  for (int32_t i = 0; i < count; ++i) {
    BUCKET_UNPOISON(cells[i], sizeof(void*));
    Free(cells[i]);
  }
}

namespace {

// The calling thread's open runs and what they set aside; the list lives as
// long as the outermost run.
struct FreeRun {
  int32_t depth = 0;
  int32_t count = 0;
  int32_t capacity = 0;
  void** cells = nullptr;
};
thread_local FreeRun t_free_run;

}  // namespace

void OpenFreeRun() { ++t_free_run.depth; }

void FreeInRun(void* p) {
  FreeRun& run = t_free_run;
  if (run.depth == 0) return Free(p);
  if (!SetAside(p)) return;
  if (run.count == run.capacity) {
    const int32_t capacity = std::max(run.capacity * 2, 1024);
    void* grown = std::realloc(run.cells, size_t(capacity) * sizeof(void*));
    if (grown == nullptr) {
      BUCKET_UNPOISON(p, sizeof(void*));
      return Free(p);
    }
    run.cells = static_cast<void**>(grown);
    run.capacity = capacity;
  }
  run.cells[run.count++] = p;
}

void CloseFreeRun() {
  FreeRun& run = t_free_run;
  if (--run.depth > 0) return;
  FreeSetAside(run.cells, run.count);
  std::free(run.cells);
  run = FreeRun{};
}

void* ReAlloc(void* p, uint64_t size, const char* file, int line) {
  if (p == nullptr) return Alloc(size, file, line, true);
  MutexGuard lock(MemoryManagerMutex());
  uint64_t capacity;
  void* aligned_block = nullptr;
  if (CBucketBase* pool = FindBucket(p)) {
    capacity = uint64_t(pool->CellSize());
  } else if (HasIntactHeader(p)) {
    capacity = uint64_t(HeaderOf(p)->size);
  } else if ((aligned_block = AlignedUnderlying(p)) != nullptr) {
    capacity = uint64_t(HeaderOf(aligned_block)->size) -
               uint64_t(static_cast<uint8_t*>(p) - static_cast<uint8_t*>(aligned_block));
  } else {
    DebugOutputConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
    std::abort();
  }
  if (capacity >= size) return p;
  // An aligned block stays at least as aligned as it was.
  void* fresh = aligned_block != nullptr ? AllocAligned(size, AlignmentOf(p), file, line, false)
                                         : Alloc(size, file, line, false);
  if (fresh == nullptr) return nullptr;
  // Only the part past the old bytes needs clearing.
  std::memcpy(fresh, p, capacity);
  std::memset(static_cast<uint8_t*>(fresh) + capacity, 0, size - capacity);
  Free(p);
  return fresh;
}

void* ReAllocInPlace(void** variable, uint64_t size, const char* file, int line) {
  *variable = ReAlloc(*variable, size, file, line);
  return *variable;
}

bool IsAllocated(void* p) {
  if (p == nullptr) return false;
  MutexGuard lock(MemoryManagerMutex());
  return HasIntactHeader(p) || AlignedUnderlying(p) != nullptr;
}

void DumpMemory() {
  MutexGuard lock(MemoryManagerMutex());
  long total = long(g_tracked_bytes);
  OutputConsole->Output("Total memory used = %ld(0x%08lx) bytes\n", total,
                        static_cast<unsigned long>(total));
}

uint64_t BucketBytes() {
  MutexGuard lock(MemoryManagerMutex());
  uint64_t bytes = 0;
  for (int c = 0; c < kClassCount; ++c) {
    std::lock_guard hold(g_pool_locks[c].lock);
    uint64_t cells = uint64_t(g_size_classes[c]->free_count);
    for (const ThreadCache* cache = g_live_caches; cache != nullptr; cache = cache->next) {
      cells += uint64_t(cache->count[c].load(std::memory_order_relaxed));
    }
    bytes += cells * uint64_t(kCellSizes[c]);
  }
  return bytes;
}

void EnablePools() {
  MutexGuard lock(MemoryManagerMutex());
  g_pools_enabled = true;
  // The system heap keeps what it was given, as the pools do: a room of
  // many instances that ends and starts again then reuses its memory
  // instead of faulting in fresh pages for every large table it rebuilds.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

void TraceEvent(const char*, ...) {}
void PushTag(const char*) {}
void PopTag() {}

int64_t TrackedBytes() {
  MutexGuard lock(MemoryManagerMutex());
  return g_tracked_bytes;
}

void* AllocPoolPage(uint64_t size) {
  MutexGuard lock(MemoryManagerMutex());
  return CarvePoolPage(size);
}

void RegisterPage(void* first, void* last) {
  MutexGuard lock(MemoryManagerMutex());
  CBucketBase* owner = static_cast<CBucketBase::PageHead*>(first)->owner;
  int size_class = 0;
  while (size_class < kClassCount && g_size_classes[size_class] != owner) ++size_class;
  if (size_class == kClassCount ||
      !PageMap_Register(reinterpret_cast<uintptr_t>(first), reinterpret_cast<uintptr_t>(last),
                        reinterpret_cast<uintptr_t>(owner) | uintptr_t(size_class))) {
    OutOfMemoryHandler(size_t(static_cast<uint8_t*>(last) - static_cast<uint8_t*>(first)) + 1);
  }
}

}  // namespace MemoryManager

int MemoryManager_Start() {
  g_oom_handler_installed = true;
  MemoryManager::EnablePools();
  return 0;
}

int MemoryManager_Stop() { return 0; }

void MemoryManager_SetHeadless(bool headless) { g_headless = headless; }

void OutOfMemoryHandler(size_t size) {
  if (!g_headless) MessageBox_Show("Out of Memory!", "Fatal Memory Error");
  std::printf("Out of Memory allocating %zu bytes\n", size);
  std::fflush(stdout);
  std::_Exit(-1);
}

// Every object of the process is allocated here, and comes zero-filled.
// A zero-byte request still needs a distinct address, so it takes one byte.
static void* NewBlock(std::size_t size) {
  void* p = MemoryManager::Alloc(size == 0 ? 1 : size, "MemoryManager", 1585, true);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

static void* NewAlignedBlock(std::size_t size, std::align_val_t alignment) {
  void* p = MemoryManager::AllocAligned(size == 0 ? 1 : size, uint64_t(alignment), "MemoryManager",
                                        1585, true);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* operator new(std::size_t size) { return NewBlock(size); }
void* operator new[](std::size_t size) { return NewBlock(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return MemoryManager::Alloc(size == 0 ? 1 : size, "MemoryManager", 1585, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return MemoryManager::Alloc(size == 0 ? 1 : size, "MemoryManager", 1585, true);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return NewAlignedBlock(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return NewAlignedBlock(size, alignment);
}
void operator delete(void* p) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p) noexcept { MemoryManager::Free(p); }
void operator delete(void* p, std::size_t) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { MemoryManager::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemoryManager::Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { MemoryManager::Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { MemoryManager::Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { MemoryManager::Free(p); }
