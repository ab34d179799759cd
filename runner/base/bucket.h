// Pools of equal cells. The memory manager keeps one registered pool per
// small size class; a few subsystems own private pools (interpreter stacks,
// member slots) that they use from one thread without locking.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runner/base/memory_manager.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define BUCKET_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define BUCKET_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define BUCKET_POISON(p, n) ((void)(p), (void)(n))
#define BUCKET_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Set when a private pool found a cell outside its pages.
extern bool g_BucketBadPointerSeen;

class CBucketBase {
 public:
  // Every page starts with this head; the cells follow.
  struct PageHead {
    PageHead* next;
    CBucketBase* owner;
  };
  static constexpr int kPageHeadBytes = 16;
  static constexpr uint8_t kFreshFill = 0x78;

  constexpr CBucketBase() = default;

  virtual void Reset() = 0;
  virtual void CheckFreeList() = 0;
  virtual int CellSize() = 0;
  // Takes the cell back when it belongs to this pool.
  virtual bool FreeCell(void* cell) = 0;

  PageHead* pages = nullptr;
  void* free_list = nullptr;
  int32_t in_use = 0;
  int32_t free_count = 0;

  // Gives back a chain of n cells (head to tail, linked through their first
  // words) that TakeCells handed out.
  void PutCells(void* head, void* tail, int n) {
    *static_cast<void**>(tail) = free_list;
    free_list = head;
    free_count += n;
    in_use -= n;
  }

 protected:
  void PushFree(void* cell, int cell_size) {
    *static_cast<void**>(cell) = free_list;
    free_list = cell;
    // The link word stays readable; the rest of a free cell is off limits.
    BUCKET_POISON(static_cast<char*>(cell) + sizeof(void*), cell_size - sizeof(void*));
    ++free_count;
  }
};

template <int kCellSize, int kPageBytes, bool kRegistered>
class CBucket : public CBucketBase {
  static_assert(kCellSize >= 8 && (kCellSize & (kCellSize - 1)) == 0, "cells are powers of two");

 public:
  static constexpr int kCellsPerPage = kPageBytes / kCellSize - 1;
  static constexpr uint64_t kPageAllocation = uint64_t(kPageBytes) + kCellSize + kPageHeadBytes;

  constexpr CBucket() = default;

  void Reset() override {
    pages = nullptr;
    free_list = nullptr;
    in_use = 0;
    free_count = 0;
  }

  int CellSize() override { return kCellSize; }

  bool FreeCell(void* cell) override {
    if (!kRegistered && FindPage(cell) == nullptr) return false;
    PushFree(cell, kCellSize);
    --in_use;
    return true;
  }

  void CheckFreeList() override {
    for (void* cell = free_list; cell != nullptr; cell = *static_cast<void**>(cell)) {
      if (FindPage(cell) == nullptr) {
        if (!kRegistered) g_BucketBadPointerSeen = true;
        std::abort();
      }
    }
  }

  // Null only when a new page could not be had.
  void* Alloc(bool zero) {
    if (free_list == nullptr && !AddPage()) return nullptr;
    void* cell = free_list;
    BUCKET_UNPOISON(cell, kCellSize);
    free_list = *static_cast<void**>(cell);
    --free_count;
    ++in_use;
    if (zero) std::memset(cell, 0, kCellSize);
    return cell;
  }

  // Up to n cells of the free list as one null-terminated chain in
  // free-list order, so they are handed out in the order Alloc would have.
  // Null when the list is empty.
  void* TakeCells(int n, int* taken) {
    void* head = free_list;
    if (head == nullptr) return nullptr;
    void* tail = head;
    int count = 1;
    while (count < n && *static_cast<void**>(tail) != nullptr) {
      tail = *static_cast<void**>(tail);
      ++count;
    }
    free_list = *static_cast<void**>(tail);
    *static_cast<void**>(tail) = nullptr;
    free_count -= count;
    in_use += count;
    *taken = count;
    return head;
  }

  // Hands a cell back; false when it is none of this pool's.
  bool Free(void* cell) { return FreeCell(cell); }

  bool AddPage() {
    FreshPage fresh;
    if (!MakePage(&fresh)) return false;
    LinkPage(fresh);
    return true;
  }

  // A page made apart from the pool, so that a pool behind a lock fills and
  // registers it without holding that lock.
  struct FreshPage {
    PageHead* page;
    void* head;  // the page's cells chained in free-list order
    void* tail;
  };

  // Allocated, filled, registered and its cells chained; false when no page
  // could be had.
  bool MakePage(FreshPage* fresh) {
    // The registered pools' pages come from the manager's arenas; a private
    // pool's page is a tracked block its owner may free.
    auto* page = static_cast<uint8_t*>(
        kRegistered ? MemoryManager::AllocPoolPage(kPageAllocation)
                    : MemoryManager::Alloc(kPageAllocation, "MemoryManager", 1585, false));
    if (page == nullptr) return false;
    std::memset(page + kPageHeadBytes, kFreshFill, kPageAllocation - kPageHeadBytes);
    auto* head = reinterpret_cast<PageHead*>(page);
    head->owner = this;
    if (kRegistered) MemoryManager::RegisterPage(page, page + kPageAllocation - 1);
    // Chained in address order, so the page's last cell is handed out first.
    uintptr_t first = (reinterpret_cast<uintptr_t>(page) + kPageHeadBytes + kCellSize) &
                      ~uintptr_t(kCellSize - 1);
    void* chain = nullptr;
    for (int i = 0; i < kCellsPerPage; ++i) {
      void* cell = reinterpret_cast<void*>(first + uintptr_t(i) * kCellSize);
      *static_cast<void**>(cell) = chain;
      BUCKET_POISON(static_cast<char*>(cell) + sizeof(void*), kCellSize - sizeof(void*));
      chain = cell;
    }
    *fresh = {head, chain, reinterpret_cast<void*>(first)};
    return true;
  }

  // Enters a made page in the page list and its cells at the front of the
  // free list.
  void LinkPage(const FreshPage& fresh) {
    fresh.page->next = pages;
    pages = fresh.page;
    *static_cast<void**>(fresh.tail) = free_list;
    free_list = fresh.head;
    free_count += kCellsPerPage;
  }

 private:
  PageHead* FindPage(void* cell) const {
    auto at = reinterpret_cast<uintptr_t>(cell);
    for (PageHead* page = pages; page != nullptr; page = page->next) {
      auto start = reinterpret_cast<uintptr_t>(page) + kPageHeadBytes;
      if (at >= start && at < start + kPageBytes) return page;
    }
    return nullptr;
  }
};
