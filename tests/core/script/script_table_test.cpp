/*
 * Tests the script table. Script records are loaded from a chunk of a data image and looked up by
 * index, by script id (the index plus 100000) and by name. Malformed chunks are rejected and
 * logged. Script_Prepare binds scripts to compiled rows or to bytecode entries and runs global
 * scripts, and Script_Perform runs a script with borrowed or released arguments. Each fixture sets
 * the header flags the loader reads and restores them afterwards. ScriptImage, PreparedImage and
 * BytecodeScripts build images with ImageBuilder and keep the offsets of their chunks and records,
 * so tests can patch words before wrapping them in an ExactImage.
 */
#include "runner/core/script/script_table.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/base/data_image.h"
#include "runner/core/foundation/game_header_flags.h"
#include "script_test_support.h"

namespace {

class ScriptTableTest : public ::testing::Test {
 protected:
  // With this flag the second word of a record is a code index; KeepsSourceTextWithoutACodeChunk
  // covers the other reading.
  void SetUp() override { g_GameHeaderFlags.has_code_chunk = true; }
  void TearDown() override {
    script_test::FreeScriptsQuietly();
    g_GameHeaderFlags = GameHeaderFlags{};
  }
};

// Scripts: 0 "vsl_Script_mine_map" (code 7), 1 none, 2 "dup" (code
// 0x80000003, a constructor), 3 "dup" (code 4).
struct ScriptImage {
  script_test::ImageBuilder b;
  uint32_t chunk = 0, size = 0, record0 = 0, count_at = 0;
  // A 0 offset leaves slot 1 without a script, and the two "dup" records test which record of a
  // repeated name a search finds.
  ScriptImage() {
    uint32_t mine = b.Text("vsl_Script_mine_map");
    uint32_t dup = b.Text("dup");
    record0 = b.U32(mine);
    b.U32(7);
    uint32_t record2 = b.U32(dup);
    b.U32(0x80000003);
    uint32_t record3 = b.U32(dup);
    b.U32(4);
    // The list starts with its count word, so the chunk offset is also where the count is patched.
    chunk = count_at = b.List({record0, 0, record2, record3});
    // The list is written last, so the chunk size runs from its start to the end of the image:
    // here 4 count bytes plus 4 offsets of 4 bytes, 20 in all.
    size = b.Offset() - chunk;
  }
};

TEST_F(ScriptTableTest, LoadsRecordsAndAnswersByIndexAndId) {
  ScriptImage si;
  script_test::ExactImage image(si.b);
  ASSERT_TRUE(Script_Load(image.Image(), si.chunk, si.size));
  // The count includes the empty slot 1.
  EXPECT_EQ(Script_Count(), 4);
  ASSERT_NE(Script_Get(0), nullptr);
  EXPECT_STREQ(Script_Get(0)->name, "vsl_Script_mine_map");
  EXPECT_EQ(Script_Get(0)->code_index, 7);
  EXPECT_EQ(uint32_t(Script_Get(2)->code_index), 0x80000003u);
  EXPECT_EQ(Script_Get(1), nullptr);
  EXPECT_EQ(Script_Get(4), nullptr);
  EXPECT_EQ(Script_Get(-1), nullptr);

  struct Case {
    int32_t index;
    bool exists;
  } cases[] = {{0, true},      {1, false},      {3, true},      {4, false},     {-1, false},
               {100000, true}, {100001, false}, {100003, true}, {100004, false}};
  for (const Case& c : cases) EXPECT_EQ(Script_Exists(c.index), c.exists) << c.index;

  // Script_GetName drops the "vsl_Script_" prefix and Script_GetRawName keeps it. Missing scripts
  // give "<undefined>", and "dup", which has no prefix, comes back unchanged.
  EXPECT_STREQ(Script_GetName(0), "mine_map");
  EXPECT_STREQ(Script_GetName(100000), "mine_map");
  EXPECT_STREQ(Script_GetRawName(0), "vsl_Script_mine_map");
  EXPECT_STREQ(Script_GetName(1), "<undefined>");
  EXPECT_STREQ(Script_GetRawName(9), "<undefined>");
  EXPECT_STREQ(Script_GetName(2), "dup");
}

TEST_F(ScriptTableTest, FindsTheLastScriptOfAName) {
  ScriptImage si;
  script_test::ExactImage image(si.b);
  ASSERT_TRUE(Script_Load(image.Image(), si.chunk, si.size));
  // Both scripts 2 and 3 are named "dup"; the later one wins.
  EXPECT_EQ(Script_Find("dup"), 3);
  EXPECT_EQ(Script_Find("vsl_Script_mine_map"), 0);
  // Script_Find matches only the stored name. Script_FindPrefixed accepts the name with or without
  // the prefix and answers with an id.
  EXPECT_EQ(Script_Find("mine_map"), -1);
  EXPECT_EQ(Script_Find(nullptr), -1);
  EXPECT_EQ(Script_FindPrefixed("mine_map"), 100000);
  EXPECT_EQ(Script_FindPrefixed("vsl_Script_mine_map"), 100000);
  EXPECT_EQ(Script_FindPrefixed("dup"), 100003);
  EXPECT_EQ(Script_FindPrefixed("missing"), -1);
}

TEST_F(ScriptTableTest, KeepsSourceTextWithoutACodeChunk) {
  // Without a code chunk the second word of the record points to source text, and code_index stays
  // 0.
  g_GameHeaderFlags.has_code_chunk = false;
  script_test::ImageBuilder b;
  uint32_t name = b.Text("scr");
  uint32_t source = b.Text("return 1;");
  uint32_t record = b.U32(name);
  b.U32(source);
  uint32_t chunk = b.List({record});
  script_test::ExactImage image(b);
  ASSERT_TRUE(Script_Load(image.Image(), chunk, 8));
  EXPECT_STREQ(Script_Get(0)->source_text, "return 1;");
  EXPECT_EQ(Script_Get(0)->code_index, 0);
}

TEST_F(ScriptTableTest, RejectsMalformedChunks) {
  struct Case {
    const char* what;
    uint32_t count;      // 0: keep 4
    bool bad_record;     // record 0 points past the end
    bool bad_name;       // record 0 names a text past the end
    int64_t size_shift;  // added to the chunk size
  } cases[] = {
      {"count larger than the chunk", 5, false, false, 0},
      {"count huge", 0xFFFFFFFF, false, false, 0},
      {"record past the end", 0, true, false, 0},
      {"name past the end", 0, false, true, 0},
      {"chunk past the end", 0, false, false, 4},
      {"chunk too short", 0, false, false, -19},
  };
  // Each case builds a fresh image, so one case's patches never carry into the next.
  for (const Case& c : cases) {
    ScriptImage si;
    // A count of 5 needs more offset words than the chunk holds. 0xFFFFFFFF checks that a huge
    // count is refused rather than wrapping when it is multiplied out.
    if (c.count != 0) si.b.Patch(si.count_at, c.count);
    // Slot 0 then points 2 bytes before the end of the image, where no 8-byte record fits.
    if (c.bad_record) si.b.Patch(si.chunk + 4, uint32_t(si.b.Size()) - 2);
    if (c.bad_name) si.b.Patch(si.record0, 0x7FFFFFFF);
    script_test::ExactImage image(si.b);
    script_test::RecordingConsole console(DebugOutputConsole);
    // A shift of +4 reaches past the exact image. A shift of -19 leaves 1 byte of the 20-byte
    // chunk, too little even for the count.
    EXPECT_FALSE(Script_Load(image.Image(), si.chunk, uint64_t(int64_t(si.size) + c.size_shift)))
        << c.what;
    // Every rejection is logged under "Script_Load" and leaves the table empty, so no half-loaded
    // script stays findable.
    EXPECT_NE(console.text.find("Script_Load"), std::string::npos) << c.what;
    EXPECT_EQ(Script_Count(), 0) << c.what;
    EXPECT_EQ(Script_Find("dup"), -1) << c.what;
  }
}

TEST_F(ScriptTableTest, InitAndFreeLogAndEmptyTheTable) {
  ScriptImage si;
  script_test::ExactImage image(si.b);
  ASSERT_TRUE(Script_Load(image.Image(), si.chunk, si.size));
  script_test::RecordingConsole console(OutputConsole);
  // Script_Init reports the loaded count and empties the table. The second call finds no table and
  // logs nothing, so only Script_Free's line follows.
  Script_Init();
  EXPECT_EQ(console.text, "Script_Init called with Script_Main_number 4\n");
  EXPECT_EQ(Script_Count(), 0);
  Script_Init();  // no table: nothing to say
  Script_Free();
  EXPECT_EQ(console.text, "Script_Init called with Script_Main_number 4\nScript_Free called\n");
}

}  // namespace

