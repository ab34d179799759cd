// The generational, incremental mark-and-sweep collector of script objects:
// object list, generations and their remembered sets, mark list, write
// barrier, owner stack, the collection core and the free context through
// which the collector thread hands its work back to the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "runner/base/pointer_map.h"

class KKObjectBase;
struct RValue;
struct RefDynamicArrayOfRValue;

constexpr int32_t GC_GENERATION_COUNT = 5;
// The marking generation outside a collection: no limit.
constexpr int32_t GC_NO_GENERATION_LIMIT = 5;
// Generational collection is always on in this runtime.
constexpr bool GC_GENERATIONAL = true;

struct GCGeneration {
  explicit constexpr GCGeneration(int32_t n) : number(n) {}

  // Objects treated as roots when this generation tops a collection.
  PointerMap remembered;
  // Stand-by instances gathered as roots at the start of each collection.
  KKObjectBase** roots = nullptr;
  int32_t root_count = 0;
  int32_t root_capacity = 0;
  int32_t number = 0;
  // Object-list indices of this generation's objects (empty: max, -1).
  int32_t lowest_index = 0x7FFFFFFF;
  int32_t highest_index = -1;
  int32_t last_collection_frame = -1;
  int32_t touched_at_reference = 0;
  int32_t collected_at_reference = 0;
  int32_t touched = 0;
  int32_t collected = 0;
  float ratio = 4096.0f;
  int64_t traversal_time = 0;

  void AddToSet(KKObjectBase* object);
  // Appends when the object is of this generation, or when forced.
  void AddRoot(KKObjectBase* object, bool forced);
  // Empties root list and remembered set; clears statistics and range.
  void Reset();
  void ExtendRange(int32_t index);
  void RemoveFromSet(KKObjectBase* object);
};

extern GCGeneration g_GCGenerations[GC_GENERATION_COUNT];

// Whether a remembered set of the generations up to `generation` holds
// anything: GC_ForgetObject has nothing to do otherwise.
inline bool GC_AnyRemembered(int32_t generation) {
  for (int32_t g = 0; g <= generation && g < GC_GENERATION_COUNT; ++g) {
    if (g_GCGenerations[g].remembered.Count() > 0) return true;
  }
  return false;
}

// Every listed object by its list index. While a collection runs, its index
// range is reserved: new objects are never placed inside it.
struct GCObjectList {
  KKObjectBase** objects = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  int32_t lowest_free = 0;
  int32_t* free_indices = nullptr;
  int32_t free_count = 0;
  int32_t free_capacity = 0;

  int32_t Add(KKObjectBase* object);
  // Clears the object's slot, keeps the index for reuse, sets its index -1.
  void Remove(KKObjectBase* object);
};

extern GCObjectList g_GCObjectList;

// The object's address, its low bit set for a forced root: one word an entry,
// so that a frame's walk of the list reads half as many cache lines.
struct GCMarkEntry {
  uintptr_t word;

  static GCMarkEntry Make(KKObjectBase* object, bool forced) {
    return GCMarkEntry{reinterpret_cast<uintptr_t>(object) | uintptr_t(forced)};
  }
  KKObjectBase* Object() const { return reinterpret_cast<KKObjectBase*>(word & ~uintptr_t(1)); }
  bool Forced() const { return (word & 1) != 0; }
};

struct GCMarkList {
  GCMarkEntry* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t read = 0;
};

extern GCMarkList g_GCMarkList;

// Collector state shared by the core, the driver and the builtins.
struct GCState {
  bool enabled = true;
  // Current mode; takes the requested mode after each completed mark phase.
  bool threaded = true;
  bool threaded_requested = true;
  int64_t target_frame_time = 100;  // microseconds per slice
  bool collect_requested = false;
  int32_t next_top_generation = 0;
  int32_t gc_frame = 0;
  int32_t last_top_generation = 0;
  bool collected_this_frame = false;
  int32_t new_object_generation = 0;

  // The collection in progress.
  bool in_progress = false;
  int32_t top_generation = 0;
  int32_t range_low = 0;   // reserved object-list indices [low, high)
  int32_t range_high = 0;
  int32_t touched = 0;
  int32_t collected = 0;
  int32_t cycle_stamp = 1;
  int32_t marking_generation = GC_NO_GENERATION_LIMIT;
  bool force_mark = false;
  int64_t deadline = 0;
  // Smoothed growth of the object list, the minimum slice length.
  int32_t last_listed_count = -1;
  double growth = 0.0;

  int64_t thread_busy_time = 0;
};

extern GCState g_GC;

// --- Barrier, owner stack, queueing --------------------------------------

// Records that `object` was stored into `container`.
void GC_WriteBarrier(KKObjectBase* container, KKObjectBase* object);
void GCOwner_Push(KKObjectBase* container);
void GCOwner_Pop(int32_t n);
void GCOwner_PopOne();
KKObjectBase* GCOwner_Top();

// Keeps a container on the owner stack for the life of a scope, so that
// copies made meanwhile record their stores against it. The pop also runs
// when a script exception unwinds through the scope.
class GCOwnerScope {
 public:
  explicit GCOwnerScope(KKObjectBase* container) { GCOwner_Push(container); }
  ~GCOwnerScope() { GCOwner_PopOne(); }
  GCOwnerScope(const GCOwnerScope&) = delete;
  GCOwnerScope& operator=(const GCOwnerScope&) = delete;
};

void GC_QueueObject(KKObjectBase* object, bool forced);
// The array, object or accessor a value refers to.
void GC_QueueValue(const RValue* value);
void GC_GrowMarkList();

