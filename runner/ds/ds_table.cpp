// The six handle tables and their slot allocation.
#include "runner/ds/ds_table.h"

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/ds/ds_lock.h"

namespace {

// Slots added each time the array is full: with count 16 and capacity 16, the next allocation
// raises capacity to 32.
constexpr int32_t kGrowth = 16;

// Indexed by kind number; entry 0 is unused.
DsTable g_tables[DS_KIND_PRIORITY + 1];

}  // namespace

// Only kinds 1 to 6 pass, so 0 or 7 gives null and the unused entry 0 is never handed out.
DsTable* DsTable_Of(int32_t kind) {
  if (kind < DS_KIND_MAP || kind > DS_KIND_PRIORITY) return nullptr;
  return &g_tables[kind];
}

// Reuses an emptied slot before growing. With slots [A, null, B] the scan returns 1 and count
// stays 3. With no null among 0..count-1 it hands out index count.
int32_t DsTable_AllocIndex(DsTable* table) {
  for (int32_t i = 0; i < table->count; ++i) {
    if (table->slots[i] == nullptr) return i;
  }
  if (table->count >= table->capacity) {
    int32_t capacity = table->count + kGrowth;
    // New slots come zero-filled: free.
    table->slots =
        static_cast<void**>(MM_ReAlloc(table->slots, uint64_t(capacity) * sizeof(void*)));
    table->capacity = capacity;
  }
  // Post-increment: the caller gets the old count, and that slot becomes part of 0..count-1 for
  // later scans.
  return table->count++;
}

int32_t DsTable_LiveCount(const DsTable* table) {
  int32_t live = 0;
  for (int32_t i = 0; i < table->count; ++i) live += table->slots[i] != nullptr ? 1 : 0;
  return live;
}

void DsTable_ReportMissing() { VM_ReportError("Data structure with index does not exist."); }

// Resets all seven entries, entry 0 included, so count and capacity return to 0 and the next
// allocation regrows from 16.
void DsTables_Free() {
  for (DsTable& table : g_tables) {
    MM_Free(table.slots);
    table = DsTable{};
  }
}

int32_t DsList_AllocIndex() { return DsTable_AllocIndex(&g_tables[DS_KIND_LIST]); }

int32_t DsMap_AllocIndex() {
  // The lock lives until return, so the scan, any growth and the count increment happen under one
  // hold.
  DsLock lock;
  return DsTable_AllocIndex(&g_tables[DS_KIND_MAP]);
}

CDS_List* DsList_Get(int32_t handle) {
  const DsTable* table = &g_tables[DS_KIND_LIST];
  // Rejects an emptied slot as well as an out-of-range handle, and reports both.
  if (!DsTable_IsValid(table, handle)) {
    DsTable_ReportMissing();
    return nullptr;
  }
  return static_cast<CDS_List*>(table->slots[handle]);
}

CDS_Map* DsMap_Get(int32_t handle) {
  DsLock lock;
  const DsTable* table = &g_tables[DS_KIND_MAP];
  // Only the range is checked: an emptied slot yields its null without any error report.
  if (handle < 0 || handle >= table->count) return nullptr;
  return static_cast<CDS_Map*>(table->slots[handle]);
}

namespace {

// Hands out the table's current array. DsTable_AllocIndex replaces slots when it grows, so a
// pointer obtained earlier can be stale after a later allocation. The array is null, with count 0,
// for a table that never grew.
template <typename T>
T** SlotsOf(int32_t kind, int32_t* count) {
  *count = g_tables[kind].count;
  return reinterpret_cast<T**>(g_tables[kind].slots);
}

}  // namespace

CDS_Grid** DsGrid_GetTable(int32_t* count) { return SlotsOf<CDS_Grid>(DS_KIND_GRID, count); }

CDS_Priority** DsPriority_GetTable(int32_t* count) {
  return SlotsOf<CDS_Priority>(DS_KIND_PRIORITY, count);
}

CDS_Queue** DsQueue_GetTable(int32_t* count) { return SlotsOf<CDS_Queue>(DS_KIND_QUEUE, count); }

CDS_Stack** DsStack_GetTable(int32_t* count) { return SlotsOf<CDS_Stack>(DS_KIND_STACK, count); }
