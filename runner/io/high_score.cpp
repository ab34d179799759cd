// The legacy highscore table and its file: "HISC", the file's length, then
// ten entries of {int32 name length, the name padded with 0xF0 to a multiple
// of 4, int32 score}, little-endian.
#include "runner/io/high_score.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/io/load_save.h"

namespace {

struct HighScoreEntry {
  std::optional<std::string> name;
  int32_t score = 0;
};

constexpr char kDefaultName[] = "<nobody>";
constexpr char kFileName[] = "hiscore.dat";
constexpr char kMagic[4] = {'H', 'I', 'S', 'C'};
// Names longer than this stop the reading; the writer writes any length.
constexpr int32_t kMaxReadName = 256;
// Far above any file the writer makes from reasonable names.
constexpr int64_t kFileLimit = int64_t(1) << 18;

std::array<HighScoreEntry, HIGHSCORE_COUNT> g_table;
bool g_changed = false;

void PutWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(word >> shift));
}

uint32_t WordAt(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

// Reads the entries from bytes[8..size) in order into the table, stopping at
// a name length outside 0..256 or at an entry that does not fit.
void ReadEntries(const uint8_t* bytes, size_t size) {
  size_t at = 8;
  for (HighScoreEntry& entry : g_table) {
    if (size - at < 4) return;
    const int32_t length = int32_t(WordAt(bytes + at));
    if (length < 0 || length > kMaxReadName) return;
    const size_t padded = (size_t(length) + 3) & ~size_t(3);
    if (size - at - 4 < padded + 4) return;
    at += 4;
    if (length == 0) {
      entry.name.reset();
    } else {
      entry.name.emplace(reinterpret_cast<const char*>(bytes + at), size_t(length));
    }
    at += padded;
    entry.score = int32_t(WordAt(bytes + at));
    at += 4;
  }
}

// The save-area path of the file, or the empty text when it is refused.
std::string MappedPath() {
  char path[1024];
  LoadSave_MapToSavePath(path, sizeof path, kFileName);
  return path;
}

}  // namespace

void HighScore_Init() {
  HighScore_Clear();
  g_changed = false;
}

void HighScore_Clear() {
  for (HighScoreEntry& entry : g_table) {
    entry.name.emplace(kDefaultName);
    entry.score = 0;
  }
}

void HighScore_Add(const char* name, int32_t score) {
  for (size_t i = 0; i < g_table.size(); ++i) {
    if (g_table[i].score >= score) continue;
    for (size_t j = g_table.size() - 1; j > i; --j) g_table[j] = std::move(g_table[j - 1]);
    g_table[i].name = name != nullptr ? std::optional<std::string>(name) : std::nullopt;
    g_table[i].score = score;
    g_changed = true;
    return;
  }
}

const char* HighScore_GetName(int32_t index) {
  if (index < 1 || index > HIGHSCORE_COUNT) return nullptr;
  const HighScoreEntry& entry = g_table[size_t(index - 1)];
  return entry.name ? entry.name->c_str() : nullptr;
}

int32_t HighScore_GetValue(int32_t index) {
  if (index < 1 || index > HIGHSCORE_COUNT) return 0;
  return g_table[size_t(index - 1)].score;
}

bool HighScore_Changed() { return g_changed; }

void HighScore_ReadFile(const char* path) {
  g_changed = false;
  int32_t size = 0;
  uint8_t* bytes = LoadSave_ReadFileUTF8(path, &size, kFileLimit);
  if (bytes == nullptr) return;
  if (size >= 8 && std::memcmp(bytes, kMagic, 4) == 0 && WordAt(bytes + 4) <= uint32_t(size)) {
    ReadEntries(bytes, size_t(size));
  }
  MM_Free(bytes);
}

void HighScore_WriteFile(const char* path) {
  g_changed = false;
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  PutWord(out, 0);
  for (const HighScoreEntry& entry : g_table) {
    const size_t length = entry.name ? entry.name->size() : 0;
    // A name the int32 length cannot hold is written as none.
    if (length > size_t(INT32_MAX - 3) || out.size() + length > size_t(INT32_MAX) - 16) {
      PutWord(out, 0);
    } else {
      PutWord(out, uint32_t(length));
      if (length > 0) out.insert(out.end(), entry.name->begin(), entry.name->end());
      out.resize(out.size() + (((length + 3) & ~size_t(3)) - length), 0xF0);
    }
    PutWord(out, uint32_t(entry.score));
  }
  const uint32_t total = uint32_t(out.size());
  for (int i = 0; i < 4; ++i) out[size_t(4 + i)] = uint8_t(total >> (8 * i));
  LoadSave_WriteSaveFile(path, out.data(), int32_t(out.size()));
}

void HighScore_Load() {
  const std::string path = MappedPath();
  if (path.empty()) {
    g_changed = false;
    return;
  }
  HighScore_ReadFile(path.c_str());
}

void HighScore_Save() {
  if (!g_changed) return;
  const std::string path = MappedPath();
  if (path.empty()) {
    g_changed = false;
    return;
  }
  HighScore_WriteFile(path.c_str());
}

bool Platform_ShowImage(const char* /*file*/) { return true; }
bool Platform_ShowVideo(const char* /*file*/) { return true; }
bool Platform_ShowText(const char* /*file*/) { return true; }
