// The memory manager: size-class pools, tracked blocks with guard words, the
// aligned-block marker, the page table that finds a cell's pool, and the
// global operator new and delete routed through it all.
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

bool g_BucketBadPointerSeen = false;

namespace {

constexpr uint32_t kGuard1 = 0xDEADC0DE;
constexpr uint32_t kGuard2 = 0xBAADB00B;
constexpr uint32_t kAlignedMarker = 0x1234ABCD;
constexpr uint64_t kHeaderBytes = 32;
constexpr uint64_t kLargestClass = 512;
constexpr uint64_t kPageClass = 16384;

struct TrackedBlockHeader {
  uint64_t link;
  int32_t size;
  uint32_t guard1;
  uint32_t guard2;
  uint8_t rest[12];
};
static_assert(sizeof(TrackedBlockHeader) == kHeaderBytes);

struct PageRange {
  uintptr_t first;
  uintptr_t last;
};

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

CBucketBase* const g_size_classes[] = {&g_pool8,   &g_pool16,  &g_pool32,  &g_pool64,
                                       &g_pool128, &g_pool256, &g_pool512, &g_pool16384};

bool g_pools_enabled = false;
bool g_pools_initialised = false;
bool g_oom_handler_installed = false;
bool g_headless = false;
int64_t g_tracked_bytes = 0;
MemoryManager::FailureCallback g_failure_callback = nullptr;

PageRange* g_page_table = nullptr;
int g_page_count = 0;
int g_page_capacity = 0;

// Made by whichever operation needs it first, before or after main.
Mutex g_memory_manager_mutex;
std::atomic<bool> g_memory_manager_mutex_made{false};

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
  g_page_capacity = 16;
  g_page_table = static_cast<PageRange*>(std::malloc(sizeof(PageRange) * g_page_capacity));
  g_page_count = 0;
  for (CBucketBase* pool : g_size_classes) pool->Reset();
  g_pools_initialised = true;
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

CBucketBase* FindBucket(void* p) {
  if (g_page_count == 0) return nullptr;
  auto at = reinterpret_cast<uintptr_t>(p);
  // The table read as one sorted run first0, last0, first1, last1, ...
  const auto* run = reinterpret_cast<const uintptr_t*>(g_page_table);
  const uintptr_t* end = run + 2 * g_page_count;
  ptrdiff_t position = std::lower_bound(run, end, at) - run;
  if ((position & 1) == 0) return nullptr;
  return reinterpret_cast<CBucketBase::PageHead*>(g_page_table[position / 2].first)->owner;
}

// Largest power of two dividing the address, kept within useful bounds.
uint64_t AlignmentOf(void* p) {
  auto at = reinterpret_cast<uintptr_t>(p);
  return std::clamp<uint64_t>(at & (~at + 1), 16, 4096);
}

}  // namespace

namespace MemoryManager {

void* Alloc(uint64_t size, const char* file, int line, bool zero) {
  if (size == 0) return nullptr;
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

void Free(void* p) {
  if (p == nullptr) return;
  MutexGuard lock(MemoryManagerMutex());
  if (CBucketBase* pool = FindBucket(p); pool != nullptr && pool->FreeCell(p)) return;
  if (HasIntactHeader(p)) {
    ReleaseTracked(p);
  } else if (void* block = AlignedUnderlying(p)) {
    ReleaseTracked(block);
  } else {
    std::free(p);
  }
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
  for (CBucketBase* pool : g_size_classes) {
    bytes += uint64_t(pool->free_count) * uint64_t(pool->CellSize());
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
  if (g_page_count + 1 >= g_page_capacity) {
    int capacity = g_page_capacity * 3 / 2;
    auto* table = static_cast<PageRange*>(std::realloc(g_page_table, sizeof(PageRange) * capacity));
    if (table == nullptr) OutOfMemoryHandler(sizeof(PageRange) * capacity);
    g_page_table = table;
    g_page_capacity = capacity;
  }
  PageRange entry{reinterpret_cast<uintptr_t>(first), reinterpret_cast<uintptr_t>(last)};
  int at = 0;
  while (at < g_page_count && g_page_table[at].first <= entry.first) ++at;
  std::memmove(g_page_table + at + 1, g_page_table + at, sizeof(PageRange) * (g_page_count - at));
  g_page_table[at] = entry;
  ++g_page_count;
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
