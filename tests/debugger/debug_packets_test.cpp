// Debugger packets through a fake server: the login, which blocks are
// packets, read requests and batches framed into one reply whose size word
// covers it all, the debug-information reply without a command word,
// unknown commands, and the loss of the debugger.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runner/base/memory_manager.h"
#include "runner/base/profiler.h"
#include "runner/core/script/debugger_state.h"
#include "runner/data/debug_file.h"
#include "runner/debugger/debug_breakpoints.h"
#include "runner/debugger/debug_link.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "runner/world/rooms/run_state.h"
#include "tests/support/collected_test.h"
#include "tests/support/fake_debug_server.h"

namespace {

using namespace test_support;

// Fixture whose SetUp logs a fake server in, so each test starts connected with nothing yet
// recorded as sent. The server is handed log_, a member, so what it records stays readable from
// the tests.
class DebugPacketsTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    server_ = new FakeDebugServer(&log_);
    ASSERT_TRUE(Debug_AttachServer(server_));
    server_->incoming.push_back(LoginWords());
    // One pass of the link reads the queued login, and the assert below stops the test there if
    // the login was not taken.
    Debug_Update();
    ASSERT_TRUE(Debug_IsConnected());
    server_->socket.sent.clear();
  }
  void TearDown() override {
    DebugFile_Free();
    // Resetting g_DebugFile after freeing it keeps a companion image set by one test out of the
    // next.
    g_DebugFile = DebugFile{};
    CollectedTest::TearDown();
  }
  // The replies one pass sends for the packet.
  std::vector<Bytes> Exchange(const Bytes& packet) {
    // Queues one block and runs a single pass, returning every reply that pass sent; clearing
    // first keeps earlier replies out.
    server_->socket.sent.clear();
    server_->incoming.push_back(packet);
    Debug_Update();
    return server_->socket.sent;
  }
  FakeServerLog log_;
  FakeDebugServer* server_ = nullptr;
};

class DebugLoginTest : public CollectedTest {};

// A refused login sends nothing, yet the same server then accepts the correct words on the next
// pass.
TEST_F(DebugLoginTest, OnlyTheDebuggersThreeWordsLogIn) {
  FakeServerLog log;
  auto* server = new FakeDebugServer(&log);
  ASSERT_TRUE(Debug_AttachServer(server));
  RecordingConsole debug(DebugOutputConsole);
  // Same packet kind and second request word as a login, but a third word of 2, which the link
  // refuses.
  server->incoming.push_back(Words({DEBUG_PACKET_KIND, DEBUG_LOGIN_REQUEST[1], 2}));
  Debug_Update();
  EXPECT_FALSE(Debug_IsConnected());
  EXPECT_EQ(debug.text, "ERROR: login failed\n");
  EXPECT_TRUE(server->socket.sent.empty());

  server->incoming.push_back(LoginWords());
  Debug_Update();
  EXPECT_TRUE(Debug_IsConnected());
  ASSERT_EQ(server->socket.sent.size(), 1u);
  // A taken login is answered by exactly the three answer words, 12 bytes in one send.
  EXPECT_EQ(server->socket.sent[0],
            Words({DEBUG_LOGIN_ANSWER[0], DEBUG_LOGIN_ANSWER[1], DEBUG_LOGIN_ANSWER[2]}));
}

TEST_F(DebugPacketsTest, BatchReplyHasOneHeaderWhoseSizeCoversEveryBody) {
  RecordingConsole debug(DebugOutputConsole);
  // Command 19 with a count of 3 and sub-commands 0, 99 and 23; the second word, 44, is the same
  // in every request here.
  const auto replies = Exchange(Words({DEBUG_PACKET_KIND, 44, 0, 19, 3, 0, 99, 23}));
  ASSERT_EQ(replies.size(), 1u);
  const Bytes& reply = replies[0];
  // One header for the whole batch: kind and size, then the command, the count and the three
  // sub-command words, seven words or 28 bytes, so the size word reads 28.
  EXPECT_EQ(reply, Words({DEBUG_PACKET_KIND, 28, 19, 3, 0, 99, 23}));
  EXPECT_EQ(WordAt(reply, 4), reply.size());
  // The unknown 99 is logged yet still echoed in its place in the reply.
  EXPECT_NE(debug.text.find("Debug_ReadCommand: unknown command 99\n"), std::string::npos);

  // A count the packet cannot hold is cut to the sub-commands it carries.
  const auto cut = Exchange(Words({DEBUG_PACKET_KIND, 44, 0, 19, 1000000, 23, 98}));
  ASSERT_EQ(cut.size(), 1u);
  // Only 23 and 98 follow the count, so it becomes 2 and the reply is six words, 24 bytes.
  EXPECT_EQ(cut[0], Words({DEBUG_PACKET_KIND, 24, 19, 2, 23, 98}));
  const auto negative = Exchange(Words({DEBUG_PACKET_KIND, 44, 0, 19, uint32_t(-5)}));
  ASSERT_EQ(negative.size(), 1u);
  // With nothing after the count, -5 becomes 0 and the reply is four words, 16 bytes.
  EXPECT_EQ(negative[0], Words({DEBUG_PACKET_KIND, 16, 19, 0}));
}

TEST_F(DebugPacketsTest, ASingleReadRequestIsFramedWithItsCommand) {
  const auto replies = Exchange(Words({DEBUG_PACKET_KIND, 44, 0, 7, 0}));
  ASSERT_EQ(replies.size(), 1u);
  // A lone read is still framed with its command word: kind, size 16, command 7, then a 0 word.
  EXPECT_EQ(replies[0], Words({DEBUG_PACKET_KIND, 16, 7, 0}));
}

