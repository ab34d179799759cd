// "arguments" in a game of the object runtime: registered under its fixed
// index, far beyond the instance variables the file announces, whether or
// not a variable record names it.
#include "data_test_support.h"
#include "runner/data/game_header.h"
#include "runner/foundation/code_variable.h"

namespace {

using data_test::LoaderTest;
using data_test::OffsetOf;
using data_test::WordAt;

constexpr int32_t kArgumentsId = VARIABLE_ID_INSTANCE_BASE + 10000000;

class VariArgumentsTest : public LoaderTest {};

TEST_F(VariArgumentsTest, ObjectRuntimeRegistersArgumentsAndLinksItsUses) {
  for (bool recorded : {false, true}) {
    SCOPED_TRACE(recorded);
    datafile::Header header;
    header.flag_word = GAME_FLAG_OBJECT_RUNTIME;
    datafile::DataFileWriter w;
    w.Gen8(header);
    auto code = w.Code({{"main", {0, 0x20000000u}}});
    std::vector<datafile::Variable> variables = {{"score", -1, 0, {}}};
    // The compiler writes "arguments" with the builtin id.
    if (recorded) variables.push_back({"arguments", -1, -6, {code[0]}});
    w.Vari(1, 4, 0, variables);
    image = w.Finish();
    output.text.clear();
    debug_output.text.clear();

    ASSERT_TRUE(Pass1()) << output.text;
    EXPECT_EQ(debug_output.text.find("arguments"), std::string::npos) << debug_output.text;
    EXPECT_EQ(Code_Variable_FindId("arguments"), kArgumentsId);
    EXPECT_STREQ(Code_Variable_GetName(kArgumentsId), "arguments");
    EXPECT_EQ(Code_Variable_FindId("score"), VARIABLE_ID_INSTANCE_BASE);
    if (recorded) {
      EXPECT_EQ(WordAt(image, OffsetOf(image, code[0]) + 4), 0x20000000u | uint32_t(kArgumentsId));
    }
    FreeGameData();
    g_GameHeaderFlags = GameHeaderFlags{};
  }
}

}  // namespace
