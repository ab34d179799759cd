// What the asset tables (paths, timelines, sprites, fonts, backgrounds,
// rooms) share: slots by index that may be empty, an owned name beside each
// slot, the look-up by exact name and the names of assets made at run time.
// A table is any struct with `int32_t count` and `T** items`, and for the
// functions over names `char** names`; count and capacity policies stay
// with each table. Only the tables' own sources include this.
#pragma once

#include <cstdint>
#include <cstring>

#include "runner/base/memory_manager.h"

// The name of every index that holds no asset.
inline constexpr const char* kAssetUndefinedName = "<undefined>";

// "__new<kind><index>" as a memory-manager block the caller owns.
char* AssetTable_NewName(const char* kind, int32_t index);

// Null outside 0 .. count - 1 and for an empty slot.
template <typename Table>
auto AssetTable_Get(const Table& table, int32_t index) {
  return index >= 0 && index < table.count ? table.items[index] : nullptr;
}

template <typename Table>
int32_t AssetTable_CountLoaded(const Table& table) {
  int32_t loaded = 0;
  for (int32_t i = 0; i < table.count; ++i) loaded += table.items[i] != nullptr;
  return loaded;
}

// "<undefined>" without an asset; `unnamed` for an asset whose slot holds
// no name.
template <typename Table>
const char* AssetTable_GetName(const Table& table, int32_t index,
                               const char* unnamed = kAssetUndefinedName) {
  if (AssetTable_Get(table, index) == nullptr) return kAssetUndefinedName;
  const char* name = table.names != nullptr ? table.names[index] : nullptr;
  return name != nullptr ? name : unnamed;
}

// The lowest index holding an asset of exactly that name (case counts), or
// -1; a null name finds nothing.
template <typename Table>
int32_t AssetTable_Find(const Table& table, const char* name) {
  if (name == nullptr || table.names == nullptr) return -1;
  for (int32_t i = 0; i < table.count; ++i) {
    if (table.items[i] != nullptr && table.names[i] != nullptr &&
        std::strcmp(table.names[i], name) == 0) {
      return i;
    }
  }
  return -1;
}

// Both arrays hold `slots` slots; those from `filled` on are emptied. The
// caller keeps count and capacity.
template <typename Table>
void AssetTable_Resize(Table& table, int32_t filled, int32_t slots) {
  table.items = static_cast<decltype(table.items)>(
      MM_ReAlloc(table.items, uint64_t(slots) * sizeof(*table.items)));
  table.names = static_cast<char**>(MM_ReAlloc(table.names, uint64_t(slots) * sizeof(char*)));
  for (int32_t i = filled; i < slots; ++i) {
    table.items[i] = nullptr;
    table.names[i] = nullptr;
  }
}

// The asset in a new last slot named "__new<kind><index>", which the arrays
// must have room for; its index.
template <typename Table, typename Item>
int32_t AssetTable_Append(Table& table, Item* item, const char* kind) {
  const int32_t index = table.count++;
  table.items[index] = item;
  table.names[index] = AssetTable_NewName(kind, index);
  return index;
}

// The slot's asset deleted and its name freed; the slot stays, empty.
template <typename Table>
void AssetTable_EmptySlot(Table& table, int32_t index) {
  delete table.items[index];
  table.items[index] = nullptr;
  MM_Free(table.names[index]);
  table.names[index] = nullptr;
}

// Every asset deleted, every name and both arrays freed; count 0.
template <typename Table>
void AssetTable_FreeAll(Table& table) {
  for (int32_t i = 0; i < table.count; ++i) {
    delete table.items[i];
    MM_Free(table.names[i]);
  }
  MM_Free(table.items);
  MM_Free(table.names);
  table.items = nullptr;
  table.names = nullptr;
  table.count = 0;
}
