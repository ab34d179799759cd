// The asset tag store: every tag text kept once (tags compare by pointer)
// and each tagged asset's list of tags, keyed by type << 24 | index. Filled
// from the data file's "TAGS" chunk and changed by the tag builtins.
#pragma once

#include <cstdint>

struct DataImage;

struct TagList {
  int32_t count;
  int32_t capacity;
  const char** items;  // interned texts, in the order they were added
};

// Reads "TAGS" into new maps (the old ones go). False for a version other
// than 1 (a console line; no tags) and for a chunk that does not fit the
// image (reported naming the chunk; *malformed is then set).
bool Tags_Load(const DataImage& image, uint64_t body, uint64_t length, bool* malformed);
// Both maps, the lists and the copied texts; the store is empty after.
void Tags_Free();

namespace TagManager {

// Each text becomes its interned pointer, kept ones compacted to the front;
// unknown texts drop out unless create asks for a copy to be interned
// (never for an empty text). The number kept.
int32_t InternTags(const char** texts, int32_t n, bool create);
// True when the asset's list grew.
bool AddTags(int32_t index, int32_t type, const char** texts, int32_t n);
// True when at least one tag went; the last tag moves into each gap.
bool RemoveTags(int32_t index, int32_t type, const char** texts, int32_t n);
// True when the asset had a list (now empty).
bool ClearTags(int32_t index, int32_t type);
// All: every known tag is on the asset; else any is. Unknown tags are left
// out of the test.
bool HasTags(int32_t index, int32_t type, const char** texts, int32_t n, bool all);
// The asset's list, or null.
const TagList* GetTags(int32_t index, int32_t type);
// Indices of the assets (of the type, or every type for -1) carrying any of
// the tags, in the map's slot order; a memory-manager block the caller
// frees, or null with *count 0.
int32_t* GetAssetIdsWithTags(const char** texts, int32_t type, int32_t n, int32_t* count);
// Names of the assets carrying any of the tags (assets without a name are
// left out), through the name function; a block the caller frees, or null.
const char** GetAssetsWithTags(const char** texts, int32_t n, int32_t* count,
                               const char* (*name_of)(int32_t index, int32_t type));

}  // namespace TagManager
