/*
 * Tests how runtime error reports become thrown exception structs, and how those structs get their
 * message, long message, script, line and stack trace members. It also covers suppression scopes,
 * the header chosen from the current event context, the dialog and end-game flow, and growth of
 * the error console. The fixture swaps the name lookups in g_ErrorServices for fixed stubs, then
 * restores those services and the event context after each test, so each test can set context
 * fields freely. ErrorShowTest adds counting dialog and end-game callbacks whose results land in
 * g_show.
 */
#include "runner/core/foundation/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/debug_trap.h"
#include "runner/base/memory_manager.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/script_exception.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

// Number members come back as their integer part in decimal, so a line of 40.0 reads "40". A
// missing member gives "<missing>", so a comparison fails with a readable value instead of
// dereferencing null.
std::string Member(const RValue& exception, const char* name) {
  RValue* member = exception.obj->FindMemberByName(name);
  if (member == nullptr) return "<missing>";
  if (RValue_Kind(member) == KIND_NUMBER) return std::to_string(int(member->real));
  return TextOf(*member);
}

std::vector<std::string> StackTrace(const RValue& exception) {
  std::vector<std::string> lines;
  RValue* trace = exception.obj->FindMemberByName("stacktrace");
  // A missing or non-array stacktrace gives an empty list, which then compares unequal with any
  // expected trace.
  if (trace == nullptr || RValue_Kind(trace) != KIND_ARRAY) return lines;
  for (int32_t i = 0; i < trace->arr->length; ++i) {
    lines.push_back(TextOf(trace->arr->items[i]));
  }
  return lines;
}

// Leaves string values with a wild record pointer in the stack below the
// caller, where the next calls keep their locals: a report that released a
// value it never set would follow one of them. (Builds with the stack
// pattern overwrite the dirt, and release checks catch the pattern instead.)
__attribute__((noinline)) void DirtyStack() {
  // The array is volatile so the stores that fill it are kept even though nothing reads them.
  volatile RValue dirt[2048];
  for (volatile RValue& v : dirt) {
    v.i64 = 0x10;
    v.flags = 0;
    v.kind = KIND_STRING;
  }
}

// Only object index 3 and event type 6 have names; every other value reads "<undefined>", and the
// interpreted-code test relies on that for event type 3.
const char* ObjectName(int32_t index) { return index == 3 ? "obj_game" : "<undefined>"; }
const char* EventName(int32_t type, int32_t number) { return type == 6 ? "Mouse Event" : "<undefined>"; }
const char* RoomName(int32_t) { return "rm_menu"; }
const char* TimelineName(int32_t) { return "tl_intro"; }

class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved so TearDown can put back whatever services were installed before the test.
    saved_services_ = g_ErrorServices;
    g_ErrorServices.object_name = ObjectName;
    g_ErrorServices.event_name = EventName;
    g_ErrorServices.room_name = RoomName;
    g_ErrorServices.timeline_name = TimelineName;
    GC_SetThreadedFreeing(false);
  }
  void TearDown() override {
    g_ErrorServices = saved_services_;
    // A default-constructed context undoes any event, timeline or shader fields the test set.
    g_CurrentEventContext = CurrentEventContext();
    // A forced collection up to generation 4 frees the exception structs the test raised.
    GC_CollectCore(4, 0, true);
  }

  // Reports through the runtime error call and gives the struct it throws.
  RValue Raise(const char* message) {
    try {
      // The message goes through "%s" so that percent signs in it are not read as format
      // directives.
      VM_ReportError("%s", message);
    } catch (KKVSLException& e) {
      return e.value;
    }
    // Reached only when VM_ReportError returns instead of throwing.
    ADD_FAILURE() << "nothing thrown";
    return Undefined();
  }

 private:
  ErrorServices saved_services_;
};

TEST_F(ErrorReportTest, SuppressedReportsOnlyMarkAnErrorPending) {
  // Inside the scope the report returns without throwing, and the scope records that an error was
  // reported.
  ErrorSuppressScope scope;
  VM_ReportError("never shown %d", 1);
  EXPECT_TRUE(scope.Pending());
}

TEST_F(ErrorReportTest, SuppressionFlagsAreRestored) {
  {
    ErrorSuppressScope outer;
    { ErrorSuppressScope inner; VM_ReportError("x"); }
    EXPECT_TRUE(g_ErrorSuppressed);
    EXPECT_FALSE(outer.Pending());  // the inner scope put the flag back
  }
  EXPECT_FALSE(g_ErrorSuppressed);
}

