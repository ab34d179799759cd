// The timeline table and the "TMLN" chunk. Every name is an owned copy.
#include "runner/instances/timeline_table.h"

#include <cstdio>
#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/data/chunk_walk.h"

namespace {

// The name reported for an index that holds no timeline.
constexpr const char* kUndefinedName = "<undefined>";
// A moment takes 8 bytes of the file.
constexpr uint64_t kMomentBytes = 8;

// The items and names arrays are parallel and each is count long; a null item marks an empty slot,
// and that slot's name is null too.
struct TimeLineTable {
  int32_t count = 0;
  CTimeLine** items = nullptr;
  char** names = nullptr;
};
TimeLineTable g_timelines;

// Both arrays are reallocated to the new count, and only the slots from the old count upward are
// set to null, so existing entries keep their pointers.
void Resize(int32_t count) {
  g_timelines.items = static_cast<CTimeLine**>(
      MM_ReAlloc(g_timelines.items, uint64_t(count) * sizeof(CTimeLine*)));
  g_timelines.names =
      static_cast<char**>(MM_ReAlloc(g_timelines.names, uint64_t(count) * sizeof(char*)));
  for (int32_t i = g_timelines.count; i < count; ++i) {
    g_timelines.items[i] = nullptr;
    g_timelines.names[i] = nullptr;
  }
  g_timelines.count = count;
}

char* CopyText(const char* text) {
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(MM_Alloc(size));
  std::memcpy(copy, text, size);
  return copy;
}

}  // namespace

void TimeLine_Init() { TimeLine_FreeAll(); }

bool TimeLine_Load(const DataImage& image, uint64_t body, uint64_t length) {
  uint32_t count = 0;
  DataImage_ReadU32(image, body, &count);
  // Each timeline has a 4-byte offset after the 4-byte count, so a 12-byte chunk allows at most
  // (12 - 4) / 4 = 2 timelines.
  if (length < 4 || count > (length - 4) / 4) {
    return DataFile_Reject("TMLN", "count larger than the chunk");
  }
  // A reload starts from an empty table, so timelines from an earlier load never mix with the new
  // ones.
  TimeLine_FreeAll();
  Resize(int32_t(count));
  // One budget is shared by every timeline through the pointer, so all the timelines together
  // cannot claim more moments than the file has bytes for. An 800-byte image, for example, allows
  // 100 moments.
  int64_t moment_budget = int64_t(image.size / kMomentBytes);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    DataImage_ReadU32(image, body + 4 + uint64_t(i) * 4, &at);
    // A zero offset leaves the slot empty, and the live count and lookups skip it.
    if (at == 0) continue;
    uint32_t name_at = 0;
    // A name offset of 0 gives the empty name, which is still copied and owned.
    const char* name = "";
    if (!DataImage_ReadU32(image, at, &name_at) ||
        (name_at != 0 && (name = DataImage_Text(image, name_at)) == nullptr)) {
      return DataFile_Reject("TMLN", "timeline %u: name outside the data file", i);
    }
    // The timeline goes into the table before it loads, so a rejected load still leaves it owned
    // by the table, and TimeLine_FreeAll deletes it.
    auto* timeline = new CTimeLine();
    g_timelines.items[i] = timeline;
    g_timelines.names[i] = CopyText(name);
    if (const char* fault = timeline->LoadFromChunk(image, at, &moment_budget)) {
      return DataFile_Reject("TMLN", "timeline %u: %s", i, fault);
    }
  }
  return true;
}

void TimeLine_FreeAll() {
  for (int32_t i = 0; i < g_timelines.count; ++i) {
    delete g_timelines.items[i];
    MM_Free(g_timelines.names[i]);
  }
  MM_Free(g_timelines.items);
  MM_Free(g_timelines.names);
  // The table goes back to zero with null arrays, so a later call finds nothing to free.
  g_timelines = TimeLineTable{};
}

bool TimeLine_Prepare() { return true; }

// An index out of range and an empty slot both give null.
CTimeLine* TimeLine_Get(int32_t index) {
  return index >= 0 && index < g_timelines.count ? g_timelines.items[index] : nullptr;
}

bool TimeLine_Exists(int32_t index) { return TimeLine_Get(index) != nullptr; }

int32_t TimeLine_Count() { return g_timelines.count; }

int32_t TimeLine_CountLive() {
  int32_t live = 0;
  for (int32_t i = 0; i < g_timelines.count; ++i) {
    if (g_timelines.items[i] != nullptr) ++live;
  }
  return live;
}

const char* TimeLine_GetName(int32_t index) {
  return TimeLine_Exists(index) ? g_timelines.names[index] : kUndefinedName;
}

int32_t TimeLine_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_timelines.count; ++i) {
    // Empty slots are skipped because their names are null. When two names are the same, the lower
    // index wins.
    if (g_timelines.items[i] != nullptr && std::strcmp(g_timelines.names[i], name) == 0) return i;
  }
  return -1;
}

int32_t TimeLine_Add() {
  const int32_t index = g_timelines.count;
  char name[256];
  // The name comes from the new index: with 3 slots already present, the new one is
  // "__newtimeline3".
  std::snprintf(name, sizeof name, "__newtimeline%d", index);
  Resize(index + 1);
  g_timelines.names[index] = CopyText(name);
  g_timelines.items[index] = new CTimeLine();
  return index;
}

bool TimeLine_Delete(int32_t index) {
  if (!TimeLine_Exists(index)) return false;
  delete g_timelines.items[index];
  MM_Free(g_timelines.names[index]);
  // This counts the slots after the deleted one. With count 5, deleting index 1 shifts indices 2
  // to 4 down by one, so later timelines change index. The arrays keep their allocated size.
  const uint64_t later = uint64_t(g_timelines.count - index - 1);
  std::memmove(g_timelines.items + index, g_timelines.items + index + 1,
               later * sizeof(CTimeLine*));
  std::memmove(g_timelines.names + index, g_timelines.names + index + 1, later * sizeof(char*));
  --g_timelines.count;
  return true;
}
