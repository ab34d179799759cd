// Crash reports written by a crashing child: the report's lines, the
// console lines, the process still ending with its signal, and a folder
// that cannot hold the file.
#include "platform/os/crash_report.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include "tests/support/crashing_child.h"
#include "tests/support/scratch_folder.h"

namespace {

using test_support::CrashChild;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each child installs the handler and then raises the signal. outcome.signal shows the process
// still died by that signal after the report was written. Only a full report has a process status
// section.
TEST(CrashReportTest, ACrashLeavesAReportAndStillEndsTheProcess) {
  const struct Case {
    int signal;
    bool full;
    const char* line;
  } cases[] = {
      {SIGSEGV, false, "Signal: 11 (SIGSEGV)"},
      {SIGABRT, false, "Signal: 6 (SIGABRT)"},
      {SIGFPE, true, "Signal: 8 (SIGFPE)"},
  };
  for (const Case& c : cases) {
    test_support::ScratchFolder scratch;
    // The folder handed to the handler ends in "/", and the report path below must still have a
    // single separator.
    const std::string dumps = (scratch.path() / "dumps").string() + "/";
    const auto outcome = CrashChild(scratch.path() / "dumps", (scratch.path() / "out").string(),
                                    c.signal, [&] { CrashReport_Install(dumps.c_str(), c.full); });
    EXPECT_EQ(outcome.signal, c.signal) << c.line;
    ASSERT_EQ(outcome.reports.size(), 1u) << c.line;
    const std::string& report = outcome.reports[0];
    EXPECT_TRUE(Has(report, c.line)) << report;
    EXPECT_TRUE(Has(report, "\nBacktrace:\n")) << report;
    EXPECT_TRUE(Has(report, "\nModules:\n")) << report;
    EXPECT_EQ(Has(report, "\nProcess status:\n"), c.full) << report;
    // One separator between the folder and the name, whatever the folder ends with.
    EXPECT_FALSE(Has(outcome.paths[0], "//")) << outcome.paths[0];
    // The console gets exactly two lines, the second naming the file written.
    EXPECT_EQ(outcome.output,
              "Minidump created.\nMinidump filepath is " + outcome.paths[0] + ".\n");
  }
}

// A regular file stands where the folder should be, so creating the report beneath it fails. The
// console then names the attempted path and the failure's error number, and the process still ends
// with the signal.
TEST(CrashReportTest, AFolderThatCannotHoldTheReportIsNamedOnTheConsole) {
  test_support::ScratchFolder scratch;
  const std::string blocked = (scratch.path() / "file").string();
  std::ofstream(blocked) << "x";
  const auto outcome = CrashChild(scratch.path(), (scratch.path() / "out").string(), SIGSEGV,
                                  [&] { CrashReport_Install(blocked.c_str(), false); });
  EXPECT_EQ(outcome.signal, SIGSEGV);
  EXPECT_TRUE(outcome.reports.empty());
  EXPECT_EQ(outcome.output.rfind("CreateFile " + blocked + "/", 0), 0u) << outcome.output;
  EXPECT_TRUE(Has(outcome.output, ".dmp failed. Error: 20 \n")) << outcome.output;
}

// Both a null and an empty folder make Install return false.
TEST(CrashReportTest, NoFolderInstallsNothing) {
  EXPECT_FALSE(CrashReport_Install(nullptr, false));
  EXPECT_FALSE(CrashReport_Install("", false));
}

}  // namespace
