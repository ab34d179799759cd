/*
 * Tests `CCode`, the object that runs one code entry. An entry number selects either a row of the
 * compiled-code table, in compiled mode, or an entry of a loaded CODE chunk. The chunk entry
 * supplies a name, shared bytecode, locals, argument count and flags. `Code_Execute` calls the
 * compiled function, interprets the bytecode, or copies a constant value. Live objects are chained
 * newest first on `g_CodeList`. `Code_Add` fills an indexed array read back by `Code_GetByIndex`.
 * Malformed chunk entries are logged and give objects that run nothing.
 */
#include "runner/core/script/code_object.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/core/foundation/ref_string.h"
#include "tests/core/script/code_test_support.h"

namespace {

using namespace code_test;

// Two compiled rows picked by code entries 0 and 1. Each `Compiled<N>` records its call and
// returns 10 + N.
const CompiledCodeRow kRows[] = {{"vsl_Script_first", Compiled<0>, nullptr},
                                 {"vsl_Object_board_Create_0", Compiled<1>, nullptr}};

class CodeObjectTest : public CodeTest {
 protected:
  // Compiled mode makes `CCode` read the compiled table instead of a CODE chunk.
  void SetUp() override {
    CodeTest::SetUp();
    g_GameHeaderFlags.compiled_mode = true;
    CompiledCode_SetTable(kRows, 2);
  }
};

TEST_F(CodeObjectTest, CompiledEntryRunsWithoutArguments) {
  // The number 0x80000001 gives index 1, so the test expects the top bit to be gone from the
  // stored index. The row supplies the name, an empty source text, no bytecode and the runnable
  // kind.
  CCode code(int32_t(0x80000001));
  EXPECT_EQ(code.index, 1);
  EXPECT_EQ(code.compiled_entry, &kRows[1]);
  EXPECT_STREQ(code.name, "vsl_Object_board_Create_0");
  EXPECT_STREQ(code.source_text, "");
  EXPECT_EQ(code.bytecode, nullptr);
  EXPECT_EQ(code.kind, CODE_KIND_RUNNABLE);

  KKObjectBase* self = NewObject();
  KKObjectBase* other = NewObject();
  RValue result = Undefined();
  // The error flag is set first so the test shows that a run clears it. Self and other pass
  // straight through, with zero arguments and a null array, and 11 comes from `Compiled<1>`.
  g_ErrorPending = true;
  EXPECT_TRUE(Code_Execute(AsSelf(self), AsSelf(other), &code, &result));
  EXPECT_FALSE(g_ErrorPending);
  EXPECT_EQ(g_call.count, 1);
  EXPECT_EQ(g_call.self, AsSelf(self));
  EXPECT_EQ(g_call.other, AsSelf(other));
  EXPECT_EQ(g_call.argc, 0);
  EXPECT_EQ(g_call.args, nullptr);
  EXPECT_EQ(result.real, 11);
}

TEST_F(CodeObjectTest, EntryOutsideTheTableRunsNothing) {
  script_test::RecordingConsole console(DebugOutputConsole);
  // Entry 2 is one past the two-row table, so the constructor logs to the debug console and leaves
  // the row and name null. Executing it still reports success, calls nothing and leaves the result
  // undefined.
  CCode code(2);
  EXPECT_EQ(code.compiled_entry, nullptr);
  EXPECT_EQ(code.name, nullptr);
  EXPECT_NE(console.text.find("CCode :: code entry 2 is not in the compiled-code table"),
            std::string::npos);
  RValue result = Undefined();
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result));
  EXPECT_EQ(g_call.count, 0);
  EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
}

TEST_F(CodeObjectTest, OldExecRunsNothingAndSucceeds) {
  CCode code(0);
  // With execution disabled, all three entry points report success without calling anything. Once
  // re-enabled, the checked path runs the compiled row once.
  Code_SetExecutionEnabled(false);
  RValue result = Undefined();
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result));
  EXPECT_TRUE(Code_ExecuteChecked(nullptr, nullptr, &code, &result));
  EXPECT_TRUE(Code_ExecuteOrErrorText(nullptr, nullptr, &code, &result));
  EXPECT_EQ(g_call.count, 0);
  Code_SetExecutionEnabled(true);
  EXPECT_TRUE(Code_ExecuteChecked(nullptr, nullptr, &code, &result));
  EXPECT_EQ(g_call.count, 1);
}

