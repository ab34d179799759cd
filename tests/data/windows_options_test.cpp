// The "Windows" section of "options.ini": each key unless the command line
// gave its setting, the sleep margin never below 0.
#include "runner/data/windows_options.h"

#include <gtest/gtest.h>

#include "runner/base/timing.h"
#include "runner/io/ini_file.h"

namespace {

class WindowsOptionsTest : public ::testing::Test {
 protected:
  // The globals are reset before and after each test so that neither rows nor tests leak state;
  // TearDown also puts the sleep margin back to 10.
  void SetUp() override { g_WindowsOptions = WindowsOptions{}; }
  void TearDown() override {
    g_WindowsOptions = WindowsOptions{};
    Timing_SetSleepMargin(10);
  }
};

TEST_F(WindowsOptionsTest, Rows) {
  struct Row {
    const char* text;
    bool margin_from_command_line;
    int32_t margin;  // after a start of 10
    bool single, none, alternate;
  };
  // A margin of -5 is raised to 0, leading spaces are skipped and parsing stops at the first
  // non-digit, a VertexBufferMethod of 0 selects a single buffer, 2 selects none, 9 selects
  // neither, and an AlternateSyncMethod of 0 turns that option off.
  const Row rows[] = {
      {"[Windows]\nSleepMargin=-5\n", false, 0, false, false, false},
      {"[Windows]\nSleepMargin=  7x\n", false, 7, false, false, false},
      {"[Windows]\nSleepMargin=4\n", true, 10, false, false, false},  // "-sleepmargin" wins
      {"[Windows]\nSleepMargin=\n", false, 10, false, false, false},  // no value: skipped
      {"[Windows]\nSleepMargin=x\n", false, 0, false, false, false},  // no digits: 0
      {"[windows]\nSleepMargin=3\n", false, 10, false, false, false},  // names are exact
      {"[Windows]\nVertexBufferMethod=0\n", false, 10, true, false, false},
      {"[Windows]\nVertexBufferMethod=2\nAlternateSyncMethod=1\n", false, 10, false, true, true},
      {"[Windows]\nVertexBufferMethod=9\nAlternateSyncMethod=0\n", false, 10, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    g_WindowsOptions = WindowsOptions{};
    // When this flag is set, as the command line sets it, the file's SleepMargin is ignored.
    g_WindowsOptions.sleep_margin_set = row.margin_from_command_line;
    // Every row starts from a margin of 10, so a row whose key was skipped expects 10.
    Timing_SetSleepMargin(10);
    IniFile ini;
    ASSERT_TRUE(ini.OpenFromString(row.text));
    Options_ReadWindowsSection(&ini);
    EXPECT_EQ(Timing_GetSleepMargin(), row.margin);
    EXPECT_EQ(g_WindowsOptions.single_vertex_buffer, row.single);
    EXPECT_EQ(g_WindowsOptions.no_vertex_buffer, row.none);
    EXPECT_EQ(g_WindowsOptions.alternate_sync, row.alternate);
  }
  // A null file must also be accepted.
  Options_ReadWindowsSection(nullptr);
}

TEST_F(WindowsOptionsTest, TheCommandLinesMethodStays) {
  // Once the method has been set from the command line, the file leaves the vertex buffer choice
  // and alternate sync unchanged.
  g_WindowsOptions.vertex_buffer_method_set = true;
  g_WindowsOptions.no_vertex_buffer = true;
  g_WindowsOptions.alternate_sync = true;
  IniFile ini;
  ASSERT_TRUE(ini.OpenFromString("[Windows]\nVertexBufferMethod=0\nAlternateSyncMethod=0\n"));
  Options_ReadWindowsSection(&ini);
  EXPECT_FALSE(g_WindowsOptions.single_vertex_buffer);
  EXPECT_TRUE(g_WindowsOptions.no_vertex_buffer);
  EXPECT_TRUE(g_WindowsOptions.alternate_sync);
}

}  // namespace