TEST_F(DebugPacketsTest, ImagesWithoutADisplayAreAbsentAndTheirCountIsCutByThePacket) {
  // Three requests announced, two carried: a texture and a surface, neither
  // readable without a display.
  const auto replies = Exchange(Words({DEBUG_PACKET_KIND, 44, 0, 18, 3, 0, 1, 0, 0}));
  ASSERT_EQ(replies.size(), 1u);
  // The four words after the count hold two requests, so the count is cut to 2 and each answers
  // -1; six words make 24 bytes.
  EXPECT_EQ(replies[0], Words({DEBUG_PACKET_KIND, 24, 18, 2, uint32_t(-1), uint32_t(-1)}));
}

TEST_F(DebugPacketsTest, DebugInformationReplyCarriesNoCommandWord) {
  // Without the companion file: a zero word where its bytes would be.
  auto replies = Exchange(Words({DEBUG_PACKET_KIND, 44, 0, 21}));
  ASSERT_EQ(replies.size(), 1u);
  // Kind, size 12 and the zero word, with no command word between header and body.
  EXPECT_EQ(replies[0], Words({DEBUG_PACKET_KIND, 12, 0}));

  // The length is given as 13 because the text holds zero bytes, where construction from a bare C
  // string would stop.
  const std::string file("FORM\x05\x00\x00\x00INST!", 13);
  // Allocated with MM_Alloc so TearDown's DebugFile_Free can release it.
  g_DebugFile.image = static_cast<uint8_t*>(MM_Alloc(file.size()));
  std::memcpy(g_DebugFile.image, file.data(), file.size());
  g_DebugFile.size = file.size();
  RecordingConsole debug(DebugOutputConsole);
  replies = Exchange(Words({DEBUG_PACKET_KIND, 44, 0, 21}));
  ASSERT_EQ(replies.size(), 1u);
  const Bytes& reply = replies[0];
  // An 8-byte header and the 13 file bytes, 21 in all, the size the log line reports.
  ASSERT_EQ(reply.size(), 8 + file.size());
  EXPECT_EQ(WordAt(reply, 0), DEBUG_PACKET_KIND);
  EXPECT_EQ(WordAt(reply, 4), 8 + file.size());
  EXPECT_EQ(std::string(reply.begin() + 8, reply.end()), file);
  EXPECT_EQ(debug.text, "Debug_SendKKDebug: packet size 21\n");
}

// Each block is either passed to the data path, counted in log_.ordinary, or taken as a debugger
// packet and dropped with a log line; neither gets a reply.
TEST_F(DebugPacketsTest, OtherBlocksAndCommandsGetNoReply) {
  RecordingConsole debug(DebugOutputConsole);
  struct Case {
    Bytes block;
    bool ordinary;  // left to the data path
    const char* log;
  };
  // A second word of 43, a wrong first word or a lone kind word is no debugger packet; 12 bytes
  // with the right first two words is one, but too short to carry a command.
  const Case cases[] = {
      {Words({DEBUG_PACKET_KIND, 43, 0, 1}), true, ""},
      {Words({0xC0DEBE11, 44, 0, 1}), true, ""},
      {Words({DEBUG_PACKET_KIND}), true, ""},
      {Words({DEBUG_PACKET_KIND, 44, 0}), false,
       "ProcessDebugPacket: packet of 12 bytes has no command\n"},
      {Words({DEBUG_PACKET_KIND, 44, 0, 0}), false,
       "ProcessDebugPacket called with unknown command 0\n"},
      {Words({DEBUG_PACKET_KIND, 44, 0, 22}), false,
       "ProcessDebugPacket called with unknown command 22\n"},
  };
  for (const Case& c : cases) {
    debug.text.clear();
    // Both records are cleared per case so each check sees only that block.
    log_.ordinary.clear();
    EXPECT_TRUE(Exchange(c.block).empty());
    EXPECT_EQ(log_.ordinary.size(), c.ordinary ? 1u : 0u);
    EXPECT_EQ(debug.text, c.log);
  }
}

// Sets every piece of state the debugger drives, then checks that one lost connection puts each
// back.
TEST_F(DebugPacketsTest, LosingTheDebuggerResumesAndClearsItsState) {
  g_DebuggerHold = true;
  g_MainLoopWaitEnabled = false;
  Profiler_SetEnabled(true);
  g_DebuggerState.step_line = 12;
  // The link puts the saved word back around each pass: the entry names a
  // word that exists.
  static uint32_t word = 0x12345678;
  DebugBreakpoint& entry = g_DebugBreakpoints[4];
  // The word is static so its address stays valid throughout, and savedWord equals its current
  // value, so putting it back changes nothing.
  entry.address = reinterpret_cast<uintptr_t>(&word);
  entry.savedWord = word;
  entry.conditionLength = 8;
  // The condition is allocated so its release can be seen: after the loss the entry's pointer must
  // be null.
  entry.condition = static_cast<uint8_t*>(MM_Alloc(8));

  RecordingConsole debug(DebugOutputConsole);
  // With close_next set, the following pass is expected to lose the debugger.
  server_->close_next = true;
  Debug_Update();
  EXPECT_FALSE(Debug_IsConnected());
  EXPECT_FALSE(g_DebuggerHold);
  EXPECT_TRUE(g_MainLoopWaitEnabled);
  EXPECT_FALSE(g_Profiler.enabled);
  EXPECT_EQ(g_DebuggerState.step_line, -1);
  EXPECT_EQ(entry.address, DEBUG_BREAKPOINT_FREE);
  EXPECT_EQ(entry.condition, nullptr);
  EXPECT_EQ(debug.text, "Debugger disconnected\n");
  // Losing the debugger leaves the server itself in place.
  EXPECT_FALSE(log_.destroyed);
}

}  // namespace
