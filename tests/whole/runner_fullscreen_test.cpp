// The started runner's window going full screen and back, by
// window_set_fullscreen and by Alt+Enter, on a private Xvfb server (1280 x
// 720) where no window manager runs: after each switch the window has the
// screen's size at its corner, or its windowed size back where it was, and
// the back buffer and the application surface's picture follow.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "runner/core/foundation/array.h"
#include "runner/render/display.h"
#include "tests/platform/xvfb_server.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using namespace test_support;

// The window, the back buffer and where the application surface is drawn
// after each switch, as the game sees them.
std::vector<std::string> g_states;

void RecordState() {
  RValue drawn = CallRow("application_get_position");
  int32_t right = 0, bottom = 0;
  if (RValue_Kind(&drawn) == KIND_ARRAY && drawn.arr->length == 4) {
    right = int32_t(drawn.arr->items[2].real);
    bottom = int32_t(drawn.arr->items[3].real);
  }
  RValue_Free(&drawn);
  char text[128];
  std::snprintf(text, sizeof text, "%s %dx%d at %d,%d, back buffer %dx%d, drawn %dx%d",
                CallReal("window_get_fullscreen") != 0 ? "full screen" : "windowed",
                int(CallReal("window_get_width")), int(CallReal("window_get_height")),
                int(CallReal("window_get_x")), int(CallReal("window_get_y")),
                GR_D3D_GetBackBufferWidth(), GR_D3D_GetBackBufferHeight(), right, bottom);
  g_states.push_back(text);
}

void SetFullscreen(bool on) {
  RValue none = CallRow("window_set_fullscreen", {Real(on ? 1 : 0)});
  RValue_Free(&none);
}

void AltEnter() {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    // Every byte cleared: an initialiser sets only the union's first member,
    // and a stray "repeat" would have the press ignored.
    SDL_Event key;
    std::memset(&key, 0, sizeof key);
    key.type = type;
    key.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&key);
  }
}

// A switch every 20 frames, twice the countdown that applies it.
void Drive(int32_t sleep) {
  if (sleep % 20 != 1) return;
  RecordState();
  switch (sleep / 20) {
    case 0: SetFullscreen(true); break;
    case 1: SetFullscreen(false); break;
    case 2:
    case 3: AltEnter(); break;
    default: Window_PostQuit(); break;
  }
}

class RunnerFullscreenTest : public WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    if (server_.display().empty()) {
      if (DisplayRequired()) FAIL() << "Xvfb could not be started and RUNNER_REQUIRE_DISPLAY=1";
      GTEST_SKIP() << "Xvfb could not be started; no display server";
    }
    g_states.clear();
    LoopClock::on_sleep = Drive;
  }

  std::string WriteGame() {
    datafile::DataFileWriter w;
    w.Gen8(SmallHeader(200, 150));
    w.Strg();
    w.Room({SmallRoom("rm_window", 200, 150, {})});
    return WriteGameFile("window.win", w.Finish());
  }

  XvfbServer server_;
  ScopedEnv x11_{"SDL_VIDEODRIVER", "x11"};
  ScopedEnv display_{"DISPLAY", server_.display().c_str()};
};

TEST_F(RunnerFullscreenTest, EachSwitchGivesTheWindowItsSizeAndPlace) {
  ASSERT_EQ(Run(WriteGame()), 0);
  const std::string windowed = "windowed 200x150 at 540,285, back buffer 200x150, drawn 200x150";
  const std::string full = "full screen 1280x720 at 0,0, back buffer 1280x720, drawn 1280x720";
  EXPECT_EQ(g_states, (std::vector<std::string>{windowed, full, windowed, full, windowed}));
}

}  // namespace