// Binding scripts to their code, the global-script initialisers and running
// scripts.
#include "tests/core/script/code_test_support.h"

namespace {

using namespace code_test;

// No script record names row 1, "vsl_GlobalScript_setup", so only the global-script list reaches
// it.
const CompiledCodeRow kRows[] = {{"vsl_Script_alpha", Compiled<0>, nullptr},
                                 {"vsl_GlobalScript_setup", Compiled<1>, nullptr},
                                 {"vsl_Script_beta", Compiled<2>, nullptr}};

// Scripts 0 "vsl_Script_alpha" (code 0), 1 none, 2 "vsl_Script_beta" (code
// 2, a constructor); a GLOB list of the given entries.
struct PreparedImage {
  script_test::ImageBuilder b;
  uint32_t scripts = 0, scripts_size = 0, glob = 0, glob_size = 0, beta_record = 0;
  // The test that passes {1, 1} sees two calls on the global object during preparation.
  explicit PreparedImage(std::initializer_list<uint32_t> globals) {
    uint32_t alpha = b.Text("vsl_Script_alpha");
    uint32_t beta = b.Text("vsl_Script_beta");
    uint32_t record0 = b.U32(alpha);
    b.U32(0);
    beta_record = b.U32(beta);
    // A constructor with code 2; the 0 in the list leaves slot 1 empty.
    b.U32(0x80000002);
    scripts = b.List({record0, 0, beta_record});
    scripts_size = b.Offset() - scripts;
    glob = b.List(globals);
    glob_size = b.Offset() - glob;
  }
};

class ScriptRunTest : public CodeTest {
 protected:
  void SetUp() override {
    CodeTest::SetUp();
    // In compiled mode Script_Prepare binds each script to the row of its code index in the table
    // set just below.
    g_GameHeaderFlags.compiled_mode = true;
    g_GameHeaderFlags.has_code_chunk = true;
    CompiledCode_SetTable(kRows, 3);
  }
};

TEST_F(ScriptRunTest, PrepareBindsScriptsAndRunsGlobalScriptsOnTheGlobalObject) {
  PreparedImage pi({1, 1});
  script_test::ExactImage image(pi.b);
  ASSERT_TRUE(Script_Load(image.Image(), pi.scripts, pi.scripts_size));
  ASSERT_TRUE(GlobChunk_Set(image.Image(), pi.glob, pi.glob_size));
  g_JSGlobalObject = NewObject();

  ASSERT_TRUE(Script_Prepare());
  EXPECT_EQ(Script_Get(0)->compiled_entry, &kRows[0]);
  EXPECT_EQ(Script_Get(2)->compiled_entry, &kRows[2]);
  // A compiled script gets no code object.
  EXPECT_EQ(Script_Get(0)->GetCode(), nullptr);
  EXPECT_EQ(g_call.count, 2);
  EXPECT_EQ(g_call.self, AsSelf(g_JSGlobalObject));
  EXPECT_EQ(g_call.other, AsSelf(g_JSGlobalObject));
  EXPECT_EQ(g_call.argc, 0);
  ASSERT_NE(g_MethodPrototype, nullptr);
  EXPECT_STREQ(g_MethodPrototype->class_name, "[[Method]]");

  EXPECT_EQ(Script_FindByCode(Compiled<2>), Script_Get(2));
  // Script_FindByCode answers only for functions bound to a script record; row 1 is run as a
  // global script and matches none.
  EXPECT_EQ(Script_FindByCode(Compiled<1>), nullptr);
}

TEST_F(ScriptRunTest, ScriptWithoutItsRowIsACompilationError) {
  PreparedImage pi({});
  // Beta's code word becomes 7, past the three rows, so binding raises a compilation error naming
  // the script.
  pi.b.Patch(pi.beta_record + 4, 7);
  script_test::ExactImage image(pi.b);
  ASSERT_TRUE(Script_Load(image.Image(), pi.scripts, pi.scripts_size));
  EXPECT_EQ(RaisedMessage([] { Script_Prepare(); }),
            "COMPILATION ERROR in Script: vsl_Script_beta\n"
            "its code entry is not in the compiled-code table");
  bool prepared = true;
  // Running preparation again checks that the error is also reported and that Script_Prepare
  // returns false.
  EXPECT_TRUE(ReportsError([&] { prepared = Script_Prepare(); }));
  EXPECT_FALSE(prepared);
}

TEST_F(ScriptRunTest, BytecodeBuildWithoutCodeChunkCannotBind) {
  // A bytecode build with no CodeChunk_Set has nothing to bind to, and the error names the first
  // script it meets.
  g_GameHeaderFlags.compiled_mode = false;
  PreparedImage pi({});
  script_test::ExactImage image(pi.b);
  ASSERT_TRUE(Script_Load(image.Image(), pi.scripts, pi.scripts_size));
  EXPECT_EQ(RaisedMessage([] { Script_Prepare(); }),
            "COMPILATION ERROR in Script: vsl_Script_alpha\nthe data file has no code chunk");
}

TEST_F(ScriptRunTest, GlobalScriptListLongerThanItsChunkIsRejected) {
  PreparedImage pi({1});
  // The count claims 2 entries while the chunk holds 1. The chunk is refused and the list stays
  // empty, so preparation then runs no global scripts.
  pi.b.Patch(pi.glob, 2);
  script_test::ExactImage image(pi.b);
  script_test::RecordingConsole console(DebugOutputConsole);
  EXPECT_FALSE(GlobChunk_Set(image.Image(), pi.glob, pi.glob_size));
  EXPECT_NE(console.text.find("GLOB :: bad global-script chunk"), std::string::npos);
  EXPECT_EQ(g_GlobChunk.count, 0);
  ASSERT_TRUE(Script_Load(image.Image(), pi.scripts, pi.scripts_size));
  EXPECT_TRUE(Script_Prepare());
  EXPECT_EQ(g_call.count, 0);
}

TEST_F(ScriptRunTest, PerformPassesArgumentPointersInOrder) {
  PreparedImage pi({});
  script_test::ExactImage image(pi.b);
  ASSERT_TRUE(Script_Load(image.Image(), pi.scripts, pi.scripts_size));
  ASSERT_TRUE(Script_Prepare());
  KKObjectBase* self = NewObject();
  RValue args[3] = {Real(1), String("two"), Real(3)};
  RValue result = Undefined();
  RValue caller_args[1] = {Real(9)};
  // The caller's current arguments must come back after each run, which the checks on
  // g_CurrentArgs confirm.
  CurrentArgsScope caller(caller_args, 1);

  // A plain index and its id reach the same script.
  for (int32_t index : {2, 100002}) {
    g_call = Call();
    EXPECT_TRUE(Script_Perform(index, AsSelf(self), nullptr, 3, &result, args)) << index;
    EXPECT_EQ(g_call.count, 1);
    EXPECT_EQ(g_call.self, AsSelf(self));
    EXPECT_EQ(g_call.argc, 3);
    ASSERT_NE(g_call.args, nullptr);
    EXPECT_EQ(g_call.texts, (std::vector<std::string>{"1", "two", "3"}));
    EXPECT_EQ(g_call.current_args, args);
    EXPECT_EQ(g_call.current_count, 3);
    EXPECT_EQ(result.real, 12);
    EXPECT_EQ(g_CurrentArgs, caller_args);
    EXPECT_EQ(g_CurrentArgCount, 1);
  }
  // Compiled scripts borrow their arguments.
  EXPECT_EQ(TextOf(args[1]), "two");
  RValue_Free(&args[1]);

  // Slot 1 and id 100001 are empty, 3 is past the table, -1 is negative and 99999 is below the id
  // range.
  for (int32_t index : {1, 3, -1, 100001, 99999}) {
    EXPECT_FALSE(Script_Perform(index, nullptr, nullptr, 0, &result, nullptr)) << index;
  }
  // A null argument array reaches the script as zero arguments even though 2 is passed.
  EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 2, &result, nullptr));
  EXPECT_EQ(g_call.argc, 0);
}

