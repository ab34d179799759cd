// The command-line switches: the token list, the switch table in order and
// its effects, the resets of every parse, and how numbers are read.
#include "runner/app/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runner/audio/audio_debug_view.h"
#include "runner/base/console.h"
#include "runner/base/memory_manager.h"
#include "runner/base/timing.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/vm_core.h"
#include "runner/data/data_file.h"
#include "runner/data/options.h"
#include "runner/debugger/debug_overlay.h"
#include "tests/support/collected_test.h"
#include "tests/support/scratch_folder.h"

namespace {

using Args = std::vector<std::string>;

class CommandLineTest : public test_support::CollectedTest {
 protected:
  void TearDown() override {
    CommandLine_Free();
    ParseCommandLine(nullptr);
    Console_Configure(nullptr, nullptr);
    Console_SetDebuggerOutput(false);
    GC_SetHeadless(false);
    GC_SetEnabled(true);
    MemoryManager_SetHeadless(false);
    Timing_SetSleepMargin(10);
    CollectedTest::TearDown();
  }

  void Parse(const Args& args) {
    std::vector<const char*> pointers;
    for (const std::string& a : args) pointers.push_back(a.c_str());
    const CommandLine line = {int32_t(pointers.size()), pointers.data()};
    ParseCommandLine(&line);
  }

  static Args Parameters() {
    Args out;
    for (int32_t i = 0; i < CommandLine_ParameterCount(); ++i) {
      out.push_back(CommandLine_Parameter(i));
    }
    return out;
  }

