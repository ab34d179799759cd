// The memory manager: size-class pools, tracked blocks with guard words, the
// aligned-block marker, the page map that finds a cell's pool, per-thread
// caches of free cells in front of the pools, and the global operator new
// and delete routed through it all.
#include "runner/base/memory_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runner/base/bucket.h"
#include "runner/base/console.h"
#include "runner/base/mutex.h"
#include "runner/base/page_map.h"

bool g_BucketBadPointerSeen = false;

namespace {

constexpr uint32_t kGuard1 = 0xDEADC0DE;
constexpr uint32_t kGuard2 = 0xBAADB00B;
constexpr uint32_t kAlignedMarker = 0x1234ABCD;
constexpr uint64_t kHeaderBytes = 32;
constexpr uint64_t kLargestClass = 512;
constexpr uint64_t kPageClass = 16384;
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
CBucket<8, 131072, true> g_pool8;
CBucket<16, 262144, true> g_pool16;
CBucket<32, 262144, true> g_pool32;
CBucket<64, 524288, true> g_pool64;
CBucket<128, 524288, true> g_pool128;
CBucket<256, 1048576, true> g_pool256;
CBucket<512, 2097152, true> g_pool512;
CBucket<16384, 262144, true> g_pool16384;

CBucketBase* const g_size_classes[kClassCount] = {&g_pool8,   &g_pool16,  &g_pool32,  &g_pool64,
                                                  &g_pool128, &g_pool256, &g_pool512, &g_pool16384};
constexpr int kCellSizes[kClassCount] = {8, 16, 32, 64, 128, 256, 512, 16384};
// Cells a thread takes from a pool at once (about 2 KB, fewer for big cells);
// it keeps at most twice as many parked before it gives a batch back.
constexpr int kCacheBatch[kClassCount] = {64, 64, 64, 32, 16, 8, 4, 2};

bool g_pools_enabled = false;
bool g_pools_initialised = false;
// Set once the pools are initialised; read without the lock by the caches.
std::atomic<bool> g_pools_ready{false};
bool g_oom_handler_installed = false;
bool g_headless = false;
int64_t g_tracked_bytes = 0;
MemoryManager::FailureCallback g_failure_callback = nullptr;

// Made by whichever operation needs it first, before or after main.
Mutex g_memory_manager_mutex;
std::atomic<bool> g_memory_manager_mutex_made{false};

// Free cells parked with one thread, so that its allocations and frees take
// no lock. The counts are read by other threads only for the totals.
struct ThreadCache {
  void* head[kClassCount] = {};
  std::atomic<int32_t> count[kClassCount] = {};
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
__attribute__((no_sanitize("address"))) uint32_t ReadWord(const uint8_t* at) {
  return *reinterpret_cast<const uint32_t*>(at);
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

// Under the mutex.
void* TakeCells(int size_class, int n, int* taken) {
  switch (size_class) {
    case 0: return g_pool8.TakeCells(n, taken);
    case 1: return g_pool16.TakeCells(n, taken);
    case 2: return g_pool32.TakeCells(n, taken);
    case 3: return g_pool64.TakeCells(n, taken);
    case 4: return g_pool128.TakeCells(n, taken);
    case 5: return g_pool256.TakeCells(n, taken);
    case 6: return g_pool512.TakeCells(n, taken);
    default: return g_pool16384.TakeCells(n, taken);
  }
}

void* AllocSmall(uint64_t size, bool zero) {
  if (!g_pools_initialised) {
    if (!g_pools_enabled) return nullptr;
    InitialisePools();
  }
  if (size > kLargestClass && size != kPageClass) return nullptr;
  if (size <= 8) return g_pool8.Alloc(zero);
  if (size <= 16) return g_pool16.Alloc(zero);
  if (size <= 32) return g_pool32.Alloc(zero);
  if (size <= 64) return g_pool64.Alloc(zero);
  if (size <= 128) return g_pool128.Alloc(zero);
  if (size <= 256) return g_pool256.Alloc(zero);
  if (size <= 512) return g_pool512.Alloc(zero);
  return g_pool16384.Alloc(zero);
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

void AddCount(ThreadCache& cache, int size_class, int32_t delta) {
  cache.count[size_class].store(cache.count[size_class].load(std::memory_order_relaxed) + delta,
                                std::memory_order_relaxed);
}

void* CacheAlloc(ThreadCache& cache, int size_class, bool zero) {
  void* cell = cache.head[size_class];
  if (cell == nullptr) {
    MutexGuard lock(MemoryManagerMutex());
    int taken = 0;
    cell = TakeCells(size_class, kCacheBatch[size_class], &taken);
    if (cell == nullptr) return nullptr;
    AddCount(cache, size_class, taken);
  }
  const int cell_size = kCellSizes[size_class];
  BUCKET_UNPOISON(cell, cell_size);
  cache.head[size_class] = *static_cast<void**>(cell);
  AddCount(cache, size_class, -1);
  if (zero) std::memset(cell, 0, size_t(cell_size));
  return cell;
}

// Returns the older half of an overfull list to its pool.
__attribute__((noinline)) void CacheTrim(ThreadCache& cache, int size_class) {
  const int keep = kCacheBatch[size_class];
  void* last_kept = cache.head[size_class];
  for (int i = 1; i < keep; ++i) last_kept = *static_cast<void**>(last_kept);
  void* head = *static_cast<void**>(last_kept);
  *static_cast<void**>(last_kept) = nullptr;
  const int32_t count = cache.count[size_class].load(std::memory_order_relaxed);
  void* tail = head;
  while (*static_cast<void**>(tail) != nullptr) tail = *static_cast<void**>(tail);
  MutexGuard lock(MemoryManagerMutex());
  g_size_classes[size_class]->PutCells(head, tail, count - keep);
  AddCount(cache, size_class, keep - count);
}

void CacheFree(ThreadCache& cache, int size_class, void* cell) {
  *static_cast<void**>(cell) = cache.head[size_class];
  cache.head[size_class] = cell;
  BUCKET_POISON(static_cast<char*>(cell) + sizeof(void*), kCellSizes[size_class] - sizeof(void*));
  AddCount(cache, size_class, 1);
  if (cache.count[size_class].load(std::memory_order_relaxed) > 2 * kCacheBatch[size_class]) {
    CacheTrim(cache, size_class);
  }
}

ThreadCacheReaper::~ThreadCacheReaper() {
  ThreadCache& cache = t_cache;
  MutexGuard lock(MemoryManagerMutex());
  for (int c = 0; c < kClassCount; ++c) {
    void* head = cache.head[c];
    if (head == nullptr) continue;
    void* tail = head;
    while (*static_cast<void**>(tail) != nullptr) tail = *static_cast<void**>(tail);
    g_size_classes[c]->PutCells(head, tail, cache.count[c].load(std::memory_order_relaxed));
    cache.head[c] = nullptr;
    cache.count[c].store(0, std::memory_order_relaxed);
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
  if (p == nullptr && g_failure_callback != nullptr) {
    DumpMemory();
    char text[1024];
    std::snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(size));
    g_failure_callback(text, true);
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
    if (void* cell = cache.head[size_class]) {
      BUCKET_UNPOISON(cell, kCellSizes[size_class]);
      cache.head[size_class] = *static_cast<void**>(cell);
      AddCount(cache, size_class, -1);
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
    MutexGuard lock(MemoryManagerMutex());
    PoolOf(owner)->FreeCell(p);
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
}

void TraceEvent(const char*, ...) {}
void PushTag(const char*) {}
void PopTag() {}

int64_t TrackedBytes() {
  MutexGuard lock(MemoryManagerMutex());
  return g_tracked_bytes;
}

void SetFailureCallback(FailureCallback callback) { g_failure_callback = callback; }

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

namespace {
void (*g_fatal_message_hook)(const char* text, const char* caption) = nullptr;
}

void MemoryManager_SetFatalMessageHook(void (*hook)(const char* text, const char* caption)) {
  g_fatal_message_hook = hook;
}

void OutOfMemoryHandler(size_t size) {
  if (!g_headless && g_fatal_message_hook != nullptr) {
    g_fatal_message_hook("Out of Memory!", "Fatal Memory Error");
  }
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
