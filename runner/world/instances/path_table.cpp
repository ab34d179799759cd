// The path table and the "PATH" chunk.
#include "runner/world/instances/path_table.h"

#include "runner/base/data_image.h"
#include "runner/base/named_asset_table.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/data/chunk_walk.h"

namespace {

// items and names are parallel arrays indexed by slot; count is the number of slots in use and
// capacity the number allocated.
struct PathTable {
  int32_t count = 0;
  int32_t capacity = 0;
  CPath** items = nullptr;
  char** names = nullptr;
};
PathTable g_paths;

void Resize(int32_t capacity) {
  AssetTable_Resize(g_paths, g_paths.capacity, capacity);
  g_paths.capacity = capacity;
}

}  // namespace

void Path_InitTable() { g_paths = PathTable{}; }

void Path_Reset() { Path_FreeAll(); }

bool Path_Load(const DataImage& image, uint64_t body, uint64_t length) {
  uint32_t count = 0;
  DataImage_ReadU32(image, body, &count);
  // length < 4 is tested first so that length - 4 cannot wrap. The count is then checked so that
  // the offset table fits inside the chunk.
  if (length < 4 || count > (length - 4) / 4) {
    return DataFile_Reject("PATH", "count larger than the chunk");
  }
  Path_FreeAll();
  Resize(int32_t(count));
  g_paths.count = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    DataImage_ReadU32(image, body + 4 + uint64_t(i) * 4, &at);
    // An offset of 0 leaves the slot empty: a null path that Path_Get and Path_Exists report as
    // missing.
    if (at == 0) continue;
    // A name offset of 0 names no text: the path is named "".
    uint32_t name_at = 0;
    const char* name = "";
    if (!DataImage_ReadU32(image, at, &name_at) ||
        (name_at != 0 && (name = DataImage_Text(image, name_at)) == nullptr)) {
      return DataFile_Reject("PATH", "path %u: name outside the data file", i);
    }
    // The path is stored in the table before its record is read, so one that is rejected stays
    // owned by the table.
    auto* path = new CPath();
    g_paths.items[i] = path;
    g_paths.names[i] = String_Duplicate(name);
    if (const char* fault = path->LoadFromChunk(image, at)) {
      return DataFile_Reject("PATH", "path %u: %s", i, fault);
    }
  }
  return true;
}

void Path_FreeAll() {
  AssetTable_FreeAll(g_paths);
  g_paths.capacity = 0;
}

CPath* Path_Get(int32_t index) { return AssetTable_Get(g_paths, index); }

bool Path_Exists(int32_t index) { return Path_Get(index) != nullptr; }

int32_t Path_Count() { return g_paths.count; }

int32_t Path_Capacity() { return g_paths.capacity; }

int32_t Path_CountLoaded() { return AssetTable_CountLoaded(g_paths); }

// A path assigned into an emptied slot has no name of its own: "".
const char* Path_GetName(int32_t index) { return AssetTable_GetName(g_paths, index, ""); }

int32_t Path_Find(const char* name) { return AssetTable_Find(g_paths, name); }

// The arrays grow by half; when that leaves no room, to 11 slots from the
// new one on.
int32_t Path_Add() {
  if (g_paths.capacity <= g_paths.count) {
    int32_t capacity = g_paths.capacity * 3 / 2;
    // For example, capacity 0 with count 0 gives 0, so the new capacity is 11; a full table of 11
    // grows to 16.
    if (capacity <= g_paths.count) capacity = g_paths.count + 11;
    Resize(capacity);
  }
  return AssetTable_Append(g_paths, new CPath(), "path");
}

bool Path_Assign(int32_t target, int32_t source) {
  if (!Path_Exists(source) || target < 0 || target >= g_paths.count) return false;
  if (target == source) {
    VM_ReportError("ERROR: Can not assign a path to itself!");
    return false;
  }
  // An emptied target slot gets a fresh path; its name slot is untouched.
  if (g_paths.items[target] == nullptr) g_paths.items[target] = new CPath();
  g_paths.items[target]->Assign(g_paths.items[source]);
  return true;
}

int32_t Path_Duplicate(int32_t index) {
  if (!Path_Exists(index)) return -1;
  // A copy leaves the arrays exactly as long as the table.
  Resize(g_paths.count + 1);
  const int32_t copy = AssetTable_Append(g_paths, new CPath(), "path");
  g_paths.items[copy]->Assign(g_paths.items[index]);
  return copy;
}

bool Path_Delete(int32_t index) {
  if (!Path_Exists(index)) return false;
  AssetTable_EmptySlot(g_paths, index);
  return true;
}
