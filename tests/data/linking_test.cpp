// Function and variable use chains, the old-opcode upgrade and the string
// table: every use patched in place, every patch inside the code chunk, the
// "arguments" variable of the object runtime.
#include <cstring>

#include "data_test_support.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/data/game_header.h"

namespace {

using data_test::LoaderTest;
using data_test::OffsetOf;
using data_test::SetWordAt;
using data_test::WordAt;

void NoOp(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
bool NoGet(CInstance*, int32_t, RValue*) { return false; }

class LinkingTest : public LoaderTest {
 protected:
  void TearDown() override {
    Variable_BuiltIn_Clear();
    LoaderTest::TearDown();
  }
  uint32_t Word(datafile::Label label, uint32_t index) {
    return WordAt(image, OffsetOf(image, label) + 4 * index);
  }

  datafile::Header header;
};

TEST_F(LinkingTest, FunctionUsedThreeTimesInBothLayouts) {
  for (uint8_t version : {17, 14}) {
    SCOPED_TRACE(int(version));
    Code_Function_Free();
    Code_Function_Register("other", NoOp, 0, false);
    Code_Function_Register("hit", NoOp, 1, false);
    header.format_version = version;
    datafile::DataFileWriter w;
    w.Gen8(header);
    // The last use's distance is never followed, however far it points.
    auto code = w.Code({{"main", {0x42020000u, 0, 0x42020000u, 0, 0x42020000u, 0x7FFFFFF0u}}});
    const uint32_t word = version >= 15 ? 1 : 0;  // the older layout patches use + 4
    datafile::Function hit{"hit", {code[0].Plus(4 * word), code[0].Plus(4 * word + 8),
                                   code[0].Plus(4 * word + 16)}};
    w.Func({hit}, {{"main", {"i", "j"}}});
    image = w.Finish();
    ASSERT_TRUE(BothPasses()) << output.text;
    for (uint32_t i : {1u, 3u, 5u}) EXPECT_EQ(Word(code[0], i), 1u) << i;
    // Only the older layout's words are renumbered (old 2 is 6).
    EXPECT_EQ(Word(code[0], 0), version >= 15 ? 0x42020000u : 0x46020000u);
    if (version >= 15) {
      ASSERT_EQ(Code_Variable_LocalsCount(), 1);
      EXPECT_STREQ(Code_Variable_GetLocals(0)->names[1], "j");
    }
  }
}

TEST_F(LinkingTest, VariableChainKeepsTheTopBits) {
  datafile::DataFileWriter w;
  w.Gen8(header);
  auto code = w.Code({{"main", {0, 0xA0000000u, 0, 0x40000000u, 0, 0x40000000u}}});
  w.Vari(2, 8, 0, {{"score", -1, 3, {code[0], code[0].Plus(8), code[0].Plus(16)}}});
  image = w.Finish();
  ASSERT_TRUE(BothPasses()) << output.text;
  EXPECT_EQ(Word(code[0], 1), 0xA0000000u | 100003u);
  EXPECT_EQ(Word(code[0], 3), 0x40000000u | 100003u);
  EXPECT_EQ(Word(code[0], 5), 0x40000000u | 100003u);
  EXPECT_EQ(Code_Variable_FindId("score"), 100003);
}

TEST_F(LinkingTest, DistanceBitsByLayout) {
  struct Case {
    uint8_t version;
    uint32_t first_word;  // operand word of the first use: flag bits and distance 16
    bool links;
  } cases[] = {
      {17, 0x20000010u, true},  // bit 29 is a reference flag: kept, 16 bytes on
      {14, 0x20000010u, true},
      {17, 0x10000010u, true},   // the newer layout's distance has 28 bits
      {14, 0x10000010u, false},  // in 29 bits, bit 28 is the sign: 16 - 2^28, outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.version) << " " << std::hex << c.first_word);
    header.format_version = c.version;
    datafile::DataFileWriter w;
    w.Gen8(header);
    auto code = w.Code({{"main", {0, 0, 0, 0, 0, 0x20000000u, 0, 0}}});
    const bool newer = c.version >= 15;
    std::vector<datafile::Variable> variables = {{"v", -1, 5, {code[0], code[0].Plus(16)}}};
    // The older layout needs 32 bytes of records to be read at all.
    if (!newer) variables.insert(variables.end(), {{"pad1", -1, 0, {}}, {"pad2", -1, 0, {}}});
    w.Vari(1, 8, 0, variables);
    image = w.Finish();
    SetWordAt(image, OffsetOf(image, code[0]) + 4, c.first_word);

    output.text.clear();
    ASSERT_EQ(Pass1(), c.links) << output.text;
    if (!c.links) {
      EXPECT_NE(output.text.find("chunk VARI: use 1 of 'v' lies outside chunk CODE"),
                std::string::npos);
      continue;
    }
    const uint32_t id = uint32_t(newer ? 100005 : Code_Variable_Find("v"));
    EXPECT_EQ(Word(code[0], 1), (c.first_word & 0xF8000000u) | id);
    EXPECT_EQ(Word(code[0], 5), 0x20000000u | id);
  }
}

// Linking writes only into the code chunk: a use anywhere else, here on the
// terminator of a text in another chunk, fails the load and changes nothing
// there.
TEST_F(LinkingTest, UsesOutsideTheCodeChunkAreRefused) {
  struct Case {
    uint8_t version;
    bool function;
    const char* message;
  } cases[] = {
      {17, false, "chunk VARI: use 1 of 'v' lies outside chunk CODE"},
      {14, false, "chunk VARI: use 1 of 'v' lies outside chunk CODE"},
      {17, true, "chunk FUNC: use 1 of 'hit' lies outside chunk CODE"},
      {14, true, "chunk FUNC: use 1 of 'hit' lies outside chunk CODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.version) << (c.function ? " FUNC" : " VARI"));
    Code_Function_Free();
    Code_Function_Register("hit", NoOp, 0, false);
    header.format_version = c.version;
    datafile::DataFileWriter w;
    w.Gen8(header);
    auto code = w.Code({{"main", {0, 0, 0, 0}}});
    datafile::Body& other = w.Chunk("HELP");
    const datafile::Label before_text = other.Here();
    other.U32(0);
    const datafile::Label text = other.Here();
    other.Bytes("abc", 4);
    // Only the newer layout's function uses name the patched word itself.
    const bool word_at_use = c.function && c.version >= 15;
    const datafile::Label stray = word_at_use ? text : before_text;
    if (c.function) {
      w.Func({{"hit", {code[0], stray}}});
    } else {
      std::vector<datafile::Variable> variables = {{"v", -1, 5, {code[0], stray}}};
      // The older layout needs 32 bytes of records to be read at all.
      if (c.version < 15) {
        variables.insert(variables.end(), {{"pad1", -1, 0, {}}, {"pad2", -1, 0, {}}});
      }
      w.Vari(1, 8, 0, variables);
    }
    image = w.Finish();
    output.text.clear();
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(output.text.find(c.message), std::string::npos) << output.text;
    EXPECT_EQ(std::memcmp(image.data() + OffsetOf(image, text), "abc", 4), 0);
    FreeGameData();
  }
}

// The older layout's opcode upgrade rewrites an entry's words in place: an
// entry whose words lie in another chunk is refused before any is touched.
TEST_F(LinkingTest, OldCodeEntryOutsideTheCodeChunkIsRefused) {
  header.format_version = 14;
  datafile::DataFileWriter w;
  w.Gen8(header);
  auto code = w.Code({{"main", {0x01000000u}}});
  datafile::Body& other = w.Chunk("HELP");
  const datafile::Label fake_entry = other.Here();
  other.U32(0);  // name
  other.U32(4);  // code length
  const datafile::Label words = other.Here();
  other.U32(0x01000000u);  // old opcode 1, which the upgrade would make 5
  image = w.Finish();
  // The code table's only entry is moved to the entry in the other chunk.
  SetWordAt(image, OffsetOf(image, datafile::Label{code[0].body, 4}),
            uint32_t(OffsetOf(image, fake_entry)));
  output.text.clear();
  EXPECT_FALSE(BothPasses());
  EXPECT_NE(output.text.find("chunk CODE: code of entry 0 lies outside the chunk"),
            std::string::npos)
      << output.text;
  EXPECT_EQ(WordAt(image, OffsetOf(image, words)), 0x01000000u);
}

TEST_F(LinkingTest, BuiltinIdForcesTheBuiltinKind) {
  Variable_BuiltIn_Add("x", NoGet, nullptr, false);
  const int32_t row = Variable_BuiltIn_Find("x");
  datafile::DataFileWriter w;
  w.Gen8(header);
  auto code = w.Code({{"main", {0, 0}}});
  w.Vari(0, 4, 0, {{"x", -1, -6, {code[0]}}});
  image = w.Finish();
  ASSERT_TRUE(Pass1()) << output.text;
  EXPECT_EQ(Word(code[0], 1), uint32_t(row));
}

TEST_F(LinkingTest, UnresolvableNamesAndStrayUsesFailTheLoad) {
  struct Case {
    const char* name;
    bool function;
    uint32_t use_count;  // patched over the written count
    const char* message;
  } cases[] = {
      {"nope", true, 1, "Error on load\nUnable to find function nope\n"},
      {"hit", true, 0x40000000u, "chunk FUNC: 'hit' claims"},
      {"far", false, 1, "Error on load\nUnable to find variable far\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Code_Function_Free();
    Code_Function_Register("hit", NoOp, 0, false);
    datafile::DataFileWriter w;
    w.Gen8(header);
    auto code = w.Code({{"main", {0, 0}}});
    datafile::Body* body;
    uint32_t count_at;
    if (c.function) {
      body = &w.Func({{c.name, {code[0]}}});
      count_at = 4 + 4;
    } else {
      // Index 50 lies beyond the 4 instance variables announced.
      body = &w.Vari(0, 4, 0, {{c.name, -1, 50, {code[0]}}});
      count_at = 12 + 12;
    }
    body->SetU32(count_at, c.use_count);
    image = w.Finish();
    output.text.clear();
    EXPECT_FALSE(BothPasses());
    EXPECT_NE(output.text.find(c.message), std::string::npos) << output.text;
  }
}

TEST_F(LinkingTest, VariableCountsBeyondTheFileAreRejected) {
  datafile::DataFileWriter w;
  w.Gen8(header);
  auto code = w.Code({{"main", {0, 0}}});
  w.Vari(0x7FFFFFFF, 4, 0, {{"v", -1, 0, {code[0]}}});
  image = w.Finish();
  EXPECT_FALSE(Pass1());
  EXPECT_NE(output.text.find("chunk VARI: variable count 2147483647 out of range"),
            std::string::npos);
}

TEST_F(LinkingTest, OldOpcodeUpgrade) {
  header.format_version = 14;
  const std::vector<uint32_t> words = {
      0x01000000u,  // old 1
      0x14000000u,  // old 20, a comparison: 0x15 with kind 4
      0x11000000u,  // old 17: kind 1
      0x10FF00FFu,  // old 16: 0x14, low bits kept
      0xA2123456u,  // flag bits 29-31 kept around old 2
      0x1F000000u,  // old 31
      0x40000000u,  // old 0 with an 8-byte operand (type 0) ...
      0x01000000u,  //   ... not an instruction
      0x02000000u,  //   ... nor this
      0x43010000u,  // old 3 with a 4-byte operand (type 1) ...
      0x14000000u,  //   ... untouched
      0x17000000u,  // old 23
  };
  const std::vector<uint32_t> upgraded = {
      0x05000000u, 0x15000400u, 0x15000100u, 0x14FF00FFu, 0xA6123456u, 0x1F000000u,
      0x40000000u, 0x01000000u, 0x02000000u, 0x47010000u, 0x14000000u, 0x16000000u,
  };
  datafile::DataFileWriter w;
  w.Gen8(header);
  auto code = w.Code({{"main", words}});
  image = w.Finish();
  ASSERT_TRUE(BothPasses()) << output.text;
  for (uint32_t i = 0; i < upgraded.size(); ++i) {
    EXPECT_EQ(Word(code[0], i), upgraded[i]) << "word " << i;
  }
}

TEST_F(LinkingTest, StringTable) {
  datafile::DataFileWriter w;
  w.Gen8(header);
  w.Strg({"alpha", "", "gamma"});
  image = w.Finish();
  ASSERT_TRUE(Pass1());
  ASSERT_GE(g_StringTable.count, 3);
  const int32_t alpha = w.InternText("alpha");
  EXPECT_STREQ(g_StringTable.texts[alpha], "alpha");
  EXPECT_STREQ(g_StringTable.texts[w.InternText("")], "");
  EXPECT_STREQ(g_StringTable.texts[w.InternText("gamma")], "gamma");

  // A record whose length runs past the file is rejected.
  datafile::DataFileWriter cut;
  cut.Strg({"zz"});
  image = cut.Finish();
  SetWordAt(image, image.size() - 3 - 4, 1000);
  output.text.clear();
  EXPECT_FALSE(Pass1());
  EXPECT_NE(output.text.find("chunk STRG: string 0 does not fit"), std::string::npos)
      << output.text;
}

// "arguments" in a game of the object runtime: registered under its fixed
// index, far beyond the instance variables the file announces, whether or
// not a variable record names it.
TEST_F(LinkingTest, ObjectRuntimeRegistersArgumentsAndLinksItsUses) {
  constexpr int32_t kArgumentsId = VARIABLE_ID_INSTANCE_BASE + 10000000;
  for (bool recorded : {false, true}) {
    SCOPED_TRACE(recorded);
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
