// From bytecode offsets to source lines: the search in a code object's debug
// entries, the line maps of source texts (built once per text and kept in a
// cache keyed by the text's address), and the text of one line.
#include "runner/core/script/vm_debug_info.h"

#include <cstring>
#include <new>

#include "runner/base/memory_manager.h"
#include "runner/base/pointer_map.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/script/code_object.h"

namespace {

constexpr int32_t kCacheCapacity = 128;
constexpr int32_t kLineTextSize = 256;
constexpr char kDirective[] = "#line ";
constexpr int32_t kDirectiveLength = sizeof kDirective - 1;

char g_LineText[kLineTextSize];

// Made on first use and never freed: the maps stay reachable for the run.
PointerMap* LineMapCache() {
  static PointerMap* cache = [] {
    auto* map = new (MM_Alloc(sizeof(PointerMap))) PointerMap();
    map->Init(kCacheCapacity);
    return map;
  }();
  return cache;
}

const LineMap* FindLineMap(const char* text) {
  PointerMap* cache = LineMapCache();
  int32_t found = cache->Find(text);
  if (found >= 0) return static_cast<const LineMap*>(cache->ValueAt(found));
  auto* map = static_cast<LineMap*>(MM_Alloc(sizeof(LineMap)));
  LineMap_Build(map, text);
  cache->Insert(const_cast<char*>(text), map);
  return map;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsSpace(char c) {
  return IsBlank(c) || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The directive's file name and line: "#line <file> <n>" at `at`, which
// lies inside the text. The file name is a new text.
void ReadDirective(const char* at, const char** file, int32_t* line) {
  const char* name = at + kDirectiveLength;
  const char* cursor = name;
  while (*cursor != '\0' && !IsSpace(*cursor)) ++cursor;
  size_t name_length = size_t(cursor - name);
  auto* copy = static_cast<char*>(MM_AllocNoZero(name_length + 1));
  std::memcpy(copy, name, name_length);
  copy[name_length] = '\0';
  *file = copy;
  // Only blanks: a directive without number must not take one from the
  // next line.
  while (IsBlank(*cursor)) ++cursor;
  int64_t n = 0;
  while (*cursor >= '0' && *cursor <= '9') {
    n = n * 10 + (*cursor++ - '0');
    if (n > INT32_MAX) n = INT32_MAX;
  }
  *line = int32_t(n);
}

}  // namespace

const VMDebugEntry* Code_DebugInfo_FindEntry(const VMBuffer* debug_info, int32_t bytecode_offset) {
  if (debug_info == nullptr || debug_info->code == nullptr || debug_info->size < 0) return nullptr;
  auto* entries = reinterpret_cast<const VMDebugEntry*>(debug_info->code);
  int32_t count = debug_info->size / int32_t(sizeof(VMDebugEntry));
  // The first entry above the offset; the one before it is the answer.
  int32_t low = 0;
  int32_t high = count;
  while (low < high) {
    int32_t middle = low + (high - low) / 2;
    if (entries[middle].bytecode_offset <= bytecode_offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low > 0 ? &entries[low - 1] : nullptr;
}

LineMap* LineMap_Build(LineMap* map, const char* text) {
  int32_t length = int32_t(std::strlen(text));
  int32_t newlines = 0;
  for (int32_t i = 0; i < length; ++i) newlines += text[i] == '\n';
  map->count = newlines + 1;
  map->length = length;
  map->entries =
      static_cast<LineMapEntry*>(MM_Alloc(uint64_t(newlines + 3) * sizeof(LineMapEntry)));
  LineMapEntry* out = map->entries;
  *out++ = LineMapEntry{0, 1, nullptr};
  int32_t line = 1;
  const char* file = nullptr;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] != '\n') continue;
    int32_t next = i + 1;
    // The line's first byte is not examined.
    if (next < length && std::strncmp(text + next + 1, kDirective, kDirectiveLength) == 0) {
      int32_t n = 0;
      ReadDirective(text + next + 1, &file, &n);
      line = n - 1;
    }
    *out++ = LineMapEntry{next, ++line, file};
  }
  *out = LineMapEntry{length, line, nullptr};
  return map;
}

int32_t Code_GetSourceLine(const VMDebugEntry* entry, const char* text, char** file) {
  if (file != nullptr) *file = nullptr;
  if (entry == nullptr || text == nullptr) return -1;
  const LineMap* map = FindLineMap(text);
  int32_t offset = entry->source_offset;
  if (offset < 0 || offset >= map->length) return -1;
  // The last line starting at or before the offset; the closing entry bounds
  // the last one.
  int32_t low = 0;
  int32_t high = map->count;
  while (low < high) {
    int32_t middle = low + (high - low) / 2;
    if (map->entries[middle].offset <= offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // Entry 0 starts at 0, so low is at least 1.
  const LineMapEntry& found = map->entries[low - 1];
  if (file != nullptr && found.file != nullptr) *file = String_Duplicate(found.file);
  return found.line;
}

const char* Code_GetSourceLineText(const VMDebugEntry* entry, const char* text) {
  if (entry == nullptr || text == nullptr) return "<unknown source line>";
  int32_t limit = int32_t(std::strlen(text)) - 1;
  if (entry->source_offset < limit) limit = entry->source_offset;
  const char* start = text;
  for (int32_t i = 0; i < limit; ++i) {
    if (text[i] == '\n') start = text + i + 1;
  }
  int32_t n = 0;
  while (n < kLineTextSize - 1 && start[n] != '\0' && start[n] != '\n') {
    g_LineText[n] = start[n];
    ++n;
  }
  g_LineText[n] = '\0';
  return g_LineText;
}
