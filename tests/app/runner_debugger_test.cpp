// The debugger's reads through the running runner: a debugger attached
// from the first room's Begin Step asks for the game data and for the
// logger instance; the main loop's service of the link answers both.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/data/link_record.h"
#include "runner/debugger/debug_link.h"
#include "runner/instances/event_dispatch.h"
#include "runner/instances/instance.h"
#include "runner/rooms/frame_stages.h"
#include "runner/rooms/room_commands.h"
#include "tests/rooms/room_game_fixture.h"
#include "tests/support/fake_debug_server.h"
#include "tests/support/whole_runner_test.h"

namespace {

using namespace room_game;
using test_support::Bytes;
using test_support::WordAt;
using test_support::Words;

// The Begin Step hook is a plain function, so it shares its state with the test body through these
// globals; SetUp resets them before every test.
test_support::FakeServerLog g_log;
test_support::FakeDebugServer* g_server = nullptr;
std::vector<Bytes> g_replies;
int32_t g_steps = 0;

// A packet is four header words (kind, header size, 0, command) followed by one word per argument.
Bytes Packet(uint32_t command, std::initializer_list<uint32_t> arguments = {}) {
  Bytes bytes = Words({DEBUG_PACKET_KIND, DEBUG_PACKET_HEADER_SIZE, 0, command});
  const Bytes rest = Words(arguments);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

// Only the first room's logger counts steps. Step 1 sets the position that the reply must carry,
// attaches the server and queues the login, command 2 and command 7 for this logger. By step 3 the
// main loop's link service has answered, so the sent packets are copied and the game is ended,
// which lets Run return.
void OnBeginStep(CInstance* self) {
  if (self->id != kFirstLogger) return;
  ++g_steps;
  if (g_steps == 1) {
    self->SetPosition(12.5f, 40.0f);
    g_server = new test_support::FakeDebugServer(&g_log);
    ASSERT_TRUE(Debug_AttachServer(g_server));
    g_server->incoming.push_back(test_support::LoginWords());
    g_server->incoming.push_back(Packet(2));
    g_server->incoming.push_back(Packet(7, {1, uint32_t(kFirstLogger)}));
  } else if (g_steps == 3) {
    g_replies = g_server->socket.sent;
    Command_GameEnd();
  }
}

class RunnerDebuggerTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_replies.clear();
    g_steps = 0;
    g_server = nullptr;
    g_log.destroyed = false;
    g_calls.clear();
    for (auto& hook : g_hooks) hook = nullptr;
    g_hooks[kBeginStep] = OnBeginStep;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(Link);
  }
  // The debug link is reset before the base teardown, so no server stays attached to the next
  // test.
  void TearDown() override {
    Debug_Reset();
    WholeRunnerTest::TearDown();
  }
};

}  // namespace

TEST_F(RunnerDebuggerTest, TheLinkAnswersGameDataAndAnInstanceOfTheRunningGame) {
  ASSERT_EQ(Run(WriteGameFile("rooms.win", Image(Rooms()))), 0);
  // The login's answer, then one reply each.
  ASSERT_EQ(g_replies.size(), 3u);
  // Word 8 echoes command 2 and word 4 holds the reply's whole length in bytes.
  const Bytes& data = g_replies[1];
  EXPECT_EQ(WordAt(data, 8), 2u);
  EXPECT_EQ(WordAt(data, 4), data.size());
  // The rooms' names are in the room-code section.
  const std::string text(data.begin(), data.end());
  EXPECT_NE(text.find(std::string("rm_first\0", 9)), std::string::npos);
  EXPECT_NE(text.find(std::string("rm_second\0", 10)), std::string::npos);

  // The first words echo command 7 and its arguments. Then come the id, the object kLogger and, at
  // byte 32, the x of 12.5 that step 1 set.
  const Bytes& instance = g_replies[2];
  EXPECT_EQ(WordAt(instance, 4), instance.size());
  EXPECT_EQ(WordAt(instance, 8), 7u);
  EXPECT_EQ(WordAt(instance, 12), 1u);
  EXPECT_EQ(WordAt(instance, 16), uint32_t(kFirstLogger));
  EXPECT_EQ(WordAt(instance, 20), 1u);
  EXPECT_EQ(WordAt(instance, 24), uint32_t(kFirstLogger));
  EXPECT_EQ(WordAt(instance, 28), uint32_t(kLogger));
  float x = 0;
  std::memcpy(&x, instance.data() + 32, 4);
  EXPECT_EQ(x, 12.5f);
}
