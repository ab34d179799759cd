// Destruction of owned nested structures and of structures by handle.
#include "runner/ds/ds_nested.h"

#include <vector>

#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"

DsVisitStamps g_DsVisitStamps;

namespace {

// The slot is emptied before the structure goes, so a marked value that
// leads back to it during its own destruction finds nothing to destroy.
template <typename T>
void DestroySlot(DsTable* table, int32_t index) {
  auto* structure = static_cast<T*>(table->slots[index]);
  table->slots[index] = nullptr;
  delete structure;
}

int32_t NestedIndex(const RValue* value) {
  // The conversion's fallback (0 is a handle) would pick the wrong
  // structure: a value that does not convert names none.
  ErrorSuppressScope quiet;
  g_ErrorPending = false;
  int32_t index = RValue_ToInt32(value);
  return quiet.Pending() ? -1 : index;
}

// A walk of its own, with its own visited sets, so that it never disturbs
// the stamps of a destruction or encoding under way. An explicit stack:
// scripts can nest as deep as they like.
bool Reaches(const RValue* start, int32_t target) {
  std::vector<bool> seen[2];
  std::vector<const RValue*> pending{start};
  while (!pending.empty()) {
    const RValue* value = pending.back();
    pending.pop_back();
    const bool is_map = (value->kind & DS_MARK_MAP) != 0;
    if (!is_map && (value->kind & DS_MARK_LIST) == 0) continue;
    const DsTable* table = DsTable_Of(is_map ? DS_KIND_MAP : DS_KIND_LIST);
    const int32_t index = NestedIndex(value);
    if (!DsTable_IsValid(table, index)) continue;
    if (is_map && index == target) return true;
    std::vector<bool>& kind_seen = seen[is_map ? 0 : 1];
    if (kind_seen.size() < size_t(table->count)) kind_seen.resize(size_t(table->count));
    if (kind_seen[size_t(index)]) continue;
    kind_seen[size_t(index)] = true;
    if (is_map) {
      const auto* map = static_cast<const CDS_Map*>(table->slots[index]);
      for (IntHashNode* node = IntHash_First(&map->hash); node != nullptr;
           node = IntHash_Next(&map->hash, node)) {
        pending.push_back(&static_cast<const CDS_MapPair*>(node->value)->value);
      }
    } else {
      const auto* list = static_cast<const CDS_List*>(table->slots[index]);
      for (int32_t i = 0; i < list->Size(); ++i) pending.push_back(list->At(i));
    }
  }
  return false;
}

}  // namespace

bool DsNested_Reaches(const RValue* marked, int32_t map) {
  DsLock lock;
  return Reaches(marked, map);
}

void DsNested_DestroyMarked(const RValue* value) {
  bool is_map = (value->kind & DS_MARK_MAP) != 0;
  bool is_list = !is_map && (value->kind & DS_MARK_LIST) != 0;
  if (!is_map && !is_list) return;
  DsTable* table = DsTable_Of(is_map ? DS_KIND_MAP : DS_KIND_LIST);
  int32_t index = NestedIndex(value);
  if (!DsTable_IsValid(table, index)) return;
  int32_t& current = is_map ? g_DsVisitStamps.maps : g_DsVisitStamps.lists;
  if (is_map) {
    auto* map = static_cast<CDS_Map*>(table->slots[index]);
    if (map->visit_stamp >= current || map->clearing) return;
    current = ++g_DsVisitStamps.counter;
    map->visit_stamp = current;
    DestroySlot<CDS_Map>(table, index);
  } else {
    auto* list = static_cast<CDS_List*>(table->slots[index]);
    if (list->visit_stamp >= current || list->clearing) return;
    current = ++g_DsVisitStamps.counter;
    list->visit_stamp = current;
    DestroySlot<CDS_List>(table, index);
  }
}

void DsMap_DestroyIndex(int32_t index) {
  DsLock lock;
  DsTable* table = DsTable_Of(DS_KIND_MAP);
  if (index < 0 || index >= table->count) {
    DsTable_ReportMissing();
    return;
  }
  if (table->slots[index] != nullptr) DestroySlot<CDS_Map>(table, index);
}

void DsList_DestroyIndex(int32_t index) {
  DsTable* table = DsTable_Of(DS_KIND_LIST);
  if (index < 0 || index >= table->count) {
    DsTable_ReportMissing();
    return;
  }
  if (table->slots[index] != nullptr) DestroySlot<CDS_List>(table, index);
}
