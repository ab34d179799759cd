// The collection core: one step of a generational, incremental collection
// (roots, time-sliced marking, sweep, promotion of remembered sets,
// compaction of the object list, statistics).

#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/object_services.h"

namespace {

int64_t (*g_clock)() = Timing_Time;

// One bit per object-list slot: set when that object was marked in the
// current collection.
uint32_t* g_bits = nullptr;
int32_t g_bit_words = 0;

constexpr double kGrowthFactor = 3.0;
constexpr double kGrowthSmoothing = 0.02;

void SizeBitset(bool fresh) {
  int32_t words = (g_GCObjectList.capacity + 31) / 32;
  if (words > g_bit_words) {
    g_bits = static_cast<uint32_t*>(MM_ReAlloc(g_bits, uint64_t(words) * sizeof(uint32_t)));
    for (int32_t i = g_bit_words; i < words; ++i) g_bits[i] = 0;
    g_bit_words = words;
  }
  if (fresh) {
    for (int32_t i = 0; i < g_bit_words; ++i) g_bits[i] = 0;
  }
}

inline bool BitSet(int32_t index) { return (g_bits[index >> 5] >> (index & 31)) & 1u; }

// Queued, or already marked in this cycle.
inline bool Reached(const KKObjectBase* o) {
  return (o->flags & OBJECT_FLAG_QUEUED) != 0 || o->mark_stamp == g_GC.cycle_stamp;
}

constexpr int32_t kRootsAhead = 16;

// What the queue test reads of the remembered object in slot `i`, if any.
// Inlined on purpose, as the mark list's fetches below.
[[gnu::always_inline]] inline void FetchRoot(const PointerMap& set, int32_t i) {
  if (i < set.Capacity() && set.IsUsed(i)) {
    const auto* a = static_cast<const KKObjectBase*>(set.ValueAt(i));
    __builtin_prefetch(&a->flags, 1);
  }
}

void StartCollection(int32_t n) {
  ++g_GC.cycle_stamp;
  g_GC.top_generation = n;
  g_GCGenerations[n].traversal_time = 0;
  int32_t low = 0x7FFFFFFF;
  int32_t high = -1;
  for (int32_t g = 0; g <= n; ++g) {
    if (g_GCGenerations[g].lowest_index < low) low = g_GCGenerations[g].lowest_index;
    if (g_GCGenerations[g].highest_index > high) high = g_GCGenerations[g].highest_index;
  }
  g_GC.range_low = low <= high ? low : 0;
  g_GC.range_high = low <= high ? high + 1 : 0;
  GCMarkList& list = g_GCMarkList;
  for (int32_t i = list.read; i < list.count; ++i) {
    list.entries[i].Object()->flags &= ~OBJECT_FLAG_QUEUED;
  }
  list.count = 0;
  list.read = 0;
  g_GC.touched = 0;
  g_GC.collected = 0;
  g_GC.in_progress = true;
  g_GC.marking_generation = n;
  const PointerMap& set = g_GCGenerations[n].remembered;
  // The queue test reads every remembered object: the first ones are fetched
  // before the queueing waits for the first of them, the rest ahead of it.
  for (int32_t i = 0; i < kRootsAhead; ++i) FetchRoot(set, i);
  for (int32_t i = 0; i < set.Capacity(); ++i) {
    FetchRoot(set, i + kRootsAhead);
    if (!set.IsUsed(i)) continue;
    auto* o = static_cast<KKObjectBase*>(set.ValueAt(i));
    if (!Reached(o)) GC_QueueObject(o, true);
  }
}

// The stand-by instances of the rooms, cameras and debugger register with
// AddRoot; each collection queues those of its top generation.
void QueueRootList(int32_t n) {
  GCGeneration& gen = g_GCGenerations[n];
  for (int32_t i = 0; i < gen.root_count; ++i) {
    if (!Reached(gen.roots[i])) GC_QueueObject(gen.roots[i], true);
  }
}

// An entry whose object was marked since it was appended, or that is too old
// for this collection and not forced, is dropped: marking pushes member
// values unchecked, so the list may name an object more than once.
inline bool Passed(const GCMarkEntry& entry) {
  const KKObjectBase* o = entry.Object();
  if (o->mark_stamp >= g_GC.cycle_stamp) return true;
  return !entry.Forced() && o->generation > g_GC.marking_generation;
}

// Marking follows entry -> object -> member map -> entry array -> slots, each
// link a scattered cache miss. The list is read in order, so the entries
// ahead are known: each step fetches one link further of the entries kAhead,
// 2 kAhead, ... places on (only for objects not yet marked), and the entry
// being marked finds all of it in cache. The fetches only read.
constexpr int32_t kAhead = 8;
// Entries of larger maps are left to the marking itself.
constexpr int32_t kFetchedEntries = 8;

inline int32_t FetchedEntries(const MemberMap* map) {
  return map->capacity < kFetchedEntries ? map->capacity : kFetchedEntries;
}

inline const KKObjectBase* Unmarked(const GCMarkList& list, int32_t index) {
  if (index >= list.count) return nullptr;
  const KKObjectBase* o = list.entries[index].Object();
  return o->mark_stamp < g_GC.cycle_stamp ? o : nullptr;
}

// The four links of the entry at `index`, one function per link. Inlined on
// purpose: an out-of-line function that only prefetches counts as free of
// effects to the compiler, which then drops the call.
[[gnu::always_inline]] inline void FetchStamp(const GCMarkList& list, int32_t index) {
  if (index < list.count) __builtin_prefetch(&list.entries[index].Object()->mark_stamp);
}

// The stamp's line holds all the base object that marking reads; a method
// object's values lie on a line of their own.
[[gnu::always_inline]] inline void FetchObject(const GCMarkList& list, int32_t index) {
  if (const KKObjectBase* o = Unmarked(list, index)) {
    if (o->object_kind == OBJECT_KIND_SCRIPTREF) {
      __builtin_prefetch(&static_cast<const CScriptRef*>(o)->captured_scope);
    }
    if (o->member_map != nullptr) __builtin_prefetch(o->member_map);
  }
}

[[gnu::always_inline]] inline void FetchEntries(const GCMarkList& list, int32_t index) {
  if (const KKObjectBase* o = Unmarked(list, index)) {
    if (const MemberMap* map = o->member_map) {
      const char* p = reinterpret_cast<const char*>(map->entries);
      size_t bytes = size_t(FetchedEntries(map)) * sizeof(MemberMapEntry);
      for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
    }
  }
}

[[gnu::always_inline]] inline void FetchSlots(const GCMarkList& list, int32_t index) {
  if (const KKObjectBase* o = Unmarked(list, index)) {
    if (const MemberMap* map = o->member_map) {
      int32_t n = FetchedEntries(map);
      for (int32_t i = 0; i < n; ++i) {
        if (map->entries[i].hash != 0) __builtin_prefetch(map->entries[i].slot);
      }
    }
  }
}

[[gnu::always_inline]] inline void FetchAhead(const GCMarkList& list, int32_t r) {
  FetchStamp(list, r + 4 * kAhead);
  FetchObject(list, r + 3 * kAhead);
  FetchEntries(list, r + 2 * kAhead);
  FetchSlots(list, r + kAhead);
}

// A slice starts with nothing fetched, and a short list (a small young
// generation) would be marked before the fetches ahead catch up. So the
// links of the first entries are fetched link by link over all of them:
// their misses overlap instead of following one another, entry by entry.
[[gnu::always_inline]] inline void FetchFirst(const GCMarkList& list, int32_t r) {
  for (int32_t i = r; i < r + 4 * kAhead; ++i) FetchStamp(list, i);
  for (int32_t i = r; i < r + 3 * kAhead; ++i) FetchObject(list, i);
  for (int32_t i = r; i < r + 2 * kAhead; ++i) FetchEntries(list, i);
  for (int32_t i = r; i < r + kAhead; ++i) FetchSlots(list, i);
}

// Processes the mark list; false when the slice ran out of time first.
bool MarkSlice(int32_t min_slice, bool forced) {
  GCMarkList& list = g_GCMarkList;
  int32_t bit_count = g_bit_words * 32;
  int32_t processed = 0;
  FetchFirst(list, list.read);
  while (list.read < list.count) {
    FetchAhead(list, list.read);
    // Marking may grow (and move) the list: take the entry first.
    GCMarkEntry entry = list.entries[list.read++];
    KKObjectBase* o = entry.Object();
    if (Passed(entry)) {
      o->flags &= ~OBJECT_FLAG_QUEUED;
      continue;
    }
    g_GC.force_mark = entry.Forced();
    o->Mark(g_bits, bit_count);
    o->flags &= ~OBJECT_FLAG_QUEUED;
    ++processed;
    if (!forced && processed >= min_slice && (processed & 31) == 0 &&
        g_clock() > g_GC.deadline) {
      return false;
    }
  }
  return true;
}

// Unreachable structs whose "dispose" this collection calls, and unreachable
// ones whose "dispose" an earlier collection called.
struct ObjectStack {
  KKObjectBase** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;

