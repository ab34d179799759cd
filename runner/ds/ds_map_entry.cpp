// The map entry points.
#include <cstdarg>

#include "runner/core/foundation/runtime_error.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"

namespace {

// The map of a handle, reporting the handle error when there is none. The
// caller holds "DsMutex".
CDS_Map* CheckedMap(int32_t handle) {
  const DsTable* table = DsTable_Of(DS_KIND_MAP);
  // An invalid handle reports the handle error and yields null; each caller returns at once on
  // null, so nothing is added or cleared.
  if (!DsTable_IsValid(table, handle)) {
    DsTable_ReportMissing();
    return nullptr;
  }
  return static_cast<CDS_Map*>(table->slots[handle]);
}

// The quiet lookup: an invalid handle yields null without any report, for the entry points that
// answer false instead. The caller holds the lock.
CDS_Map* MapOrNull(int32_t handle) {
  const DsTable* table = DsTable_Of(DS_KIND_MAP);
  return DsTable_IsValid(table, handle) ? static_cast<CDS_Map*>(table->slots[handle]) : nullptr;
}

// Slot and store under one hold of the lock, so two threads never receive
// the same slot.
int32_t Publish(CDS_Map* map) {
  DsLock lock;
  int32_t handle = DsMap_AllocIndex();
  DsTable_Of(DS_KIND_MAP)->slots[handle] = map;
  return handle;
}

// Takes the lock itself, so callers pass a ready value. Add leaves a key that exists unchanged, so
// adding under an existing key keeps the old value.
void AddValue(int32_t handle, const char* key, const RValue* value) {
  DsLock lock;
  CDS_Map* map = CheckedMap(handle);
  if (map == nullptr) return;
  ValueGuard k;
  RValue_InitString(&k.value, key);
  map->Add(&k.value, value);
}

}  // namespace

int32_t DsMap_Create() { return Publish(new CDS_Map()); }

// Each pair takes three variadic arguments (key, number, text), so the number must be passed as a
// double; a null text stores the number. A repeated key keeps its first value. The map is filled
// before Publish puts it in the table, so no lock is held while filling.
int32_t DsMap_CreateWithPairs(int32_t count, ...) {
  auto* map = new CDS_Map();
  va_list args;
  va_start(args, count);
  for (int32_t i = 0; i < count; ++i) {
    const char* key = va_arg(args, const char*);
    double number = va_arg(args, double);
    const char* text = va_arg(args, const char*);
    map->AddCString(key, number, text);
  }
  va_end(args);
  return Publish(map);
}

void DsMap_AddReal(int32_t map, const char* key, double number) {
  RValue value;
  RValue_SetReal(&value, number);
  AddValue(map, key, &value);
}

void DsMap_AddInt(int32_t map, const char* key, int32_t number) {
  // Stored as a real, unlike DsMap_AddInt64, which keeps the 64-bit kind; as keys both hash alike.
  DsMap_AddReal(map, key, double(number));
}

void DsMap_AddInt64(int32_t map, const char* key, int64_t number) {
  RValue value;
  RValue_SetInt64(&value, number);
  AddValue(map, key, &value);
}

void DsMap_AddString(int32_t map, const char* key, const char* text) {
  ValueGuard value;
  RValue_InitString(&value.value, text);
  AddValue(map, key, &value.value);
}

void DsMap_AddValue(int32_t map, const char* key, const RValue* value) {
  AddValue(map, key, value);
}

void DsMap_AddList(int32_t map, const char* key, int32_t list) {
  DsLock lock;
  if (CheckedMap(map) == nullptr) return;
  if (!DsTable_IsValid(DsTable_Of(DS_KIND_LIST), list)) {
    VM_ReportError("Invalid list index for value");
    return;
  }
  RValue value;
  RValue_SetReal(&value, double(list));
  // The mark makes the map own the list: clearing or destroying the map destroys the list as well.
  value.kind |= DS_MARK_LIST;
  AddValue(map, key, &value);
}

void DsMap_Clear(int32_t handle) {
  DsLock lock;
  if (CDS_Map* map = CheckedMap(handle)) map->Clear();
}

bool DsMap_InsertReal(int32_t handle, const char* key, double number) {
  DsLock lock;
  CDS_Map* map = MapOrNull(handle);
  // False without any report for an invalid handle, and false when the key already exists.
  return map != nullptr && map->AddCString(key, number, nullptr);
}

bool DsMap_InsertString(int32_t handle, const char* key, const char* text) {
  DsLock lock;
  CDS_Map* map = MapOrNull(handle);
  return map != nullptr && map->AddCString(key, 0.0, text);
}

bool DsMap_TryAddReal(int32_t handle, const char* key, double number) {
  if (key == nullptr) return false;
  // The add stays under the lock: another thread may be editing the map.
  DsLock lock;
  CDS_Map* map = MapOrNull(handle);
  if (map == nullptr) return false;
  // The result of the add is not used: true even when the key existed and kept its value.
  map->AddCString(key, number, nullptr);
  return true;
}

void DsMap_Destroy(int32_t map) { DsMap_DestroyIndex(map); }
