// Threaded freeing: the objects handed to the collector thread, the thread's
// one batch, and the main thread's completion of everything the thread
// deferred (string and array releases, slot returns, deletions).
#include <cstdint>

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/ref_string.h"

GCFreeContext g_GCFreeContext;
GCThreadList g_GCThreadList;
std::atomic<int32_t> g_GCMainFrame{0};
std::atomic<int32_t> g_GCThreadFrame{0};

namespace {

// Lists that double from one entry.
template <typename T>
void Append(T*& items, int32_t& count, int32_t& capacity, T item) {
  if (count == capacity) {
    capacity = capacity > 0 ? capacity * 2 : 1;
    items = static_cast<T*>(MM_ReAlloc(items, uint64_t(capacity) * sizeof(T)));
  }
  items[count++] = item;
}

// Most frames free nothing: the per-kind lists and the counts say so
// before any of the completion's steps is walked.
bool NothingPending(const GCFreeContext& x) {
  if (x.slot_head != nullptr || x.deferred_count != 0 || x.slot_array_count != 0 ||
      x.array_count != 0 || g_GCThreadList.count != 0) {
    return false;
  }
  // Or-ed together without a branch per kind.
  uintptr_t heads = 0;
  for (const KKObjectBase* head : x.freed_head) heads |= reinterpret_cast<uintptr_t>(head);
  return heads == 0;
}

// The object `count` links on along a chain of freed objects, or null.
KKObjectBase* Along(KKObjectBase* o, int32_t count) {
  for (; count > 0 && o != nullptr; --count) o = o->pool_link;
  return o;
}

}  // namespace

void GCFreeContext::DeferValue(RValue* value, bool returns_slot) {
  if (deferred_count == deferred_capacity) {
    deferred_capacity = deferred_capacity > 0 ? deferred_capacity * 2 : 1;
    deferred = static_cast<RValue**>(
        MM_ReAlloc(deferred, uint64_t(deferred_capacity) * sizeof(RValue*)));
    deferred_returns_slot = static_cast<uint8_t*>(
        MM_ReAlloc(deferred_returns_slot, uint64_t(deferred_capacity)));
  }
  deferred[deferred_count] = value;
  deferred_returns_slot[deferred_count] = returns_slot ? 1 : 0;
  ++deferred_count;
}

void GCFreeContext::DeferSlotArray(RValue* block) {
  Append(slot_arrays, slot_array_count, slot_array_capacity, block);
}

void GCFreeContext::DeleteArray(RefDynamicArrayOfRValue* array) {
  Append(arrays, array_count, array_capacity, array);
}

void GCFreeContext::AddFreedObject(KKObjectBase* object) {
  int32_t kind = object->object_kind;
  object->pool_link = nullptr;
  if (freed_head[kind] == nullptr) {
    freed_head[kind] = object;
  } else {
    freed_tail[kind]->pool_link = object;
  }
  freed_tail[kind] = object;
}

void GC_QueueThreadFree(KKObjectBase* object) {
  if (object == nullptr) return;
  GCThreadList& list = g_GCThreadList;
  Append(list.objects, list.count, list.capacity, object);
}

// Freeing an object reads it, its member map, the map's entries and the
// slots, each scattered over the heap; the batch is known in advance, so
// each link is fetched a few objects ahead of the one being freed.
constexpr int32_t kFreeAhead = 4;
constexpr int32_t kFetchedEntries = 8;

constexpr int32_t kDeleteAhead = 4;
// Below this many objects in the batch its objects are still in the caches.
constexpr int32_t kDeleteFetchFrom = 4096;

void GC_RecycleBatch(KKObjectBase* const* objects, int32_t count, GCFreeContext* context) {
  for (int32_t i = 0; i < count; ++i) {
    if (i + 3 * kFreeAhead < count) {
      const KKObjectBase* o = objects[i + 3 * kFreeAhead];
      __builtin_prefetch(o, 1);
      __builtin_prefetch(&o->member_map, 1);
      __builtin_prefetch(&o->generation);
    }
    if (i + 2 * kFreeAhead < count) {
      if (const MemberMap* map = objects[i + 2 * kFreeAhead]->member_map) __builtin_prefetch(map);
    }
    const MemberMap* map = i + kFreeAhead < count ? objects[i + kFreeAhead]->member_map : nullptr;
    if (map != nullptr) {
      int32_t n = map->capacity < kFetchedEntries ? map->capacity : kFetchedEntries;
      for (int32_t at = 0; at < n; at += 4) __builtin_prefetch(&map->entries[at]);
    }
    map = i + 1 < count ? objects[i + 1]->member_map : nullptr;
    if (map != nullptr) {
      int32_t n = map->capacity < kFetchedEntries ? map->capacity : kFetchedEntries;
      for (int32_t at = 0; at < n; ++at) {
        if (map->entries[at].hash != 0) __builtin_prefetch(map->entries[at].slot, 1);
      }
    }
    objects[i]->RecycleWithContext(true, context);
  }
}

