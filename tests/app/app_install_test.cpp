/*
 * Checks that installing the app's services fills every hook-table entry, and that
 * App_CheckServices reports any entry put back to its default: it stops a debug build with the
 * entry's name and returns false in a release build.
 */
#include "runner/app/app_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner/base/hook_tables.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "tests/support/runtime_reset.h"

namespace {

class AppInstallTest : public ::testing::Test {
 protected:
  // The runtime is reset after each test, so hooks installed by one test do not carry over into
  // the next.
  void TearDown() override { Runtime_ResetForTests(); }
};

TEST_F(AppInstallTest, StartUpFillsEveryHookEntry) {
  App_InstallServices();
  // An empty list means no hook entry is still at its default after installation.
  EXPECT_EQ(HookTables_AtDefault(), std::vector<std::string>{});
  EXPECT_TRUE(App_CheckServices());
}

// An installer that forgets a table: the check names its entries, and a
// debug build stops with them.
TEST_F(AppInstallTest, AnEntryLeftAtItsDefaultIsNamed) {
  App_InstallServices();
  // The sprite services are reset after the full installation, which leaves that table's entries
  // at their defaults as if its installer had never run.
  InstanceSpriteServices_Reset();
  const std::vector<std::string> left = HookTables_AtDefault();
  EXPECT_NE(std::find(left.begin(), left.end(), "g_InstanceSpriteServices.find"), left.end());
  EXPECT_NE(std::find(left.begin(), left.end(), "g_InstanceSpriteServices.overlap"), left.end());
#ifndef NDEBUG
  EXPECT_DEATH(App_CheckServices(),
               "left these hook entries at their default:.* "
               "g_InstanceSpriteServices.find");
#else
  EXPECT_FALSE(App_CheckServices());
#endif
}

}  // namespace
