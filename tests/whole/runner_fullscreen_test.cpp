// The started runner's window going full screen and back, by
// window_set_fullscreen and by Alt+Enter, on a private Xvfb server (1280 x
// 720) where no window manager runs: after each switch the window has the
// screen's size at its corner, or its windowed size back where it was, and
// the back buffer and the application surface's picture follow; a pointer
// resting on the screen while the window changes under it is where the
// game's clicks land.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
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
// Last: Xlib's macros (None, Bool) would replace names the others declare.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

using namespace test_support;

// What the game sees: the window, the back buffer and where the application
// surface is drawn after each switch, or where each click lands.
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

void Call(const char* name, std::initializer_list<RValue> values) {
  RValue none = CallRow(name, values);
  RValue_Free(&none);
}

void SetFullscreen(bool on) { Call("window_set_fullscreen", {Real(on ? 1 : 0)}); }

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

// The player's pointer rests at this place on the screen, near the window's
// top left corner while it is windowed.
constexpr int kPointerX = 560, kPointerY = 300;
constexpr int32_t kVirtualKey = 'K';

// A press or release of the left button as the X server delivers one to the
// window, at the pointer's place.
void SendButton(bool down) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(g_MainWindow.handle, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    ADD_FAILURE() << "the window is no X11 window";
    return;
  }
  Display* display = info.info.x11.display;
  const Window window = info.info.x11.window;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  XButtonEvent& button = event.xbutton;
  button.type = down ? ButtonPress : ButtonRelease;
  button.display = display;
  button.window = window;
  button.root = DefaultRootWindow(display);
  button.x_root = kPointerX;
  button.y_root = kPointerY;
  Window child = 0;
  XTranslateCoordinates(display, button.root, window, kPointerX, kPointerY, &button.x, &button.y,
                        &child);
  button.button = Button1;
  button.same_screen = True;
  XSendEvent(display, window, False, down ? ButtonPressMask : ButtonReleaseMask, &event);
  XSync(display, False);
}

// Where the game sees the left button pressed: in the window, in the room,
// and by the virtual key, which covers each place the pointer has in the
// GUI below (20,15, 87,62, 60,50 and 46,39) but not the window's corner.
void RecordClick() {
  if (CallReal("mouse_check_button_pressed", {Real(1)}) == 0) {
    g_states.push_back("no press");
    return;
  }
  char text[128];
  std::snprintf(text, sizeof text, "%s: window %d,%d, room %d,%d, virtual key %s",
                CallReal("window_get_fullscreen") != 0 ? "full screen" : "windowed",
                int(CallReal("window_mouse_get_x")), int(CallReal("window_mouse_get_y")),
                int(CallReal("device_mouse_x", {Real(0)})),
                int(CallReal("device_mouse_y", {Real(0)})),
                CallReal("keyboard_check_pressed", {Real(kVirtualKey)}) != 0 ? "pressed"
                                                                            : "not pressed");
  g_states.push_back(text);
}

// What changes the window under the pointer before each click: none, full
// screen on and off, a move, a new size (which centres the window).
constexpr void (*kChanges[])() = {
    [] {},
    AltEnter,
    AltEnter,
    [] { Call("window_set_position", {Real(500), Real(250)}); },
    [] { Call("window_set_size", {Real(300), Real(250)}); },
};
constexpr int32_t kChangeCount = int32_t(std::size(kChanges));

// The pointer is put on the screen before the first frame; a change every
// 40 frames and a click 20 frames after each, without moving the pointer.
// A press is seen two frames after it is sent.
void DriveClicks(int32_t sleep) {
  if (sleep == 1) SDL_WarpMouseGlobal(kPointerX, kPointerY);
  if (sleep == 2) {
    Call("virtual_key_add", {Real(10), Real(10), Real(90), Real(90), Real(kVirtualKey)});
  }
  const int32_t change = sleep / 40;
  switch (sleep % 40) {
    case 1:
      if (change < kChangeCount) {
        kChanges[change]();
      } else {
        Window_PostQuit();
      }
      break;
    case 21: SendButton(true); break;
    case 23:
      RecordClick();
      SendButton(false);
      break;
    default: break;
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

// Without a window manager the pointer stays where it is on the screen
// while the window changes under it, and the system reports no motion: a
// click without moving lands where the pointer is.
TEST_F(RunnerFullscreenTest, AClickAfterAChangeLandsAtThePointer) {
  LoopClock::on_sleep = DriveClicks;
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_EQ(g_states, (std::vector<std::string>{
                          "windowed: window 20,15, room 20,15, virtual key pressed",
                          "full screen: window 560,300, room 87,62, virtual key pressed",
                          "windowed: window 20,15, room 20,15, virtual key pressed",
                          "windowed: window 60,50, room 60,50, virtual key pressed",
                          "windowed: window 70,65, room 46,39, virtual key pressed",
                      }));
}

}  // namespace
