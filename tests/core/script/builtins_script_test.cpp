/*
 * Tests script_execute, script_execute_ext, script_get_name and script_exists against four
 * compiled scripts and two plain builtin rows. SetUp marks the game as compiled with a code chunk,
 * installs kRows, and registers negate and recorder before the script family, so negate gets row
 * 0. It then builds a script chunk that binds each script name to its table index, then loads and
 * prepares it. Script ids start at 100000 (100000 is "a", 100003 is "d"), while smaller
 * non-negative ids name builtin rows. Calls to scripts or to recorder are checked through the
 * shared g_call record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/script/builtins_script.h"
#include "tests/core/script/code_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace code_test;

// Compiled-code table; the chunk built in SetUp refers to its entries by index 0 to 3.
const CompiledCodeRow kRows[] = {{"vsl_Script_a", Compiled<0>, nullptr},
                                 {"vsl_Script_b", Compiled<1>, nullptr},
                                 {"vsl_Script_c", Compiled<2>, nullptr},
                                 {"vsl_Script_d", Compiled<3>, nullptr}};

// Gives minus its first argument, or 99 when called with no arguments.
void Negate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  RValue_SetReal(&result, argc > 0 ? -RValue_ToReal(&args[0]) : 99);
}

// Builtin rows "negate" and "recorder" first, then the script rows; scripts
// 0 to 3 compiled and bound, script 3 ("vsl_Script_d") answering 13.
class ScriptBuiltinsTest : public CodeTest {
 protected:
  void SetUp() override {
    CodeTest::SetUp();
    g_GameHeaderFlags.compiled_mode = true;
    g_GameHeaderFlags.has_code_chunk = true;
    CompiledCode_SetTable(kRows, 4);
    Code_Function_Register("negate", Negate, 1, false);
    Code_Function_Register("recorder", Builtin, 2, false);
    Function_Script_Register();
    const uint32_t chunk = b_.ScriptChunk(
        {{"vsl_Script_a", 0}, {"vsl_Script_b", 1}, {"vsl_Script_c", 2}, {"vsl_Script_d", 3}});
    // Owned by the fixture and deleted only after CodeTest::TearDown has run.
    image_ = new script_test::ExactImage(b_);
    ASSERT_TRUE(Script_Load(image_->Image(), chunk, 20));
    ASSERT_TRUE(Script_Prepare());
  }
  void TearDown() override {
    CodeTest::TearDown();
    delete image_;
  }

  script_test::ImageBuilder b_;
  script_test::ExactImage* image_ = nullptr;
};

// Builds a new array value holding the given reals at indexes 0, 1, 2 and so on.
RValue Array(std::initializer_list<double> items) {
  RValue value = ArrayValue(Array_New());
  int32_t k = 0;
  for (double x : items) {
    RValue item = Real(x);
    Array_SetElement(&value, &item, nullptr, k++);
  }
  return value;
}

// The script receives only the arguments after the id, so it sees 2 of them. The caller's
// g_CurrentArgCount of 7 is restored after the call.
TEST_F(ScriptBuiltinsTest, ExecuteRunsScriptWithItsOwnArgumentCount) {
  g_CurrentArgCount = 7;
  EXPECT_EQ(CallReal("script_execute", {Real(100003), Real(1), String("two")}), 13);
  EXPECT_EQ(g_call.count, 1);
  EXPECT_EQ(g_call.current_count, 2);
  EXPECT_EQ(g_call.texts, (std::vector<std::string>{"1", "two"}));
  EXPECT_EQ(g_CurrentArgCount, 7);
  g_CurrentArgCount = 0;
}

TEST_F(ScriptBuiltinsTest, ExecuteCallsBuiltinRowsDirectly) {
  int32_t negate = -1;
  ASSERT_TRUE(Code_Function_Find("negate", &negate));
  // A builtin row id is called as that builtin: negate(-4) gives 4.
  EXPECT_EQ(CallReal("script_execute", {Real(negate), Real(-4)}), 4);
  // A script id that names no script, and numbers between the builtin rows
  // and the scripts.
  for (double id : {100004.0, 99999.0, -1.0}) {
    EXPECT_EQ(RaisedMessage([&] { [[maybe_unused]] RValue r = CallRow("script_execute", {Real(id)}); }),
              "Trying to execute non-existing script.")
        << id;
  }
}

TEST_F(ScriptBuiltinsTest, ExecuteWithoutCalleeIsRefused) {
  // With no arguments, each row is refused with its own name in the message and nothing runs.
  for (const char* row : {"script_execute", "script_execute_ext"}) {
    EXPECT_EQ(RaisedMessage([&] { [[maybe_unused]] RValue r = CallRow(row, {}); }),
              std::string(row) + "() - needs the script to run");
  }
  EXPECT_EQ(g_call.count, 0);
}

TEST_F(ScriptBuiltinsTest, ExecuteExtSelectsArrayItems) {
  struct Case {
    std::vector<double> extra;  // offset, count
    std::vector<std::string> seen;
  };
  // Traced selections from the 4-item array. Offset 1 with count 2 gives items 1 and 2. No offset
  // gives all four. Offset 3 runs to the end. Offset 4, equal to the length, gives none. A count
  // of 9 from offset 0 is cut to the 4 items that exist.
  const Case cases[] = {
      {{1, 2}, {"20", "30"}},
      {{}, {"10", "20", "30", "40"}},
      {{3}, {"40"}},
      {{4}, {}},
      {{0, 9}, {"10", "20", "30", "40"}},
  };
  for (const Case& c : cases) {
    g_call = code_test::Call();
    std::vector<RValue> values = {Real(100003), Array({10, 20, 30, 40})};
    for (double x : c.extra) values.push_back(Real(x));
    RValue result;
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue_SetUndefined(&result);
    VM_CallBuiltin(nullptr, nullptr, result, int32_t(values.size()), RowOf("script_execute_ext"),
                   pointers.data());
    EXPECT_EQ(result.real, 13);
    EXPECT_EQ(g_call.texts, c.seen) << c.extra.size();
    EXPECT_EQ(g_call.current_count, int32_t(c.seen.size()));
    for (RValue& v : values) RValue_Free(&v);
  }
}

TEST_F(ScriptBuiltinsTest, ExecuteExtRefusesOffsetsOutsideTheArray) {
  // Offset 5 is past the length 4 and is refused, so 4 is the largest offset allowed. A count of
  // -1 also raises an error, and neither call runs the script.
  EXPECT_EQ(RaisedMessage([] {
              [[maybe_unused]] RValue r = CallRow("script_execute_ext",
                                 {Real(100003), Array({10, 20, 30, 40}), Real(5)});
            }),
            "array base offset 5 is out of range 0..4");
  EXPECT_NE(RaisedMessage([] {
              [[maybe_unused]] RValue r = CallRow("script_execute_ext",
                                 {Real(100003), Array({10, 20}), Real(0), Real(-1)});
            }),
            "");
  EXPECT_EQ(g_call.count, 0);
}

// A second argument that is not an array runs the script with no arguments. Through the recorder
// row, the array items arrive as its arguments.
TEST_F(ScriptBuiltinsTest, ExecuteExtWithoutArrayRunsWithoutArguments) {
  EXPECT_EQ(CallReal("script_execute_ext", {Real(100003)}), 13);
  EXPECT_EQ(g_call.argc, 0);
  EXPECT_EQ(CallReal("script_execute_ext", {Real(100003), Real(7)}), 13);
  EXPECT_EQ(g_call.argc, 0);
  EXPECT_EQ(CallReal("script_execute_ext", {Real(RowOf("recorder")), Array({1, 2})}), 20);
  EXPECT_EQ(g_call.texts, (std::vector<std::string>{"1", "2"}));
}

// Ids in the script range without a script read "<undefined>". Negative ids and 99999 read
// "<unknown>", and builtin row 0 gives its own name. script_exists accepts the script id 100002
// and the row id 2, and rejects 4.
TEST_F(ScriptBuiltinsTest, NamesOfScriptsBuiltinsAndUnknownIds) {
  const struct {
    double id;
    const char* name;
  } cases[] = {{100000, "a"}, {100003, "d"}, {100009, "<undefined>"},
               {-5, "<unknown>"}, {99999, "<unknown>"}, {0, "negate"}};
  for (const auto& c : cases) {
    RValue name = CallRow("script_get_name", {Real(c.id)});
    EXPECT_EQ(TextOf(name), c.name) << c.id;
    RValue_Free(&name);
  }
  EXPECT_EQ(CallReal("script_exists", {Real(100002)}), 1);
  EXPECT_EQ(CallReal("script_exists", {Real(2)}), 1);
  EXPECT_EQ(CallReal("script_exists", {Real(4)}), 0);
}

}  // namespace
