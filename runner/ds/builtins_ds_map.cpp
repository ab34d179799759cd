// The ds_map builtins. Each holds "DsMutex" for its whole run, argument
// conversion included: maps are also built and filled on other threads.
#include <cmath>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/builtin_rows.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_table.h"
#include "runner/ds/ds_value.h"

namespace {

// The map of the handle argument, reporting the handle error when there is
// none. The caller holds the lock.
CDS_Map* MapArg(RValue* args, int32_t index = 0) {
  CDS_Map* map = DsMap_Get(Arg_GetInt32(args, index));
  if (map == nullptr) DsTable_ReportMissing();
  return map;
}

// Each test looks only in its own kind's table. A list and a map that share a handle number are
// told apart by which test is asked.
bool IsListHandle(int32_t handle) {
  return DsTable_IsValid(DsTable_Of(DS_KIND_LIST), handle);
}
bool IsMapHandle(int32_t handle) { return DsTable_IsValid(DsTable_Of(DS_KIND_MAP), handle); }

// A script's bucket count is bounded so that a wild number cannot take all
// memory; a map with fewer buckets than it would like only chains longer.
constexpr int32_t kMostBuckets = 1 << 20;

void F_DsMapCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  DsLock lock;
  // A bucket count is read only when exactly one argument is given. Otherwise the map gets
  // CDS_Map::kDefaultBuckets.
  int32_t buckets = argc == 1 ? Arg_GetInt32(args, 0) : CDS_Map::kDefaultBuckets;
  // A request of 5000000 becomes 1048576. Only this upper bound is applied here.
  if (buckets > kMostBuckets) buckets = kMostBuckets;
  // The index is allocated and its slot filled within the same lock hold, so other holders of the
  // lock never see the slot between the two steps.
  const int32_t handle = DsMap_AllocIndex();
  DsTable_Of(DS_KIND_MAP)->slots[handle] = new CDS_Map(buckets);
  RValue_SetReal(&result, double(handle));
}

void F_DsMapDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  DsMap_DestroyIndex(Arg_GetInt32(args, 0));
}

void F_DsMapClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  if (CDS_Map* map = MapArg(args)) map->Clear();
}

void F_DsMapCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  CDS_Map* destination = MapArg(args, 0);
  if (destination == nullptr) return;
  const CDS_Map* source = MapArg(args, 1);
  // Copying a map onto itself is skipped rather than handed to Assign.
  if (source != nullptr && source != destination) destination->Assign(source);
}

void F_DsMapSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  if (const CDS_Map* map = MapArg(args)) RValue_SetReal(&result, double(map->Size()));
}

void F_DsMapEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  if (const CDS_Map* map = MapArg(args)) RValue_SetReal(&result, map->Empty() ? 1.0 : 0.0);
}

void F_DsMapAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The result is set to 0 before the lock is taken, so a bad handle answers 0. Otherwise the
  // result is 1 when Add succeeds and 0 when it does not.
  RValue_SetReal(&result, 0.0);
  DsLock lock;
  if (CDS_Map* map = MapArg(args)) RValue_SetReal(&result, map->Add(&args[1], &args[2]) ? 1.0 : 0.0);
}

void F_DsMapSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  if (CDS_Map* map = MapArg(args)) map->Set(&args[1], &args[2]);
}

void F_DsMapSetPre(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  // The result is copied before the map is looked up. set_pre therefore returns the value even
  // when the handle is bad.
  RValue_Copy(&result, &args[2]);
  if (CDS_Map* map = MapArg(args)) map->Set(&args[1], &args[2]);
}

void F_DsMapSetPost(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  CDS_Map* map = MapArg(args);
  if (map == nullptr) return;
  ValueGuard before;
  // Set fills before.value with the value it replaced. That old value is then copied out as the
  // result.
  map->Set(&args[1], &args[2], &before.value);
  DsValue_CopyOut(&result, &before.value);
}

