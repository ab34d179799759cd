// Resolution of the compiled code's link record through a small test game:
// scripts by their "vsl_Script_" names, builtins by row, unknown names -1;
// and the prepare step that binds scripts to the rows and runs the global
// scripts.
#include "data_test_support.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_globals.h"
#include "runner/data/link_record.h"

namespace {

using data_test::LoaderTest;

// Count the calls of GlobalScript and keep the self it was given.
int g_global_script_runs = 0;
CInstance* g_global_script_self = nullptr;

RValue& GlobalScript(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_global_script_runs;
  g_global_script_self = self;
  return result;
}
RValue& Go(CInstance*, CInstance*, RValue& result, int32_t, RValue**) { return result; }
void Builtin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
bool NoGet(CInstance*, int32_t, RValue*) { return false; }

// alpha and beta carry the ids the game's code uses. x and fresh start at -1 and are filled by the
// load: x from the builtin of that name, fresh as a new instance variable.
VSLVariableRecord alpha{"alpha", 100000}, beta{"beta", 100001}, x{"x", -1}, fresh{"fresh", -1};
// Both lists end with nullptr.
VSLVariableRecord* variables[] = {&alpha, &beta, &x, &fresh, nullptr};
// One reference each: a script by its "vsl_Script_" name, a builtin, and a name that resolves to
// nothing.
VSLFunctionRecord go_ref{"vsl_Script_go", 0}, builtin_ref{"test_builtin", 0},
    missing_ref{"missing", 0};
VSLFunctionRecord* functions[] = {&go_ref, &builtin_ref, &missing_ref, nullptr};
VSLFunctionRecord row0_self{"vsl_GlobalScript_init", 100000}, row1_self{"vsl_Script_go", 100001};
const CompiledCodeRow rows[] = {
    {"vsl_GlobalScript_init", GlobalScript, &row0_self},
    {"vsl_Script_go", Go, &row1_self},
};

// 2 globals plus 2 instance variables account for the 4 names in variables. Raising either count
// past that is refused, as the last test shows.
void LinkTestGame(VSLLinkRecord* record) {
  record->global_count = 2;
  record->instance_count = 2;
  record->code_count = 2;
  record->variables = variables;
  record->functions = functions;
  record->rows = rows;
}

class LinkRecordTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // These records are globals written by every load, so the fields the load changes are put back
    // before each test.
    for (VSLVariableRecord* v : {&x, &fresh}) v->id = -1;
    row0_self.index = 100000;
    row1_self.index = 100001;
    g_global_script_runs = 0;
    // The builtin variable x and the builtin function are registered before the link record is
    // loaded, so their names can be resolved.
    Variable_BuiltIn_Add("x", NoGet, nullptr, false);
    Code_Function_Register("test_builtin", Builtin, 0, false);
    LinkRecord_SetLinkFunction(LinkTestGame);
    LinkRecord_Load();
  }
  void TearDown() override {
    LinkRecord_SetLinkFunction(nullptr);
    Variable_BuiltIn_Clear();
    LoaderTest::TearDown();
  }

  // Script 0 is "other" at code 1, and script 1 is "go" at the given code index. The global script
  // list names code 0.
  void Build(int32_t script_code_index) {
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    w.Scpt({{"vsl_Script_other", 1}, {"vsl_Script_go", script_code_index}});
    w.Glob({0});
    image = w.Finish();
  }
};

TEST_F(LinkRecordTest, NamesResolveAfterTheSecondPass) {
  EXPECT_TRUE(g_GameHeaderFlags.compiled_mode);
  EXPECT_EQ(CompiledCode_Count(), 2);
  Build(1);
  ASSERT_TRUE(BothPasses()) << output.text;

  // The game's own names keep the ids its code uses as constants.
  EXPECT_EQ(alpha.id, 100000);
  EXPECT_EQ(beta.id, 100001);
  EXPECT_EQ(Code_Variable_FindId("beta"), 100001);
  EXPECT_EQ(x.id, Variable_BuiltIn_Find("x"));
  // A name the game did not number gets an id after the game's own, which end at 100001.
  EXPECT_GE(fresh.id, 100002);  // a new instance variable
  EXPECT_EQ(Code_Variable_FindId("fresh"), fresh.id);

  EXPECT_EQ(go_ref.index, 100001);  // script index 1
  EXPECT_EQ(builtin_ref.index, 0);  // the builtin's row
  EXPECT_EQ(missing_ref.index, -1);
  EXPECT_EQ(row1_self.index, 100001);
  EXPECT_EQ(row0_self.index, 100000);  // no script of that name: unchanged
  ASSERT_NE(g_JSGlobalObject, nullptr);
}

TEST_F(LinkRecordTest, PrepareBindsScriptsAndRunsTheGlobalScripts) {
  Build(1);
  ASSERT_TRUE(BothPasses()) << output.text;
  ASSERT_TRUE(PrepareGame());
  // Script 1's code index is 1, so it is bound to the second row.
  EXPECT_EQ(Script_Get(1)->compiled_entry, &rows[1]);
  EXPECT_EQ(g_global_script_runs, 1);
  // The global script runs once, with the global object as self.
  EXPECT_EQ(static_cast<void*>(g_global_script_self), static_cast<void*>(g_JSGlobalObject));
}

TEST_F(LinkRecordTest, PrepareStopsAtAScriptWithoutCode) {
  Build(7);  // no such row
  ASSERT_TRUE(BothPasses());
  {
    ErrorSuppressScope quiet;
    EXPECT_FALSE(PrepareGame());
  }
  EXPECT_NE(output.text.find("Failed to compile the scripts."), std::string::npos);
  EXPECT_EQ(g_global_script_runs, 0);
}

TEST_F(LinkRecordTest, CountsBeyondTheNameListFailTheLoad) {
  Build(1);
  ASSERT_TRUE(Pass1());
  // Raised after the first pass so the counts now ask for more names than the 4 listed. The second
  // pass checks this and fails.
  LinkRecord_Get()->instance_count = 9;
  EXPECT_FALSE(Pass2());
  EXPECT_NE(output.text.find("Link record: 4 variable names"), std::string::npos) << output.text;
}

}  // namespace
