// The desktop mode rows of the started runner over a display that lists one
// other mode (800 x 600), and the desktop's mode put back when the run ends,
// by the game or by a quit request (the road a termination signal takes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/render/display_services.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using namespace test_support;

// "row=result" of each call, and how many put-backs had run by then.
std::vector<std::string> g_results;
int32_t g_restores = 0;
// The mode the display shows: the desktop's until a switch.
DisplayMode g_shown = {1280, 720, 32, 60};
bool g_game_ends = false;

bool Fits(const DisplayMode& wanted) {
  const DisplayMode listed[] = {{1280, 720, 32, 60}, {800, 600, 32, 60}};
  for (const DisplayMode& mode : listed) {
    const int32_t width = wanted.width > 0 ? wanted.width : g_shown.width;
    const int32_t height = wanted.height > 0 ? wanted.height : g_shown.height;
    if (mode.width == width && mode.height == height &&
        (wanted.bits == 0 || wanted.bits == mode.bits) &&
        (wanted.frequency == 0 || wanted.frequency == mode.frequency)) {
      return true;
    }
  }
  return false;
}

bool SetMode(const DisplayMode& wanted) {
  if (!Fits(wanted)) return false;
  if (wanted.width > 0) g_shown.width = wanted.width;
  if (wanted.height > 0) g_shown.height = wanted.height;
  return true;
}

void Restore() {
  ++g_restores;
  g_shown = {1280, 720, 32, 60};
}

void Record(const char* row, std::initializer_list<RValue> args) {
  g_results.push_back(std::string(row) + "=" + std::to_string(int(CallReal(row, args))));
}

// The rows before the first frame; the run ends after the second.
void Drive(int32_t sleep) {
  if (sleep == 1) {
    Record("display_test_all", {Real(800), Real(600), Real(0), Real(0)});
    Record("display_set_all", {Real(1234), Real(567), Real(0), Real(0)});
    Record("display_set_all", {Real(800), Real(600), Real(60), Real(32)});
    Record("display_set_size", {Real(1280), Real(720)});
    Record("display_set_frequency", {Real(75)});
    Record("display_set_colordepth", {Real(16)});
    Record("display_set_colordepth", {Real(32)});
    Record("display_set_size", {Real(800), Real(600)});
    g_results.push_back("restores=" + std::to_string(g_restores));
  }
  if (sleep == 2) {
    if (g_game_ends) {
      Command_GameEnd();
    } else {
      Window_PostQuit();
    }
  }
}

class RunnerDisplayModesTest : public WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_results.clear();
    g_restores = 0;
    g_shown = {1280, 720, 32, 60};
    LoopClock::on_sleep = Drive;
  }
  void OnServicesInstalled() override {
    g_DisplayServices.test_mode = Fits;
    g_DisplayServices.set_mode = SetMode;
    g_DisplayServices.restore_mode = Restore;
  }

  std::string WriteGame() {
    datafile::DataFileWriter w;
    w.Gen8(SmallHeader(64, 64));
    w.Strg();
    w.Room({SmallRoom("rm_modes", 64, 64, {})});
    return WriteGameFile("modes.win", w.Finish());
  }

  void RunAndCheck() {
    ASSERT_EQ(Run(WriteGame()), 0);
    const std::vector<std::string> expected = {
        "display_test_all=1",      "display_set_all=0",         "display_set_all=1",
        "display_set_size=1",      "display_set_frequency=0",   "display_set_colordepth=0",
        "display_set_colordepth=1", "display_set_size=1",        "restores=0"};
    EXPECT_EQ(g_results, expected);
    EXPECT_EQ(g_restores, 1);
    EXPECT_EQ(g_shown.width, 1280);
  }
};

TEST_F(RunnerDisplayModesTest, AQuitRequestPutsTheDesktopBack) {
  g_game_ends = false;
  RunAndCheck();
}

TEST_F(RunnerDisplayModesTest, TheGamesEndPutsTheDesktopBack) {
  g_game_ends = true;
  RunAndCheck();
}

}  // namespace