TEST_F(CodeObjectTest, ConstantCodeGivesACopyOfItsValue) {
  CCode code(0);
  // A constant-kind object answers with a copy that shares its string record, raising the count to
  // 2. Freeing the copy drops it back to 1 and leaves the stored value intact.
  code.kind = CODE_KIND_CONSTANT;
  RValue_InitString(&code.constant_value, "seven");
  RValue result = String("old");
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result));
  EXPECT_EQ(g_call.count, 0);
  EXPECT_EQ(TextOf(result), "seven");
  EXPECT_EQ(result.str, code.constant_value.str);
  EXPECT_EQ(code.constant_value.str->ref_count, 2);
  RValue_Free(&result);
  EXPECT_EQ(TextOf(code.constant_value), "seven");
  EXPECT_EQ(code.constant_value.str->ref_count, 1);
}

TEST_F(CodeObjectTest, CodeListHoldsEveryLiveObjectNewestFirst) {
  // The counts are compared with a baseline read first. Each constructor pushes onto the head of
  // the list, and each delete unlinks its object, here from the middle and then from the head.
  int32_t before = g_CodeListCount;
  auto* a = new CCode(0);
  auto* b = new CCode(1);
  auto* c = new CCode(0);
  EXPECT_EQ(g_CodeList, c);
  EXPECT_EQ(c->next, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(g_CodeListCount, before + 3);
  delete b;
  EXPECT_EQ(c->next, a);
  EXPECT_EQ(g_CodeListCount, before + 2);
  delete c;
  EXPECT_EQ(g_CodeList, a);
  delete a;
  EXPECT_EQ(g_CodeListCount, before);
}

TEST_F(CodeObjectTest, CodeArrayTakesEntriesAndNulls) {
  // Each add returns the next slot. -1 stores a null object, and the third add needs more than two
  // slots. Slot 0 came from entry 1, so it holds `kRows[1]`. Indices outside 0..2 give null.
  EXPECT_EQ(Code_Add(1), 0);
  EXPECT_EQ(Code_Add(-1), 1);
  EXPECT_EQ(Code_Add(0), 2);  // grows past the two entries
  ASSERT_NE(Code_GetByIndex(0), nullptr);
  EXPECT_EQ(Code_GetByIndex(0)->compiled_entry, &kRows[1]);
  EXPECT_EQ(Code_GetByIndex(1), nullptr);
  EXPECT_EQ(Code_GetByIndex(2)->index, 0);
  EXPECT_EQ(Code_GetByIndex(3), nullptr);
  EXPECT_EQ(Code_GetByIndex(-1), nullptr);
}

TEST_F(CodeObjectTest, CodeArrayStaysEmptyWithoutCodeEntries) {
  // With no compiled rows, an add still takes a slot but stores null. The same happens when the
  // mode is not compiled and the chunk count is 2 but no chunk is loaded. The count is set back to
  // 0 afterwards.
  CompiledCode_SetTable(nullptr, 0);
  EXPECT_EQ(Code_Add(0), 0);
  EXPECT_EQ(Code_GetByIndex(0), nullptr);
  // Neither compiled nor with a CODE chunk: the element is null.
  CompiledCode_SetTable(kRows, 2);
  g_GameHeaderFlags.compiled_mode = false;
  g_CodeChunkTables.count = 2;  // entries without a chunk to read them from
  EXPECT_EQ(Code_Add(0), 0);
  EXPECT_EQ(Code_GetByIndex(0), nullptr);
  g_CodeChunkTables.count = 0;
}

TEST_F(CodeObjectTest, StaticStructIsMadeOnceAndFoundByCodeNumber) {
  CCode code(1);
  // The first call makes a struct with the class name `[[Method]]`, and later calls return the
  // same pointer. With no script 1, `Script_GetStaticObject(100001)` reaches this object through
  // its code number; 100007 matches no object.
  KKObjectBase* s = code.GetStaticObject();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(code.GetStaticObject(), s);
  EXPECT_STREQ(s->class_name, "[[Method]]");
  // No script 1: the code objects answer for function number 100001.
  EXPECT_EQ(Script_GetStaticObject(100001), s);
  EXPECT_EQ(Script_GetStaticObject(100007), nullptr);
}

// A CODE chunk in the current layout: entries 0 and 2 share one block of
// three code words, entry 2 starting at its third word; entry 1 is none.
struct CodeImage {
  script_test::ImageBuilder b;
  // The list offset, the list-to-end size handed to `CodeChunk_Set`, and the two entry offsets
  // that the rejection test patches.
  uint32_t chunk = 0, size = 0, entry0 = 0, entry2 = 0;
  CodeImage() {
    uint32_t first = b.Text("code_first");
    uint32_t second = b.Text("code_second");
    uint32_t block = b.U32(0x11111111);
    b.U32(0x22222222);
    b.U32(0x33333333);
    // Entry 0 has size 12, locals 3, an argument word, the block offset and start 0. Entry 2
    // shares the same 12-byte block, starting 8 bytes in. The 0 in the list stands for entry 1.
    entry0 = b.CodeEntry(first, 12, 3, 2 | (5u << 13), block, 0);
    entry2 = b.CodeEntry(second, 12, 0, 1, block, 8);
    chunk = b.List({entry0, 0, entry2});
    size = b.Offset() - chunk;
  }
};

class BytecodeTest : public CodeTest {
 protected:
  void SetUp() override {
    CodeTest::SetUp();
    g_GameHeaderFlags.has_code_chunk = true;
    // Format 17 selects the current entry layout built by `CodeImage`, and the chunk flag sends
    // `CCode` to the chunk.
    g_GameHeaderFlags.bytecode_format = 17;
  }
};

TEST_F(BytecodeTest, EntriesOfTheCurrentLayoutShareTheirBlock) {
  CodeImage ci;
  script_test::ExactImage image(ci.b);
  ASSERT_TRUE(CodeChunk_Set(image.Image(), ci.chunk, ci.size));
  EXPECT_EQ(Code_EntryCount(), 3);

  // From the argument word `2 | (5 << 13)` the test expects an argument count of 2 and flags of 5
  // plus `CODE_FLAG_CONSTRUCTOR`. The locals count is copied from the entry.
  CCode first(int32_t(0x80000000));
  ASSERT_NE(first.bytecode, nullptr);
  EXPECT_STREQ(first.name, "code_first");
  EXPECT_EQ(first.bytecode->size, 12);
  EXPECT_EQ(first.bytecode->locals_count, 3);
  EXPECT_EQ(first.bytecode->argument_word, int32_t(2 | (5u << 13)));
  EXPECT_EQ(first.locals_count, 3);
  EXPECT_EQ(first.argument_count, 2);
  EXPECT_EQ(first.flags, 5u | CODE_FLAG_CONSTRUCTOR);
  EXPECT_EQ(first.start_offset, 0);
  EXPECT_EQ(first.compiled_entry, nullptr);

  CCode second(2);
  ASSERT_NE(second.bytecode, nullptr);
  // Both objects point at the same code words and differ only by the start offset, 8. Entry 1
  // (zero in the list) and entry 3 (past the count) give neither bytecode nor name.
  EXPECT_EQ(second.bytecode->code, first.bytecode->code);
  EXPECT_EQ(second.start_offset, 8);
  EXPECT_EQ(second.flags, 0u);

  CCode none(1);
  EXPECT_EQ(none.bytecode, nullptr);
  EXPECT_EQ(none.name, nullptr);
  CCode beyond(3);
  EXPECT_EQ(beyond.bytecode, nullptr);
}

TEST_F(BytecodeTest, OlderEntriesHoldTheirCodeDirectly) {
  // In format 14 an entry is a name offset and a size, with the code right after them. The test
  // expects the first code word 0x00040003 to give locals 3 from its low half and argument word 4
  // from its high half. The object's own locals, argument count and flags stay 0.
  g_GameHeaderFlags.bytecode_format = 14;
  script_test::ImageBuilder b;
  uint32_t name = b.Text("old_code");
  uint32_t entry = b.U32(name);
  b.U32(8);
  uint32_t code_at = b.U32(0x00040003);
  b.U32(0x12345678);
  uint32_t chunk = b.List({entry});
  script_test::ExactImage image(b);
  ASSERT_TRUE(CodeChunk_Set(image.Image(), chunk, 8));
  CCode code(int32_t(0x80000000));
  ASSERT_NE(code.bytecode, nullptr);
  EXPECT_EQ(code.bytecode->code, image.Image().base + code_at);
  EXPECT_EQ(code.bytecode->size, 8);
  EXPECT_EQ(code.bytecode->locals_count, 3);
  EXPECT_EQ(code.bytecode->argument_word, 4);
  EXPECT_EQ(code.locals_count, 0);
  EXPECT_EQ(code.argument_count, 0);
  EXPECT_EQ(code.flags, 0u);
}

TEST_F(BytecodeTest, MalformedEntriesAreRejected) {
  struct Case {
    const char* what;
    uint32_t field;  // word of entry 0 to patch
    uint32_t value;
    bool entry_offset;  // patch the table's offset of entry 0 instead
    const char* fault;
  } cases[] = {
      {"entry past the end", 0, 0, true, "entry outside the data file"},
      {"name past the end", 0, 0x7FFFFFFF, false, "name outside the data file"},
      {"code before the image", 3, 0x80000000, false, "bytecode outside the data file"},
      {"code past the end", 1, 0x7FFFFFF0, false, "bytecode outside the data file"},
      {"length beyond int32", 1, 0x80000000, false, "bytecode outside the data file"},
      {"start past the end", 4, 16, false, "start offset past the end of its bytecode"},
  };
  // Each case builds a fresh image and breaks one thing. Loading the chunk still succeeds because
  // its list is intact, and the entry is rejected when `CCode` reads it. The case logs the exact
  // message, leaves no bytecode or name, and `Execute` still returns true. The `entry_offset` case
  // points entry 0 eight bytes before the image end, too short for an entry.
  for (const Case& c : cases) {
    CodeImage ci;
    if (c.entry_offset) {
      ci.b.Patch(ci.chunk + 4, uint32_t(ci.b.Size()) - 8);
    } else {
      ci.b.Patch(ci.entry0 + 4 * c.field, c.value);
    }
    script_test::ExactImage image(ci.b);
    ASSERT_TRUE(CodeChunk_Set(image.Image(), ci.chunk, ci.size));
    script_test::RecordingConsole console(DebugOutputConsole);
    CCode code(0);
    EXPECT_EQ(code.bytecode, nullptr) << c.what;
    EXPECT_EQ(code.name, nullptr) << c.what;
    EXPECT_EQ(console.text, std::string("CCode :: bad code entry 0: ") + c.fault + "\n") << c.what;
    RValue result = Undefined();
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result)) << c.what;
  }
}