TEST_F(ErrorReportTest, ReportsOverADirtyStackAreCaught) {
  DirtyStack();
  // Each report runs right after the stack was filled with dirt, so the frames that the report and
  // the conversion use start out holding it.
  EXPECT_EQ(RaisedMessage([] { VM_ReportError("boom"); }), "boom");
  RValue text;
  RValue_InitString(&text, "x");
  DirtyStack();
  // A failed conversion reports through the same path and quotes the string it could not convert.
  EXPECT_EQ(RaisedMessage([&] { RValue_ToInt32(&text); }),
            "unable to convert string \"x\" to integer");
  RValue_Free(&text);
}

TEST_F(ErrorReportTest, LongMessagesAreCut) {
  std::string long_message(3000, 'x');
  RValue exception = Raise(long_message.c_str());
  // A 3000-character message comes back holding 1023 characters.
  EXPECT_EQ(Member(exception, "message").size(), 1023u);
}

TEST_F(ErrorReportTest, ObjectEventReportNamesTheEventAndTheCallStack) {
  g_CurrentEventContext.event_type = 6;
  g_CurrentEventContext.event_number = 56;
  g_CurrentEventContext.object_index = 3;
  // Scopes stack up with the innermost last. The innermost one gives the script and line, and the
  // trace lists the scopes innermost first.
  CallTraceScope outer("vsl_Object_obj_game_Mouse_56", 12);
  CallTraceScope inner("vsl_Script_reveal_cell", 40);
  RValue exception = Raise("bad cell");
  ASSERT_EQ(RValue_Kind(&exception), KIND_OBJECT);
  EXPECT_STREQ(exception.obj->class_name, "KKVSLException");
  EXPECT_EQ(Member(exception, "message"), "bad cell");
  // The action number 57 is event_number 56 plus one; "Mouse Event" and "obj_game" come from the
  // stub lookups for type 6 and object 3.
  EXPECT_EQ(Member(exception, "longMessage"),
            "ERROR in\naction number 57\nof Mouse Event\nfor object obj_game:\n\n\nbad cell");
  EXPECT_EQ(Member(exception, "script"), "vsl_Script_reveal_cell");
  EXPECT_EQ(Member(exception, "line"), "40");
  EXPECT_EQ(StackTrace(exception),
            (std::vector<std::string>{"vsl_Script_reveal_cell (line 40)",
                                      "vsl_Object_obj_game_Mouse_56 (line 12)"}));
}

