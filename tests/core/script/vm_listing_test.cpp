// Debug information and the code listing: the entry of a bytecode offset,
// source lines under "#line " directives, the text of a line, the listing
// of a small program, and debug_get_callstack.
#include "runner/core/script/vm_listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runner/base/data_image.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/vm_debug_info.h"
#include "tests/core/script/vm_pushpop_test_support.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;
using vm_pushpop_test::Ref;

// Saves and restores the global string table and bytecode format, and frees registered functions
// after each test.
class ListingTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    saved_strings = g_StringTable;
    saved_format = g_GameHeaderFlags.bytecode_format;
    g_GameHeaderFlags.bytecode_format = 17;  // names come from the name list
    // The listing test asserts that the first name added after this gets id 100000.
    Code_Variable_Init(0, 0);
  }
  void TearDown() override {
    g_StringTable = saved_strings;
    g_GameHeaderFlags.bytecode_format = saved_format;
    // The callstack test links its records at this head, so it is cleared before the next test.
    g_CallTraceHead = nullptr;
    Code_Function_Free();
    CollectedTest::TearDown();
  }
  StringTable saved_strings{};
  int32_t saved_format = 0;
};

// --- Entries and source lines --------------------------------------------------------

TEST_F(ListingTest, FindEntryTakesTheLastEntryNotAboveTheOffset) {
  // Each entry pairs a bytecode offset with a source offset. Offset 31 lies between 16 and 32, so
  // it maps to the entry at 16; offset 4 lies below the first entry, so it maps to none.
  const VMDebugEntry entries[] = {{8, 0}, {16, 10}, {32, 20}};
  VMBuffer buffer(int32_t(sizeof entries), 0, 0, reinterpret_cast<const uint8_t*>(entries));
  EXPECT_EQ(Code_DebugInfo_FindEntry(&buffer, 4), nullptr);
  EXPECT_EQ(Code_DebugInfo_FindEntry(&buffer, 8), &entries[0]);
  EXPECT_EQ(Code_DebugInfo_FindEntry(&buffer, 31), &entries[1]);
  EXPECT_EQ(Code_DebugInfo_FindEntry(&buffer, 1000), &entries[2]);
  EXPECT_EQ(Code_DebugInfo_FindEntry(nullptr, 8), nullptr);
  // With no entry, the line is -1.
  EXPECT_EQ(Code_GetSourceLine(Code_DebugInfo_FindEntry(&buffer, 4), "text", nullptr), -1);
}

// Lines start at 0, 9, 18 (the directive), 35, 41 and 51; the text ends at 55.
constexpr const char kSource[] = "line one\nline two\n #line other 100\nafter\n#line x 5\nlast";

TEST_F(ListingTest, LineDirectivesRenumberTheFollowingLines) {
  struct Case {
    int32_t offset;
    int32_t line;
    const char* file;  // null: none
  };
  // Offset 20 lies on the directive's own line and reports 100 in "other". "after" is 101, the
  // "#line x 5" line is 102 and "last" is 103, all still in "other". The end offset 55 and -1 give
  // -1 with no file.
  for (const Case& c : {Case{0, 1, nullptr}, Case{12, 2, nullptr}, Case{20, 100, "other"},
                        Case{36, 101, "other"}, Case{45, 102, "other"}, Case{54, 103, "other"},
                        Case{55, -1, nullptr}, Case{-1, -1, nullptr}}) {
    SCOPED_TRACE(c.offset);
    VMDebugEntry entry{0, c.offset};
    char* file = nullptr;
    EXPECT_EQ(Code_GetSourceLine(&entry, kSource, &file), c.line);
    EXPECT_STREQ(file, c.file);
    // The file name is allocated by the call and is freed on every round, including when it is
    // null.
    MM_Free(file);
  }
  // A directive on the first line counts as an ordinary line.
  static const char first_line[] = "#line a 7\nb";
  VMDebugEntry second{0, 10};
  EXPECT_EQ(Code_GetSourceLine(&second, first_line, nullptr), 2);
}

TEST_F(ListingTest, SourceLineTextIsTheLineOfTheOffsetCutAt255Bytes) {
  VMDebugEntry directive{0, 20};
  // The whole line comes back, including its leading space.
  EXPECT_STREQ(Code_GetSourceLineText(&directive, kSource), " #line other 100");
  VMDebugEntry first{0, 0};
  EXPECT_STREQ(Code_GetSourceLineText(&first, kSource), "line one");
  VMDebugEntry beyond{0, 500};
  // An offset past the end gives the last line.
  EXPECT_STREQ(Code_GetSourceLineText(&beyond, kSource), "last");
  EXPECT_STREQ(Code_GetSourceLineText(nullptr, kSource), "<unknown source line>");

  static const std::string long_line = "x\n" + std::string(300, 'a') + "\ny";
  VMDebugEntry inside{0, 10};
  // Offset 10 lies in the 300-character line, and only its first 255 bytes come back.
  EXPECT_EQ(std::string(Code_GetSourceLineText(&inside, long_line.c_str())), std::string(255, 'a'));
}

// --- Listing -----------------------------------------------------------------------

