// The link's service once a frame: nothing at all without a server; with
// one (a fake), the time stamp, announcing, the frame-rate samples, the
// quit once the debugger has gone, the thread that keeps it answering, and
// the bound of the captured console text.
#include "runner/debugger/debug_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runner/base/thread.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/debugger_state.h"
#include "runner/debugger/debug_overlay.h"
#include "runner/render/debug_overlay_bars.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_state.h"
#include "tests/support/collected_test.h"
#include "tests/support/fake_debug_server.h"

namespace {

using namespace test_support;

// Fake clock for the debug link, installed in SetUp and read by Debug_Update to stamp
// lastUpdateTime and time the announcing pings.
int64_t g_time = 0;
int64_t FakeNow() { return g_time; }

// A separate fake clock for the overlay, so measuring a frame does not move the debug link's time.
int64_t g_overlay_time = 0;
int64_t OverlayNow() { return g_overlay_time; }

// The overlay measures one frame of the given length in microseconds.
void MeasureFrame(int64_t micros) {
  // The overlay's clock is swapped in just for this measurement and removed again at the end. For
  // example, 40000 microseconds gives a frame rate of 25 and 20000 gives 50.
  DebugOverlay_SetClock(OverlayNow);
  g_overlay_time = 0;
  DebugOverlay_ResetTimings();
  g_overlay_time = micros;
  DebugOverlay_Tick();
  DebugOverlay_SetClock(nullptr);
}

// Each test starts with the link reading FakeNow at time 1000, and the clock is uninstalled again
// on teardown.
class DebugLinkTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Debug_SetClock(FakeNow);
    g_time = 1000;
  }
  void TearDown() override {
    Debug_SetClock(nullptr);
    CollectedTest::TearDown();
  }
  // The server is created on the heap and the test keeps only a raw pointer. The log it writes to
  // belongs to the fixture, so checks on it still work after the server is destroyed.
  FakeDebugServer* Attach() {
    auto* server = new FakeDebugServer(&log_);
    EXPECT_TRUE(Debug_AttachServer(server));
    return server;
  }
  FakeServerLog log_;
  // For a second server; like log_ it outlives the server, which the
  // reset after the test destroys.
  FakeServerLog second_log_;
};

// Every field is set to a value that an update with a server would change. Even after five seconds
// and a measured frame, none of them changes, and nothing is written to the console.
TEST_F(DebugLinkTest, WithoutAServerUpdateChangesNothing) {
  Debug_InitRemoteInterface();
  ASSERT_EQ(g_DebugLink.server, nullptr);
  DebugLinkState& link = g_DebugLink;
  link.quitRequested = true;
  link.waitForDebugger = true;
  link.pingActive = true;
  MeasureFrame(20000);
  RecordingConsole debug(DebugOutputConsole);
  g_time = 5000000;
  Debug_Update();
  EXPECT_EQ(link.lastUpdateTime, 0);
  EXPECT_EQ(link.lastPingTime, 0);
  EXPECT_TRUE(link.quitRequested);
  EXPECT_TRUE(link.waitForDebugger);
  EXPECT_EQ(link.fpsSampleCount, 0);
  EXPECT_EQ(link.fpsSum, 0.0f);
  EXPECT_EQ(debug.text, "");
}

// A server not bound to loopback is refused and destroyed straight away. Updates then do no pass
// until a loopback server is attached.
TEST_F(DebugLinkTest, OnlyALoopbackServerIsTaken) {
  auto* open = new FakeDebugServer(&log_, "0.0.0.0");
  EXPECT_FALSE(Debug_AttachServer(open));
  EXPECT_TRUE(log_.destroyed);
  EXPECT_EQ(g_DebugLink.server, nullptr);
  Debug_Update();
  EXPECT_EQ(log_.passes, 0);

  EXPECT_TRUE(Debug_AttachServer(new FakeDebugServer(&second_log_)));
  g_time = 7000;
  Debug_Update();
  EXPECT_EQ(second_log_.passes, 1);
  EXPECT_EQ(g_DebugLink.lastUpdateTime, 7000);
}

// Pings go out at 600000 and 1100001. Each of these is more than 500000 past the last ping (first
// 0, then 600000), while 400000 and 1000000 are not.
TEST_F(DebugLinkTest, AnnouncesEveryHalfSecondUntilADebuggerLogsIn) {
  FakeDebugServer* server = Attach();
  server->open_rows = {3};
  DebugLinkState& link = g_DebugLink;
  link.pingActive = true;
  link.pingSocket = 3;
  link.pingHost = "127.0.0.1";
  link.pingPort = 6510;
  for (int64_t now : {400000, 600000, 1000000, 1100001}) {
    g_time = now;
    Debug_Update();
  }
  ASSERT_EQ(log_.datagrams.size(), 2u);
  EXPECT_EQ(log_.datagrams[0].text, "BLS:Ping");
  EXPECT_EQ(log_.datagrams[0].host, "127.0.0.1");
  EXPECT_EQ(log_.datagrams[0].port, 6510);
  EXPECT_EQ(link.lastPingTime, 1100001);

  // The login ends announcing and frees its socket.
  server->incoming.push_back(LoginWords());
  // This time is far past the interval, so the datagram count staying at two shows that the login,
  // not the clock, stopped the announcing.
  g_time = 9000000;
  Debug_Update();
  EXPECT_FALSE(link.pingActive);
  EXPECT_EQ(link.pingSocket, -1);
  EXPECT_EQ(log_.freed, std::vector<int32_t>{3});
  EXPECT_EQ(log_.datagrams.size(), 2u);
}

