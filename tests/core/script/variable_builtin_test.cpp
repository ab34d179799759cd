/*
 * Exercises the built-in variable table: rows are added in order and numbered from 0, found by
 * exact name, named safely for any row number, and read through their getter only when the row
 * exists. The table refuses rows past BUILTIN_VARIABLE_MAX with a console report, and clearing it
 * also clears the global variable marks. SetUp and TearDown both clear the table, so each test
 * starts at row 0 and leaves no rows behind.
 */
#include "runner/core/foundation/variable_builtin.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/core/foundation/rvalue.h"
#include "script_test_support.h"

namespace {

// Set by GetSeven to the array index it was called with, so a test can check that Get passes the
// index through unchanged.
int32_t g_last_index = 0;

bool GetSeven(CInstance*, int32_t array_index, RValue* out) {
  g_last_index = array_index;
  RValue_SetReal(out, 7);
  return true;
}
// A getter that reports failure; Get's result must follow it.
bool GetFails(CInstance*, int32_t, RValue*) { return false; }
bool SetAny(CInstance*, int32_t, RValue*) { return true; }

class VariableBuiltInTest : public ::testing::Test {
 protected:
  void SetUp() override { Variable_BuiltIn_Clear(); }
  void TearDown() override { Variable_BuiltIn_Clear(); }
};

TEST_F(VariableBuiltInTest, FindsRowsAndNamesThem) {
  Variable_BuiltIn_Add("x", GetSeven, SetAny, true);
  // No setter and can_set false; the table stores the flag as given.
  Variable_BuiltIn_Add("room", GetFails, nullptr, false);
  EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
  EXPECT_EQ(Variable_BuiltIn_Find("room"), 1);
  // Lookup is by exact name: "X" does not find "x", and a null name gives -1.
  EXPECT_EQ(Variable_BuiltIn_Find("X"), -1);
  EXPECT_EQ(Variable_BuiltIn_Find(nullptr), -1);
  EXPECT_TRUE(g_BuiltinVariables[0].can_set);
  EXPECT_FALSE(g_BuiltinVariables[1].can_set);
  EXPECT_STREQ(Variable_BuiltIn_GetName(1), "room");
  // -1 is negative, 2 is one past the two rows added, and 500 and 100000 lie further out. All of
  // them get the same placeholder name.
  for (int32_t row : {-1, 2, 500, 100000}) {
    EXPECT_STREQ(Variable_BuiltIn_GetName(row), "<unknown built-in variable>") << row;
  }
}

TEST_F(VariableBuiltInTest, GetRunsTheGetterOnlyForRowsInTheTable) {
  Variable_BuiltIn_Add("x", GetSeven, SetAny, true);
  Variable_BuiltIn_Add("room", GetFails, nullptr, false);
  RValue out;
  RValue_SetReal(&out, 1);
  EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, 0, 3, &out));
  EXPECT_EQ(RValue_Kind(&out), uint32_t(KIND_NUMBER));
  EXPECT_EQ(out.real, 7);
  EXPECT_EQ(g_last_index, 3);
  // Row 1 exists but its getter fails, while -1, 2 and 499 lie outside the two rows. Each gives
  // false and leaves out unset rather than holding the earlier 1.
  for (int32_t row : {1, -1, 2, 499}) {
    RValue_SetReal(&out, 1);
    EXPECT_FALSE(Variable_BuiltIn_Get(nullptr, row, 0, &out)) << row;
    EXPECT_EQ(RValue_Kind(&out), uint32_t(KIND_UNSET)) << row;
  }
}

// Fills the table to BUILTIN_VARIABLE_MAX rows, "v0" through "v499". The recording console catches
// the report of the refused extra row.
TEST_F(VariableBuiltInTest, RefusesTheFiveHundredAndFirstRow) {
  for (int32_t i = 0; i < BUILTIN_VARIABLE_MAX; ++i) {
    Variable_BuiltIn_Add(("v" + std::to_string(i)).c_str(), GetSeven, nullptr, false);
  }
  script_test::RecordingConsole console(OutputConsole);
  Variable_BuiltIn_Add("one_too_many", GetSeven, SetAny, false);
  EXPECT_EQ(g_BuiltinVariableCount, BUILTIN_VARIABLE_MAX);
  EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
  EXPECT_EQ(Variable_BuiltIn_Find("v499"), 499);
  EXPECT_NE(console.text.find("INTERNAL ERROR: Adding too many variables"), std::string::npos);
}

TEST_F(VariableBuiltInTest, ClearForgetsNamesAndMarks) {
  Variable_BuiltIn_Add("x", GetSeven, SetAny, true);
  Variable_InitGlobalMarks();
  // Global ids are based at 100000, so 100005 reads mark 5 and 100004 reads the unset mark 4.
  // 99999 below the base and 110000 both read as unmarked.
  g_GlobalVariableMarks[5] = 1;
  EXPECT_EQ(Variable_IsGlobalMarked(100005), 1);
  EXPECT_EQ(Variable_IsGlobalMarked(100004), 0);
  EXPECT_EQ(Variable_IsGlobalMarked(99999), 0);
  EXPECT_EQ(Variable_IsGlobalMarked(110000), 0);
  // Clearing empties the names and the marks alike. The next Add takes row 0 again.
  Variable_BuiltIn_Clear();
  EXPECT_EQ(Variable_BuiltIn_Find("x"), -1);
  EXPECT_EQ(Variable_IsGlobalMarked(100005), 0);
  Variable_BuiltIn_Add("y", GetSeven, nullptr, false);
  EXPECT_EQ(Variable_BuiltIn_Find("y"), 0);
}

}  // namespace
