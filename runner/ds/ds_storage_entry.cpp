// The entry points of grids, stacks and queues (main thread only).
#include "runner/ds/ds_entry.h"

#include <cassert>
#include <thread>
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_value.h"

namespace {

template <typename T>
int32_t Publish(int32_t kind, T* structure) {
  DsTable* table = DsTable_Of(kind);
  const int32_t handle = DsTable_AllocIndex(table);
  table->slots[handle] = structure;
  return handle;
}

// The queue of a handle, reporting the handle error when there is none.
CDS_Queue* CheckedQueue(int32_t handle) {
  const DsTable* table = DsTable_Of(DS_KIND_QUEUE);
  if (!DsTable_IsValid(table, handle)) {
    DsTable_ReportMissing();
    return nullptr;
  }
  return static_cast<CDS_Queue*>(table->slots[handle]);
}

}  // namespace

void DsEntry_CheckMainThread() {
#ifndef NDEBUG
  static const std::thread::id owner = std::this_thread::get_id();
  assert(owner == std::this_thread::get_id() && "list, grid and stack entry points: main thread only");
#endif
}

int32_t DsGrid_Create(int32_t width, int32_t height) {
  DsEntry_CheckMainThread();
  return Publish(DS_KIND_GRID, new CDS_Grid(width, height));
}

int32_t DsStack_Create() {
  DsEntry_CheckMainThread();
  return Publish(DS_KIND_STACK, new CDS_Stack());
}

void DsQueue_Dequeue(int32_t index, RValue* result) {
  if (index < 0) return;
  CDS_Queue* queue = CheckedQueue(index);
  RValue_Free(result);
  RValue_SetUndefined(result);
  if (queue == nullptr) return;
  // The slot holds the value until the queue changes again.
  if (const RValue* slot = queue->Dequeue()) DsValue_CopyOut(result, slot);
}

int32_t DsQueue_Size(int32_t index) {
  if (index < 0) return 0;
  const CDS_Queue* queue = CheckedQueue(index);
  return queue != nullptr ? queue->Size() : 0;
}