TEST_F(ScriptRunTest, PerformOfAnUnboundScriptRunsNothing) {
  PreparedImage pi({});
  script_test::ExactImage image(pi.b);
  ASSERT_TRUE(Script_Load(image.Image(), pi.scripts, pi.scripts_size));
  RValue result = Undefined();
  // Without Script_Prepare no script is bound, so the call fails and nothing runs.
  EXPECT_FALSE(Script_Perform(0, nullptr, nullptr, 0, &result, nullptr));
  EXPECT_EQ(g_call.count, 0);
}

// Bytecode scripts: 0 "vsl_Script_alpha" on CODE entry 0 (starting at byte
// 8 of its block), 2 "vsl_Script_beta" on entry 1 (starting at 0). Beta
// calls the builtin row `beta` and ends; alpha calls the row `alpha`, drops
// its result and ends with a copy of its argument 0 on the stack.
struct BytecodeScripts : PreparedImage {
  uint32_t code = 0, code_size = 0;
  explicit BytecodeScripts(int32_t alpha = 0, int32_t beta = 0) : PreparedImage({}) {
    // Beta becomes a constructor on code entry 1.
    b.Patch(beta_record + 4, 0x80000001);
    uint32_t name0 = b.Text("code_alpha");
    uint32_t name1 = b.Text("code_beta");
    uint32_t block = b.U32(0xD9020000);  // call.i beta, no arguments
    b.U32(uint32_t(beta));
    b.U32(0xD9020000);  // call.i alpha, no arguments
    b.U32(uint32_t(alpha));
    b.U32(0x9E050000);  // popz.v
    b.U32(0xC005FFF3);  // push.v of argument 0 at depth 0 (scope -13)
    b.U32(0xA0000000);
    // The block is 7 words, 28 bytes. Alpha's entry starts at byte 8, skipping beta's call, while
    // beta's 8-byte entry covers only its own call.
    uint32_t e0 = b.CodeEntry(name0, 28, 0, 0, block, 8);
    uint32_t e1 = b.CodeEntry(name1, 8, 0, 0, block, 0);
    code = b.List({e0, e1});
    code_size = b.Offset() - code;
  }
};