  void Push(KKObjectBase* o) {
    if (count == capacity) {
      capacity = capacity > 0 ? capacity * 2 : 16;
      items = static_cast<KKObjectBase**>(
          MM_ReAlloc(items, uint64_t(capacity) * sizeof(KKObjectBase*)));
    }
    items[count++] = o;
  }
};
ObjectStack g_to_dispose;
ObjectStack g_disposed_before;

// A struct whose "dispose" runs survives this collection, and so must
// everything it reaches, which the sweep would otherwise free under it. So
// before anything is freed, every such struct of the collected range becomes
// a root and marking finishes; only then are the calls made.
void KeepAndDispose(int32_t n) {
  if (!g_GameHeaderFlags.object_runtime) return;
  g_to_dispose.count = 0;
  g_disposed_before.count = 0;
  int32_t end = g_GC.range_high;
  for (int32_t i = g_GC.range_low; i < end; ++i) {
    if ((i & 31) == 0 && i + 32 <= end && g_bits[i >> 5] == 0xFFFFFFFFu) {
      i += 31;
      continue;
    }
    KKObjectBase* o = g_GCObjectList.objects[i];
    if (o == nullptr || BitSet(i) || o->generation > n) continue;
    if ((o->flags & OBJECT_FLAG_DISPOSED) != 0) {
      g_disposed_before.Push(o);
      continue;
    }
    RValue method;
    g_ObjectServices.get_dispose_method(&method, o);
    if (RValue_Kind(&method) == KIND_UNSET) continue;
    g_to_dispose.Push(o);
    GC_QueueObject(o, true);
  }
  if (g_to_dispose.count == 0) return;
  MarkSlice(0, true);
  // Marking clears the flag, but a struct kept only for another's "dispose"
  // has not been reached again: its own call stays made.
  for (int32_t i = 0; i < g_disposed_before.count; ++i) {
    g_disposed_before.items[i]->flags |= OBJECT_FLAG_DISPOSED;
  }
  for (int32_t i = 0; i < g_to_dispose.count; ++i) g_ObjectServices.call_dispose(g_to_dispose.items[i]);
  // The write barrier queued what the calls stored into marked objects.
  MarkSlice(0, true);
}

// Unreachable objects are taken off the list and queued; their members are
// released only after the sweep (by the collector thread, or by FreeQueued),
// so no release touches an object freed earlier in the same sweep. Method
// objects hold no counted values and are deleted at once.
void FreeUnreachable(KKObjectBase* o) {
  if (o->object_kind == OBJECT_KIND_SCRIPTREF) {
    o->Recycle(true);
    ++g_GC.collected;
    return;
  }
  o->DetachWeakRefs();
  g_GCObjectList.Remove(o);
  GC_QueueThreadFree(o);
  ++g_GC.collected;
}

// Without the collector thread the main thread does its work at once.
void FreeQueued() {
  GC_RecycleBatch(g_GCThreadList.objects, g_GCThreadList.count, &g_GCFreeContext);
  GC_FreePending();
}

constexpr int32_t kSweepAhead = 16;
// Below this many objects what the sweep reads stays in the caches.
constexpr int32_t kSweepFetchFrom = 4096;

void Sweep(int32_t n, int32_t listed) {
  int32_t passed = 0;
  int32_t i = g_GC.range_low;
  int32_t end = g_GC.range_high;
  const bool fetch_more = end - i >= kSweepFetchFrom;
  while (i < end && passed < listed) {
    if ((i & 31) == 0 && i + 32 <= end && g_bits[i >> 5] == 0xFFFFFFFFu) {
      i += 32;
      passed += 32;
      continue;
    }
    // Unmarked objects are read, looked up in the remembered sets and taken
    // off the list: fetch them and their set entries ahead.
    if (i + kSweepAhead < end && !BitSet(i + kSweepAhead)) {
      if (const KKObjectBase* a = g_GCObjectList.objects[i + kSweepAhead]) {
        __builtin_prefetch(a, 1);
        __builtin_prefetch(&a->weak_refs);
        for (int32_t g = 0; fetch_more && g <= n; ++g) {
          if (g_GCGenerations[g].remembered.Count() > 0) g_GCGenerations[g].remembered.Prefetch(a);
        }
      }
    }
    // Half as far on, the object's own lines have come: it asks for the
    // rest that freeing it reads.
    if (fetch_more && i + kSweepAhead / 2 < end && !BitSet(i + kSweepAhead / 2)) {
      const KKObjectBase* a = g_GCObjectList.objects[i + kSweepAhead / 2];
      if (a != nullptr && a->generation <= n) a->PrefetchForFreeing(false);
    }
    KKObjectBase* o = g_GCObjectList.objects[i];
    if (o != nullptr) {
      ++passed;
      if (!BitSet(i) && o->generation <= n) {
        if (o->list_index != i) {
          DebugOutputConsole->Output("Entry in wrong slot - entry = %d, actual = %d\n", i,
                                     o->list_index);
        }
        for (int32_t g = 0; g <= n; ++g) g_GCGenerations[g].RemoveFromSet(o);
        FreeUnreachable(o);
      }
    }
    ++i;
  }
}

void PromoteRememberedSets(int32_t n) {
  for (int32_t k = n - 2; k >= 0; --k) {
    PointerMap& from = g_GCGenerations[k].remembered;
    GCGeneration& to = g_GCGenerations[k + 1];
    for (int32_t i = 0; i < from.Capacity(); ++i) {
      if (from.IsUsed(i)) to.AddToSet(static_cast<KKObjectBase*>(from.ValueAt(i)));
    }
    if (from.Count() > 0) from.Init(from.Capacity());
  }
}

constexpr int32_t kCompactAhead = 16;

// Slides every object of the collected generations' index range down into
// the first free slot before it, ageing those below generation n - 1.
void Compact(int32_t n) {
  int32_t low = 0x7FFFFFFF;
  int32_t high = -1;
  for (int32_t g = 0; g <= n; ++g) {
    GCGeneration& gen = g_GCGenerations[g];
    if (gen.lowest_index < low) low = gen.lowest_index;
    if (gen.highest_index > high) high = gen.highest_index;
    gen.lowest_index = 0x7FFFFFFF;
    gen.highest_index = -1;
  }
  if (low > high) return;
  GCObjectList& list = g_GCObjectList;
  int32_t to = low;
  for (int32_t i = low; i <= high; ++i) {
    // Every survivor's generation and index are rewritten: fetch them ahead.
    if (i + kCompactAhead <= high) {
      if (KKObjectBase* a = list.objects[i + kCompactAhead]) __builtin_prefetch(&a->generation, 1);
    }
    KKObjectBase* o = list.objects[i];
    if (o == nullptr) continue;
    if (o->generation < n - 1) ++o->generation;
    if (to != i) {
      list.objects[to] = o;
      list.objects[i] = nullptr;
      o->list_index = to;
    }
    g_GCGenerations[o->generation].ExtendRange(to);
    ++to;
  }
  list.free_count = 0;
  if (to < list.lowest_free) list.lowest_free = to;
}

void UpdateStatistics(int32_t n, int32_t gc_frame, int64_t slice_time) {
  GCGeneration& gen = g_GCGenerations[n];
  int32_t touched = g_GC.touched;
  int32_t collected = g_GC.collected;
  // A reference of 0 touched objects holds the driver at generation 0 for
  // good (objects stored once into older containers stay roots there), so a
  // collection that touched nothing leaves the next one to be the reference.
  if (gen.last_collection_frame < 0 || gen.touched_at_reference == 0) {
    gen.touched_at_reference = touched;
    gen.collected_at_reference = collected;
  } else if (gc_frame > gen.last_collection_frame + 1) {
    // A higher generation collected since this one last was makes its
    // reference stale.
    for (int32_t i = n + 1; i < GC_GENERATION_COUNT; ++i) {
      if (g_GCGenerations[i].last_collection_frame > gen.last_collection_frame) {
        gen.touched_at_reference = touched;
        gen.ratio = touched == 0 ? 4096.0f : float(collected) / float(touched);
      }
    }
  }
  gen.last_collection_frame = gc_frame;
  gen.touched = touched;
  gen.collected = collected;
  gen.traversal_time += slice_time;
}

}  // namespace

