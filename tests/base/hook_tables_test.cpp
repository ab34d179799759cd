/*
 * Registers a test table of function pointers and two single hooks with their defaults, then
 * checks that HookTables_AtDefault names each entry still at its default, except those declared to
 * keep it.
 */
#include "runner/base/hook_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct TestServices {
  int (*first)();
  int (*second)();
  int (*third)();
};

int Zero() { return 0; }
int One() { return 1; }

// The third entry's default is null, and the table declares it as kept, so it stays unnamed.
constexpr TestServices kTestDefaults = {Zero, Zero, nullptr};
TestServices g_TestServices = kTestDefaults;
const HookTable kTestHooks("g_TestServices", g_TestServices, kTestDefaults,
                           {"first", "second", "third"}, "third", "a test's");

void (*g_TestHook)() = nullptr;
const Hook kTestHook("g_TestHook", g_TestHook, nullptr);

int (*g_TestKeptHook)() = Zero;
const Hook kTestKeptHook("g_TestKeptHook", g_TestKeptHook, Zero, "a test's");

// The entries the check names among this file's tables.
std::vector<std::string> Named() {
  std::vector<std::string> out;
  // The list is filtered to names starting with g_Test, those of this file's hooks.
  for (const std::string& entry : HookTables_AtDefault()) {
    if (entry.rfind("g_Test", 0) == 0) out.push_back(entry);
  }
  return out;
}

void Noop() {}

TEST(HookTables, AnInstallerLeavingAnEntryAtItsDefaultIsNamed) {
  g_TestServices = kTestDefaults;
  g_TestHook = nullptr;
  EXPECT_EQ(Named(), (std::vector<std::string>{"g_TestServices.first", "g_TestServices.second",
                                               "g_TestHook"}));

  // An installer that fills all but the second entry.
  g_TestServices.first = One;
  g_TestHook = Noop;
  EXPECT_EQ(Named(), std::vector<std::string>{"g_TestServices.second"});

  g_TestServices.second = One;
  EXPECT_TRUE(Named().empty());
  // The globals are shared by every test in the process, so each test puts them back to their
  // defaults.
  g_TestServices = kTestDefaults;
  g_TestHook = nullptr;
}

// An entry declared to keep its default is never named, filled or not.
TEST(HookTables, EntriesDeclaredToKeepTheirDefaultAreNotNamed) {
  g_TestServices = {One, One, nullptr};
  g_TestHook = Noop;
  EXPECT_TRUE(Named().empty());
  g_TestKeptHook = One;
  // Filling the kept hook or the kept table entry adds nothing to the list.
  g_TestServices.third = One;
  EXPECT_TRUE(Named().empty());
  g_TestKeptHook = Zero;
  g_TestServices = kTestDefaults;
  g_TestHook = nullptr;
}

}  // namespace
