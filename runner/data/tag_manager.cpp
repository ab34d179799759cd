// The asset tag store over two Robin Hood maps: texts to their interned
// pointer, asset keys to tag lists. Texts read from the data file stay in
// its image; texts first seen from script code are copied and owned here.
#include "runner/data/tag_manager.h"

#include <cstring>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/base/murmur_hash.h"
#include "runner/base/robin_hood.h"
#include "runner/data/chunk_walk.h"

namespace {

// Both maps start with this many slots; look-ups mask with capacity - 1, and growth only doubles,
// so capacities stay powers of two.
constexpr int32_t kInitialCapacity = 128;
// Only this version is read; any other is refused without marking the chunk malformed.
constexpr uint32_t kTagsVersion = 1;
// The first slot count of a query's result array, which doubles when full.
constexpr int32_t kFirstResultRoom = 256;

// key and value hold the same pointer, so finding an equal text yields the one pointer that every
// tag list stores for it.
struct TextEntry {
  const char* value;
  const char* key;
  int32_t hash;
};

// The key packs the asset type and index (see AssetKey); a hash of 0 marks an unused slot, as
// ForEachAsset assumes.
struct AssetEntry {
  TagList* value;
  int32_t key;
  int32_t hash;
};

template <typename Entry>
struct Map {
  Entry* entries = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

int32_t TextHash(const char* text) {
  return RobinHood_StoredHash(Hash_Murmur3(text, int32_t(std::strlen(text)), 0));
}

int32_t KeyHash(int32_t key) { return RobinHood_StoredHash(Hash_Murmur3(&key, 4, 0)); }

constexpr auto kSameText = [](const char* a, const char* b) { return std::strcmp(a, b) == 0; };
constexpr auto kSameKey = [](int32_t a, int32_t b) { return a == b; };

Map<TextEntry> g_texts;
Map<AssetEntry> g_assets;
// The texts this store copied, freed with it.
const char** g_owned = nullptr;
int32_t g_owned_count = 0;
int32_t g_owned_capacity = 0;

// Replaces the slot array without freeing the old one: Map_Insert keeps the old array to reinsert
// from, and Tags_Load calls this only after Tags_Free.
template <typename Entry>
void Map_Init(Map<Entry>* map, int32_t capacity) {
  map->entries = static_cast<Entry*>(MM_Alloc(uint64_t(capacity) * sizeof(Entry)));
  map->capacity = capacity;
  map->count = 0;
}

template <typename Entry, typename SameKey>
void Map_Insert(Map<Entry>* map, Entry entry, SameKey same_key) {
  if (map->entries == nullptr) Map_Init(map, kInitialCapacity);
  // Grows before inserting once more than 60% of the slots are used: with 128 slots the limit is
  // int(76.8) = 76, so the insert at count 77 first doubles the map to 256.
  if (map->count > int32_t(double(map->capacity) * 0.6)) {
    Entry* old = map->entries;
    const int32_t old_capacity = map->capacity;
    const int32_t count = map->count;
    Map_Init(map, old_capacity * 2);
    // Map_Init zeroed the count and reinsertion does not count entries, so the saved count is put
    // back once every old entry is in the new array.
    RobinHood_Reinsert(old, old_capacity, [&](const Entry& e) {
      RobinHood_Insert(map->entries, map->capacity - 1, e, same_key);
    });
    map->count = count;
    MM_Free(old);
  }
  // The count grows only when the insert reports a new key.
  if (RobinHood_Insert(map->entries, map->capacity - 1, entry, same_key)) ++map->count;
}

// Returns the stored pointer for an equal text, or null; lists compare tags by these pointers.
const char* FindText(const char* text) {
  if (g_texts.entries == nullptr || text == nullptr) return nullptr;
  const int32_t slot =
      RobinHood_Find(g_texts.entries, g_texts.capacity - 1, TextHash(text), text, kSameText);
  return slot >= 0 ? g_texts.entries[slot].value : nullptr;
}

// Stores the pointer itself, so a text interned from the data image must stay valid while the
// store holds it.
void InternText(const char* text) {
  Map_Insert(&g_texts, TextEntry{text, text, TextHash(text)}, kSameText);
}

// The copy is recorded in the owned list (16 slots, then doubling), so Tags_Free can release it;
// texts from the image are never freed here.
const char* CopyAndIntern(const char* text) {
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(MM_Alloc(length + 1));
  std::memcpy(copy, text, length + 1);
  if (g_owned_count == g_owned_capacity) {
    g_owned_capacity = g_owned_capacity == 0 ? 16 : g_owned_capacity * 2;
    g_owned = static_cast<const char**>(
        MM_ReAlloc(g_owned, uint64_t(g_owned_capacity) * sizeof(const char*)));
  }
  g_owned[g_owned_count++] = copy;
  InternText(copy);
  return copy;
}

// The type goes in the top 8 bits and the low 24 bits of index below it: index 5 of type 2 gives
// 0x02000005.
int32_t AssetKey(int32_t index, int32_t type) {
  return int32_t((uint32_t(type) << 24) | (uint32_t(index) & 0xFFFFFF));
}

TagList* FindList(int32_t key) {
  if (g_assets.entries == nullptr) return nullptr;
  const int32_t slot =
      RobinHood_Find(g_assets.entries, g_assets.capacity - 1, KeyHash(key), key, kSameKey);
  return slot >= 0 ? g_assets.entries[slot].value : nullptr;
}

// Items are allocated but not filled; the caller writes the first count slots.
TagList* NewList(int32_t count, int32_t capacity) {
  auto* list = static_cast<TagList*>(MM_Alloc(sizeof(TagList)));
  list->count = count;
  list->capacity = capacity;
  list->items = capacity > 0
                    ? static_cast<const char**>(MM_Alloc(uint64_t(capacity) * sizeof(const char*)))
                    : nullptr;
  return list;
}

bool ListHas(const TagList* list, const char* tag) {
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->items[i] == tag) return true;
  }
  return false;
}