// 40000 microseconds is 25 frames per second, so two samples sum to 50.
TEST_F(DebugLinkTest, SamplesTheFrameRateWhileRunning) {
  Attach();
  MeasureFrame(40000);
  DebugLinkState& link = g_DebugLink;

  // With the older runtime only the running sum and count are kept, and no sample array is
  // allocated.
  g_GameHeaderFlags.newer_runtime = false;
  Debug_Update();
  Debug_Update();
  EXPECT_EQ(link.fpsSampleCount, 2);
  EXPECT_EQ(link.fpsSum, 50.0f);
  EXPECT_EQ(link.fpsSamples, nullptr);

  link.fpsSampleCount = 0;
  g_GameHeaderFlags.newer_runtime = true;
  // With the newer runtime the array fills to its capacity, and the five extra updates do not
  // raise the count.
  for (int32_t i = 0; i < DEBUG_FPS_SAMPLE_CAPACITY + 5; ++i) Debug_Update();
  EXPECT_EQ(link.fpsSampleCount, DEBUG_FPS_SAMPLE_CAPACITY);
  EXPECT_EQ(link.fpsSampleCapacity, DEBUG_FPS_SAMPLE_CAPACITY);
  EXPECT_EQ(link.fpsSamples[DEBUG_FPS_SAMPLE_CAPACITY - 1], 25.0f);

  // Held by the debugger: no samples.
  link.fpsSampleCount = 0;
  // While the debugger holds the game, updates record no frame-rate sample.
  g_DebuggerHold = true;
  Debug_Update();
  EXPECT_EQ(link.fpsSampleCount, 0);
}

TEST_F(DebugLinkTest, QuitDestroysTheServerOnlyOnceTheDebuggerHasGone) {
  FakeDebugServer* server = Attach();
  // The second packet is the quit command. The server must survive while the logged-in debugger
  // stays connected.
  server->incoming = {LoginWords(), Words({DEBUG_PACKET_KIND, 44, 0, 20})};
  RecordingConsole debug(DebugOutputConsole);
  Debug_Update();
  EXPECT_TRUE(Debug_IsConnected());
  EXPECT_TRUE(g_DebugLink.quitRequested);
  Debug_Update();
  ASSERT_FALSE(log_.destroyed);

  // Closing the connection lets the pending quit destroy the server on the next update and clear
  // quitRequested.
  server->close_next = true;
  Debug_Update();
  EXPECT_TRUE(log_.destroyed);
  EXPECT_EQ(g_DebugLink.server, nullptr);
  EXPECT_FALSE(g_DebugLink.quitRequested);
  EXPECT_NE(debug.text.find("Got Debugger quit command\n"), std::string::npos);
  EXPECT_NE(debug.text.find("Killing debug server\n"), std::string::npos);

  // Stopped for good.
  g_time = 123456;
  // With no server left, the update returns before stamping the time.
  Debug_Update();
  EXPECT_NE(g_DebugLink.lastUpdateTime, 123456);
}

TEST_F(DebugLinkTest, TheThreadServicesTheServerUntilStopped) {
  Attach();
  Debug_StartThread();
  ASSERT_NE(g_DebugLink.thread, nullptr);
  // A second start keeps the running thread.
  ThreadObject* first = g_DebugLink.thread;
  Debug_StartThread();
  EXPECT_EQ(g_DebugLink.thread, first);
  // Polls for up to about ten seconds until the thread has done its first pass.
  for (int32_t i = 0; i < 10000 && log_.passes.load() == 0; ++i) Thread_Sleep(1);
  ASSERT_GT(log_.passes.load(), 0);
  Debug_StopThread();
  EXPECT_EQ(g_DebugLink.thread, nullptr);
  // After the stop, the pass count must not move while the test sleeps 20 ms.
  const int32_t passes = log_.passes.load();
  Thread_Sleep(20);
  EXPECT_EQ(log_.passes.load(), passes);
}

// The buffer starts with 32760 bytes. Adding 7 bytes would make 32767, so that text is refused
// whole; adding 6 makes exactly 32766 and is taken. After that, any further text is refused, and
// empty text leaves the length unchanged.
TEST_F(DebugLinkTest, CapturedTextStopsAt32766Bytes) {
  const std::string most(32760, 'a');
  Debug_CaptureOutput(most.c_str());
  ASSERT_EQ(g_DebugLink.outputCapacity, DEBUG_OUTPUT_CAPACITY);
  struct Case {
    const char* text;
    uint32_t length_after;
  };
  const Case cases[] = {
      {"1234567", 32760},  // 32767: dropped whole
      {"123456", 32766},   // exactly 32766: taken
      {"x", 32766},        // dropped
      {"", 32766},
  };
  for (const Case& c : cases) {
    Debug_CaptureOutput(c.text);
    EXPECT_EQ(g_DebugLink.outputLength, c.length_after) << c.text;
    EXPECT_EQ(std::strlen(g_DebugLink.output), c.length_after) << c.text;
  }
  EXPECT_EQ(std::string(g_DebugLink.output + 32760), "123456");
}

}  // namespace
