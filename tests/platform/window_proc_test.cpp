// The window procedure under SDL's dummy video driver: events pushed into
// SDL's queue reach the recorded services with the runner's virtual-key
// codes and modifier bits, and change the window state the tick reads.
#include "platform/window/window_proc.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_message_box.h"
#include "platform/window/window_services.h"

namespace {

// Every recorder lambda appends one formatted line here, and Pump clears it before each batch, so
// a test sees only the calls of its last pump.
std::vector<std::string> g_calls;

// Formats up to four longs into one line; snprintf cuts off anything past 95 characters, and
// arguments the format does not name are ignored.
void Record(const char* format, long a = 0, long b = 0, long c = 0, long d = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  g_calls.push_back(text);
}

// Replaces every window service with a recorder, so each call becomes a line such as "down 41 1
// 0": key in hex, modifier bits, repeat flag.
void InstallRecorder() {
  g_WindowServices.key_down = [](int32_t k, int32_t m, bool r) {
    Record("down %lx %ld %ld", k, m, r);
  };
  g_WindowServices.key_up = [](int32_t k, int32_t m) { Record("up %lx %ld", k, m); };
  g_WindowServices.character = [](uint32_t c) { Record("char %lx", c); };
  g_WindowServices.mouse_button_down = [](int32_t b, int32_t x, int32_t y) {
    Record("press %ld %ld %ld", b, x, y);
  };
  g_WindowServices.mouse_button_up = [](int32_t b, int32_t x, int32_t y) {
    Record("release %ld %ld %ld", b, x, y);
  };
  g_WindowServices.mouse_move = [](int32_t x, int32_t y) { Record("move %ld %ld", x, y); };
  g_WindowServices.mouse_wheel = [](int32_t d, int32_t m, int32_t x, int32_t y) {
    Record("wheel %ld %lx %ld %ld", d, m, x, y);
  };
  g_WindowServices.clear_keyboard = [] { Record("clear keyboard"); };
  g_WindowServices.clear_mouse = [](int32_t device) { Record("clear mouse %ld", device); };
  g_WindowServices.pause = [] { Record("pause"); };
  g_WindowServices.device_change = [] { Record("devices"); };
  g_WindowServices.toggle_fullscreen = [] { Record("fullscreen"); };
}

// Zeroing first leaves every field the helper does not set (window id, timestamp, scancode) at
// zero, and the pressed state follows the event type.
SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event Button(Uint32 type, Uint8 button, Sint32 x, Sint32 y) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Wheel(Sint32 y, Uint32 direction, Sint32 x_at, Sint32 y_at) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  e.wheel.direction = direction;
  e.wheel.mouseX = x_at;
  e.wheel.mouseY = y_at;
  return e;
}

SDL_Event Text(const char* text) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_TEXTINPUT;
  // Copying at most one byte less than the buffer leaves the zeroed last byte as terminator, even
  // when the text is cut short.
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  return e;
}

SDL_Event WindowEvent(Uint8 which, Sint32 data1 = 0, Sint32 data2 = 0) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_WINDOWEVENT;
  e.window.event = which;
  e.window.data1 = data1;
  e.window.data2 = data2;
  return e;
}

SDL_Event Plain(Uint32 type) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  return e;
}

class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hint must be set before video starts so that SDL picks the dummy driver, even though
    // this is not a headless start.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_TRUE(Window_StartVideo(false)) << Window_LastError();
    ASSERT_TRUE(Window_Create(320, 200, 0)) << Window_LastError();
    // The record is emptied and the recorder installed only after the window exists, so window
    // creation itself records nothing.
    g_calls.clear();
    InstallRecorder();
  }
  void TearDown() override {
    // The services are reset and the window destroyed before SDL_Quit, so the next test starts
    // video from nothing.
    WindowServices_Reset();
    Window_Destroy();
    SDL_Quit();
  }

  // Pushes the events through SDL's queue and pumps them; true when the
  // pump took a quit request.
  bool Pump(std::vector<SDL_Event> events) {
    // SDL_PushEvent copies each event into SDL's queue, so the local vector can go once the pump
    // is done.
    g_calls.clear();
    for (SDL_Event& e : events) SDL_PushEvent(&e);
    return Window_PumpMessages();
  }
};

}  // namespace

