// The process-wide memory manager: size-class pools for small blocks,
// guarded tracked blocks from the system heap for the rest, every request
// tagged with the caller's source file and line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MemoryManager {

// Size 0 gives null. On failure the totals are dumped and the installed
// failure callback receives the report before null is returned.
void* Alloc(uint64_t size, const char* file, int line, bool zero);
// Alignment is a power of two; blocks with a gap carry a marker in front.
void* AllocAligned(uint64_t size, uint64_t alignment, const char* file, int line, bool zero);
void Free(void* p);
// Freeing many blocks at once, in two steps: SetAside frees p at once
// unless it is a pool cell, which it makes unusable and keeps from the pool
// (true: the caller hands it to FreeSetAside). FreeSetAside gives the cells
// back highest address first, so that the cache hands them out again in
// address order and objects made one after another lie next to each other
// however scattered the freed ones were. It reorders `cells`.
bool SetAside(void* p);
void FreeSetAside(void** cells, int32_t count);
// A run of frees given back together: while the calling thread has a run
// open, FreeInRun sets p aside, and closing the outermost run gives what was
// set aside back as FreeSetAside does. Outside a run FreeInRun is Free.
// For an operation that frees many cells one by one in an order unlike
// their addresses.
void OpenFreeRun();
void FreeInRun(void* p);
void CloseFreeRun();
// Blocks never shrink: a request that fits returns p itself.
void* ReAlloc(void* p, uint64_t size, const char* file, int line);
void* ReAllocInPlace(void** variable, uint64_t size, const char* file, int line);
// True for tracked blocks (directly or through the aligned marker); pool cells
// are not recognised.
bool IsAllocated(void* p);
void DumpMemory();
// Bytes parked in the free cells of the size-class pools.
uint64_t BucketBytes();
void EnablePools();

// Tracing and tagging hooks; they record nothing in this runtime.
void TraceEvent(const char* format, ...);
void PushTag(const char* tag);
void PopTag();

// Bytes requested by live tracked blocks (headers and pool cells excluded).
int64_t TrackedBytes();

// A page for a registered pool, never freed; null on failure.
void* AllocPoolPage(uint64_t size);
// Enters a page of a registered pool in the page table.
void RegisterPage(void* first, void* last);

}  // namespace MemoryManager

struct Mutex;
// The one re-entrant lock of allocations and string reference counts; made
// on first use.
Mutex* MemoryManagerMutex();

int MemoryManager_Start();
int MemoryManager_Stop();
// Called when the system heap cannot satisfy a request; never returns. The
// message box (runner/base/message_box.h) shows "Out of Memory!" first.
[[noreturn]] void OutOfMemoryHandler(size_t size);
// Set by the "-headless" switch: fatal memory errors print but show no box.
void MemoryManager_SetHeadless(bool headless);

#define MM_Alloc(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MM_AllocNoZero(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define MM_ReAlloc(p, size) MemoryManager::ReAlloc((p), (size), __FILE__, __LINE__)
#define MM_Free(p) MemoryManager::Free(p)

// Told of an allocation that failed (the text names its size) before the
// allocation returns null; start-up reports it as a runtime error.
extern void (*g_MemoryFailureCallback)(const char* text, bool fatal);