bool ListHasAny(const TagList* list, const char** tags, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    if (ListHas(list, tags[k])) return true;
  }
  return false;
}

// Walks the used slots in slot order, giving each asset key and list.
template <typename Visit>
void ForEachAsset(Visit visit) {
  // Visits slots in array order, so results come in hash order, not by asset index.
  for (int32_t slot = 0; slot < g_assets.capacity; ++slot) {
    const AssetEntry& e = g_assets.entries[slot];
    if (e.hash != 0) visit(e.key, e.value);
  }
}

template <typename T>
void Append(T** items, int32_t* count, int32_t* capacity, T item) {
  if (*count == *capacity) {
    *capacity = *capacity == 0 ? kFirstResultRoom : *capacity * 2;
    *items = static_cast<T*>(MM_ReAlloc(*items, uint64_t(*capacity) * sizeof(T)));
  }
  (*items)[(*count)++] = item;
}

// After the version word, the tag count is at +4, then that many text offsets, then the asset
// count and one record offset per asset; each record holds a key, a tag count and tag offsets.
bool ReadChunk(const DataImage& image, uint64_t body, uint64_t length) {
  const uint64_t end = body + length;
  uint32_t tag_count = 0, asset_count = 0;
  // Example: 3 tags need 8 + 12 + 4 = 24 bytes, which covers the version, the tag count, the
  // offsets and the asset count.
  if (!DataImage_ReadU32(image, body + 4, &tag_count) || 8 + uint64_t(tag_count) * 4 + 4 > length) {
    return DataFile_Reject("TAGS", "tag list larger than the chunk");
  }
  for (uint32_t i = 0; i < tag_count; ++i) {
    uint32_t offset = 0;
    DataImage_ReadU32(image, body + 8 + uint64_t(i) * 4, &offset);
    const char* text = DataImage_Text(image, offset);
    if (text == nullptr) return DataFile_Reject("TAGS", "tag %u outside the data file", i);
    // Every listed tag is interned before any asset record is read, so the records below can
    // resolve their tags.
    InternText(text);
  }
  const uint64_t assets_at = body + 8 + uint64_t(tag_count) * 4;
  DataImage_ReadU32(image, assets_at, &asset_count);
  // The asset offsets must fit between the asset count and the chunk's end; the records themselves
  // may lie anywhere in the image.
  if (uint64_t(asset_count) * 4 > end - assets_at - 4) {
    return DataFile_Reject("TAGS", "asset list larger than the chunk");
  }
  for (uint32_t a = 0; a < asset_count; ++a) {
    uint32_t record = 0, key = 0, n = 0;
    DataImage_ReadU32(image, assets_at + 4 + uint64_t(a) * 4, &record);
    if (!DataImage_ReadU32(image, record, &key) || !DataImage_ReadU32(image, record + 4, &n) ||
        !DataImage_Contains(image, record + 8, uint64_t(n) * 4)) {
      return DataFile_Reject("TAGS", "asset record %u outside the data file", a);
    }
    TagList* list = NewList(int32_t(n), int32_t(n));
    for (uint32_t t = 0; t < n; ++t) {
      uint32_t offset = 0;
      DataImage_ReadU32(image, record + 8 + uint64_t(t) * 4, &offset);
      // Offset 0 stores a null item; a text that was not in the tag list also resolves to null
      // through FindText.
      const char* text = offset != 0 ? DataImage_Text(image, offset) : nullptr;
      if (offset != 0 && text == nullptr) {
        // This list is not in the map yet, so it is freed here; lists already inserted are freed
        // by Tags_Free in Tags_Load.
        MM_Free(list->items);
        MM_Free(list);
        return DataFile_Reject("TAGS", "tag of asset record %u outside the data file", a);
      }
      list->items[t] = text != nullptr ? FindText(text) : nullptr;
    }
    // A later record under the same key frees the earlier list before its own list is inserted
    // under that key.
    if (TagList* old = FindList(int32_t(key))) {
      MM_Free(old->items);
      MM_Free(old);
    }
    Map_Insert(&g_assets, AssetEntry{list, int32_t(key), KeyHash(int32_t(key))}, kSameKey);
  }
  return true;
}

}  // namespace

