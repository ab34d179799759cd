/*
 * Checks how the game's constants, listed by name in the options block, become the runtime
 * constant table. The fixture's List fills the name and value arrays of g_GameOptions directly.
 * Code_Constant_Prepare then reads those arrays, and Value looks each constant up through
 * Code_Constant_FindValue. Message boxes go to RecordBox, so the message of a refused name can be
 * checked as text. TearDown frees the options and resets the runtime, so each test starts from an
 * empty list.
 */
#include "runner/data/game_constants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/base/message_box.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_constant.h"
#include "runner/data/options.h"
#include "tests/support/runtime_reset.h"

namespace {

std::vector<std::string> g_boxes;

int32_t RecordBox(const char* text, const char*) {
  g_boxes.emplace_back(text);
  return 1;
}

class GameConstantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    g_MessageBox = RecordBox;
  }
  void TearDown() override {
    Options_Free();
    g_MessageBox = nullptr;
    Runtime_ResetForTests();
  }

  // The options chunk's constant list, values beside the names.
  static void List(const std::vector<const char*>& names) {
    // Drops any list set before, so its arrays are replaced and not leaked.
    Options_Free();
    const int32_t n = int32_t(names.size());
    g_GameOptions.constant_count = n;
    g_GameOptions.constant_names = static_cast<char**>(MM_Alloc(uint64_t(n) * sizeof(char*)));
    g_GameOptions.constant_values = static_cast<char**>(MM_Alloc(uint64_t(n) * sizeof(char*)));
    for (int32_t i = 0; i < n; ++i) {
      g_GameOptions.constant_names[i] = String_Duplicate(names[size_t(i)]);
      // Every value text is "42", yet the tests expect each constant to read 0.
      g_GameOptions.constant_values[i] = String_Duplicate("42");
    }
  }

  static double Value(const char* name) {
    RValue out;
    // Set to undefined first, so RValue_Free below acts on a defined value even when the lookup
    // fails.
    RValue_SetUndefined(&out);
    EXPECT_TRUE(Code_Constant_FindValue(name, &out)) << name;
    const double x = out.real;
    RValue_Free(&out);
    return x;
  }
};

TEST_F(GameConstantsTest, NamesAreTrimmedAndEveryValueReadsZero) {
  List({"BOARD_SIZE", "  padded\t"});
  EXPECT_TRUE(Code_Constant_Prepare());
  EXPECT_EQ(Code_Constant_Count(), 2);
  EXPECT_EQ(Value("BOARD_SIZE"), 0);
  EXPECT_EQ(Value("padded"), 0);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(GameConstantsTest, TheFirstInvalidNameStopsWithItsMessage) {
  List({"good", "9lives", "later"});
  EXPECT_FALSE(Code_Constant_Prepare());
  // Only "good" made it in: preparation stops at "9lives", and "later" is never added.
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Constant name 9lives  is not valid."});
  EXPECT_EQ(Code_Constant_Count(), 1);
  EXPECT_EQ(Value("good"), 0);
}

}  // namespace
