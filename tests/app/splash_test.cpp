// The start-up image: its span in the window, and the start-up's frames
// with and without "splash.png" beside the game (the loop's clock counts
// the pauses).
#include "runner/app/splash.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using test_support::LoopClock;

// Splash_Span gives the image's edges as fractions of the window, keeping its aspect. For
// 1920×1080 and 1024×768, the image fills the height, so its width is 1080 × 4/3 = 1440, which is
// 0.75 of the window; that leaves 0.125 on each side. For 1000×1000 and 1000×500, the width is
// full and the height 0.5 is centred from 0.25 to 0.75. A zero window or image height gives the
// full span.
TEST(SplashSpanTest, TheImageKeepsItsAspect) {
  const struct Case {
    int32_t window_width, window_height, image_width, image_height;
    SplashSpan span;
  } cases[] = {
      {1920, 1080, 1024, 768, {0.125f, 0.875f, 0.0f, 1.0f}},
      {1000, 1000, 1000, 500, {0.0f, 1.0f, 0.25f, 0.75f}},
      {640, 480, 320, 240, {0.0f, 1.0f, 0.0f, 1.0f}},
      {640, 0, 320, 240, {0.0f, 1.0f, 0.0f, 1.0f}},
      {640, 480, 320, 0, {0.0f, 1.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    const SplashSpan s =
        Splash_Span(c.window_width, c.window_height, c.image_width, c.image_height);
    EXPECT_FLOAT_EQ(s.left, c.span.left) << c.window_width << "x" << c.window_height;
    EXPECT_FLOAT_EQ(s.right, c.span.right) << c.window_width << "x" << c.window_height;
    EXPECT_FLOAT_EQ(s.top, c.span.top) << c.window_width << "x" << c.window_height;
    EXPECT_FLOAT_EQ(s.bottom, c.span.bottom) << c.window_width << "x" << c.window_height;
  }
}

// The game has a single empty room in a 320×200 window, so only the start-up is timed.
class SplashRunTest : public test_support::WholeRunnerTest {
 protected:
  std::string WriteGame() {
    datafile::DataFileWriter writer;
    datafile::Header header;
    header.window_width = 320;
    header.window_height = 200;
    header.room_order = {0};
    writer.Gen8(header);
    writer.Optn(datafile::Options{});
    writer.Strg();
    datafile::RoomRecord room;
    room.name = "rm_only";
    writer.Room({room});
    return WriteGameFile("game.win", writer.Finish());
  }

  // The clock's time at each sleep up to the sixth, when the run ends.
  std::vector<int64_t> SleepTimes(const std::string& game) {
    // Static so the captureless on_sleep lambda can reach it. It is cleared for each run.
    static std::vector<int64_t> times;
    times.clear();
    LoopClock::on_sleep = [](int32_t sleep) {
      times.push_back(LoopClock::now);
      // Posting quit at the sixth sleep ends the run after a known number of pauses.
      if (sleep == 6) Window_PostQuit();
    };
    EXPECT_EQ(Run({"hexbees", "-game", game, "-output", out}), 0);
    return times;
  }
};

TEST_F(SplashRunTest, WithoutTheImageTheStartDoesNotWait) {
  const std::vector<int64_t> times = SleepTimes(WriteGame());
  ASSERT_FALSE(times.empty());
  EXPECT_LT(times[0], 500000);
}

TEST_F(SplashRunTest, TheImageWaitsAfterEachFrameButTheFirst) {
  // A 4×3 8-bit RGB image with 4 × 3 × 3 = 36 bytes of white pixels, written beside the game as
  // splash.png.
  test_support::PngImage png{4, 3, test_support::kPngRgb, 8, {}, {}, {}};
  png.rows.assign(4 * 3 * 3, 0xFF);
  const test_support::Bytes bytes = test_support::MakePng(png);
  std::ofstream((folder.path() / "splash.png").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const std::vector<int64_t> times = SleepTimes(WriteGame());
  ASSERT_GE(times.size(), 5u);
  // With the image, the first four sleeps fall at 501000, 1002000, 1503000 and 2004000 µs of loop
  // clock. After that the waiting stops, so the fifth sleep comes less than 500000 µs after the
  // fourth.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(times[size_t(i)], (i + 1) * 501000) << i;
  EXPECT_LT(times[4] - times[3], 500000);
}

}  // namespace