class BytecodeScriptTest : public ScriptRunTest {
 protected:
  void SetUp() override {
    ScriptRunTest::SetUp();
    g_GameHeaderFlags.compiled_mode = false;
    g_GameHeaderFlags.bytecode_format = 15;
  }
};

TEST_F(BytecodeScriptTest, ScriptsGetCodeObjectsThatShareTheirStaticStruct) {
  BytecodeScripts bs;
  script_test::ExactImage image(bs.b);
  ASSERT_TRUE(CodeChunk_Set(image.Image(), bs.code, bs.code_size));
  ASSERT_TRUE(Script_Load(image.Image(), bs.scripts, bs.scripts_size));
  ASSERT_TRUE(Script_Prepare());
  CCode* beta = Script_Get(2)->GetCode();
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->index, 1);
  // The constructor bit of the script's code word shows up as the code flag.
  EXPECT_NE(beta->flags & CODE_FLAG_CONSTRUCTOR, 0u);
  EXPECT_STREQ(beta->name, "code_beta");
  EXPECT_EQ(Script_FindByCodeIndex(1), Script_Get(2));
  EXPECT_EQ(Script_FindByCodeIndex(0), Script_Get(0));
  // No script uses entry 5.
  EXPECT_EQ(Script_FindByCodeIndex(5), nullptr);

  KKObjectBase* shared = Script_GetStaticObject(100002);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(beta->static_object, shared);
  EXPECT_STREQ(shared->class_name, "vsl_Script_beta");
}

