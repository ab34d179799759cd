// The tables of function pointers through which a lower layer asks a higher
// one, and the single hooks of that kind. Each is registered beside its
// definition with its default, so that start-up can name an entry nobody
// filled instead of running silently on the default. Entries meant to keep
// their default here are declared in the registration, with the reason.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

struct HookTableRecord {
  const char* name;  // the global's name, e.g. "g_AudioServices"
  const void* table;
  const void* defaults;
  const char* const* entries;  // entry names in declaration order; null for a single hook
  int32_t count;
  const char* keeps_default;  // entries (space-separated) meant to keep their default
  const char* kept_because;   // why they keep it
  HookTableRecord* next;
};

void HookTables_Add(HookTableRecord* record);

// "g_Table.entry" (a single hook: "g_Hook") of every entry still at its
// default and not declared to keep it, in registration order.
std::vector<std::string> HookTables_AtDefault();

// A table whose every member is a function pointer. `keeps_default` names
// the entries meant to keep their default on this platform, `kept_because`
// says why (the layer check asks for it).
template <class Table, std::size_t N>
class HookTable {
 public:
  HookTable(const char* name, Table& table, const Table& defaults, const char* const (&entries)[N],
            const char* keeps_default = "", const char* kept_because = "") {
    static_assert(std::is_trivially_copyable_v<Table>);
    static_assert(sizeof(Table) == N * sizeof(void (*)()), "name every entry of the table");
    for (std::size_t i = 0; i < N; ++i) names_[i] = entries[i];
    record_ = {name, &table, &defaults, names_.data(), int32_t(N), keeps_default, kept_because,
               nullptr};
    HookTables_Add(&record_);
  }
  HookTable(const HookTable&) = delete;
  HookTable& operator=(const HookTable&) = delete;

 private:
  std::array<const char*, N> names_{};
  HookTableRecord record_{};
};

// One function pointer. Given `kept_because`, its default is meant to stay
// here, for that reason.
template <class Fn>
class Hook {
 public:
  Hook(const char* name, Fn& hook, std::type_identity_t<Fn> fallback,
       const char* kept_because = nullptr)
      : fallback_(fallback) {
    static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>);
    const bool kept = kept_because != nullptr;
    record_ = {name, &hook, &fallback_, nullptr, 1, kept ? name : "", kept ? kept_because : "",
               nullptr};
    HookTables_Add(&record_);
  }
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

 private:
  Fn fallback_;
  HookTableRecord record_{};
};
