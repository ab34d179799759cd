// The desktop's modes through RandR, on a private Xvfb server (one output
// whose one mode is the screen's, 1280 x 720 at depth 24, no refresh rate);
// and a session without RandR.
#include "platform/window/display_modes.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>

#include "platform/window/window.h"
#include "tests/platform/xvfb_server.h"

namespace {

struct Size {
  unsigned width;
  unsigned height;
  bool operator==(const Size&) const = default;
};

class DisplayModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_.display().empty()) {
      if (test_support::DisplayRequired()) {
        FAIL() << "Xvfb could not be started and RUNNER_REQUIRE_DISPLAY=1";
      }
      GTEST_SKIP() << "Xvfb could not be started; no display server";
    }
    setenv("DISPLAY", server_.display().c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ASSERT_TRUE(Window_StartVideo(false)) << Window_LastError();
    ASSERT_TRUE(Window_Create(320, 200, 0)) << Window_LastError();
    x_ = XOpenDisplay(server_.display().c_str());
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    Window_RestoreDisplayMode();
    if (x_ != nullptr) XCloseDisplay(x_);
    Window_Destroy();
    SDL_Quit();
  }

  // The screen's size as the server has it now.
  Size Screen() const {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(x_, DefaultRootWindow(x_), &root, &x, &y, &width, &height, &border, &depth);
    return {width, height};
  }

  // Lists a mode with the timings of the given refresh rate on the output.
  void AddMode(unsigned width, unsigned height, int rate) {
    const Window root = DefaultRootWindow(x_);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x_, root);
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->noutput, 1);
    char name[32];
    std::snprintf(name, sizeof name, "%ux%u@%d", width, height, rate);
    XRRModeInfo mode;
    std::memset(&mode, 0, sizeof mode);
    mode.width = width;
    mode.height = height;
    mode.hTotal = width + 256;
    mode.vTotal = height + 28;
    mode.dotClock = static_cast<unsigned long>(mode.hTotal) * mode.vTotal * unsigned(rate);
    mode.name = name;
    mode.nameLength = unsigned(std::strlen(name));
    const RRMode id = XRRCreateMode(x_, root, &mode);
    XRRAddOutputMode(x_, resources->outputs[0], id);
    XSync(x_, False);
    XRRFreeScreenResources(resources);
  }

  test_support::XvfbServer server_;
  Display* x_ = nullptr;
};

constexpr Size kDesktop = {1280, 720};

// Values of 0 keep the output's present ones; a rate, a depth or a size the
// output does not list is refused and nothing changes.
TEST_F(DisplayModesTest, TheShownModeIsAcceptedAndOthersRefused) {
  struct Case {
    WindowDisplayMode wanted;
    bool accepted;
  };
  const Case cases[] = {
      {{1280, 720, 32, 0}, true},  {{1280, 720, 0, 0}, true},  {{0, 0, 0, 0}, true},
      {{0, 0, 32, 0}, true},       {{0, 0, 16, 0}, false},     {{1234, 567, 0, 0}, false},
      {{1280, 0, 0, 0}, true},     {{0, 720, 0, 60}, false},   {{1280, 720, 75, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wanted.width << "x" << c.wanted.height << " "
                                    << c.wanted.bits << " bits " << c.wanted.frequency << " Hz");
    EXPECT_EQ(Window_HasDisplayMode(c.wanted), c.accepted);
    EXPECT_EQ(Window_SetDisplayMode(c.wanted), c.accepted);
    EXPECT_EQ(Screen(), kDesktop);
  }
}

TEST_F(DisplayModesTest, ASwitchIsPutBackOnce) {
  AddMode(800, 600, 60);
  AddMode(800, 600, 75);
  EXPECT_TRUE(Window_HasDisplayMode({800, 600, 0, 75}));
  EXPECT_FALSE(Window_HasDisplayMode({800, 600, 0, 85}));
  EXPECT_EQ(Screen(), kDesktop);

  ASSERT_TRUE(Window_SetDisplayMode({800, 600, 32, 60}));
  EXPECT_EQ(Screen(), (Size{800, 600}));
  // A rate alone keeps the size.
  ASSERT_TRUE(Window_SetDisplayMode({0, 0, 0, 75}));
  EXPECT_EQ(Screen(), (Size{800, 600}));
  EXPECT_FALSE(Window_SetDisplayMode({0, 0, 0, 85}));
  // The desktop's mode as the runner asks it follows the change.
  WindowDisplayMode shown = {};
  ASSERT_TRUE(Window_GetDesktopMode(&shown));
  EXPECT_EQ(shown.width, 800);
  EXPECT_EQ(shown.height, 600);
  EXPECT_EQ(shown.frequency, 75);
  EXPECT_EQ(shown.bits, 32);

  // Put back after the window and SDL's video are gone, as at exit.
  Window_Destroy();
  Window_RestoreDisplayMode();
  EXPECT_EQ(Screen(), kDesktop);
  EXPECT_FALSE(Window_GetChangedMode(&shown));
  Window_RestoreDisplayMode();
  EXPECT_EQ(Screen(), kDesktop);
}

// SDL's dummy driver has no X server behind it.
TEST(DisplayModesWithoutRandRTest, NothingIsListedOrChanged) {
  ASSERT_TRUE(Window_StartVideo(true));
  ASSERT_TRUE(Window_Create(320, 200, 0));
  WindowDisplayMode desktop;
  ASSERT_TRUE(Window_GetDesktopMode(&desktop));
  EXPECT_FALSE(Window_HasDisplayMode(desktop));
  EXPECT_FALSE(Window_SetDisplayMode(desktop));
  Window_RestoreDisplayMode();
  Window_Destroy();
  SDL_Quit();
}

}  // namespace