TEST_F(WindowProcTest, KeysReachTheServicesAsVirtualKeys) {
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<std::string> calls;
  } cases[] = {
      {"letter with shift", {Key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT)}, {"down 41 1 0"}},
      {"digit repeated", {Key(SDL_KEYDOWN, SDLK_7, KMOD_NONE, 1)}, {"down 37 0 1"}},
      {"function key with control and alt",
       {Key(SDL_KEYUP, SDLK_F1, KMOD_LCTRL | KMOD_RALT)},
       {"up 70 6"}},
      {"keypad digit and arrow",
       {Key(SDL_KEYDOWN, SDLK_KP_0), Key(SDL_KEYDOWN, SDLK_LEFT)},
       {"down 60 0 0", "down 25 0 0"}},
      {"right control down then up",
       {Key(SDL_KEYDOWN, SDLK_RCTRL, KMOD_RCTRL), Key(SDL_KEYUP, SDLK_RCTRL)},
       {"down 11 4 0", "down a3 4 0", "up 11 0", "up a3 0"}},
      {"left alt", {Key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT)}, {"down 12 2 0", "down a4 2 0"}},
      {"right alt", {Key(SDL_KEYUP, SDLK_RALT)}, {"up 12 0", "up a5 0"}},
      {"either shift is only shift",
       {Key(SDL_KEYDOWN, SDLK_RSHIFT, KMOD_RSHIFT)},
       {"down 10 1 0"}},
      {"keys that type control characters",
       {Key(SDL_KEYDOWN, SDLK_BACKSPACE), Key(SDL_KEYDOWN, SDLK_RETURN),
        Key(SDL_KEYUP, SDLK_ESCAPE)},
       {"down 8 0 0", "char 8", "down d 0 0", "char d", "up 1b 0"}},
      {"punctuation", {Key(SDL_KEYDOWN, SDLK_SEMICOLON)}, {"down ba 0 0"}},
      {"a key without a code", {Key(SDL_KEYDOWN, SDLK_AUDIOPLAY)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No key case is a quit request.
    EXPECT_FALSE(Pump(c.events));
    EXPECT_EQ(g_calls, c.calls);
  }
}

TEST_F(WindowProcTest, AltEnterTogglesFullScreenWhileTheOptionAllowsIt) {
  const SDL_Event alt_enter = Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  // Alt+Enter pressed is passed on as a key and also toggles full screen once.
  Pump({alt_enter});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down d 2 0", "fullscreen"}));
  // A repeated Alt+Enter (repeat flag 1) does not toggle again.
  Pump({Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT, 1)});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down d 2 1"}));
  // Turning the option off leaves Alt+Enter an ordinary key.
  g_MainWindow.alt_enter_switch = false;
  Pump({alt_enter});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down d 2 0"}));
}

TEST_F(WindowProcTest, TextArrivesAsCodePoints) {
  // Each UTF-8 character, whatever its byte length, arrives as one character call carrying its
  // code point.
  Pump({Text("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\x9D")});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"char 61", "char e9", "char 20ac", "char 1f41d"}));
}

// The mouse is captured with the first button held and released only when
// every button is up again.
TEST_F(WindowProcTest, MouseButtonsMotionAndWheel) {
  // A motion at 0,0 goes first; the next Pump clears whatever it recorded.
  Pump({Plain(SDL_MOUSEMOTION)});
  SDL_Event motion = Plain(SDL_MOUSEMOTION);
  motion.motion.x = 12;
  motion.motion.y = 34;
  Pump({motion});
  EXPECT_EQ(g_MainWindow.mouse_x, 12);
  EXPECT_EQ(g_MainWindow.mouse_y, 34);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"move 12 34"}));
  g_calls.clear();

  Pump({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2),
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 3, 4)});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"press 1 1 2", "press 2 3 4"}));
  // Each held button counts once toward the capture.
  EXPECT_EQ(g_MainWindow.capture_count, 2);

  SDL_SetModState(KMOD_LSHIFT);
  // Shift is held while the wheel turns, so the modifier word (printed in hex) is the same for
  // both calls; a flipped wheel negates its delta (2 gives -2), and a zero delta makes no call.
  Pump({Wheel(1, SDL_MOUSEWHEEL_NORMAL, 5, 6), Wheel(2, SDL_MOUSEWHEEL_FLIPPED, 5, 6),
        Wheel(0, SDL_MOUSEWHEEL_NORMAL, 5, 6)});
  SDL_SetModState(KMOD_NONE);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"wheel 1 19 5 6", "wheel -2 19 5 6"}));

  Pump({Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 7, 8)});
  // Releasing one of the two held buttons leaves the capture count at 1.
  EXPECT_EQ(g_MainWindow.capture_count, 1);
  // Releasing the middle button, which was never pressed, is still reported but does not take the
  // count below 0; the X1 press produces no call and holds nothing.
  Pump({Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 9, 10),
        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 11, 12),
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 0, 0)});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"release 2 9 10", "release 3 11 12"}));
  EXPECT_EQ(g_MainWindow.capture_count, 0);
  EXPECT_EQ(g_MainWindow.buttons_held, 0u);
}

