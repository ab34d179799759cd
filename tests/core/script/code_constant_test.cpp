/*
 * Tests the table of named script constants. Each test installs a recording message-box hook and
 * resets the runtime afterwards. `Register` frees the table and then sets the two header flags
 * before it registers the builtins, because those flags choose which rows exist. `Find` and `Has`
 * go through `Code_Constant_FindValue`, which matches names exactly. Other checks use
 * `Code_Constant_FindNoCase`, which returns the row's value directly and ignores case. They also
 * cover appending duplicates, the asset-lookup hook, the naming rule, extension constants, and
 * `Free`.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/base/message_box.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_constant.h"
#include "tests/support/runtime_reset.h"

namespace {

// Texts of the message boxes opened while `RecordBox` is the hook; `SetUp` clears it so each test
// sees only its own boxes.
std::vector<std::string> g_boxes;

// Recording hook: keeps the text, ignores the caption and returns 1.
int32_t RecordBox(const char* text, const char*) {
  g_boxes.emplace_back(text);
  return 1;
}

class CodeConstantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    g_MessageBox = RecordBox;
  }
  void TearDown() override {
    g_MessageBox = nullptr;
    Runtime_ResetForTests();
  }

  // Freeing first stops the previous call's rows from adding to the count. The flags must be set
  // before `Code_Constant_RegisterBuiltins` reads them.
  static void Register(bool newer, bool steam) {
    Code_Constant_Free();
    g_GameHeaderFlags.newer_runtime = newer;
    g_GameHeaderFlags.steam = steam;
    Code_Constant_RegisterBuiltins();
  }

  // The value found for the name; NAN-free sentinel -12345 when none.
  static double Find(const char* name, bool* found = nullptr) {
    // `out` starts undefined and is freed after it is read, so a string result is released. The
    // exact-match test expects -1 when nothing is found.
    RValue out;
    RValue_SetUndefined(&out);
    const bool ok = Code_Constant_FindValue(name, &out);
    if (found != nullptr) *found = ok;
    const double value = RValue_ToReal(&out);
    RValue_Free(&out);
    return value;
  }
  static bool Has(const char* name) {
    bool found = false;
    Find(name, &found);
    return found;
  }
};

TEST_F(CodeConstantTest, RowCountsFollowTheRuntimeAndSteamFlags) {
  struct Case {
    bool newer, steam;
    int32_t rows;
  };
  // The Steam flag removes two rows under either runtime (511 to 509, 545 to 543), matching the
  // two `dll_` names checked below. Only the newer runtime has the `tf_` and gesture rows and
  // lacks `os_psp`.
  for (const Case& c : {Case{true, false, 545}, Case{false, false, 511}, Case{false, true, 509},
                        Case{true, true, 543}}) {
    Register(c.newer, c.steam);
    EXPECT_EQ(Code_Constant_Count(), c.rows) << c.newer << c.steam;
    EXPECT_EQ(Has("tf_point"), c.newer);
    EXPECT_EQ(Has("ev_gesture"), c.newer);
    EXPECT_EQ(Has("ev_global_gesture_rotate_end"), c.newer);
    EXPECT_EQ(Has("os_psp"), !c.newer);
    EXPECT_EQ(Has("dll_cdecl"), !c.steam);
    EXPECT_EQ(Has("dll_stdcall"), !c.steam);
  }
}

TEST_F(CodeConstantTest, BuiltinValues) {
  Register(true, false);
  struct Case {
    const char* name;
    double value;
  } cases[] = {
      {"self", -1},         {"local", -7},          {"pi", 3.1415927410125732},
      {"c_red", 255},       {"c_silver", 12632256}, {"c_orange", 4235519},
      {"vk_f1", 112},       {"vk_f12", 123},        {"vk_numpad9", 105},
      {"vk_ralt", 165},     {"gp_axisrv", 32788},   {"ev_user15", 25},
      {"ev_outside_view7", 47}, {"ev_boundary_view0", 50}, {"ev_joystick1_button8", 28},
      {"ev_joystick2_button1", 36}, {"ev_social", 70}, {"ev_system_event", 75},
      {"ev_gui", 64},       {"cr_size_all", -22},   {"os_tvos", 20},
      {"phy_joint_angle", 8}, {"audio_3d", 2},      {"ugc_query_RankedByTextSearch", 11},
      {"ugc_match_ControllerBindings", 11}, {"ugc_list_Followed", 8},
      {"buffer_seek_end", 2}, {"ev_pre_create", 14}, {"bm_inv_dest_colour", 10},
  };
  for (const Case& c : cases) {
    bool found = false;
    EXPECT_EQ(Find(c.name, &found), c.value) << c.name;
    EXPECT_TRUE(found) << c.name;
  }
  // The registered pi carries single-precision digits, so it differs from the double value. Only
  // the "colour" spelling of the blend constant is registered.
  EXPECT_NE(Find("pi"), 3.141592653589793);
  EXPECT_FALSE(Has("bm_inv_dest_color"));
}

TEST_F(CodeConstantTest, FindValueIsExactAndFindNoCaseIgnoresCase) {
  Register(false, false);
  bool found = true;
  // `FindValue` compares case exactly, so the upper-case name misses while `FindNoCase` returns
  // the `c_red` row.
  EXPECT_EQ(Find("C_RED", &found), -1);
  EXPECT_FALSE(found);
  const RValue* v = Code_Constant_FindNoCase("C_RED");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->real, 255);
  EXPECT_EQ(Code_Constant_FindNoCase("VK_NOPE"), nullptr);
}

TEST_F(CodeConstantTest, TheLatestRowOfANameWins) {
  // Rows with the same name are appended, not merged, giving a count of 3. Both exact and
  // case-blind lookups answer with the newest matching row, 3.
  Code_Constant_AddReal("twice", 1);
  Code_Constant_AddReal("Twice", 2);
  Code_Constant_AddReal("twice", 3);
  EXPECT_EQ(Find("twice"), 3);
  EXPECT_EQ(Code_Constant_FindNoCase("TWICE")->real, 3);
  EXPECT_EQ(Code_Constant_Count(), 3);
}

int32_t AssetNamedRed(const char* name) { return std::strcmp(name, "c_red") == 0 ? 7 : -1; }

TEST_F(CodeConstantTest, AnAssetOfTheNameShadowsTheConstant) {
  Register(false, false);
  // The asset hook is asked first. Its index 7 replaces the constant, while -1 lets `c_blue` fall
  // through to its table row.
  g_ConstantAssetLookup = AssetNamedRed;
  EXPECT_EQ(Find("c_red"), 7);
  EXPECT_EQ(Find("c_blue"), 16711680);
}

TEST_F(CodeConstantTest, NamingRule) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"_a1", true}, {"a", true},   {"Z_9", true}, {"", false},     {"1a", false},
      {"a-b", false}, {"a b", false}, {"a.b", false}, {"caf\xc3\xa9", false},
  };
  // A valid name starts with a letter or underscore and continues with letters, digits or
  // underscores. A leading digit, punctuation, space, empty text and non-ASCII bytes all fail.
  for (const Case& c : cases) EXPECT_EQ(Code_Constant_IsValidName(c.text), c.valid) << c.text;
}

TEST_F(CodeConstantTest, ExtensionConstantsAreTrimmedAndReadZero) {
  // `Define` trims surrounding spaces, tabs and newlines and adds a row that reads 0. On failure
  // the box text holds the trimmed name, so an all-space name leaves only the fixed spacing. The
  // two failures add no rows.
  EXPECT_TRUE(Code_Constant_Define("  \tmy_const \n"));
  EXPECT_EQ(Find("my_const"), 0);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_FALSE(Code_Constant_Define(" bad-name "));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Constant name bad-name  is not valid.");
  EXPECT_FALSE(Code_Constant_Define("   "));
  EXPECT_EQ(g_boxes.back(), "Constant name   is not valid.");
  EXPECT_EQ(Code_Constant_Count(), 1);
}

TEST_F(CodeConstantTest, FreeEmptiesTheTableAndMayRunTwice) {
  Register(false, false);
  g_ConstantAssetLookup = AssetNamedRed;
  // `Free` empties the table but keeps the asset hook, so `Find` still gets 7 for `c_red`.
  // `FindNoCase` reads only the table and finds nothing. A second `Free` leaves the count at 0.
  Code_Constant_Free();
  EXPECT_EQ(Code_Constant_Count(), 0);
  EXPECT_EQ(Code_Constant_FindNoCase("c_red"), nullptr);
  EXPECT_EQ(Find("c_red"), 7);
  EXPECT_FALSE(Has("c_blue"));
  Code_Constant_Free();
  EXPECT_EQ(Code_Constant_Count(), 0);
}

}  // namespace