TEST_F(BytecodeScriptTest, PerformReleasesTheArgumentsAfterTheRun) {
  Code_Function_Register("alpha_body", Builtin, -1, false);
  // The newest row is the last one, so its number is the count minus 1, and that number is written
  // into alpha's call.
  const int32_t alpha = g_BuiltinFunctionCount - 1;
  BytecodeScripts bs(alpha);
  script_test::ExactImage image(bs.b);
  ASSERT_TRUE(CodeChunk_Set(image.Image(), bs.code, bs.code_size));
  ASSERT_TRUE(Script_Load(image.Image(), bs.scripts, bs.scripts_size));
  ASSERT_TRUE(Script_Prepare());
  RValue args[2] = {String("kept by the result"), Real(2)};
  RValue result = Undefined();
  EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 2, &result, args));
  EXPECT_EQ(g_call.count, 1);
  EXPECT_STREQ(g_call.builtin_name, "alpha_body");
  // The code saw the arguments; afterwards they are released: the text
  // lives on in the result's reference only.
  EXPECT_EQ(TextOf(result), "kept by the result");
  // A count of 1 shows that Script_Perform dropped the argument's reference after the run.
  EXPECT_EQ(result.str->ref_count, 1);
  EXPECT_EQ(RValue_Kind(&args[0]), KIND_UNDEFINED);
  EXPECT_EQ(RValue_Kind(&args[1]), KIND_UNDEFINED);
  RValue_Free(&result);

  // Code with an empty buffer runs nothing and leaves the arguments alone.
  Script_Get(0)->GetCode()->bytecode->size = 0;
  args[0] = String("untouched");
  EXPECT_TRUE(Script_Perform(0, nullptr, nullptr, 1, &result, args));
  EXPECT_EQ(g_call.count, 1);
  EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
  EXPECT_EQ(TextOf(args[0]), "untouched");
  RValue_Free(&args[0]);
}

