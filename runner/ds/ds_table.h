// The handle tables of the six kinds of data structure. A handle is the
// index of a slot; a new structure takes the lowest free slot, the slot
// array grows by 16, and destroying a structure only empties its slot.
#pragma once

#include <cstdint>

// The kind numbers of ds_exists and the ds_type_* constants.
enum DsKind : int32_t {
  DS_KIND_MAP = 1,
  DS_KIND_LIST = 2,
  DS_KIND_STACK = 3,
  DS_KIND_QUEUE = 4,
  DS_KIND_GRID = 5,
  DS_KIND_PRIORITY = 6,
};

// Above the 24-bit kind of a stored value: the value is the handle of a
// nested list or map that its container owns.
constexpr uint32_t DS_MARK_LIST = 0x40000000u;
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARKS = DS_MARK_LIST | DS_MARK_MAP;

struct DsTable {
  int32_t count = 0;     // slots handed out so far; never shrinks
  int32_t capacity = 0;  // slots allocated
  void** slots = nullptr;
};

// The table of a kind number, or null for a number that names no kind.
DsTable* DsTable_Of(int32_t kind);
// The lowest free slot, growing the array by 16 when every slot is taken.
// The slot stays free until the caller stores its structure.
int32_t DsTable_AllocIndex(DsTable* table);
inline bool DsTable_IsValid(const DsTable* table, int32_t handle) {
  return handle >= 0 && handle < table->count && table->slots[handle] != nullptr;
}
// Structures alive in the table.
int32_t DsTable_LiveCount(const DsTable* table);
// The runtime error of a handle that names no structure of the kind.
void DsTable_ReportMissing();
// Every table back to empty with its array freed; the structures must be
// gone already (DS_FreeAll).
void DsTables_Free();

class CDS_Map;
class CDS_List;
class CDS_Grid;
class CDS_Priority;
class CDS_Queue;
class CDS_Stack;

// Slot allocation of lists (no lock) and maps (under "DsMutex").
int32_t DsList_AllocIndex();
int32_t DsMap_AllocIndex();
// The list of a handle; reports the handle error and gives null when there
// is none.
CDS_List* DsList_Get(int32_t handle);
// The map of a handle, or null; reports nothing.
CDS_Map* DsMap_Get(int32_t handle);

// The slot arrays of the other kinds with their counts, for the callers
// that walk every structure (slots 0 .. count-1, nulls skipped).
CDS_Grid** DsGrid_GetTable(int32_t* count);
CDS_Priority** DsPriority_GetTable(int32_t* count);
CDS_Queue** DsQueue_GetTable(int32_t* count);
CDS_Stack** DsStack_GetTable(int32_t* count);
