/*
 * Tests the debug builtins: how show_debug_message text reaches the output console and is split
 * into pieces, when messages and commands go into the debugger log and how that log is bounded,
 * which debug_event commands change which globals, the resource report, the overlay bit and the
 * compiled-call stack. CallRecorder puts itself into a console slot, so each output call is kept
 * as one string and the previous console comes back when it goes out of scope. The fixture
 * registers only the debug family. TearDown returns every global these tests change to its
 * default, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/compiled_call.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/script/builtins_misc.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/debug_output.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_variable_ref.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::CallRow;
using test_support::Real;
using test_support::String;

// Records every output call of one of the global consoles as it is made.
class CallRecorder : public tagIConsole {
 public:
  // Installs itself in the slot and keeps the old occupant, which the destructor puts back.
  // Recorders on the same slot must therefore end in reverse order of creation, which the nested
  // scopes below keep.
  explicit CallRecorder(tagIConsole*& slot) : slot_(slot), previous_(slot) { slot = this; }
  ~CallRecorder() override { slot_ = previous_; }
  // Formats in two passes. A copy of the va_list measures the length, because a va_list cannot be
  // read again once vsnprintf has used it. The real list then fills a buffer of n + 1 bytes and
  // the terminator is dropped. Example: "%s\n" with "12" gives n = 3, a 4-byte buffer and the
  // stored text "12\n".
  void OutputV(const char* format, va_list args) override {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.pop_back();
    calls.push_back(text);
  }
  // Lets a test check the whole text whatever the number of calls it was split into.
  std::string Joined() const {
    std::string all;
    for (const std::string& c : calls) all += c;
    return all;
  }
  std::vector<std::string> calls;

 private:
  tagIConsole*& slot_;
  tagIConsole* previous_;
};

class DebugBuiltinsTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    // Saved because the MultithreadGC commands change it; TearDown restores it.
    threaded_requested_ = g_GC.threaded_requested;
    // Empties the builtin table before registering, so CallRow finds rows only from the debug
    // family.
    Code_Function_Free();
    Function_Debug_Register();
    Debug_ClearMessages();
  }
  void TearDown() override {
    Code_Function_Free();
    Debug_ClearMessages();
    g_GameHeaderFlags = GameHeaderFlags{};
    g_VMTrace = false;
    g_VMBadRefsIgnore = false;
    Console_SetDebuggerOutput(false);
    g_ErrorBreakOnError = false;
    GC_SetThreadedFreeingRequested(threaded_requested_);
    DebugOverlayFlags = 0;
    CollectedTest::TearDown();
  }
  bool threaded_requested_ = false;

  static void Event(const char* command) {
    RValue result = CallRow("debug_event", {String(command)});
    EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
  }
};

// Each message is one output call. A real prints as "12", the empty string gives only the line
// break, UTF-8 bytes pass through unchanged, and undefined prints as "undefined".
TEST_F(DebugBuiltinsTest, MessagesAreTheTextOfTheValueAndALineBreak) {
  CallRecorder output(OutputConsole);
  RValue result = CallRow("show_debug_message", {Real(12)});
  EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
  CallRow("show_debug_message", {String("")});
  CallRow("show_debug_message", {String("h\xC3\xA9")});
  CallRow("show_debug_message", {test_support::Undefined()});
  EXPECT_EQ(output.calls, (std::vector<std::string>{"12\n", "\n", "h\xC3\xA9\n", "undefined\n"}));
}

TEST_F(DebugBuiltinsTest, LongMessagesGoOutInPiecesOf1023Bytes) {
  struct Case {
    size_t length;
    std::vector<size_t> pieces;  // the last one carries the line break
  };
  // Traced piece sizes: 1024 bytes plus the break fit in one call of 1025. At 1025 bytes the first
  // 1023 go out and the other 2 bytes plus the break make 3. At 2046 bytes, 1023 go out, then the
  // last 1023 plus the break make 1024. At 2047 bytes the pieces are 1023, 1023, then 1 + 1.
  const Case cases[] = {
      {1024, {1025}},
      {1025, {1023, 3}},
      {2046, {1023, 1024}},
      {2047, {1023, 1023, 2}},
  };
  for (const Case& k : cases) {
    CallRecorder output(OutputConsole);
    std::string text(k.length, 'x');
    // A different first byte makes the joined comparison also catch pieces that come out in the
    // wrong order.
    text[0] = 'a';
    RValue value = String(text.c_str());
    Debug_ShowMessageValue(&value);
    RValue_Free(&value);
    std::vector<size_t> sizes;
    for (const std::string& c : output.calls) sizes.push_back(c.size());
    EXPECT_EQ(sizes, k.pieces) << k.length;
    EXPECT_EQ(output.Joined(), text + "\n");
  }
}

// With the default header flags nothing is logged. With newer_runtime set and debug_byte 0, a
// message is logged as type 1 and a command is logged as its literal text. Setting debug_byte to 1
// stops logging again.
TEST_F(DebugBuiltinsTest, DebuggerGetsTheMessagesOfAGameBuiltForDebugging) {
  CallRecorder output(OutputConsole);
  RValue value = Real(7);
  Debug_ShowMessageValue(&value);
  Debug_RunCommand("nothing");
  EXPECT_EQ(Debug_MessageCount(), 0);

  g_GameHeaderFlags.newer_runtime = true;
  g_GameHeaderFlags.debug_byte = 0;
  Debug_ShowMessageValue(&value);
  // A command with a format directive reaches the link as text.
  Debug_RunCommand("%s%n");
  ASSERT_EQ(Debug_MessageCount(), 2);
  EXPECT_EQ(Debug_GetMessage(0)->type, 1);
  EXPECT_STREQ(Debug_GetMessage(0)->text, "7");
  EXPECT_STREQ(Debug_GetMessage(1)->text, "%s%n");
  // Reading past the last message gives null rather than failing.
  EXPECT_EQ(Debug_GetMessage(2), nullptr);

  g_GameHeaderFlags.debug_byte = 1;
  Debug_ShowMessageValue(&value);
  EXPECT_EQ(Debug_MessageCount(), 2);
}

// Each 2000-byte message is cut to DEBUG_MESSAGE_TEXT_BYTES - 1 characters, which leaves room for
// the terminator.
TEST_F(DebugBuiltinsTest, DebuggerMessagesAreBoundedInNumberAndLength) {
  std::string long_text(2000, 'm');
  for (int32_t i = 0; i < DEBUG_MESSAGE_LIMIT; ++i) Debug_AddMessage(1, "%s", long_text.c_str());
  EXPECT_EQ(Debug_MessageCount(), DEBUG_MESSAGE_LIMIT);
  EXPECT_FALSE(Debug_MessagesOverflowed());
  EXPECT_EQ(std::string(Debug_GetMessage(DEBUG_MESSAGE_LIMIT - 1)->text).size(),
            size_t(DEBUG_MESSAGE_TEXT_BYTES - 1));

  // The 4097th is dropped and only raises the flag.
  Debug_AddMessage(2, "%s", "Game restarted");
  EXPECT_EQ(Debug_MessageCount(), DEBUG_MESSAGE_LIMIT);
  EXPECT_TRUE(Debug_MessagesOverflowed());
  EXPECT_EQ(Debug_GetMessage(DEBUG_MESSAGE_LIMIT - 1)->type, 1);

  // Once the log is emptied messages are recorded again.
  Debug_ClearMessages();
  EXPECT_FALSE(Debug_MessagesOverflowed());
  Debug_AddMessage(2, "%s", "Game restarted");
  ASSERT_EQ(Debug_MessageCount(), 1);
  EXPECT_STREQ(Debug_GetMessage(0)->text, "Game restarted");
}

// Commands are compared only by their leading characters. "VMTraceOnly" and "VMBadRefsCrash!"
// match because they begin with a known command. "VMTraceOf" leaves tracing on. A lower-case
// "dumpmemory", an unknown word or the empty string print nothing to either console.
TEST_F(DebugBuiltinsTest, CommandsMatchByTheirLeadingCharacters) {
  {
    CallRecorder output(OutputConsole);
    Event("DumpMe");
    EXPECT_NE(output.Joined().find("Total memory used = "), std::string::npos);
  }
  Event("VMTraceOnly");
  EXPECT_TRUE(g_VMTrace);
  Event("VMTraceOf");  // too short for VMTraceOff
  EXPECT_TRUE(g_VMTrace);
  Event("VMTraceOff");
  EXPECT_FALSE(g_VMTrace);
  Event("VMBadRefsIgnore");
  EXPECT_TRUE(g_VMBadRefsIgnore);
  Event("VMBadRefsCrash!");
  EXPECT_FALSE(g_VMBadRefsIgnore);
  Event("MultithreadGCOf");
  EXPECT_FALSE(g_GC.threaded_requested);
  Event("MultithreadGCOn");
  EXPECT_TRUE(g_GC.threaded_requested);
  Event("OutputDebugOn");
  EXPECT_TRUE(Console_DebuggerOutput());
  Event("OutputDebugOff");
  EXPECT_FALSE(Console_DebuggerOutput());
  Event("BreakOnError");
  EXPECT_TRUE(g_ErrorBreakOnError);
  {
    CallRecorder output(OutputConsole);
    CallRecorder debug_output(DebugOutputConsole);
    Event("nothing");
    Event("");
    Event("dumpmemory");
    EXPECT_TRUE(output.calls.empty());
    EXPECT_TRUE(debug_output.calls.empty());
  }
}

TEST_F(DebugBuiltinsTest, ResourceCountsLeaveOutInstancesWithoutARoom) {
  CallRecorder debug_output(DebugOutputConsole);
  Event("ResourceCounts");
  EXPECT_EQ(debug_output.Joined(),
            "Resource Counts\nDS Lists: 0\nDS Maps: 0\nDS Queues: 0\nDS Grids: 0\n"
            "DS Priority: 0\nDS Stacks: 0\nMP Grids: 0\nSprites: 0\nSurfaces: 0\nPaths: 0\n"
            "Buffers: 0\nFonts: 0\nRooms: 0\nTimelines: 0\nAudio Emitters: 0\n"
            "Particle Systems: 0\nParticle Types: 0\nParticle Emitters: 0\n");
}

// 0x41 has the 0x02 bit clear. true sets only that bit (0x43), and false clears it again (0x41).
TEST_F(DebugBuiltinsTest, OverlaySwitchTouchesOnlyItsBit) {
  DebugOverlayFlags = 0x41;
  CallRow("show_debug_overlay", {test_support::Bool(true)});
  EXPECT_EQ(DebugOverlayFlags, 0x43u);
  CallRow("show_debug_overlay", {test_support::Bool(false)});
  EXPECT_EQ(DebugOverlayFlags, 0x41u);
}

// Each CompiledCallScope adds a frame with a name and a line. The callstack lists the innermost
// frame first, reports each line one higher (2 becomes 3, 11 becomes 12) and ends with the number
// 0.
TEST_F(DebugBuiltinsTest, CallstackOfNestedCompiledCalls) {
  CompiledCallScope outer("vsl_Script_outer", nullptr, 11);
  RValue stack;
  {
    CompiledCallScope inner("vsl_Script_inner", nullptr, 2);
    // Called while both scopes are open, so both frames are listed.
    stack = CallRow("debug_get_callstack");
  }
  ASSERT_EQ(RValue_Kind(&stack), KIND_ARRAY);
  ASSERT_EQ(stack.arr->length, 3);
  EXPECT_EQ(test_support::TextOf(stack.arr->items[0]), "vsl_Script_inner:3");
  EXPECT_EQ(test_support::TextOf(stack.arr->items[1]), "vsl_Script_outer:12");
  EXPECT_EQ(RValue_Kind(&stack.arr->items[2]), KIND_NUMBER);
  EXPECT_EQ(stack.arr->items[2].real, 0);
  RValue_Free(&stack);
  // The inner scope has closed, so only the outer frame and the closing 0 remain.
  RValue one = CallRow("debug_get_callstack", {Real(1)});
  ASSERT_EQ(one.arr->length, 2);
  EXPECT_EQ(test_support::TextOf(one.arr->items[0]), "vsl_Script_outer:12");
  RValue_Free(&one);
}

}  // namespace
