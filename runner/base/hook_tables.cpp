// The registered hook tables and the look for entries left at their default.
#include "runner/base/hook_tables.h"

#include <cstring>

namespace {

// Constant-initialised, so registrations of every file's start may add to it.
HookTableRecord* g_first = nullptr;
// The tail lets HookTables_Add append in constant time, keeping registration order.
HookTableRecord* g_last = nullptr;

// The entry must match a whole space-separated word, so "ab" does not match "abc". An empty list
// matches nothing.
bool Keeps(const char* keeps, const char* entry) {
  const std::size_t length = std::strlen(entry);
  for (const char* at = keeps; *at != '\0';) {
    while (*at == ' ') ++at;
    const char* end = at;
    while (*end != '\0' && *end != ' ') ++end;
    if (std::size_t(end - at) == length && std::strncmp(at, entry, length) == 0) return true;
    at = end;
  }
  return false;
}

}  // namespace

void HookTables_Add(HookTableRecord* record) {
  record->next = nullptr;
  (g_last == nullptr ? g_first : g_last->next) = record;
  g_last = record;
}

std::vector<std::string> HookTables_AtDefault() {
  // Each table is treated as a row of pointer-sized slots and compared byte for byte with the same
  // slot of its defaults.
  constexpr std::size_t kEntry = sizeof(void (*)());
  std::vector<std::string> out;
  for (const HookTableRecord* r = g_first; r != nullptr; r = r->next) {
    const auto* table = static_cast<const unsigned char*>(r->table);
    const auto* defaults = static_cast<const unsigned char*>(r->defaults);
    for (int32_t i = 0; i < r->count; ++i) {
      // A single hook has no entry names, so its own name is what keeps_default holds when Hook
      // was given a reason.
      const char* entry = r->entries == nullptr ? r->name : r->entries[i];
      if (std::memcmp(table + i * kEntry, defaults + i * kEntry, kEntry) != 0 ||
          Keeps(r->keeps_default, entry)) {
        continue;
      }
      out.push_back(r->entries == nullptr ? std::string(r->name)
                                          : std::string(r->name) + "." + entry);
    }
  }
  return out;
}
