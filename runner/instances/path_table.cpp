// The path table and the "PATH" chunk.
#include "runner/instances/path_table.h"

#include <cstdio>
#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/data/chunk_walk.h"
#include "runner/foundation/runtime_error.h"

namespace {

// The name given for an index that holds no path.
constexpr const char* kUndefinedName = "<undefined>";

// items and names are parallel arrays of capacity slots. count is the number of indices in use,
// and an index in use may hold no path.
struct PathTable {
  int32_t count = 0;
  int32_t capacity = 0;
  CPath** items = nullptr;
  char** names = nullptr;
};
PathTable g_paths;

// Both arrays hold `capacity` slots; new slots are empty.
void Resize(int32_t capacity) {
  const int32_t old = g_paths.capacity;
  g_paths.items =
      static_cast<CPath**>(MM_ReAlloc(g_paths.items, uint64_t(capacity) * sizeof(CPath*)));
  g_paths.names =
      static_cast<char**>(MM_ReAlloc(g_paths.names, uint64_t(capacity) * sizeof(char*)));
  // Only slots past the old capacity are cleared; kept slots stay as they were.
  for (int32_t i = old; i < capacity; ++i) {
    g_paths.items[i] = nullptr;
    g_paths.names[i] = nullptr;
  }
  g_paths.capacity = capacity;
}

char* CopyText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(MM_Alloc(size));
  std::memcpy(copy, text, size);
  return copy;
}

// Frees any old name first; index 3, for example, is named __newpath3.
void NameSlot(int32_t index) {
  char name[256];
  std::snprintf(name, sizeof name, "__newpath%d", index);
  MM_Free(g_paths.names[index]);
  g_paths.names[index] = CopyText(name);
}

}  // namespace

// Forgets the arrays without freeing them.
void Path_InitTable() { g_paths = PathTable{}; }

void Path_Reset() { Path_FreeAll(); }

bool Path_Load(const DataImage& image, uint64_t body, uint64_t length) {
  uint32_t count = 0;
  DataImage_ReadU32(image, body, &count);
  // Each entry is a 4-byte offset after the 4-byte count, so the entries must fit in length minus
  // 4: a length of 12 allows at most 2. The old table is freed only after this check.
  if (length < 4 || count > (length - 4) / 4) {
    return DataFile_Reject("PATH", "count larger than the chunk");
  }
  Path_FreeAll();
  Resize(int32_t(count));
  g_paths.count = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    DataImage_ReadU32(image, body + 4 + uint64_t(i) * 4, &at);
    // A zero offset leaves the slot empty but still counted.
    if (at == 0) continue;
    // A name offset of 0 names no text: the path is named "".
    uint32_t name_at = 0;
    const char* name = "";
    if (!DataImage_ReadU32(image, at, &name_at) ||
        (name_at != 0 && (name = DataImage_Text(image, name_at)) == nullptr)) {
      return DataFile_Reject("PATH", "path %u: name outside the data file", i);
    }
    // The path is in the table before it loads, so after a failed load a later free still reaches
    // it.
    auto* path = new CPath();
    g_paths.items[i] = path;
    g_paths.names[i] = CopyText(name);
    if (const char* fault = path->LoadFromChunk(image, at)) {
      return DataFile_Reject("PATH", "path %u: %s", i, fault);
    }
  }
  return true;
}

// Frees each slot up to count, then both arrays, and leaves an empty table.
void Path_FreeAll() {
  for (int32_t i = 0; i < g_paths.count; ++i) {
    delete g_paths.items[i];
    MM_Free(g_paths.names[i]);
  }
  MM_Free(g_paths.items);
  MM_Free(g_paths.names);
  g_paths = PathTable{};
}

CPath* Path_Get(int32_t index) {
  return index >= 0 && index < g_paths.count ? g_paths.items[index] : nullptr;
}

bool Path_Exists(int32_t index) { return Path_Get(index) != nullptr; }

int32_t Path_Count() { return g_paths.count; }

int32_t Path_Capacity() { return g_paths.capacity; }

// Counts only indices that hold a path, so deleted slots count here but not in Path_Count.
int32_t Path_CountLoaded() {
  int32_t loaded = 0;
  for (int32_t i = 0; i < g_paths.count; ++i) loaded += g_paths.items[i] != nullptr;
  return loaded;
}

// A path assigned into an emptied slot has no name of its own.
const char* Path_GetName(int32_t index) {
  if (!Path_Exists(index)) return kUndefinedName;
  return g_paths.names[index] != nullptr ? g_paths.names[index] : "";
}

// Returns the first index whose path exists and whose name matches exactly.
int32_t Path_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_paths.count; ++i) {
    if (g_paths.items[i] != nullptr && g_paths.names[i] != nullptr &&
        std::strcmp(g_paths.names[i], name) == 0) {
      return i;
    }
  }
  return -1;
}

int32_t Path_Add() {
  const int32_t index = g_paths.count;
  g_paths.count = index + 1;
  if (g_paths.capacity < g_paths.count) {
    // Grows by half. When that is too small (from 0 or 1 slot) it becomes index plus 11: from
    // empty the capacity becomes 11, and from 11 it becomes 16.
    int32_t capacity = g_paths.capacity * 3 / 2;
    if (capacity < g_paths.count) capacity = index + 11;
    Resize(capacity);
  }
  NameSlot(index);
  g_paths.items[index] = new CPath();
  return index;
}

// The target must be an index in use but may be an emptied slot, which gets a fresh path while its
// name stays unset.
bool Path_Assign(int32_t target, int32_t source) {
  if (!Path_Exists(source) || target < 0 || target >= g_paths.count) return false;
  if (target == source) {
    VM_ReportError("ERROR: Can not assign a path to itself!");
    return false;
  }
  if (g_paths.items[target] == nullptr) g_paths.items[target] = new CPath();
  g_paths.items[target]->Assign(g_paths.items[source]);
  return true;
}

int32_t Path_Duplicate(int32_t index) {
  if (!Path_Exists(index)) return -1;
  // The copy always goes at the end, and the capacity is set to exactly the new count.
  const int32_t copy = g_paths.count;
  g_paths.count = copy + 1;
  Resize(g_paths.count);
  NameSlot(copy);
  g_paths.items[copy] = new CPath();
  g_paths.items[copy]->Assign(g_paths.items[index]);
  return copy;
}

// The index stays in use and count is unchanged, so Path_Assign can fill the slot again.
bool Path_Delete(int32_t index) {
  if (!Path_Exists(index)) return false;
  delete g_paths.items[index];
  MM_Free(g_paths.names[index]);
  g_paths.items[index] = nullptr;
  g_paths.names[index] = nullptr;
  return true;
}