bool GC_ThreadFreeBatch() {
  int32_t target = g_GCMainFrame.load(std::memory_order_acquire);
  int32_t done = g_GCThreadFrame.load(std::memory_order_relaxed);
  if (done >= target) return false;
  GC_RecycleBatch(g_GCThreadList.objects, g_GCThreadList.handed, &g_GCFreeContext);
  g_GCThreadFrame.store(done + 1, std::memory_order_release);
  g_GCThreadFrame.notify_all();
  return true;
}

bool GC_ThreadCaughtUp() {
  return g_GCThreadFrame.load(std::memory_order_acquire) >=
         g_GCMainFrame.load(std::memory_order_relaxed);
}

void GC_AwaitThreadFrame(int32_t seen) { g_GCThreadFrame.wait(seen, std::memory_order_acquire); }

void GC_FreePending() {
  GCFreeContext& x = g_GCFreeContext;
  if (NothingPending(x)) return;
  for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
    KKObjectBase* head = x.freed_head[kind];
    if (ObjectKind_IsPooled(kind)) {
      KKObjectBase_SplicePool(kind, head, x.freed_tail[kind]);
    } else {
      // The destructors run in the order the objects were freed; only their
      // memory goes back afterwards, in address order. Each waits on its
      // object, known only from the one before: a cursor kDeleteAhead
      // objects on asks for them (and for the next link a step early), one
      // half as far on for what they lead to.
      const bool fetch = g_GCThreadList.count >= kDeleteFetchFrom;
      KKObjectBase* ahead = fetch ? Along(head, kDeleteAhead) : nullptr;
      KKObjectBase* links = fetch ? Along(head, kDeleteAhead / 2) : nullptr;
      while (head != nullptr) {
        if (ahead != nullptr) {
          ahead->PrefetchForFreeing(false);
          ahead = ahead->pool_link;
          __builtin_prefetch(ahead);
        }
        if (links != nullptr) {
          links->PrefetchForFreeing(true);
          links = links->pool_link;
        }
        KKObjectBase* next = head->pool_link;
        void* block = dynamic_cast<void*>(head);
        head->~KKObjectBase();
        if (MemoryManager::SetAside(block)) {
          Append(x.set_aside, x.set_aside_count, x.set_aside_capacity, block);
        }
        head = next;
      }
    }
    x.freed_head[kind] = nullptr;
    x.freed_tail[kind] = nullptr;
  }
  MemoryManager::FreeSetAside(x.set_aside, x.set_aside_count);
  x.set_aside_count = 0;
  for (int32_t i = x.deferred_count - 1; i >= 0; --i) {
    RValue* v = x.deferred[i];
    switch (RValue_Kind(v)) {
      case KIND_STRING:
        if (v->str != nullptr) RefCountedString_Release(v->str);
        break;
      case KIND_ARRAY:
        if (v->arr != nullptr) v->arr->DecRef();
        break;
      default:
        DebugOutputConsole->Output("Invalid rval found in decref list\n");
        break;
    }
    v->i64 = 0;
    v->flags = 0;
    v->kind = KIND_UNSET;
    if (x.deferred_returns_slot[i] != 0) SlotChain_Push(v, nullptr);
  }
  for (int32_t i = x.slot_array_count - 1; i >= 0; --i) MM_Free(x.slot_arrays[i]);
  for (int32_t i = x.array_count - 1; i >= 0; --i) {
    if (x.arrays[i] == nullptr) {
      DebugOutputConsole->Output("NULL array found in free list\n");
    } else {
      delete x.arrays[i];
    }
  }
  SlotChain_Splice(x.slot_head, x.slot_tail);
  x.slot_head = nullptr;
  x.slot_tail = nullptr;
  x.deferred_count = 0;
  x.slot_array_count = 0;
  x.array_count = 0;
  g_GCThreadList.count = 0;
  g_GCThreadList.handed = 0;
}
