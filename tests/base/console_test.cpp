#include "runner/base/console.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/process_signals.h"
#include "tests/support/captured_stream.h"
#include "tests/support/scratch_folder.h"

namespace {

using test_support::CapturedStream;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ConsoleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Console_Configure(nullptr, nullptr);
    Console_SetNewerRuntimeMode(false);
    Console_SetDebuggerOutput(false);
  }
  test_support::ScratchFolder folder;
  std::string output = (folder.path() / "output.log").string();
  std::string debug_output = (folder.path() / "debug.log").string();
};

}  // namespace

// The newer runtime turns each CR LF and LF CR pair into one LF on standard
// output; a lone CR or LF stays. The older one prints the text as made.
TEST_F(ConsoleTest, StandardOutputLineEndsByMode) {
  const struct {
    bool newer;
    const char* expected;
  } cases[] = {
      {true, "a\nb\nc\rd\ne"},
      {false, "a\r\nb\n\rc\rd\ne"},
  };
  for (const auto& c : cases) {
    Console_SetNewerRuntimeMode(c.newer);
    CapturedStream out(stdout, STDOUT_FILENO);
    OutputConsole->Output("a\r\nb\n\rc\rd%s", "\ne");
    EXPECT_EQ(out.Text(), c.expected) << "newer " << c.newer;
  }
}

// Each console writes standard output and appends to its own log: the
// debug console to the "-debugoutput" file, the others to "-output".
TEST_F(ConsoleTest, LinesGoToStandardOutputAndTheConsolesLog) {
  Console_Configure(output.c_str(), debug_output.c_str());
  CapturedStream out(stdout, STDOUT_FILENO);
  OutputConsole->Output("release %d\n", 1);
  DebugOutputConsole->Output("debug %d\n", 2);
  SilentConsole->Output("trace %d\n", 3);
  EXPECT_EQ(out.Text(), "release 1\ndebug 2\ntrace 3\n");
  EXPECT_EQ(FileText(output), "release 1\ntrace 3\n");
  EXPECT_EQ(FileText(debug_output), "debug 2\n");
}

// The log stays open for the run and each line is flushed as it is written:
// a line is in the file at once, and a log moved away (as a log rotation
// does) goes on receiving the lines, where a log opened per line would
// start anew under the old name.
TEST_F(ConsoleTest, TheLogStaysOpenAndEachLineIsFlushed) {
  Console_Configure(output.c_str(), nullptr);
  CapturedStream out(stdout, STDOUT_FILENO);
  OutputConsole->Output("first\n");
  EXPECT_EQ(FileText(output), "first\n");
  const std::string moved = output + ".1";
  ASSERT_EQ(std::rename(output.c_str(), moved.c_str()), 0);
  OutputConsole->Output("second\n");
  EXPECT_EQ(FileText(moved), "first\nsecond\n");
  EXPECT_FALSE(std::filesystem::exists(output));

  // Naming the log again starts from the file of that name.
  Console_Configure(output.c_str(), nullptr);
  OutputConsole->Output("third\n");
  EXPECT_EQ(FileText(output), "third\n");
  EXPECT_EQ(FileText(moved), "first\nsecond\n");
}

TEST_F(ConsoleTest, TheTraceIsSilentWithoutDebugOutput) {
  Console_Configure(output.c_str(), nullptr);
  CapturedStream out(stdout, STDOUT_FILENO);
  SilentConsole->Output("trace\n");
  EXPECT_EQ(out.Text(), "");
  EXPECT_EQ(FileText(output), "");
}

TEST_F(ConsoleTest, DebuggerOutputCopiesEveryLineToStandardError) {
  Console_SetDebuggerOutput(true);
  CapturedStream err(stderr, STDERR_FILENO);
  DebugOutputConsole->Output("to the debugger\n");
  EXPECT_EQ(err.Text(), "to the debugger\n");
}

TEST_F(ConsoleTest, ALongLineIsCutAt4095Bytes) {
  Console_Configure(output.c_str(), nullptr);
  Console_SetNewerRuntimeMode(true);
  const std::string line(5000, 'x');
  CapturedStream out(stdout, STDOUT_FILENO);
  OutputConsole->Output("%s", line.c_str());
  EXPECT_EQ(out.Text().size(), 4095u);
  EXPECT_EQ(FileText(output).size(), 4095u);
}

// What the player must hear of goes to standard error (read even when the
// output is thrown away) and to the "-output" log, not to standard output.
TEST_F(ConsoleTest, TheErrorConsoleWritesStandardErrorAndTheOutputLog) {
  Console_Configure(output.c_str(), debug_output.c_str());
  CapturedStream out(stdout, STDOUT_FILENO);
  CapturedStream err(stderr, STDERR_FILENO);
  ErrorConsole->Output("lost %d\n", 1);
  EXPECT_EQ(err.Text(), "lost 1\n");
  EXPECT_EQ(out.Text(), "");
  EXPECT_EQ(FileText(output), "lost 1\n");
  EXPECT_EQ(FileText(debug_output), "");
}

// Standard output and error that are pipes nobody reads any more end
// nothing: with SIGPIPE ignored (as the game's program sets it) the lines
// still reach the log, and the process goes on. In a child, whose
// standard streams can be lost for good.
TEST_F(ConsoleTest, ClosedPipesEndNothingAndTheLogGetsEveryLine) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlatSignals_IgnoreBrokenPipe();
    int ends[2];
    if (pipe(ends) != 0) _exit(3);
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    dup2(ends[1], STDERR_FILENO);
    Console_Configure(output.c_str(), nullptr);
    for (int i = 0; i < 3; ++i) {
      OutputConsole->Output("line %d\n", i);
      ErrorConsole->Output("error %d\n", i);
    }
    _exit(FileText(output) == "line 0\nerror 0\nline 1\nerror 1\nline 2\nerror 2\n" ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the log lost lines";
}
