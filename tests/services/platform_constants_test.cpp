// The platform constants in both runtimes: which rows, in which order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/foundation/game_header_flags.h"
#include "runner/foundation/rvalue.h"
#include "runner/script/code_constant.h"
#include "runner/services/builtins_platform.h"
#include "tests/support/runtime_reset.h"

namespace {

// Tests the platform constants registered under each runtime flag, checking their names in
// registration order and a few of their values. Register empties the constant table before each
// registration, so each list holds exactly one run. The older runtime has 88 rows, with os_psp at
// index 4. The newer runtime drops os_psp, which moves ds_type_priority from 87 to 86, and then
// appends 23 kbv_ rows, for 88 - 1 + 23 = 110.
class PlatformConstantsTest : public ::testing::Test {
 protected:
  void TearDown() override { Runtime_ResetForTests(); }
};

// The flag is set before registering because Platform_RegisterConstants chooses its rows by it.
std::vector<std::string> Register(bool newer) {
  Code_Constant_Free();
  g_GameHeaderFlags.newer_runtime = newer;
  Platform_RegisterConstants();
  std::vector<std::string> names;
  for (int32_t row = 0; row < Code_Constant_Count(); ++row) names.push_back(Code_Constant_Name(row));
  return names;
}

// A missing name fails the expectation; the test still reads whatever value it got.
double Value(const char* name) {
  RValue value;
  RValue_SetUndefined(&value);
  EXPECT_TRUE(Code_Constant_FindValue(name, &value)) << name;
  const double real = value.real;
  RValue_Free(&value);
  return real;
}

TEST_F(PlatformConstantsTest, OlderRuntimeHasOsPspAndNoKeyboardFamilies) {
  const std::vector<std::string> names = Register(false);
  ASSERT_EQ(names.size(), 88u);
  EXPECT_EQ(names[0], "os_unknown");
  EXPECT_EQ(names[4], "os_psp");
  EXPECT_EQ(names[5], "os_ios");
  EXPECT_EQ(names[21], "os_amazon");
  EXPECT_EQ(names[22], "os_llvm_win32");
  EXPECT_EQ(names[30], "device_ios_unknown");
  EXPECT_EQ(names[38], "browser_not_a_browser");
  EXPECT_EQ(names[50], "of_challenge_win");
  EXPECT_EQ(names[55], "achievement_our_info");
  EXPECT_EQ(names[72], "asset_unknown");
  EXPECT_EQ(names.back(), "ds_type_priority");
  EXPECT_EQ(Value("os_psp"), 2);
  EXPECT_EQ(Value("os_llvm_winphone"), 65543);
  EXPECT_EQ(Value("device_emulator"), 256);
  EXPECT_EQ(Value("achievement_stat_event"), 1015);
}

TEST_F(PlatformConstantsTest, NewerRuntimeHasKeyboardFamiliesAndNoOsPsp) {
  const std::vector<std::string> names = Register(true);
  ASSERT_EQ(names.size(), 110u);
  EXPECT_EQ(names[3], "os_macosx");
  EXPECT_EQ(names[4], "os_ios");
  EXPECT_EQ(names[86], "ds_type_priority");
  EXPECT_EQ(names[87], "kbv_type_default");
  EXPECT_EQ(names[94], "kbv_returnkey_default");
  EXPECT_EQ(names[106], "kbv_autocapitalize_none");
  EXPECT_EQ(names.back(), "kbv_autocapitalize_characters");
  for (const std::string& name : names) EXPECT_NE(name, "os_psp");
  EXPECT_EQ(Value("kbv_returnkey_emergency"), 11);
}

}  // namespace