TEST_F(ErrorReportTest, HeadersByContext) {
  struct Case {
    int32_t event_type;
    const char* shader;
    bool fragment;
    const char* expected;
  };
  // The room-creation and shader headers start with FATAL and end with a newline. The timeline
  // header uses step 7. With no context and no shader, the long message is just the message.
  const Case cases[] = {
      {EVENT_CONTEXT_ROOM_CREATION, nullptr, false,
       "FATAL ERROR in Room Creation Code for room rm_menu\n\n\nboom\n"},
      {EVENT_CONTEXT_TIMELINE, nullptr, false,
       "ERROR in\naction number 1\nat time step7\nof time line tl_intro:\n\n\nboom"},
      {EVENT_CONTEXT_NONE, "sh_glow", false,
       "FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\nboom\n"},
      {EVENT_CONTEXT_NONE, "sh_glow", true,
       "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nboom\n"},
      {EVENT_CONTEXT_NONE, nullptr, false, "boom"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so only the fields set below shape the header.
    g_CurrentEventContext = CurrentEventContext();
    g_CurrentEventContext.event_type = c.event_type;
    g_CurrentEventContext.timeline_step = 7;
    g_CurrentEventContext.shader_name = c.shader;
    g_CurrentEventContext.shader_is_fragment = c.fragment;
    RValue exception = Raise("boom");
    EXPECT_EQ(Member(exception, "longMessage"), c.expected) << c.event_type;
    // No call trace scope is open, so the script reads "unknown".
    EXPECT_EQ(Member(exception, "script"), "unknown");
  }
}

TEST_F(ErrorReportTest, InterpretedCodeAddsItsSourceLine) {
  // The stub reports a running interpreted script with its line and source text; returning true
  // says one is running.
  g_ErrorServices.current_code = [](const char** script, int32_t* line, const char** source) {
    *script = "vsl_Object_obj_board_Step_2";
    *line = 9;
    *source = "x = y / 0;";
    return true;
  };
  g_CurrentEventContext.event_type = 3;
  g_CurrentEventContext.object_index = 3;
  RValue exception = Raise("division");
  // The action number comes from the digits that end the event script's name.
  EXPECT_EQ(Member(exception, "longMessage"),
            "ERROR in\naction number 2\nof <undefined>\nfor object obj_game:\n\n\ndivision\n"
            " at vsl_Object_obj_board_Step_2 (line 9) - x = y / 0;\n");
}

TEST_F(ErrorReportTest, FormTextFramesTheMessage) {
  // The tab after "a" pads to column 8 with seven spaces. Each of \n, \r\n, \n\r and a lone \r
  // becomes one \r\n, and a rule framed by \r\n comes first.
  char* text = ErrorForm_BuildText("a\tb\nc\r\nd\n\re\rf");
  EXPECT_STREQ(text,
               "\r\n___________________________________________\r\n"
               "a       b\r\nc\r\nd\r\ne\r\nf");
  // The text comes from the memory manager, so it is released with MM_Free.
  MM_Free(text);
}

// Holds what the stub dialog and end-game callbacks saw; answer is what the dialog returns.
struct ShowRecord {
  int dialogs = 0;
  bool last_can_continue = false;
  bool answer = false;
  int ended = 0;
};
// Global because the callbacks are captureless lambdas, which cannot hold state of their own.
ShowRecord g_show;

class ErrorShowTest : public ErrorReportTest {
 protected:
  void SetUp() override {
    ErrorReportTest::SetUp();
    g_show = ShowRecord();
    g_ErrorServices.show_dialog = [](const char*, bool can_continue) {
      ++g_show.dialogs;
      g_show.last_can_continue = can_continue;
      return g_show.answer;
    };
    g_ErrorServices.end_game = [] { ++g_show.ended; };
  }
  void TearDown() override {
    g_ErrorOptionAbortOnAll = false;
    g_ErrorHeadless = false;
    // Clears the error state, so a fatal error shown in one test does not silence the dialogs of
    // later tests.
    Error_Reset();
    ErrorReportTest::TearDown();
  }
};

TEST_F(ErrorShowTest, IgnoredErrorKeepsTheGameRunning) {
  RecordingConsole output(OutputConsole);
  Error_Show("minor", false);
  EXPECT_EQ(g_show.dialogs, 1);
  EXPECT_TRUE(g_show.last_can_continue);
  EXPECT_EQ(g_show.ended, 0);
  EXPECT_TRUE(Error_Occurred());
  EXPECT_STREQ(Error_LastText()->text, "minor");
  // The error is also written to the output console with a prefix.
  EXPECT_EQ(output.text, "ERROR!!! :: minor\n");
}

TEST_F(ErrorShowTest, FatalErrorEndsTheGameAndLaterOnesAreIgnored) {
  Error_Show("fatal", true);
  EXPECT_FALSE(g_show.last_can_continue);
  EXPECT_EQ(g_show.ended, 1);
  EXPECT_TRUE(Error_FatalShown());
  // Once a fatal error has been shown, a later one opens no dialog and does not replace the last
  // text.
  Error_Show("second", true);
  EXPECT_EQ(g_show.dialogs, 1);
  EXPECT_STREQ(Error_LastText()->text, "fatal");
}

TEST_F(ErrorShowTest, AbortOnEveryErrorOverridesTheCaller) {
  g_ErrorOptionAbortOnAll = true;
  // The game ends even though the caller passed false.
  Error_Show("any", false);
  EXPECT_EQ(g_show.ended, 1);
}

TEST_F(ErrorShowTest, BreakOnErrorWithoutADebuggerStillShowsTheDialog) {
  // The trap would end a process that no debugger traces.
  ASSERT_FALSE(PlatDebug_TracerAttached());
  g_ErrorBreakOnError = true;
  Error_Show("shown", false);
  g_ErrorBreakOnError = false;
  EXPECT_EQ(g_show.dialogs, 1);
}

TEST_F(ErrorShowTest, HeadlessShowsNoDialog) {
  // In headless mode neither a dialog appears nor does the game end.
  g_ErrorHeadless = true;
  Error_Show("quiet", false);
  EXPECT_EQ(g_show.dialogs, 0);
  EXPECT_EQ(g_show.ended, 0);
}

TEST(ErrStreamConsole, CollectsAndGrows) {
  TErrStreamConsole console;
  // Twelve lines of 10001 characters make 120012, which is more than the starting 102400, so all
  // the text is kept only if the console grows.
  EXPECT_EQ(console.Capacity(), 102400);
  std::string line(10000, 'y');
  for (int i = 0; i < 12; ++i) console.Output("%s\n", line.c_str());
  EXPECT_EQ(std::string(console.Text()).size(), 12u * 10001u);
  EXPECT_GT(console.Capacity(), 102400);
}

}  // namespace
