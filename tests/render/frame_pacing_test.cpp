// Frame pacing on a fake clock and a fake output: sleeping up to shortly
// before the deadline and waiting for the vertical blank, late frames,
// the fallback to sleep timing when waits prove unreliable, its end on a
// monitor change, and presents that are suppressed or paced only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gpu/recording/gpu_forwarding_device.h"
#include "runner/render/frame.h"
#include "tests/render/render_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

struct FakeDisplay {
  int64_t now = 1000000;
  std::vector<int64_t> sleeps;
  int32_t output = 0;  // -1: no containing output
  int64_t wait_duration = 15000;
  int32_t wait_result = GPU_OK;
  int32_t waits = 0;
  std::vector<int32_t> presents;  // sync intervals
};
FakeDisplay g_fake;

int64_t FakeNow() { return g_fake.now; }
void FakeSleep(int64_t micros) {
  g_fake.sleeps.push_back(micros);
  g_fake.now += micros;
}

// A 60 Hz output whose vertical-blank waits take what the test says.
class FakeOutputDevice final : public GpuForwardingDevice {
 public:
  explicit FakeOutputDevice(IGpuDevice* inner) : GpuForwardingDevice(inner) {}
  int32_t GetContainingOutput(GpuSwapChain*, int32_t* output) override {
    *output = g_fake.output;
    return g_fake.output >= 0 ? GPU_OK : GPU_ERROR_UNSUPPORTED;
  }
  int32_t WaitForVBlank(int32_t) override {
    ++g_fake.waits;
    g_fake.now += g_fake.wait_duration;
    return g_fake.wait_result;
  }
  int32_t GetOutputDesc(int32_t, GpuOutputDesc* desc) override {
    *desc = {0, 0, 1920, 1080, 60, 1, 32};
    return GPU_OK;
  }
  int32_t Present(GpuSwapChain* chain, int32_t sync) override {
    g_fake.presents.push_back(sync);
    return GpuForwardingDevice::Present(chain, sync);
  }
};

class FramePacingTest : public render_test::BackEndTest {
 protected:
  void SetUp() override {
    g_fake = FakeDisplay();
    render_test::Wrapper() = [](IGpuDevice* inner) { return new FakeOutputDevice(inner); };
    Start(0);
    g_FrameClock = {FakeNow, FakeSleep};
    g_DisplayTiming.game_speed = 60;
    g_DisplayTiming.vsync_interval = 1;
  }

  bool Frame(bool present = true) {
    g_fake.sleeps.clear();
    return GR_D3D_BeginFrame() && GR_D3D_PresentFrame(present);
  }

  size_t Count(const std::string& text, const std::string& line) {
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
      ++count;
    }
    return count;
  }
};

TEST_F(FramePacingTest, OnTimeSleepsThenWaitsForTheBlank) {
  ASSERT_TRUE(Frame());
  // 16666 budget less 0.9 of the 16666.7 period.
  ASSERT_EQ(1u, g_fake.sleeps.size());
  EXPECT_EQ(1666, g_fake.sleeps[0]);
  EXPECT_EQ(1, g_fake.waits);
  EXPECT_EQ(std::vector<int32_t>{1}, g_fake.presents);
  EXPECT_EQ(1666 + 15000, g_DisplayTiming.wait_time);
  EXPECT_FALSE(g_DisplayTiming.sleep_fallback);
}

TEST_F(FramePacingTest, LateFramesNeitherSleepNorWait) {
  ASSERT_TRUE(Frame());
  g_fake.now += 20000;  // the frame took longer than its budget
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(g_fake.sleeps.empty());
  EXPECT_EQ(1, g_fake.waits);
  EXPECT_EQ(1, g_fake.presents.back());
  // Without vertical-blank pacing every frame is late and shown at once.
  g_DisplayTiming.vsync_interval = 0;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(1, g_fake.waits);
  EXPECT_EQ(0, g_fake.presents.back());
}

