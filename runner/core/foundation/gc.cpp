// Collector state, generation records, the write barrier, the owner stack
// and the mark-list queue.
#include "runner/core/foundation/gc.h"

#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/kk_object.h"

// The collector's shared state, the five generation records (each built with its own number, so a
// record's number matches its array index) and the mark list.
GCState g_GC;
GCGeneration g_GCGenerations[GC_GENERATION_COUNT] = {GCGeneration(0), GCGeneration(1),
                                                     GCGeneration(2), GCGeneration(3),
                                                     GCGeneration(4)};
GCMarkList g_GCMarkList;

namespace {

// Starting capacity of a remembered set, used when it is first filled or when Reset finds it never
// initialised.
constexpr int32_t kRememberedCapacity = 16;

// Grows by doubling from 1; GCOwner_Pop only lowers the count, so the storage is kept for later
// pushes.
struct OwnerStack {
  KKObjectBase** entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
OwnerStack g_owner_stack;

// Inside the collection's index range, not yet marked, and young enough to
// be swept by it.
inline bool SweptUnmarked(const KKObjectBase* o) {
  // All three tests must hold: an object outside [range_low, range_high), already stamped with
  // this cycle, or older than the collection's top generation is not at risk from this sweep.
  return o->list_index >= g_GC.range_low && o->list_index < g_GC.range_high &&
         o->mark_stamp < g_GC.cycle_stamp && o->generation <= g_GC.top_generation;
}

}  // namespace

// --- Generations ------------------------------------------------------------

void GCGeneration::AddToSet(KKObjectBase* object) {
  // The map is initialised on first insert, so generations that never remember anything never
  // allocate.
  if (remembered.Capacity() == 0) remembered.Init(kRememberedCapacity);
  remembered.Insert(object, object);
}

void GCGeneration::AddRoot(KKObjectBase* object, bool forced) {
  // Non-forced roots of another generation are dropped without notice.
  if (object->generation != number && !forced) return;
  if (root_count == root_capacity) {
    // Capacity runs 1, 2, 4, 8…, so appends cost amortised constant time.
    root_capacity = root_capacity > 0 ? root_capacity * 2 : 1;
    roots = static_cast<KKObjectBase**>(
        MM_ReAlloc(roots, uint64_t(root_capacity) * sizeof(KKObjectBase*)));
  }
  roots[root_count++] = object;
}

void GCGeneration::Reset() {
  root_count = 0;
  // Re-initialising at the existing capacity keeps a set's size across resets.
  remembered.Init(remembered.Capacity() > 0 ? remembered.Capacity() : kRememberedCapacity);
  // Empty-range marker: any first ExtendRange call sets both ends to that index.
  lowest_index = 0x7FFFFFFF;
  highest_index = -1;
  last_collection_frame = -1;
  touched_at_reference = 0;
  collected_at_reference = 0;
  touched = 0;
  collected = 0;
  ratio = 4096.0f;
  traversal_time = 0;
}

void GCGeneration::ExtendRange(int32_t index) {
  if (index < lowest_index) lowest_index = index;
  if (index > highest_index) highest_index = index;
}

void GCGeneration::RemoveFromSet(KKObjectBase* object) {
  // Most sets are empty most of the time: a call's locals leave them all.
  if (remembered.Count() == 0) return;
  int32_t index = remembered.Find(object);
  if (index >= 0) remembered.RemoveAt(index);
}

// --- Write barrier ------------------------------------------------------------

void GC_WriteBarrier(KKObjectBase* c, KKObjectBase* o) {
  // Two jobs: while marking, keep a stored object from being swept unmarked; and when an older
  // container takes a younger object, remember both so a collection of younger generations still
  // finds the reference.
  if (!GC_GENERATIONAL || c == nullptr || o == nullptr) return;
  bool queued = false;
  // Only while marking: an object queued once the mark phase is over could be
  // swept before the next collection reads the list.
  bool marking = g_GC.in_progress && g_GC.marking_generation != GC_NO_GENERATION_LIMIT;
  if (marking && SweptUnmarked(o)) {
    // A container inside the range that is not yet marked is traversed anyway.
    if (c->mark_stamp == g_GC.cycle_stamp || c->list_index < g_GC.range_low ||
        c->list_index >= g_GC.range_high) {
      GC_QueueObject(o, false);
      queued = true;
    }
  }
  // Example: o of generation 0 stored into c of generation 3 puts o in set 0 and c in sets 1 and
  // 2, so collections topped at 1 or 2 also see c.
  if (o->generation < c->generation) {
    g_GCGenerations[o->generation].AddToSet(o);
    // queued prevents a second queueing of the same object in one barrier call.
    if (marking && !queued && SweptUnmarked(o)) GC_QueueObject(o, false);
    for (int32_t g = o->generation + 1; g < c->generation; ++g) g_GCGenerations[g].AddToSet(c);
  }
}

// --- Owner stack ----------------------------------------------------------------

void GCOwner_Push(KKObjectBase* container) {
  if (!GC_GENERATIONAL) return;
  OwnerStack& s = g_owner_stack;
  if (s.count == s.capacity) {
    s.capacity = s.capacity > 0 ? s.capacity * 2 : 1;
    s.entries = static_cast<KKObjectBase**>(MemoryManager::ReAlloc(
        s.entries, uint64_t(s.capacity) * sizeof(KKObjectBase*), __FILE__, __LINE__));
  }
  s.entries[s.count++] = container;
}

void GCOwner_Pop(int32_t n) {
  OwnerStack& s = g_owner_stack;
  // Popping more entries than are present leaves the stack empty rather than negative.
  s.count = n < s.count ? s.count - n : 0;
}

void GCOwner_PopOne() { GCOwner_Pop(1); }

KKObjectBase* GCOwner_Top() {
  const OwnerStack& s = g_owner_stack;
  // Null when no container is pushed.
  return s.count > 0 ? s.entries[s.count - 1] : nullptr;
}

// --- Mark list ------------------------------------------------------------------

static_assert(alignof(KKObjectBase) > 1, "a mark entry keeps its forced flag in the low bit");

void GC_GrowMarkList() {
  GCMarkList& list = g_GCMarkList;
  list.capacity = list.capacity > 0 ? list.capacity * 2 : 1;
  list.entries = static_cast<GCMarkEntry*>(
      MM_ReAlloc(list.entries, uint64_t(list.capacity) * sizeof(GCMarkEntry)));
}

void GC_QueueObject(KKObjectBase* object, bool forced) {
  // An object already flagged as queued, or already stamped this cycle, is not added again, so
  // each appears at most once per cycle.
  if ((object->flags & OBJECT_FLAG_QUEUED) != 0 || object->mark_stamp == g_GC.cycle_stamp) return;
  // Unforced objects older than the marking generation are left out; outside a collection the
  // limit is 5, above every generation index 0..4.
  if (!forced && object->generation > g_GC.marking_generation) return;
  object->flags |= OBJECT_FLAG_QUEUED;
  GCMarkList& list = g_GCMarkList;
  if (list.count == list.capacity) GC_GrowMarkList();
  // The forced flag rides in the address's low bit, which the static_assert above guarantees is
  // zero.
  list.entries[list.count++] = GCMarkEntry::Make(object, forced);
}

void GC_QueueValue(const RValue* value) {
  // Only arrays, objects and accessors are queued; every other kind, and a null pointer, is
  // ignored.
  switch (RValue_Kind(value)) {
    case KIND_ARRAY:
      if (value->arr != nullptr) GC_QueueObject(value->arr, false);
      break;
    case KIND_OBJECT:
    case KIND_ACCESSOR:
      if (value->obj != nullptr) GC_QueueObject(value->obj, false);
      break;
    default:
      break;
  }
}

// --- Small services -----------------------------------------------------------

int32_t GC_GetNewObjectGeneration() { return g_GC.new_object_generation; }

void GC_SetNewObjectGeneration(int32_t generation) { g_GC.new_object_generation = generation; }

void GC_ForgetObject(KKObjectBase* object) {
  // Bounded by both the object's generation and the record count.
  for (int32_t g = 0; g <= object->generation && g < GC_GENERATION_COUNT; ++g) {
    g_GCGenerations[g].RemoveFromSet(object);
  }
}

void GC_ShutdownHook() {}

void GC_SetEnabled(bool enabled) { g_GC.enabled = enabled; }

bool GC_IsEnabled() { return g_GC.enabled; }

void GC_SetThreadedFreeingRequested(bool threaded) { g_GC.threaded_requested = threaded; }

void GC_SetThreadedFreeing(bool threaded) {
  g_GC.threaded_requested = threaded;
  // A batch still out with the thread is finished the threaded way: the
  // next completed mark phase switches then.
  if (GC_ThreadCaughtUp() && g_GCThreadList.count == 0) g_GC.threaded = threaded;
}

bool GC_IsThreadedFreeing() { return g_GC.threaded; }

// Negative budgets clamp to 0.
void GC_SetTargetFrameTime(int64_t micros) { g_GC.target_frame_time = micros < 0 ? 0 : micros; }

int64_t GC_GetTargetFrameTime() { return g_GC.target_frame_time; }