  test_support::RecordingConsole output{OutputConsole};
};

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Every token is a parameter, the program path first and switch arguments
// included; an argument is one token whatever it holds, at any length.
TEST_F(CommandLineTest, EveryTokenIsAParameter) {
  const std::string long_path(5000, 'p');
  const Args args = {"/opt/hex bees/hexbees", "-profiledump", "profile.txt", "100",
                     "-game", "\"My Game\"/d\xC3\xA4ta.win", "unknown", long_path};
  Parse(args);
  EXPECT_EQ(Parameters(), args);
  EXPECT_STREQ(g_CommandLine.profile_dump_file, "profile.txt");
  EXPECT_EQ(g_CommandLine.profile_dump_seconds, 100);
  EXPECT_STREQ(g_CommandLine.game_file, "\"My Game\"/d\xC3\xA4ta.win");
  EXPECT_EQ(CommandLine_Parameter(-1), nullptr);
  EXPECT_EQ(CommandLine_Parameter(8), nullptr);

  Args many = {"hexbees"};
  for (int i = 0; i < 150; ++i) many.push_back("token" + std::to_string(i));
  Parse(many);
  EXPECT_EQ(Parameters(), many);
}

TEST_F(CommandLineTest, SwitchesAndTheirEffects) {
  struct Case {
    Args args;
    std::function<bool()> effect;
  } cases[] = {
      {{"-trace"}, [] { return g_VMTrace; }},
      {{"-vmtrace"}, [] { return g_CommandLine.vm_trace; }},
      {{"-ext"}, [] { return g_CommandLine.no_external_calls; }},
      {{"-noerrors"}, [] { return !g_ErrorOptionShowDialog; }},
      {{"-oldexec"}, [] { return !Code_IsExecutionEnabled(); }},
      {{"-noaudio"}, [] { return g_CommandLine.no_audio; }},
      {{"-minidump"}, [] { return g_CommandLine.crash_dumps && !g_CommandLine.full_crash_dumps; }},
      {{"-fullminidump"}, [] { return g_CommandLine.crash_dumps && g_CommandLine.full_crash_dumps; }},
      {{"-minidumpdir", "dumps"},
       [] { return std::string(g_CommandLine.crash_dump_folder) == "dumps"; }},
      {{"-exit", "../first/data.win"},
       [] { return std::string(g_CommandLine.exit_game) == "../first/data.win"; }},
      {{"-dir", "d"}, [] { return std::string(g_CommandLine.folder) == "d"; }},
      {{"-kkdebugpath", "k"}, [] { return std::string(g_CommandLine.debug_path) == "k"; }},
      {{"-record", "in.rec"},
       [] {
         return g_CommandLine.record_input && std::string(g_CommandLine.input_file) == "in.rec";
       }},
      {{"-playback", "in.rec"},
       [] {
         return g_CommandLine.playback_input && std::string(g_CommandLine.input_file) == "in.rec";
       }},
      {{"-steam"}, [] { return g_GameHeaderFlags.steam; }},
      // The audio's source view reads the bit.
      {{"-audiodebug"},
       [] { return DebugOverlayFlags == DEBUG_OVERLAY_AUDIO && Audio_DebugViewsShown(); }},
      {{"-networkdebug"}, [] { return g_CommandLine.network_debug; }},
      {{"-headless"},
       [] {
         return g_CommandLine.headless && g_CommandLine.crash_dumps && GC_IsHeadless() &&
                !GC_IsEnabled() && g_ErrorHeadless;
       }},
      {{"-sleepmargin", " -3"},
       [] { return g_CommandLine.sleep_margin_set && Timing_GetSleepMargin() == -3; }},
      {{"-multivb"}, [] { return g_CommandLine.multiple_vertex_buffers; }},
      {{"-novb"}, [] { return g_CommandLine.no_vertex_buffers; }},
      {{"-manualvsync"}, [] { return g_CommandLine.manual_vsync; }},
      {{"-nodirectinput"}, [] { return g_CommandLine.no_direct_input; }},
      // Case-sensitive and whole: these are no switches.
      {{"-Trace", "-trace2"}, [] { return !g_VMTrace; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Args args = {"hexbees"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Parse(args);
    EXPECT_TRUE(c.effect());
    TearDown();
  }
}

// Only a runner started without a game file may debug: a "-game" before
// "-debug" (or a default game file) keeps debug mode off.
TEST_F(CommandLineTest, DebugOnlyWithoutAGameFile) {
  Parse({"hexbees", "-debug", "-game", "a.win", "-game", "b.win"});
  EXPECT_TRUE(g_GameOptions.debug_mode);
  EXPECT_EQ(DebugOverlayFlags, DEBUG_OVERLAY_SHOWN);
  EXPECT_STREQ(g_CommandLine.game_file, "b.win");
  Parse({"hexbees", "-game", "a.win", "-debug"});
  EXPECT_FALSE(g_GameOptions.debug_mode);
  EXPECT_EQ(DebugOverlayFlags, 0u);
}

// Some settings start over with every parse; the others stay from the pass
// before.
TEST_F(CommandLineTest, ResetsOfEveryParse) {
  Parse({"hexbees", "-noaudio", "-ext", "-oldexec", "-record", "r", "-software",
                     "-game", "g.win"});
  Parse({"hexbees"});
  EXPECT_FALSE(g_CommandLine.no_audio);
  EXPECT_FALSE(g_CommandLine.no_external_calls);
  EXPECT_FALSE(g_CommandLine.record_input);
  EXPECT_TRUE(Code_IsExecutionEnabled());
  EXPECT_TRUE(g_CommandLine.software);
  EXPECT_STREQ(g_CommandLine.game_file, "g.win");
  EXPECT_EQ(Parameters(), Args{"hexbees"});
  // Without a line only the resets happen.
  Parse({"hexbees", "-noaudio"});
  ParseCommandLine(nullptr);
  EXPECT_FALSE(g_CommandLine.no_audio);
  EXPECT_EQ(Parameters(), (Args{"hexbees", "-noaudio"}));
}

TEST_F(CommandLineTest, ASwitchAtTheEndTakesAnEmptyArgument) {
  Parse({"hexbees", "-exit", "x", "-exit"});
  EXPECT_STREQ(g_CommandLine.exit_game, "");
  EXPECT_EQ(Parameters(), (Args{"hexbees", "-exit", "x", "-exit"}));
}

// A switch's number is read as far as it goes: leading spaces, a sign, the
// digits up to the first other byte; no digits, or no argument at the end,
// give 0, and a number beyond the 32-bit range stops at the range's end.
// Nothing is refused: the switches after it are read.
TEST_F(CommandLineTest, NumbersAreReadUpToTheFirstByteThatIsNoDigit) {
  struct Case {
    Args args;
    int32_t margin;
    int32_t count;
  };
  const Case cases[] = {
      {{"-sleepmargin", "5ms"}, 5, 0},
      {{"-sleepmargin", "abc"}, 0, 0},
      {{"-sleepmargin", " -7"}, -7, 0},
      {{"-sleepmargin", "+12"}, 12, 0},
      {{"-sleepmargin", "- 7"}, 0, 0},
      {{"-sleepmargin", "99999999999"}, 2147483647, 0},
      {{"-sleepmargin", "-99999999999x"}, -2147483647 - 1, 0},
      {{"-sleepmargin", "2147483648"}, 2147483647, 0},
      {{"-sleepmargin", "-2147483648"}, -2147483647 - 1, 0},
      {{"-profiledump", "f", "12abc"}, 10, 12},
      {{"-profiledump", "f", ""}, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Args line = {"hexbees"};
    line.insert(line.end(), c.args.begin(), c.args.end());
    line.push_back("-steam");
    g_GameHeaderFlags.steam = false;
    Timing_SetSleepMargin(10);
    g_CommandLine.profile_dump_seconds = 0;
    output.text.clear();
    Parse(line);
    EXPECT_EQ(Timing_GetSleepMargin(), c.margin);
    EXPECT_EQ(g_CommandLine.profile_dump_seconds, c.count);
    EXPECT_TRUE(g_GameHeaderFlags.steam);
    EXPECT_EQ(output.text, "");
  }
  // Last on the line: an empty argument, 0.
  Timing_SetSleepMargin(10);
  Parse({"hexbees", "-sleepmargin"});
  EXPECT_EQ(Timing_GetSleepMargin(), 0);
  EXPECT_TRUE(g_CommandLine.sleep_margin_set);
  Parse({"hexbees", "-profiledump", "f"});
  EXPECT_EQ(g_CommandLine.profile_dump_seconds, 0);
}

// "-output" and "-debugoutput" name the logs; with "-debugoutput" the
// start-up trace is written too, to the "-output" log.
TEST_F(CommandLineTest, LogSwitchesConfigureTheConsoles) {
  test_support::ScratchFolder folder;
  const std::string out = (folder.path() / "out.log").string();
  const std::string debug = (folder.path() / "debug.log").string();
  Parse({"hexbees", "-output", out, "-debugoutput", debug});
  SilentConsole->Output("trace\n");
  DebugOutputConsole->Output("debug\n");
  EXPECT_EQ(FileText(out), "trace\n");
  EXPECT_EQ(FileText(debug), "debug\n");
}