TEST_F(WindowProcTest, FocusClearsTheHeldInputAndDeactivationPauses) {
  // Losing focus clears keyboard and mouse (device 0) and then pauses.
  Pump({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
  EXPECT_FALSE(g_MainWindow.has_focus);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"clear keyboard", "clear mouse 0", "pause"}));
  // Gaining focus clears the same input but does not pause.
  Pump({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
  EXPECT_TRUE(g_MainWindow.has_focus);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"clear keyboard", "clear mouse 0"}));
}

// A new size starts a ten-tick countdown; sizes that come while it runs do
// not restart it; an empty side makes the pending size unset.
TEST_F(WindowProcTest, ResizesCountDownBeforeTheyApply) {
  // The first size starts the countdown at 10 and becomes the pending size.
  Pump({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 360)});
  EXPECT_TRUE(g_MainWindow.size_changed);
  EXPECT_EQ(g_MainWindow.resize_countdown, 10);
  EXPECT_EQ(g_MainWindow.pending_width, 640);
  EXPECT_EQ(g_MainWindow.pending_height, 360);
  // While the countdown runs, a new size updates the client size but leaves the pending size at
  // 640.
  Pump({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600)});
  EXPECT_EQ(g_MainWindow.client_width, 800);
  EXPECT_EQ(g_MainWindow.pending_width, 640);

  // Zeroing the countdown by hand lets the next size start a new one; a zero width then sets both
  // pending sides to -1.
  g_MainWindow.resize_countdown = 0;
  Pump({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 600)});
  EXPECT_EQ(g_MainWindow.pending_width, -1);
  EXPECT_EQ(g_MainWindow.pending_height, -1);
}

// Full screen's sizes, and the windowed size coming back after it, are the
// display's own: they start no resize. The next size is the player's.
// SDL's driver reports each switch's size itself.
TEST_F(WindowProcTest, SizesOfFullScreenAndTheWayBackStartNoResize) {
  ASSERT_EQ(SDL_SetWindowFullscreen(g_MainWindow.handle, SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
  // In full screen a size event neither starts the countdown nor changes the client width from
  // 320.
  Pump({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768)});
  EXPECT_EQ(g_MainWindow.resize_countdown, 0);
  EXPECT_EQ(g_MainWindow.client_width, 320);
  EXPECT_TRUE(g_MainWindow.fullscreen);

  ASSERT_EQ(SDL_SetWindowFullscreen(g_MainWindow.handle, 0), 0);
  // An empty pump still takes the events SDL queued for leaving full screen, and they start no
  // countdown either.
  Pump({});
  EXPECT_EQ(g_MainWindow.resize_countdown, 0);
  EXPECT_FALSE(g_MainWindow.fullscreen);

  // The first size after returning to the window starts the countdown again.
  Pump({WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300)});
  EXPECT_EQ(g_MainWindow.resize_countdown, 10);
  EXPECT_EQ(g_MainWindow.pending_width, 400);
}

// The request is queued behind the events of the pass that closed the
// window, so the next pass of the pump takes it.
TEST_F(WindowProcTest, ClosingTheWindowAsksToQuit) {
  Pump({WindowEvent(SDL_WINDOWEVENT_CLOSE)});
  // The close event's own pass does not report the quit; the next pass does, and the one after it
  // does not.
  EXPECT_TRUE(Window_PumpMessages());
  EXPECT_FALSE(Window_PumpMessages());
  // A posted quit is also taken by the next pump.
  Window_PostQuit();
  EXPECT_TRUE(Window_PumpMessages());
}

TEST_F(WindowProcTest, ControllerChangesAreReported) {
  // Adding and removing a joystick each report one device change.
  Pump({Plain(SDL_JOYDEVICEADDED), Plain(SDL_JOYDEVICEREMOVED)});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"devices", "devices"}));
}

// The dummy driver shows nothing, so no box may wait for a click.
TEST_F(WindowProcTest, NoMessageBoxWithoutADisplay) {
  EXPECT_FALSE(Window_CanShowMessageBox());
  EXPECT_FALSE(Window_ShowMessageBox("text", "caption"));
  // With no box possible the error dialog gives -1.
  EXPECT_EQ(Window_ShowErrorDialog("text", true), -1);
}