// The handle a plain real names: its value truncated toward zero, or -1
// when the kind word is not exactly a real or the value is out of range.
int32_t PlainHandle(const RValue* value) {
  // The negated compare also sends a NaN to -1. For example, 3.7 gives 3 and -2.5 gives -2. Both
  // 2147483648.0 and a value whose kind word carries a mark give -1.
  if (value->kind != KIND_NUMBER || !(std::fabs(value->real) < 2147483648.0)) return -1;
  return int32_t(value->real);
}

// Adds (or replaces) the nested structure's handle with its mark. Nesting
// that would reach the map itself is refused quietly (result 0): a cycle of
// owners could not be written as JSON or destroyed once.
void AddNested(RValue& result, RValue* args, bool list, bool replace) {
  RValue_SetReal(&result, 0.0);
  DsLock lock;
  CDS_Map* map = MapArg(args);
  if (map == nullptr) return;
  const int32_t self = Arg_GetInt32(args, 0);
  // The working value is a copy of the argument, so its kind word can be marked without changing
  // args[2].
  RValue value = args[2];
  int32_t handle;
  // The replace forms convert the argument with Arg_GetInt32 rather than PlainHandle. Only the map
  // form refuses the map's own handle here, and it does so with an error.
  if (replace) {
    handle = Arg_GetInt32(args, 2);
    if (!list && handle == self) {
      VM_ReportError("Unable to use same map for replace");
      return;
    }
  } else {
    handle = PlainHandle(&args[2]);
  }
  // A -1 from PlainHandle fails this test and reports the error for the kind that was asked for.
  if (list ? !IsListHandle(handle) : !IsMapHandle(handle)) {
    VM_ReportError(list ? "Invalid list index for value" : "Invalid map index for value");
    return;
  }
  // The kind word keeps its low 28 bits and gains the mark for the kind that was asked for.
  value.kind = (value.kind & 0x0FFFFFFFu) | (list ? DS_MARK_LIST : DS_MARK_MAP);
  // The cycle test runs on the marked copy, after the handle check and before any change to the
  // map.
  if (DsNested_Reaches(&value, self)) return;
  const bool done = replace ? map->Replace(&args[1], &value) : map->Add(&args[1], &value);
  // The result becomes 1 only when the chosen call, Replace or Add, succeeds.
  RValue_SetReal(&result, done ? 1.0 : 0.0);
}

void F_DsMapAddList(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  AddNested(result, args, true, false);
}
void F_DsMapAddMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  AddNested(result, args, false, false);
}
void F_DsMapReplaceList(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  AddNested(result, args, true, true);
}
void F_DsMapReplaceMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  AddNested(result, args, false, true);
}

void F_DsMapReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, 0.0);
  DsLock lock;
  if (CDS_Map* map = MapArg(args)) {
    RValue_SetReal(&result, map->Replace(&args[1], &args[2]) ? 1.0 : 0.0);
  }
}

void F_DsMapDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  if (CDS_Map* map = MapArg(args)) map->Delete(&args[1]);
}

void F_DsMapExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  if (const CDS_Map* map = MapArg(args)) RValue_SetReal(&result, map->Exists(&args[1]) ? 1.0 : 0.0);
}

// Keys or values appended to the array argument, or into a new array.
void ToArray(RValue& result, CInstance* self, int32_t argc, RValue* args, bool keys) {
  // The result starts undefined, and the lock is held before any argument is read or checked.
  RValue_SetUndefined(&result);
  DsLock lock;
  if (argc < 1) {
    DsTable_ReportMissing();
    return;
  }
  const CDS_Map* map = MapArg(args);
  if (map == nullptr) return;
  int32_t position = 0;
  if (argc >= 2) {
    // With an array as the second argument, the result is set from that array and writing starts
    // at its length. For example, [a, b] with keys k1 and k2 gives [a, b, k1, k2]. Any other
    // second argument reports the error, and writing starts at 0.
    if (RValue_Kind(&args[1]) == KIND_ARRAY) {
      RValue_Copy(&result, &args[1]);
      position = result.arr != nullptr ? result.arr->length : 0;
    } else {
      VM_ReportError("expected array got %s\n", RValue_KindName(&args[1]));
    }
  }
  // Keys or values are written in the order IntHash_First and IntHash_Next visit the pairs, one
  // array slot per pair.
  for (IntHashNode* node = IntHash_First(&map->hash); node != nullptr;
       node = IntHash_Next(&map->hash, node)) {
    const CDS_MapPair* pair = static_cast<const CDS_MapPair*>(node->value);
    RValue_SetIndexed(&result, keys ? &pair->key : &pair->value, self, position++);
  }
}