int32_t GC_GetNewObjectGeneration();
void GC_SetNewObjectGeneration(int32_t generation);
// Removes the object from the remembered sets of generations 0 to its own.
void GC_ForgetObject(KKObjectBase* object);
void GC_ShutdownHook();

// --- Settings -------------------------------------------------------------

void GC_SetEnabled(bool enabled);
bool GC_IsEnabled();
// The mode the next completed mark phase switches to.
void GC_SetThreadedFreeingRequested(bool threaded);
// Sets the requested mode, and the current one too unless a batch is still
// out with the collector thread.
void GC_SetThreadedFreeing(bool threaded);
bool GC_IsThreadedFreeing();
// Negative values count as 0.
void GC_SetTargetFrameTime(int64_t micros);
int64_t GC_GetTargetFrameTime();
// The microsecond clock of the slice budget; null restores Timing_Time.
void GC_SetClock(int64_t (*clock)());

// --- Collection -----------------------------------------------------------

// One collection step over generations 0..top_generation; forced runs it to
// the end, otherwise marking stops at the slice deadline and resumes in the
// next call.
void GC_CollectCore(int32_t top_generation, int32_t gc_frame, bool forced);

// --- Threaded freeing -------------------------------------------------------

// Filled by the collector thread, emptied by the main thread in GC_FreePending.
struct GCFreeContext {
  RValue* slot_head = nullptr;
  RValue* slot_tail = nullptr;
  RValue** deferred = nullptr;
  uint8_t* deferred_returns_slot = nullptr;
  int32_t deferred_count = 0;
  int32_t deferred_capacity = 0;
  // Slot arrays whose values wait in the deferred list.
  RValue** slot_arrays = nullptr;
  int32_t slot_array_count = 0;
  int32_t slot_array_capacity = 0;
  RefDynamicArrayOfRValue** arrays = nullptr;
  int32_t array_count = 0;
  int32_t array_capacity = 0;
  KKObjectBase* freed_head[21] = {};
  KKObjectBase* freed_tail[21] = {};
  // The cells of objects deleted by the main thread's completion, given
  // back to the memory manager together once every destructor has run.
  void** set_aside = nullptr;
  int32_t set_aside_count = 0;
  int32_t set_aside_capacity = 0;

  // A string or array value whose release the main thread completes; with
  // returns_slot its member slot goes back to the slot pool afterwards.
  void DeferValue(RValue* value, bool returns_slot);
  void DeferSlotArray(RValue* slots);
  void DeleteArray(RefDynamicArrayOfRValue* array);
  void AddFreedObject(KKObjectBase* object);
};

extern GCFreeContext g_GCFreeContext;

// Objects handed to the collector thread with the current batch.
struct GCThreadList {
  KKObjectBase** objects = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t handed = 0;
};

extern GCThreadList g_GCThreadList;
// The hand-off: the main thread bumps the main counter after queuing a batch
// (GC_HandBatchToThread), the collector thread bumps its own after
// finishing it; each side sleeps until the other's bump, neither spins.
extern std::atomic<int32_t> g_GCMainFrame;
extern std::atomic<int32_t> g_GCThreadFrame;

void GC_QueueThreadFree(KKObjectBase* object);
// Frees a batch of unreachable objects through the free context: the
// collector thread's batch, or the main thread's when threaded freeing is off.
void GC_RecycleBatch(KKObjectBase* const* objects, int32_t count, GCFreeContext* context);
// The collector thread's share of one pass: frees the handed batch through
// the free context when the main thread has queued one. True when it did.
bool GC_ThreadFreeBatch();
// True once the collector thread has finished every batch handed to it.
bool GC_ThreadCaughtUp();
// Sleeps until the collector thread's counter moves past `seen`, unless it
// already has.
void GC_AwaitThreadFrame(int32_t seen);
// Main thread, collector thread idle: completes what the context deferred.
void GC_FreePending();

// --- Driver and collector thread ---------------------------------------------

// The per-frame driver: runs, resumes or skips a collection and chooses the
// top generation of the next one. requested >= 0 forces a collection of
// generations 0..requested; -1 lets the driver decide.
void GC_CollectGenerations(int32_t requested);
// A full collection now (nothing when headless); with threaded freeing it
// returns once the collector thread has finished the batch.
void GC_Collect();
// Waits for the thread, frees pending, clears every generation record and
// restarts the GC frame count.
void GC_ResetGenerations();
// Waits for the thread, frees pending and drops the global object, the root
// container and the prototypes it kept, so that a full collection reclaims
// everything.
void GC_Shutdown();
// Names a global that holds a permanent object of a layer above (a
// prototype); GC_Shutdown sets it to null with the global object. Once per
// holder is enough; more registrations of it change nothing.
void GC_AddPermanentObject(KKObjectBase** holder);
// Starts "GC Thread" once; GC_StopThread stops it and lets it start again.
// The thread sleeps until it is handed a batch or stopped.
void GC_StartThread();
void GC_StopThread();
// Main thread: hands the queued batch to the collector thread and wakes it.
void GC_HandBatchToThread();
// The driver's choice after a completed collection of generation f (0..4);
// updates f's ratio and, when capped at 3, generation 3's reference count.
int32_t GC_ChooseNextTopGeneration(int32_t f);

// Running headless turns collection off, and GC_Collect does nothing.
void GC_SetHeadless(bool headless);
bool GC_IsHeadless();
// Microseconds the collector thread spent on its last batch (0 after a
// completed collection that handed it none).
int64_t GC_GetThreadBusyTime();

// Registers the collector builtins gc_collect, gc_enable, gc_is_enabled,
// gc_get_stats, gc_target_frame_time and gc_get_target_frame_time (in
// runner/core/script/builtins_gc.cpp).
void Function_GC_Register();
