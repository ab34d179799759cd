// A child crashing under "-minidump" leaves its report in the
// "-minidumpdir" folder; without a switch that asks for reports there is
// none (the child still ends by a signal, its own or the sanitizer's
// abort).
#include "runner/app/crash_reports.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "runner/app/command_line.h"
#include "tests/support/crashing_child.h"
#include "tests/support/scratch_folder.h"

namespace {

// Each test runs a child process that parses a command line, starts crash reports and then
// crashes; the parent sees only the outcome that CrashChild collects.
class CrashReportsTest : public ::testing::Test {
 protected:
  void TearDown() override { CommandLine_Free(); }

  // The program name goes first and "-minidumpdir" with the scratch "dumps" folder goes last, so
  // every case names a report folder and only the switches in between differ; the lambda captures
  // `switches` by reference, so the argv pointers stay valid while it runs.
  test_support::CrashOutcome CrashWith(std::vector<std::string> switches) {
    const std::string dumps = (scratch.path() / "dumps").string();
    switches.insert(switches.begin(), "hexbees");
    switches.push_back("-minidumpdir");
    switches.push_back(dumps);
    return test_support::CrashChild(scratch.path() / "dumps", (scratch.path() / "out").string(),
                                    SIGSEGV, [&] {
                                      std::vector<const char*> argv;
                                      for (const std::string& s : switches) argv.push_back(s.c_str());
                                      const CommandLine line = {int32_t(argv.size()), argv.data()};
                                      // The parse has to come before CrashReports_Start, because
                                      // the start reads the parsed switches and the folder.
                                      ParseCommandLine(&line);
                                      CrashReports_Start();
                                    });
  }

  test_support::ScratchFolder scratch;
};

TEST_F(CrashReportsTest, ACrashUnderMinidumpLeavesAReport) {
  const auto outcome = CrashWith({"-minidump"});
  EXPECT_EQ(outcome.signal, SIGSEGV);
  ASSERT_EQ(outcome.reports.size(), 1u);
  EXPECT_NE(outcome.reports[0].find("Signal: 11 (SIGSEGV)"), std::string::npos);
  EXPECT_NE(outcome.output.find("Minidump filepath is " + outcome.paths[0] + ".\n"),
            std::string::npos);
}

TEST_F(CrashReportsTest, WithoutTheSwitchesNoReport) {
  // Here the line holds only "-minidumpdir", so naming a folder alone does not ask for a report.
  const auto outcome = CrashWith({});
  EXPECT_NE(outcome.signal, 0);
  EXPECT_TRUE(outcome.reports.empty());
}

}  // namespace
