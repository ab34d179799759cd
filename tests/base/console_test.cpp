#include "runner/base/console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Console, DebuggerOutputSwitchCopiesEveryOutputToStandardError) {
  TConsole console(false);
  testing::internal::CaptureStderr();
  console.Output("before %d\n", 1);
  g_ConsoleDebuggerOutput = true;
  testing::internal::CaptureStdout();
  console.Output("during %d\n", 2);
  std::string out = testing::internal::GetCapturedStdout();
  g_ConsoleDebuggerOutput = false;
  console.Output("after %d\n", 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "during 2\n");
  EXPECT_EQ(out, "during 2\n");
}

}  // namespace