TEST_F(BytecodeScriptTest, ObjectRuntimeRunsOnlyTopLevelBodies) {
  g_GameHeaderFlags.object_runtime = true;
  Code_Function_Register("alpha_body", Builtin, -1, false);
  Code_Function_Register("beta_body", Builtin, -1, false);
  // The two new rows are count minus 2 (alpha_body) and count minus 1 (beta_body).
  BytecodeScripts bs(g_BuiltinFunctionCount - 2, g_BuiltinFunctionCount - 1);
  script_test::ExactImage image(bs.b);
  ASSERT_TRUE(CodeChunk_Set(image.Image(), bs.code, bs.code_size));
  ASSERT_TRUE(Script_Load(image.Image(), bs.scripts, bs.scripts_size));
  // Script 0 starts inside its block and is skipped; script 2 is a body and
  // runs on the global object.
  ASSERT_TRUE(Script_Prepare());
  EXPECT_EQ(g_call.count, 1);
  EXPECT_STREQ(g_call.builtin_name, "beta_body");
  EXPECT_EQ(g_call.self, AsSelf(g_JSGlobalObject));
  EXPECT_EQ(g_call.other, AsSelf(g_JSGlobalObject));

  // Without the object runtime no body runs at preparation.
  g_GameHeaderFlags.object_runtime = false;
  g_call = Call();
  // Preparing again with the object runtime off checks that no body runs.
  ASSERT_TRUE(Script_Prepare());
  EXPECT_EQ(g_call.count, 0);
}

}  // namespace
