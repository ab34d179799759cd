// The timeline table and the "TMLN" chunk. Every name is an owned copy.
#include "runner/world/instances/timeline_table.h"

#include <cstring>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/base/named_asset_table.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/data/chunk_walk.h"

namespace {

// A moment takes 8 bytes of the file.
constexpr uint64_t kMomentBytes = 8;

// These are parallel arrays: items[i] and names[i] belong to timeline index i, and a null item
// marks an index with no timeline.
struct TimeLineTable {
  int32_t count = 0;
  CTimeLine** items = nullptr;
  char** names = nullptr;
};
TimeLineTable g_timelines;

// The arrays are exactly as long as the table.
void Resize(int32_t count) {
  AssetTable_Resize(g_timelines, g_timelines.count, count);
  g_timelines.count = count;
}

}  // namespace

void TimeLine_Init() { TimeLine_Free(); }

bool TimeLine_Load(const DataImage& image, uint64_t body, uint64_t length) {
  uint32_t count = 0;
  DataImage_ReadU32(image, body, &count);
  // Each timeline takes a 4-byte offset after the 4-byte count. Testing length first keeps length
  // - 4 from wrapping. For example, a chunk length of 20 allows at most 4 timelines.
  if (length < 4 || count > (length - 4) / 4) {
    return DataFile_Reject("TMLN", "count larger than the chunk");
  }
  // The old table is freed only after the count passes, so a rejected count leaves it in place.
  TimeLine_Free();
  Resize(int32_t(count));
  // One budget is shared by every timeline in the chunk. For example, an 800-byte image allows 100
  // moments in total.
  int64_t moment_budget = int64_t(image.size / kMomentBytes);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    DataImage_ReadU32(image, body + 4 + uint64_t(i) * 4, &at);
    // A record offset of 0 leaves the slot null, so TimeLine_Exists reports false for that index.
    if (at == 0) continue;
    uint32_t name_at = 0;
    // A name offset of 0 keeps the empty name, but a nonzero offset that does not resolve rejects
    // the chunk.
    const char* name = "";
    if (!DataImage_ReadU32(image, at, &name_at) ||
        (name_at != 0 && (name = DataImage_Text(image, name_at)) == nullptr)) {
      return DataFile_Reject("TMLN", "timeline %u: name outside the data file", i);
    }
    auto* timeline = new CTimeLine();
    // The timeline is stored before its moments load, so a rejected load still leaves it in the
    // table for the next TimeLine_Free.
    g_timelines.items[i] = timeline;
    g_timelines.names[i] = String_Duplicate(name);
    if (const char* fault = timeline->LoadFromChunk(image, at, &moment_budget)) {
      return DataFile_Reject("TMLN", "timeline %u: %s", i, fault);
    }
  }
  return true;
}

void TimeLine_Free() { AssetTable_FreeAll(g_timelines); }

void TimeLine_FreeAll() { TimeLine_Free(); }

bool TimeLine_Prepare() {
  for (int32_t i = 0; i < g_timelines.count; ++i) {
    const CTimeLine* timeline = g_timelines.items[i];
    if (timeline == nullptr) continue;
    // The timeline's index names the current object while its moments are prepared.
    g_CurrentEventContext.object_index = i;
    if (!timeline->Prepare()) return false;
  }
  return true;
}

CTimeLine* TimeLine_Get(int32_t index) { return AssetTable_Get(g_timelines, index); }

bool TimeLine_Exists(int32_t index) { return TimeLine_Get(index) != nullptr; }

int32_t TimeLine_Count() { return g_timelines.count; }

int32_t TimeLine_CountLive() { return AssetTable_CountLoaded(g_timelines); }

const char* TimeLine_GetName(int32_t index) { return AssetTable_GetName(g_timelines, index); }

int32_t TimeLine_Find(const char* name) { return AssetTable_Find(g_timelines, name); }

int32_t TimeLine_Add() {
  AssetTable_Resize(g_timelines, g_timelines.count, g_timelines.count + 1);
  return AssetTable_Append(g_timelines, new CTimeLine(), "timeline");
}

bool TimeLine_Delete(int32_t index) {
  if (!TimeLine_Exists(index)) return false;
  // The later entries shift down, so each later timeline's index drops by one.
  delete g_timelines.items[index];
  MM_Free(g_timelines.names[index]);
  const uint64_t later = uint64_t(g_timelines.count - index - 1);
  std::memmove(g_timelines.items + index, g_timelines.items + index + 1,
               later * sizeof(CTimeLine*));
  std::memmove(g_timelines.names + index, g_timelines.names + index + 1, later * sizeof(char*));
  --g_timelines.count;
  return true;
}