TEST_F(FramePacingTest, TenUnreliableWaitsSwitchToSleepTiming) {
  struct Row {
    const char* name;
    int64_t duration;
    int32_t result;
  };
  const Row rows[] = {{"longer than 1.1 periods", 20000, GPU_OK},
                      {"returning at once", 0, GPU_OK},
                      {"failing", 15000, GPU_ERROR_UNSUPPORTED}};
  Frame();  // the first present finds the window's monitor, which starts afresh
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_DisplayTiming.sleep_fallback = false;
    g_DisplayTiming.write_index = g_DisplayTiming.oldest_index = g_DisplayTiming.late_count = 0;
    g_fake.waits = 0;
    g_fake.wait_duration = row.duration;
    g_fake.wait_result = row.result;
    test_support::RecordingConsole debug(DebugOutputConsole);
    for (int32_t frame = 0; frame < 40 && !g_DisplayTiming.sleep_fallback; ++frame) Frame();
    EXPECT_TRUE(g_DisplayTiming.sleep_fallback);
    EXPECT_EQ(10, g_fake.waits);
    for (int32_t frame = 0; frame < 5; ++frame) Frame();
    EXPECT_EQ(10, g_fake.waits);
    EXPECT_EQ(0, g_fake.presents.back());  // vsync off in the flags
    EXPECT_EQ(1u, Count(debug.text,
                        "Vsync wait times out of bounds - reverting to sleep based timing\n"));
  }
}

TEST_F(FramePacingTest, OnlyTheMostRecent59WaitsCount) {
  Frame();
  test_support::RecordingConsole debug(DebugOutputConsole);
  g_fake.wait_duration = 0;
  for (int32_t frame = 0; frame < 9; ++frame) Frame();
  g_fake.wait_duration = 15000;
  for (int32_t frame = 0; frame < 50; ++frame) Frame();
  // The first unreliable wait has left the window as this one arrives.
  g_fake.wait_duration = 0;
  Frame();
  EXPECT_FALSE(g_DisplayTiming.sleep_fallback);
  EXPECT_EQ(9, g_DisplayTiming.late_count);
  EXPECT_EQ(std::string::npos, debug.text.find("Vsync wait"));
  Frame();
  Frame();
  EXPECT_EQ(9, g_DisplayTiming.late_count);
}

TEST_F(FramePacingTest, NoOutputFallsBackAndAMonitorChangeTriesAgain) {
  test_support::RecordingConsole debug(DebugOutputConsole);
  g_fake.output = -1;
  Frame();
  EXPECT_TRUE(g_DisplayTiming.sleep_fallback);
  EXPECT_EQ(1u, Count(debug.text, "Vsync timing not supported in this output configuration - "
                                  "reverting to sleep-based timing\n"));
  Frame();
  EXPECT_EQ(0, g_fake.waits);
  // The window reaches an output again: another monitor than the last.
  g_fake.output = 1;
  Frame();
  EXPECT_FALSE(g_DisplayTiming.sleep_fallback);
  EXPECT_EQ(1, g_DisplayTiming.monitor);
  Frame();
  EXPECT_EQ(1, g_fake.waits);
}

TEST_F(FramePacingTest, PendingResetAndUnshownFrames) {
  g_DisplayTiming.reset_countdown = 1;
  ASSERT_TRUE(Frame());
  EXPECT_TRUE(g_fake.presents.empty());
  EXPECT_EQ(0, g_fake.waits);
  EXPECT_EQ(0, g_DisplayTiming.wait_time);

  g_DisplayTiming.reset_countdown = 0;
  g_DisplayTiming.present_time = 99;
  ASSERT_TRUE(Frame(false));
  EXPECT_TRUE(g_fake.presents.empty());
  EXPECT_EQ(1, g_fake.waits);  // paced all the same
  EXPECT_EQ(0, g_DisplayTiming.present_time);
}

}  // namespace