bool Tags_Load(const DataImage& image, uint64_t body, uint64_t length, bool* malformed) {
  // Any earlier store is dropped, and fresh empty maps are made before the chunk is read.
  Tags_Free();
  Map_Init(&g_texts, kInitialCapacity);
  Map_Init(&g_assets, kInitialCapacity);
  *malformed = false;
  uint32_t version = 0;
  if (length < 8 || !DataImage_ReadU32(image, body, &version)) {
    *malformed = true;
    return DataFile_Reject("TAGS", "chunk too short");
  }
  // An unknown version is reported on the console and returns false, with malformed still false
  // and the empty maps kept.
  if (version != kTagsVersion) {
    OutputConsole->Output("unknown TAGS_VERSION:%d expected:%d\n", int32_t(version),
                          int32_t(kTagsVersion));
    return false;
  }
  // A malformed body empties the store again, releasing whatever was read before the fault.
  if (!ReadChunk(image, body, length)) {
    *malformed = true;
    Tags_Free();
    return false;
  }
  return true;
}

void Tags_Free() {
  // Lists are freed while the slot array still exists to find them; the owned copies go last, once
  // the maps no longer point at them.
  ForEachAsset([](int32_t, TagList* list) {
    MM_Free(list->items);
    MM_Free(list);
  });
  MM_Free(g_assets.entries);
  MM_Free(g_texts.entries);
  g_assets = {};
  g_texts = {};
  for (int32_t i = 0; i < g_owned_count; ++i) MM_Free(const_cast<char*>(g_owned[i]));
  MM_Free(g_owned);
  g_owned = nullptr;
  g_owned_count = g_owned_capacity = 0;
}

namespace TagManager {

// Rewrites texts in place with the interned pointers and packs the kept ones to the front,
// dropping nulls, texts unknown when create is false, and empty texts not already interned.
// Example: {"a", null, "b"} with only "a" known and create false leaves texts[0] as the interned
// "a" and returns 1.
int32_t InternTags(const char** texts, int32_t n, bool create) {
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    const char* text = texts[i];
    if (text == nullptr) continue;
    const char* interned = FindText(text);
    if (interned == nullptr && create && text[0] != '\0') interned = CopyAndIntern(text);
    if (interned != nullptr) texts[kept++] = interned;
  }
  return kept;
}

