/*
 * Tests the variable-name tables that map names to numeric ids. Builtin variables keep their row
 * index, instance-style records get 100000 plus their index, and unmatched builtin-kind records
 * get 1000000 plus their index. `Code_Variable_Init` sets the capacity that `Define` checks, and
 * `Define`, `FindOrAdd`, `FindByKind` and the name getters all read the same entries. Global names
 * form their own ordered list. A per-code locals table is loaded from a data image with bounds
 * checks, and a rejected load keeps the previous table.
 */
#include "runner/core/foundation/code_variable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/foundation/vm_running.h"
#include "script_test_support.h"

namespace {

// The getter never produces a value; only the names of these rows matter.
bool GetNothing(CInstance*, int32_t, RValue*) { return false; }

class CodeVariableTest : public ::testing::Test {
 protected:
  // This gives the builtin rows `x_builtin` (0) and `speed` (1). After `Init(4, 8)` the tests
  // accept indices 0 to 7 and reject 8. Format 17 is the default here, and the legacy test lowers
  // it.
  void SetUp() override {
    g_GameHeaderFlags.bytecode_format = 17;
    Variable_BuiltIn_Clear();
    Variable_BuiltIn_Add("x_builtin", GetNothing, nullptr, false);
    Variable_BuiltIn_Add("speed", GetNothing, nullptr, false);
    Code_Variable_Init(4, 8);
  }
  void TearDown() override {
    Variable_BuiltIn_Clear();
    Code_Variable_Init(0, 0);
    g_GameHeaderFlags = GameHeaderFlags{};
    g_VMRunning = false;
    // Clears the string table so later tests of `FindByKind` see no texts.
    g_StringTable = StringTable{0, nullptr};
  }
};

TEST_F(CodeVariableTest, SelfGlobalAndStaticRecordsNameInstanceIds) {
  // Self, global and static records register their name under 100000 + index. Other kinds, such as
  // -7, get an id but no name. Defining again at an index replaces that entry's name.
  EXPECT_EQ(Code_Variable_Define("x", VARIABLE_KIND_SELF, 3), 100003);
  EXPECT_EQ(Code_Variable_Define("score_total", VARIABLE_KIND_GLOBAL, 0), 100000);
  EXPECT_EQ(Code_Variable_Define("cache", VARIABLE_KIND_STATIC, 7), 100007);
  EXPECT_EQ(Code_Variable_FindId("x"), 100003);
  EXPECT_EQ(Code_Variable_FindMember("cache"), 100007);
  EXPECT_STREQ(Code_Variable_GetName(100003), "x");
  EXPECT_STREQ(Code_Variable_GetName(100000), "score_total");
  // Other kinds (locals) take an id but register nothing.
  EXPECT_EQ(Code_Variable_Define("tmp", -7, 2), 100002);
  EXPECT_EQ(Code_Variable_FindId("tmp"), -1);
  // A later record at the same index takes the entry.
  EXPECT_EQ(Code_Variable_Define("y", VARIABLE_KIND_SELF, 3), 100003);
  EXPECT_STREQ(Code_Variable_GetName(100003), "y");
}

TEST_F(CodeVariableTest, GlobalNamesAreListedInOrder) {
  // Global names take positions 0 and 1 in the order added. A builtin-kind record named after a
  // global answers with that position instead of an id.
  Code_Variable_AddGlobalName("best_time");
  Code_Variable_AddGlobalName("lives");
  EXPECT_EQ(Code_Variable_FindGlobal("lives"), 1);
  EXPECT_EQ(Code_Variable_FindGlobal("best_time"), 0);
  EXPECT_EQ(Code_Variable_FindGlobal("missing"), -1);
  // A builtin-kind record whose name is a global takes the global's index.
  EXPECT_EQ(Code_Variable_Define("lives", VARIABLE_KIND_BUILTIN, 0), 1);
}

TEST_F(CodeVariableTest, DefineRejectsIndicesOutsideTheCapacity) {
  struct Case {
    int32_t kind, index;
  } cases[] = {
      {VARIABLE_KIND_SELF, 8},
      {VARIABLE_KIND_SELF, -1},
      {VARIABLE_KIND_GLOBAL, 100000},
      {VARIABLE_KIND_STATIC, INT32_MAX},
      {VARIABLE_KIND_BUILTIN, 8},
      {VARIABLE_KIND_BUILTIN, INT32_MIN},
      {-7, -3},
      {-7, INT32_MAX},
  };
  // Each case lies outside 0 to 7: index 8, negatives, 100000, and the int32 extremes. Every one
  // returns -1 and logs both the function name and the record name. None is registered, a null
  // name also gives -1, and index 7 still fits.
  for (const Case& c : cases) {
    script_test::RecordingConsole console(DebugOutputConsole);
    EXPECT_EQ(Code_Variable_Define("bad_record", c.kind, c.index), -1) << c.kind << " " << c.index;
    EXPECT_NE(console.text.find("Code_Variable_Define"), std::string::npos);
    EXPECT_NE(console.text.find("bad_record"), std::string::npos);
  }
  EXPECT_EQ(Code_Variable_FindId("bad_record"), -1);
  EXPECT_EQ(Code_Variable_Define(nullptr, VARIABLE_KIND_SELF, 0), -1);
  EXPECT_EQ(Code_Variable_Define("last_fits", VARIABLE_KIND_SELF, 7), 100007);
}

TEST_F(CodeVariableTest, BuiltinKindResolvesRowsMappedNamesAndElseItsOwnId) {
  // The order of a builtin-kind record is shown here. A builtin row answers first (`speed` is 1).
  // Next comes an existing self record of the same name (`x` is 100002, and index 6 is ignored).
  // Otherwise the record gets 1000000 + index with its name mapped, and a repeat keeps the mapped
  // id despite a new index.
  EXPECT_EQ(Code_Variable_Define("speed", VARIABLE_KIND_BUILTIN, 5), 1);
  EXPECT_EQ(Code_Variable_Define("x", VARIABLE_KIND_SELF, 2), 100002);
  EXPECT_EQ(Code_Variable_Define("x", VARIABLE_KIND_BUILTIN, 6), 100002);

  EXPECT_EQ(Code_Variable_Define("os_feature", VARIABLE_KIND_BUILTIN, 5), 1000005);
  EXPECT_EQ(Code_Variable_FindId("os_feature"), 1000005);
  EXPECT_STREQ(Code_Variable_GetName(1000005), "os_feature");
  EXPECT_STREQ(Code_Variable_GetInstanceName(1000005), "os_feature");
  // Defined again: the map already has it.
  EXPECT_EQ(Code_Variable_Define("os_feature", VARIABLE_KIND_BUILTIN, 6), 1000005);

  // A later record of another kind takes entry 5: the old id names nothing.
  EXPECT_EQ(Code_Variable_Define("w", VARIABLE_KIND_SELF, 5), 100005);
  EXPECT_STREQ(Code_Variable_GetName(1000005), "<unknown variable>");
  EXPECT_EQ(Code_Variable_FindId("os_feature"), 1000005);
}

TEST_F(CodeVariableTest, FindOrAddReusesIdsAndFillsTheListInOrder) {
  for (int32_t i = 0; i < 3; ++i) {
    Code_Variable_Define(("v" + std::to_string(i)).c_str(), VARIABLE_KIND_SELF, i);
  }
  // With `v0` to `v2` at 0 to 2, a new name gets index 3 and a repeat returns it. An existing name
  // returns its id, the next new name gets 4, and null gives -1.
  int32_t id = Code_Variable_FindOrAdd("made_at_run_time");
  EXPECT_EQ(id, 100003);
  EXPECT_EQ(Code_Variable_FindOrAdd("made_at_run_time"), id);
  EXPECT_EQ(Code_Variable_FindOrAdd("v1"), 100001);
  EXPECT_STREQ(Code_Variable_GetName(id), "made_at_run_time");
  EXPECT_EQ(Code_Variable_FindOrAdd("second"), 100004);
  EXPECT_EQ(Code_Variable_FindOrAdd(nullptr), -1);
}

TEST_F(CodeVariableTest, FindOrAddFillsHolesBelowTheCount) {
  // Defining at 4 leaves 0 to 3 unnamed, and `FindOrAdd` fills the lowest hole first.
  Code_Variable_Define("far", VARIABLE_KIND_SELF, 4);
  EXPECT_STREQ(Code_Variable_GetName(100001), "<unknown variable>");  // a hole
  EXPECT_EQ(Code_Variable_FindOrAdd("first_hole"), 100000);
  EXPECT_EQ(Code_Variable_FindOrAdd("next_hole"), 100001);
}

TEST_F(CodeVariableTest, UnknownIdsGiveTheUnknownTexts) {
  Code_Variable_Define("x", VARIABLE_KIND_SELF, 0);
  // Ids of 100000 or more without an entry, up to `INT32_MAX`, give the unknown-variable text. Ids
  // below 100000 that are not builtin rows give the built-in text. `GetInstanceName` gives the
  // unknown-variable text even below 100000.
  for (int32_t id : {99999999, 100001, 500000, 1000007, INT32_MAX}) {
    EXPECT_STREQ(Code_Variable_GetName(id), "<unknown variable>") << id;
  }
  for (int32_t id : {-1, 2, 9999, 99999, INT32_MIN}) {
    EXPECT_STREQ(Code_Variable_GetName(id), "<unknown built-in variable>") << id;
  }
  EXPECT_STREQ(Code_Variable_GetName(1), "speed");
  EXPECT_STREQ(Code_Variable_GetInstanceName(99999), "<unknown variable>");
  EXPECT_STREQ(Code_Variable_GetInstanceName(INT32_MIN), "<unknown variable>");
}

TEST_F(CodeVariableTest, FindByKindSearchesByKind) {
  Code_Variable_Define("hp", VARIABLE_KIND_SELF, 1);
  // Slot 1 is null, "text_only" is slot 2 and "hp" is slot 3.
  const char* texts[] = {"a", nullptr, "text_only", "hp"};
  g_StringTable = StringTable{4, texts};
  struct Case {
    const char* name;
    int32_t kind;
    bool running;
    int32_t id;
  } cases[] = {
      {"speed", 2, false, 1},      {"speed", 0, false, 1},         {"hp", 0, false, 100001},
      {"hp", 1, false, 100001},    {"hp", 4, true, 100001},        {"hp", 2, false, -1},
      {"hp", 2, true, 100003},     {"text_only", 2, true, 100002}, {"text_only", 4, true, 100002},
      {"text_only", 4, false, -1}, {"text_only", 1, true, -1},     {"nothing", 4, true, -1},
  };
  // Running matters for kinds 2 and 4. While running, a text found in the string table answers
  // 100000 plus its slot: "hp" under kind 2 gives 100003, not its self id 100001, and "text_only"
  // gives 100002. The same cases give -1 when not running.
  for (const Case& c : cases) {
    g_VMRunning = c.running;
    EXPECT_EQ(Code_Variable_FindByKind(c.name, c.kind), c.id)
        << c.name << " kind " << c.kind << " running " << c.running;
  }
}

TEST_F(CodeVariableTest, LegacyNamesBeforeFormatFifteen) {
  // `Find` still resolves builtin rows (`speed` is 1). New names get consecutive ids, and repeats
  // return the same id. Under format 14, `GetName` reads the legacy list: `first + 1` is the
  // second name and `first + 2` is unknown.
  EXPECT_EQ(Code_Variable_Find("speed"), 1);
  // The legacy list lives for the process; ids are relative to its start.
  int32_t first = Code_Variable_Find("legacy_first");
  EXPECT_GE(first, 100000);
  EXPECT_EQ(Code_Variable_Find("legacy_second"), first + 1);
  EXPECT_EQ(Code_Variable_Find("legacy_first"), first);
  EXPECT_EQ(Code_Variable_Find(nullptr), -1);
  g_GameHeaderFlags.bytecode_format = 14;
  EXPECT_STREQ(Code_Variable_GetName(first + 1), "legacy_second");
  EXPECT_STREQ(Code_Variable_GetName(first + 2), "<unknown variable>");
}

// A code-locals table: {count}, then per code {n, name} and n {index, name}.
struct LocalsImage {
  // The table offset and end, plus the offsets of record a's local count and first local-name word
  // that the rejection cases patch.
  script_test::ImageBuilder b;
  uint32_t table = 0;
  uint32_t end = 0;
  uint32_t local_count_at = 0;
  uint32_t local_name_at = 0;
  LocalsImage() {
    uint32_t code_a = b.Text("vsl_Script_a");
    uint32_t i = b.Text("i");
    uint32_t j = b.Text("j");
    uint32_t code_b = b.Text("vsl_Script_b");
    table = b.U32(2);
    // Record a: 2 locals, then (0, "i") and (1, "j"). Record b: 0 locals, so its header ends the
    // table.
    local_count_at = b.U32(2);
    b.U32(code_a);
    b.U32(0);
    local_name_at = b.U32(i);
    b.U32(1);
    b.U32(j);
    b.U32(0);
    b.U32(code_b);
    end = b.Offset();
  }
};

// Expects the two-record table, with null outside 0 to 1. Run after every rejected load to show
// the earlier table survives.
void ExpectGoodLocals() {
  ASSERT_EQ(Code_Variable_LocalsCount(), 2);
  const CodeLocals* a = Code_Variable_GetLocals(0);
  EXPECT_STREQ(a->name, "vsl_Script_a");
  ASSERT_EQ(a->count, 2);
  EXPECT_STREQ(a->names[0], "i");
  EXPECT_STREQ(a->names[1], "j");
  const CodeLocals* b = Code_Variable_GetLocals(1);
  EXPECT_STREQ(b->name, "vsl_Script_b");
  EXPECT_EQ(b->count, 0);
  EXPECT_EQ(Code_Variable_GetLocals(2), nullptr);
  EXPECT_EQ(Code_Variable_GetLocals(-1), nullptr);
}

TEST_F(CodeVariableTest, LoadsLocalsTable) {
  LocalsImage li;
  script_test::ExactImage image(li.b);
  EXPECT_TRUE(Code_Variable_LoadLocals(image.Image(), li.table, li.end - li.table));
  ExpectGoodLocals();
}

TEST_F(CodeVariableTest, RejectsMalformedLocalsTablesAndKeepsThePreviousOne) {
  {
    LocalsImage li;
    script_test::ExactImage image(li.b);
    // The good table is loaded once, so each malformed load must leave it in place.
    ASSERT_TRUE(Code_Variable_LoadLocals(image.Image(), li.table, li.end - li.table));
  }
  struct Case {
    const char* what;
    int patch;  // 0 none, 1 record count, 2 local count, 3 local name offset
    uint32_t value;
    int64_t offset_shift, size_shift;
    bool unterminated_name;
  } cases[] = {
      {"table offset past the end", 0, 0, 1000, 0, false},
      {"table size past the end", 0, 0, 0, 4, false},
      {"empty table", 0, 0, 0, -1000, false},
      {"record count too large", 1, 1000, 0, 0, false},
      {"record count huge", 1, 0xFFFFFFFF, 0, 0, false},
      {"local count too large", 2, 5, 0, 0, false},
      {"local count huge", 2, 0x80000000, 0, 0, false},
      {"name offset past the end", 3, 0x7FFFFFF0, 0, 0, false},
      {"name without terminator", 3, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    LocalsImage li;
    if (c.patch == 1) li.b.Patch(li.table, c.value);
    if (c.patch == 2) li.b.Patch(li.local_count_at, c.value);
    if (c.patch == 3) li.b.Patch(li.local_name_at, c.value);
    // The name offset points at raw text with no terminator.
    if (c.unterminated_name) li.b.Patch(li.local_name_at, li.b.Raw("unterminated"));
    script_test::ExactImage image(li.b);
    uint64_t size = li.end - li.table;
    uint64_t offset = li.table + c.offset_shift;
    // The offset shifts 1000 bytes past the image, or the size reaches 4 bytes beyond the end. A
    // negative shift gives a size of 2, smaller than the count word.
    size = c.size_shift < 0 ? 2 : size + uint64_t(c.size_shift);
    script_test::RecordingConsole console(DebugOutputConsole);
    EXPECT_FALSE(Code_Variable_LoadLocals(image.Image(), offset, size)) << c.what;
    EXPECT_NE(console.text.find("Code_Variable_LoadLocals"), std::string::npos) << c.what;
    ExpectGoodLocals();
  }
}

void PutU32(std::vector<uint8_t>& bytes, uint32_t v) {
  // Appends the word in little-endian byte order.
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
}

// A table whose last record header lies past its end is malformed, even
// when its record count looked small enough, and is rejected whole.
TEST(CodeLocalsTableTest, RecordHeaderPastTheEndRejectsTheTable) {
  script_test::RecordingConsole debug(DebugOutputConsole);
  // One record with one local: the table as loaded before.
  std::vector<uint8_t> good;
  // Count 1, then one record with one local: five words, 20 bytes.
  for (uint32_t word : {1u, 1u, 0u, 0u, 0u}) PutU32(good, word);
  ASSERT_TRUE(Code_Variable_LoadLocals(DataImage{good.data(), good.size()}, 0, good.size()));
  ASSERT_EQ(Code_Variable_LocalsCount(), 1);

  // Two records announced; the first one's local fills the rest, so the
  // second header would lie past the end.
  std::vector<uint8_t> cut;
  // The count is now 2. The first record uses bytes 4 to 19, so the second header would begin at
  // byte 20, the end.
  for (uint32_t word : {2u, 1u, 0u, 0u, 0u}) PutU32(cut, word);
  EXPECT_FALSE(Code_Variable_LoadLocals(DataImage{cut.data(), cut.size()}, 0, cut.size()));
  EXPECT_EQ(Code_Variable_LocalsCount(), 1);
  EXPECT_NE(debug.text.find("bad code-locals table"), std::string::npos);

  std::vector<uint8_t> empty;
  // A table holding only the count 0 is accepted.
  PutU32(empty, 0);
  EXPECT_TRUE(Code_Variable_LoadLocals(DataImage{empty.data(), empty.size()}, 0, empty.size()));
}

}  // namespace