void GC_SetClock(int64_t (*clock)()) { g_clock = clock != nullptr ? clock : Timing_Time; }

void GC_CollectCore(int32_t n, int32_t gc_frame, bool forced) {
  if (!GC_GENERATIONAL) return;
  // Raw places inside arrays the sweep may free.
  Array_ForgetReferences();
  bool resuming = g_GC.in_progress;
  if (!resuming && (n < 0 || n >= GC_GENERATION_COUNT)) return;
  SizeBitset(!resuming);
  int64_t start = g_clock();
  if (resuming) {
    n = g_GC.top_generation;
  } else {
    StartCollection(n);
  }
  g_GC.deadline = start + g_GC.target_frame_time;
  QueueRootList(n);

  int32_t listed = g_GCObjectList.count;
  int32_t min_slice = 0;
  if (g_GC.last_listed_count >= 0) {
    int32_t grown = listed - g_GC.last_listed_count;
    g_GC.growth = (grown > 0 ? grown : 0) * kGrowthFactor * kGrowthSmoothing +
                  (1.0 - kGrowthSmoothing) * g_GC.growth;
    min_slice = int32_t(g_GC.growth);
  }
  g_GC.last_listed_count = listed;

  if (!MarkSlice(min_slice, forced)) {
    g_GCGenerations[n].traversal_time += g_clock() - start;
    return;
  }

  if (g_GC.threaded) {
    if (!forced && !GC_ThreadCaughtUp()) return;
    for (int32_t seen = g_GCThreadFrame.load(std::memory_order_acquire);
         seen < g_GCMainFrame.load(std::memory_order_relaxed);
         seen = g_GCThreadFrame.load(std::memory_order_acquire)) {
      GC_AwaitThreadFrame(seen);
    }
    GC_FreePending();
  }
  KeepAndDispose(n);
  g_GC.threaded = g_GC.threaded_requested;
  g_GC.marking_generation = GC_NO_GENERATION_LIMIT;

  Sweep(n, listed);
  if (!g_GC.threaded) {
    FreeQueued();
  } else if (g_GCThreadList.count > 0) {
    g_GCThreadList.handed = g_GCThreadList.count;
    GC_HandBatchToThread();
  } else {
    std::atomic_ref<int64_t>(g_GC.thread_busy_time).store(0, std::memory_order_relaxed);
  }
  PromoteRememberedSets(n);
  if (n > 1) Compact(n);
  UpdateStatistics(n, gc_frame, g_clock() - start);
  g_GC.in_progress = false;
  g_GC.collected_this_frame = true;
}