bool AddTags(int32_t index, int32_t type, const char** texts, int32_t n) {
  if (index < 0) return false;
  const int32_t key = AssetKey(index, type);
  TagList* list = FindList(key);
  // An absent asset gets an empty list even when no text survives interning.
  if (list == nullptr) {
    list = NewList(0, 0);
    Map_Insert(&g_assets, AssetEntry{list, key, KeyHash(key)}, kSameKey);
  }
  const int32_t known = InternTags(texts, n, true);
  // Grows to exactly the size needed, counting every known text even if some are already present.
  if (list->count + known > list->capacity) {
    const int32_t capacity = list->count + known;
    auto* items = static_cast<const char**>(MM_Alloc(uint64_t(capacity) * sizeof(const char*)));
    if (list->count > 0) std::memcpy(items, list->items, size_t(list->count) * sizeof(const char*));
    MM_Free(list->items);
    list->items = items;
    list->capacity = capacity;
  }
  const int32_t before = list->count;
  for (int32_t k = 0; k < known; ++k) {
    // Each text is checked against the growing list, so a text repeated in texts is added once;
    // the result is true only when something new was added.
    if (!ListHas(list, texts[k])) list->items[list->count++] = texts[k];
  }
  return list->count > before;
}

bool RemoveTags(int32_t index, int32_t type, const char** texts, int32_t n) {
  if (index < 0) return false;
  TagList* list = FindList(AssetKey(index, type));
  if (list == nullptr) return false;
  const int32_t known = InternTags(texts, n, false);
  bool removed = false;
  for (int32_t k = 0; k < known; ++k) {
    for (int32_t i = 0; i < list->count; ++i) {
      if (list->items[i] != texts[k]) continue;
      // The last item fills the gap, so order is not kept; only the first occurrence of each text
      // is removed.
      list->items[i] = list->items[--list->count];
      removed = true;
      break;
    }
  }
  return removed;
}

bool ClearTags(int32_t index, int32_t type) {
  if (index < 0) return false;
  TagList* list = FindList(AssetKey(index, type));
  if (list == nullptr) return false;
  // The storage and the map entry stay, so GetTags then returns an empty list, not null.
  list->count = 0;
  return true;
}

bool HasTags(int32_t index, int32_t type, const char** texts, int32_t n, bool all) {
  if (index < 0) return false;
  const TagList* list = FindList(AssetKey(index, type));
  if (list == nullptr) return false;
  // Texts the store never interned are dropped first, so they neither fail an all-check nor match
  // an any-check; with none left, an all-check gives true and an any-check false.
  const int32_t known = InternTags(texts, n, false);
  for (int32_t k = 0; k < known; ++k) {
    const bool present = ListHas(list, texts[k]);
    if (all && !present) return false;
    if (!all && present) return true;
  }
  return all;
}

const TagList* GetTags(int32_t index, int32_t type) {
  return index >= 0 ? FindList(AssetKey(index, type)) : nullptr;
}

// Type -1 matches every type; each id is the low 24 bits of its key, in slot order; the array is
// allocated here and not kept, and it is null when nothing matches.
int32_t* GetAssetIdsWithTags(const char** texts, int32_t type, int32_t n, int32_t* count) {
  *count = 0;
  const int32_t known = InternTags(texts, n, false);
  if (known == 0) return nullptr;
  int32_t* ids = nullptr;
  int32_t capacity = 0;
  ForEachAsset([&](int32_t key, const TagList* list) {
    if (type != -1 && (key >> 24) != type) return;
    if (ListHasAny(list, texts, known)) Append(&ids, count, &capacity, key & 0xFFFFFF);
  });
  return ids;
}

// name_of gets the index and type unpacked from each matching key; a null name leaves that asset
// out of the result.
const char** GetAssetsWithTags(const char** texts, int32_t n, int32_t* count,
                               const char* (*name_of)(int32_t index, int32_t type)) {
  *count = 0;
  const int32_t known = InternTags(texts, n, false);
  if (known == 0) return nullptr;
  const char** names = nullptr;
  int32_t capacity = 0;
  ForEachAsset([&](int32_t key, const TagList* list) {
    if (!ListHasAny(list, texts, known)) return;
    const char* name = name_of(key & 0xFFFFFF, key >> 24);
    if (name != nullptr) Append(&names, count, &capacity, name);
  });
  return names;
}

}  // namespace TagManager