TEST_F(BytecodeTest, ChunkWhoseCountOverrunsItIsRejected) {
  CodeImage ci;
  // A count of 4 for a list of three entries overruns the fixed size. The whole chunk is rejected,
  // it is marked absent, and no entry can be built.
  ci.b.Patch(ci.chunk, 4);
  script_test::ExactImage image(ci.b);
  script_test::RecordingConsole console(DebugOutputConsole);
  EXPECT_FALSE(CodeChunk_Set(image.Image(), ci.chunk, ci.size));
  EXPECT_NE(console.text.find("Code_Load :: bad code chunk"), std::string::npos);
  EXPECT_FALSE(g_CodeChunkTables.present);
  EXPECT_EQ(Code_EntryCount(), 0);
  CCode code(0);
  EXPECT_EQ(code.bytecode, nullptr);
}

TEST_F(BytecodeTest, BytecodeRunsInTheInterpreter) {
  script_test::ImageBuilder b;
  uint32_t name = b.Text("code_five");
  uint32_t block = b.U32(0x84020005);  // push.i 5
  b.U32(0x07520000);                   // conv.i.v
  uint32_t entry = b.CodeEntry(name, 8, 0, 0, block, 0);
  uint32_t chunk = b.List({entry});
  script_test::ExactImage image(b);
  // The two instruction words form an 8-byte block, and interpreting it leaves the number 5 in
  // `result`.
  ASSERT_TRUE(CodeChunk_Set(image.Image(), chunk, b.Offset() - chunk));
  CCode code(0);
  RValue result = Undefined();
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result));
  EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
  EXPECT_EQ(result.real, 5);
  // An empty buffer runs nothing.
  code.bytecode->size = 0;
  RValue untouched = Real(-1);
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &untouched));
  EXPECT_EQ(untouched.real, -1);
}

}  // namespace