void ShowMessage(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

TEST_F(ListingTest, ListingOfASmallProgram) {
  const char* texts[] = {"hello"};
  // One string, so push.s with operand 0 lists as "hello".
  g_StringTable = StringTable{1, texts};
  // call.i's operand 0 lists under this name.
  Code_Function_Register("show_message", ShowMessage, 1, false);
  const int32_t hp = Code_Variable_FindOrAdd("hp");
  ASSERT_EQ(hp, 100000);

  BytecodeBuilder b;
  b.Word(0x84, VM_TYPE_INT, 0, 0xFFFD);      // push.i -3
  b.Word(0xC0, VM_TYPE_DOUBLE).Double(1.5);  // push.d
  b.Word(0x45, VM_TYPE_VARIABLE, VM_TYPE_DOUBLE, 0xFFFF).Int32(int32_t(Ref{hp}.Bits()));
  b.Word(0x07, VM_TYPE_INT, VM_TYPE_VARIABLE);  // conv.i.v
  // Three words forward from offset 28 gives 28 + 12 = 40, listed as 0x00000028.
  b.Branch(0xB6, 3);                            // b
  b.Word(0xC0, VM_TYPE_STRING).Int32(0);        // push.s
  b.Word(0xD9, VM_TYPE_INT, 0, 2).Int32(0);     // call.i
  b.Word(0xC0, VM_TYPE_BOOL).Int32(1);          // push.b
  b.Word(0x9E, VM_TYPE_VARIABLE);               // popz.v
  // An all-ones word lists as chkindex -1.
  b.Int32(-1);                                  // chkindex
  b.Word(0xC0, VM_TYPE_DOUBLE);                 // its operand is missing: not listed
  const std::vector<uint8_t>& bytes = b.Bytes();
  VMBuffer buffer(int32_t(bytes.size()), 0, 0, bytes.data());

  RecordingConsole console(OutputConsole);
  Code_Dump("listed", &buffer, &console);

  // Each line starts with the instruction's address (low 32 bits, 8 hex digits), then its offset.
  // The raw bytes follow in memory order, so the word 0x8402FFFD shows as fdff0284. Short words
  // are padded to the mnemonic column, while longer ones run into it.
  auto at = [&](int32_t offset) {
    char address[16];
    std::snprintf(address, sizeof address, "[%08x] ",
                  uint32_t(reinterpret_cast<uintptr_t>(bytes.data() + offset)));
    return std::string(address);
  };
  // clang-format off
  const std::string expected =
      at(0) + "00000000 : fdff0284      push.i.i  -3\n" +
      at(4) + "00000004 : 000000c0000000000000f83fpush.d1.500000\n" +
      at(16) + "00000010 : ffff0545a08601a0pop.v.d $hp$\n" +
      at(24) + "00000018 : 00005207      conv.i.v  \n" +
      at(28) + "0000001c : 030000b6      b         0x00000028\n" +
      at(32) + "00000020 : 000006c000000000push.s  \"hello\"\n" +
      at(40) + "00000028 : 020002d900000000call.i  show_message\n" +
      at(48) + "00000030 : 000004c001000000push.b  true\n" +
      at(56) + "00000038 : 0000059e      popz.v    \n" +
      at(60) + "0000003c : ffffffff      chkindex  -1\n";
  // clang-format on
  EXPECT_EQ(console.text, expected);
}

TEST_F(ListingTest, NamesAndSuffixes) {
  // The top byte picks the name, so 0xC1 gives push.l.
  EXPECT_STREQ(VM_OpcodeName(0xC1000000u), "push.l");
  EXPECT_STREQ(VM_OpcodeName(0x99000000u), "call");
  EXPECT_STREQ(VM_OpcodeName(0xFFFF0000u), "break");
  // With top byte 0xFF, the low 16 bits read as a signed number choose a special name. 0xFFF7 (-9)
  // is restorearef, while 0 and -16 fall back to break.
  EXPECT_STREQ(VM_OpcodeName(0xFF0FFFF7u), "restorearef");
  EXPECT_STREQ(VM_OpcodeName(0xFF0FFFF0u), "break");  // no special -16
  EXPECT_STREQ(VM_OpcodeName(0x01000000u), "unknown");
  EXPECT_STREQ(VM_TypeSuffix(VM_TYPE_DEBUG_STRING), ".ds");
  EXPECT_STREQ(VM_TypeSuffix(VM_TYPE_IMMEDIATE), ".e");
  // A type with no suffix gives an empty string.
  EXPECT_STREQ(VM_TypeSuffix(12), "");
}

// --- debug_get_callstack -----------------------------------------------------------

TEST_F(ListingTest, CallstackListsTheInnermostRecordsThenZero) {
  // A line of -1 lists the name alone. The others list with the line plus one, so 0 becomes 1, 4
  // becomes 5 and 11 becomes 12.
  CallTraceScope a("scr_one", 0);
  CallTraceScope b("scr_two", -1);
  CallTraceScope c("scr_three", 4);
  CallTraceScope d("scr_four", -1);
  CallTraceScope e("scr_five", 11);
  auto texts = [](RValue& result) {
    std::string joined;
    for (int32_t i = 0; i < result.arr->length; ++i) {
      const RValue& item = result.arr->items[i];
      joined += RValue_Kind(&item) == KIND_STRING ? TextOf(item) : std::to_string(item.real);
      joined += "|";
    }
    return joined;
  };
  RValue max = Real(2);
  RValue two;
  // A maximum of 2 keeps the two innermost records, followed by a trailing 0.
  F_DebugGetCallstack(two, nullptr, nullptr, 1, &max);
  EXPECT_EQ(texts(two), "scr_five:12|scr_four|0.000000|");
  RValue all;
  // With no argument, every record is listed, innermost first, then 0.
  F_DebugGetCallstack(all, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(texts(all), "scr_five:12|scr_four|scr_three:5|scr_two|scr_one:1|0.000000|");
  // Each result holds an array, which is freed here.
  RValue_Free(&two);
  RValue_Free(&all);
}

}  // namespace
