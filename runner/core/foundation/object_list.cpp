// GCObjectList: the collector's array of listed objects. Entry reuses free
// indices first and never places an object inside the index range of a
// collection in progress.
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"

GCObjectList g_GCObjectList;

namespace {

constexpr int32_t kInitialCapacity = 128;

void PushFreeIndex(GCObjectList* list, int32_t index) {
  if (list->free_count == list->free_capacity) {
    list->free_capacity = list->free_capacity > 0 ? list->free_capacity * 2 : kInitialCapacity;
    list->free_indices = static_cast<int32_t*>(
        MM_ReAlloc(list->free_indices, uint64_t(list->free_capacity) * sizeof(int32_t)));
  }
  list->free_indices[list->free_count++] = index;
}

// New slots are null; their indices go on the stack highest first, so the
// lowest new index is popped first.
void GrowTo(GCObjectList* list, int32_t capacity) {
  int32_t old_capacity = list->capacity;
  list->objects = static_cast<KKObjectBase**>(
      MM_ReAlloc(list->objects, uint64_t(capacity) * sizeof(KKObjectBase*)));
  for (int32_t i = old_capacity; i < capacity; ++i) list->objects[i] = nullptr;
  list->capacity = capacity;
  for (int32_t i = capacity - 1; i >= old_capacity; --i) PushFreeIndex(list, i);
}

int32_t FindEmpty(const GCObjectList* list, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    if (list->objects[i] == nullptr) return i;
  }
  return -1;
}

}  // namespace

int32_t GCObjectList::Add(KKObjectBase* object) {
  // Outside a collection the last index freed serves, as the search below
  // would find it first: an object made right after another was freed (a
  // script call's locals) takes its index straight back.
  const bool window = g_GC.in_progress && g_GC.range_low < g_GC.range_high;
  if (!window && free_count > 0 && count < capacity) {
    const int32_t candidate = free_indices[free_count - 1];
    if (objects[candidate] == nullptr) {
      --free_count;
      objects[candidate] = object;
      ++count;
      lowest_free = candidate;
      return candidate;
    }
  }
  if (capacity == 0) GrowTo(this, kInitialCapacity);
  int32_t low = 0;
  int32_t high = 0;
  if (g_GC.in_progress && g_GC.range_low < g_GC.range_high) {
    low = g_GC.range_low;
    high = g_GC.range_high;
  }
  int32_t reserved = high - low;
  if (count >= capacity - reserved) GrowTo(this, (capacity + reserved) * 3 / 2);

  int32_t index = -1;
  // Indices inside the window or of slots filled meanwhile are dropped.
  while (free_count > 0 && index < 0) {
    int32_t candidate = free_indices[--free_count];
    if ((candidate < low || candidate >= high) && objects[candidate] == nullptr) {
      index = candidate;
    }
  }
  if (index < 0) {
    index = FindEmpty(this, lowest_free, capacity < low ? capacity : low);
  }
  if (index < 0) {
    int32_t start = high > lowest_free ? high : lowest_free;
    int32_t n = capacity - start - reserved + high;
    for (int32_t step = 0, i = start; step < n; ++step, ++i) {
      if (i >= capacity) i = 0;
      if (objects[i] == nullptr && (i < low || i >= high)) {
        index = i;
        break;
      }
    }
  }
  if (index < 0) {
    index = FindEmpty(this, high, capacity < lowest_free ? capacity : lowest_free);
  }
  objects[index] = object;
  ++count;
  lowest_free = index;
  return index;
}

void GCObjectList::Remove(KKObjectBase* object) {
  int32_t index = object->list_index;
  objects[index] = nullptr;
  PushFreeIndex(this, index);
  --count;
  if (index < lowest_free) lowest_free = index;
  object->list_index = -1;
}
