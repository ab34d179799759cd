// Game end: every data structure goes.
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"

int32_t g_AsyncLoad = -1;

void DS_FreeAll() {
  DsLock lock;
  // Maps first: destroying one may already take nested lists with it.
  const DsTable* maps = DsTable_Of(DS_KIND_MAP);
  for (int32_t i = 0; i < maps->count; ++i) {
    if (maps->slots[i] != nullptr) DsMap_DestroyIndex(i);
  }
  const DsTable* lists = DsTable_Of(DS_KIND_LIST);
  for (int32_t i = 0; i < lists->count; ++i) {
    if (lists->slots[i] != nullptr) DsList_DestroyIndex(i);
  }
  g_AsyncLoad = -1;
}
