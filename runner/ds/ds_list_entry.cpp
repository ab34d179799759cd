// The list entry points (main thread only).
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_table.h"

int32_t DsList_Create() {
  DsEntry_CheckMainThread();
  int32_t handle = DsList_AllocIndex();
  // The new list is stored at the handle's slot in the list table and reached through it from then
  // on.
  DsTable_Of(DS_KIND_LIST)->slots[handle] = new CDS_List();
  return handle;
}

void DsList_AddInt64(int32_t handle, int64_t number) {
  DsEntry_CheckMainThread();
  CDS_List* list = DsList_Get(handle);
  if (list == nullptr) return;
  RValue value;
  // The number is stored as an int64 value, with no conversion to a real.
  RValue_SetInt64(&value, number);
  list->Add(&value);
}

void DsList_AddMap(int32_t handle, int32_t map) {
  DsEntry_CheckMainThread();
  CDS_List* list = DsList_Get(handle);
  if (list == nullptr) return;
  RValue value;
  RValue_SetReal(&value, double(map));
  list->Add(&value);
  // The mark goes on the item Add just appended, so the list's Clear also destroys that map.
  list->At(list->Size() - 1)->kind |= DS_MARK_MAP;
}

void DsList_Clear(int32_t handle) {
  DsEntry_CheckMainThread();
  if (CDS_List* list = DsList_Get(handle)) list->Clear();
}