void F_DsMapKeysToArray(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  ToArray(result, self, argc, args, true);
}
void F_DsMapValuesToArray(RValue& result, CInstance* self, CInstance*, int32_t argc,
                          RValue* args) {
  ToArray(result, self, argc, args, false);
}

void F_DsMapFindValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  const CDS_Map* map = MapArg(args);
  if (map == nullptr) return;
  // A missing key leaves the result as given.
  if (const CDS_MapPair* pair = map->Find(&args[1])) DsValue_CopyOut(&result, &pair->value);
}

void IsMarked(RValue& result, RValue* args, uint32_t mark) {
  DsLock lock;
  const CDS_Map* map = MapArg(args);
  if (map == nullptr) return;
  if (const CDS_MapPair* pair = map->Find(&args[1])) {
    // The answer comes from the mark bits in the stored value's kind word. A missing key leaves
    // the result unset.
    RValue_SetBool(&result, (pair->value.kind & mark) != 0);
  }
}
void F_DsMapIsMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IsMarked(result, args, DS_MARK_MAP);
}
void F_DsMapIsList(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  IsMarked(result, args, DS_MARK_LIST);
}

void CopyKey(RValue& result, const RValue* key) {
  // A null key means there is no such neighbour or end, and the result is then left as given.
  if (key != nullptr) DsValue_CopyOut(&result, key);
}

void F_DsMapFindPrevious(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  if (const CDS_Map* map = MapArg(args)) CopyKey(result, map->FindPrevious(&args[1]));
}
void F_DsMapFindNext(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  if (const CDS_Map* map = MapArg(args)) CopyKey(result, map->FindNext(&args[1]));
}
void F_DsMapFindFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  if (const CDS_Map* map = MapArg(args)) CopyKey(result, map->FindFirst());
}
void F_DsMapFindLast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  if (const CDS_Map* map = MapArg(args)) CopyKey(result, map->FindLast());
}

void F_DsMapWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  DsLock lock;
  const CDS_Map* map = MapArg(args);
  if (map == nullptr) return;
  char* text = nullptr;
  map->WriteToString(&text);
  // A null text becomes the empty string. The buffer from WriteToString is passed to
  // MemoryManager::Free either way.
  RValue_SetString(&result, text != nullptr ? text : "");
  MemoryManager::Free(text);
}

void F_DsMapRead(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  DsLock lock;
  const char* text = Arg_GetString(args, 1);
  if (argc == 3) Arg_GetInt32(args, 2);
  if (CDS_Map* map = MapArg(args)) map->ReadFromString(text);
}

// DsMap_RegisterBuiltins registers these rows in this order. The two -1 rows go through ToArray,
// which checks argc in its own code.
constexpr BuiltinRow kRows[] = {
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddList, 3},
    {"ds_map_add_map", F_DsMapAddMap, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_keys_to_array", F_DsMapKeysToArray, -1},
    {"ds_map_values_to_array", F_DsMapValuesToArray, -1},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_is_map", F_DsMapIsMap, 2},
    {"ds_map_is_list", F_DsMapIsList, 2},
    {"ds_map_find_previous", F_DsMapFindPrevious, 2},
    {"ds_map_find_next", F_DsMapFindNext, 2},
    {"ds_map_find_first", F_DsMapFindFirst, 1},
    {"ds_map_find_last", F_DsMapFindLast, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
};

}  // namespace

void DsMap_RegisterBuiltins() { BuiltinRows_Register(kRows); }
