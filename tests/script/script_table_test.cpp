/*
 * Tests the script table loaded from a data image built with ImageBuilder and held in an
 * ExactImage, so a read past the end is caught. The chunk is a count followed by that many record
 * offsets, where offset 0 means no script; each record gives a name-text offset and a code index,
 * or a source-text offset when the image has no code chunk. The fixture marks a code chunk
 * present, and TearDown frees the table under a quiet console and resets the header flags.
 */
#include "runner/script/script_table.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/foundation/game_header_flags.h"
#include "runner/script/data_image.h"
#include "script_test_support.h"

namespace {

class ScriptTableTest : public ::testing::Test {
 protected:
  void SetUp() override { g_GameHeaderFlags.has_code_chunk = true; }
  void TearDown() override {
    script_test::RecordingConsole quiet(OutputConsole);
    Script_Free();
    g_GameHeaderFlags = GameHeaderFlags{};
  }
};

// Scripts: 0 "vsl_Script_mine_map" (code 7), 1 none, 2 "dup" (code
// 0x80000003, a constructor), 3 "dup" (code 4).
struct ScriptImage {
  // Texts and records are written before the chunk, so the chunk runs from the count word to the
  // end of the image.
  script_test::ImageBuilder b;
  uint32_t chunk = 0, size = 0, record0 = 0, count_at = 0;
  ScriptImage() {
    uint32_t mine = b.Text("vsl_Script_mine_map");
    uint32_t dup = b.Text("dup");
    record0 = b.U32(mine);
    b.U32(7);
    uint32_t record2 = b.U32(dup);
    b.U32(0x80000003);
    uint32_t record3 = b.U32(dup);
    b.U32(4);
    chunk = count_at = b.U32(4);
    for (uint32_t record : {record0, 0u, record2, record3}) b.U32(record);
    // The size is the count word plus four offsets: 4 + 4 × 4 = 20 bytes.
    size = b.Offset() - chunk;
  }
};

// Ids from 100000 up name the same scripts as index plus 100000; an empty record or any index out
// of range does not exist.
TEST_F(ScriptTableTest, LoadsRecordsAndAnswersByIndexAndId) {
  ScriptImage si;
  script_test::ExactImage image(si.b);
  ASSERT_TRUE(Script_Load(image.Image(), si.chunk, si.size));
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

  // GetName drops the name's prefix that GetRawName keeps; a missing script gives "<undefined>".
  EXPECT_STREQ(Script_GetName(0), "mine_map");
  EXPECT_STREQ(Script_GetName(100000), "mine_map");
  EXPECT_STREQ(Script_GetRawName(0), "vsl_Script_mine_map");
  EXPECT_STREQ(Script_GetName(1), "<undefined>");
  EXPECT_STREQ(Script_GetRawName(9), "<undefined>");
  EXPECT_STREQ(Script_GetName(2), "dup");
}

// Find matches the raw name only and returns the last record of that name, 3 rather than 2.
// FindPrefixed takes either form of the name and answers with an id from 100000.
TEST_F(ScriptTableTest, FindsTheLastScriptOfAName) {
  ScriptImage si;
  script_test::ExactImage image(si.b);
  ASSERT_TRUE(Script_Load(image.Image(), si.chunk, si.size));
  EXPECT_EQ(Script_Find("dup"), 3);
  EXPECT_EQ(Script_Find("vsl_Script_mine_map"), 0);
  EXPECT_EQ(Script_Find("mine_map"), -1);
  EXPECT_EQ(Script_Find(nullptr), -1);
  EXPECT_EQ(Script_FindPrefixed("mine_map"), 100000);
  EXPECT_EQ(Script_FindPrefixed("vsl_Script_mine_map"), 100000);
  EXPECT_EQ(Script_FindPrefixed("dup"), 100003);
  EXPECT_EQ(Script_FindPrefixed("missing"), -1);
}

// With no code chunk, the record's second word is the offset of source text and the code index
// stays 0. The chunk is 8 bytes: the count and one offset.
TEST_F(ScriptTableTest, KeepsSourceTextWithoutACodeChunk) {
  g_GameHeaderFlags.has_code_chunk = false;
  script_test::ImageBuilder b;
  uint32_t name = b.Text("scr");
  uint32_t source = b.Text("return 1;");
  uint32_t record = b.U32(name);
  b.U32(source);
  uint32_t chunk = b.U32(1);
  b.U32(record);
  script_test::ExactImage image(b);
  ASSERT_TRUE(Script_Load(image.Image(), chunk, 8));
  EXPECT_STREQ(Script_Get(0)->source_text, "return 1;");
  EXPECT_EQ(Script_Get(0)->code_index, 0);
}

// Each case damages one part of a fresh image. Every load must then fail, be reported under
// "Script_Load", and leave an empty table.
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
  for (const Case& c : cases) {
    ScriptImage si;
    if (c.count != 0) si.b.Patch(si.count_at, c.count);
    // The first record offset is moved to 2 bytes before the end, so its 8-byte record cannot fit.
    if (c.bad_record) si.b.Patch(si.chunk + 4, uint32_t(si.b.Size()) - 2);
    if (c.bad_name) si.b.Patch(si.record0, 0x7FFFFFFF);
    script_test::ExactImage image(si.b);
    script_test::RecordingConsole console(DebugOutputConsole);
    // Shifting by +4 claims 24 bytes where 20 exist; -19 leaves 1 byte, too short for even the
    // count word.
    EXPECT_FALSE(Script_Load(image.Image(), si.chunk, uint64_t(int64_t(si.size) + c.size_shift)))
        << c.what;
    EXPECT_NE(console.text.find("Script_Load"), std::string::npos) << c.what;
    EXPECT_EQ(Script_Count(), 0) << c.what;
    EXPECT_EQ(Script_Find("dup"), -1) << c.what;
  }
}

// Init reports the script count and empties the table. A second Init with no table writes nothing,
// and Free always reports.
TEST_F(ScriptTableTest, InitAndFreeLogAndEmptyTheTable) {
  ScriptImage si;
  script_test::ExactImage image(si.b);
  ASSERT_TRUE(Script_Load(image.Image(), si.chunk, si.size));
  script_test::RecordingConsole console(OutputConsole);
  Script_Init();
  EXPECT_EQ(console.text, "Script_Init called with Script_Main_number 4\n");
  EXPECT_EQ(Script_Count(), 0);
  Script_Init();  // no table: nothing to say
  Script_Free();
  EXPECT_EQ(console.text, "Script_Init called with Script_Main_number 4\nScript_Free called\n");
}

}  // namespace
