// A scripted debugger client over a TCP socket on 127.0.0.1 against the
// link's loopback server: logins refused and taken, packets split and
// merged by the stream, a breakpoint that holds running code while the
// client reads the status and lets it run, batches, unknown commands, and
// quit then close removing the server. Every wait has a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/net_socket.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/vm.h"
#include "runner/debugger/debug_breakpoints.h"
#include "runner/debugger/debug_link.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "tests/support/bytecode_builder.h"
#include "tests/support/collected_test.h"
#include "tests/support/fake_debug_server.h"

namespace {

using namespace test_support;
using Clock = std::chrono::steady_clock;

// Bounds every wait loop, so a link that never answers fails the test after ten seconds instead of
// hanging it.
constexpr auto kDeadline = std::chrono::seconds(10);

// A request: packet kind, header size word, a zero, the command, then each argument as a word.
Bytes Packet(uint32_t command, std::initializer_list<uint32_t> arguments = {}) {
  Bytes bytes = Words({DEBUG_PACKET_KIND, DEBUG_PACKET_HEADER_SIZE, 0, command});
  const Bytes rest = Words(arguments);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

// Takes a by value and appends b, so several packets can go in one send and reach the link merged
// by the stream.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Fixture running the link's real loopback server; client and link share one thread, so every wait
// must keep calling Debug_Update.
class DebugTcpTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    // Port 0 is passed and port_ checked positive afterwards, so the server reports the port it
    // bound.
    DebugServer* server = Debug_CreateLoopbackServer(0, &port_);
    ASSERT_NE(server, nullptr);
    ASSERT_GT(port_, 0);
    ASSERT_TRUE(Debug_AttachServer(server));
  }
  void TearDown() override {
    // Client sockets close before Debug_Reset, and the code objects are freed only after it.
    for (PlatSocket s : clients_) PlatNet_Close(s);
    Debug_Reset();
    codes_.clear();
    CollectedTest::TearDown();
  }

  PlatSocket Connect() {
    const PlatSocket s = PlatNet_Open(PLAT_SOCKET_STREAM);
    PlatNetAddress address;
    address.ip[0] = 127;
    address.ip[3] = 1;
    address.port = port_;
    // A blocking TCP connect completes against the listen backlog before the link accepts, which
    // it can only do on a later Debug_Update; the socket turns non-blocking afterwards so reads
    // can poll.
    EXPECT_EQ(PlatNet_Connect(s, address), 0);
    PlatNet_SetNonBlocking(s, true);
    clients_.push_back(s);
    return s;
  }
  static void Send(PlatSocket s, const Bytes& bytes) {
    // A short send would leave a packet the link waits on forever, so the whole buffer must go in
    // one call.
    ASSERT_EQ(PlatNet_Send(s, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
  }
  // Serves the link until the client holds n bytes (or its peer closed,
  // when n is 0): the bytes, or what arrived by the deadline.
  static Bytes Receive(PlatSocket s, size_t n, bool* closed = nullptr) {
    Bytes got;
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() < end) {
      Debug_Update();
      uint8_t chunk[4096];
      // Asking only for the bytes still missing leaves any later reply in the socket for the next
      // call; with n of 0 it reads until close or deadline.
      const size_t want = n > 0 ? std::min(sizeof chunk, n - got.size()) : sizeof chunk;
      const int32_t r = PlatNet_Recv(s, chunk, int32_t(want));
      if (r > 0) got.insert(got.end(), chunk, chunk + r);
      // A return of 0 is the peer's orderly close; a negative one means nothing yet, so the loop
      // waits briefly for readability before the next pass.
      if (r == 0) {
        if (closed != nullptr) *closed = true;
        break;
      }
      if (n > 0 && got.size() >= n) break;
      if (r < 0) PlatNet_Wait(s, true, false, 5);
    }
    return got;
  }
  // One whole reply: its header gives its size.
  static Bytes Reply(PlatSocket s) {
    // The second header word is the reply's whole size, header included: a 12-byte reply gets 4
    // more bytes after the 8.
    Bytes head = Receive(s, 8);
    if (head.size() < 8) return head;
    const uint32_t size = WordAt(head, 4);
    if (size <= 8) return head;
    return head + Receive(s, size - 8);
  }
  // A few passes of the link with nothing expected back.
  static bool Quiet(PlatSocket s) {
    for (int i = 0; i < 20; ++i) Debug_Update();
    uint8_t byte;
    // After 20 passes a one-byte read must fail with would-block; data would return above 0 and a
    // close 0, so only this means nothing was sent and the socket is still open.
    return PlatNet_Recv(s, &byte, 1) < 0 && PlatNet_LastError() == PLATNET_WOULDBLOCK;
  }
  PlatSocket LoggedIn() {
    const PlatSocket s = Connect();
    Send(s, LoginWords());
    // The login answer is three words, 12 bytes.
    EXPECT_EQ(Receive(s, 12),
              Words({DEBUG_LOGIN_ANSWER[0], DEBUG_LOGIN_ANSWER[1], DEBUG_LOGIN_ANSWER[2]}));
    EXPECT_TRUE(Debug_IsConnected());
    return s;
  }
  CCode* Load(const BytecodeBuilder& b) {
    // bytes_ is a deque, whose push_back leaves earlier elements in place, so each data pointer
    // given to a VMBuffer stays valid while the fixture lives.
    bytes_.push_back(b.Bytes());
    auto* code = new CCode(0);
    code->bytecode = new VMBuffer(int32_t(bytes_.back().size()), 0, 0, bytes_.back().data());
    code->name = "debugged";
    codes_.emplace_back(code);
    return code;
  }

  int32_t port_ = 0;
  std::vector<PlatSocket> clients_;
  std::deque<std::vector<uint8_t>> bytes_;
  std::vector<std::unique_ptr<CCode>> codes_;
};

TEST_F(DebugTcpTest, AWrongLoginIsClosedAndTheRightOneAnswered) {
  RecordingConsole debug(DebugOutputConsole);
  const PlatSocket wrong = Connect();
  // A login block with 7 as its third word is refused: the link closes the socket unanswered, yet
  // still accepts a fresh client afterwards.
  Send(wrong, Words({DEBUG_PACKET_KIND, DEBUG_LOGIN_REQUEST[1], 7}));
  bool closed = false;
  EXPECT_TRUE(Receive(wrong, 0, &closed).empty());
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Debug_IsConnected());
  EXPECT_NE(debug.text.find("ERROR: login failed\n"), std::string::npos);
  LoggedIn();
}

TEST_F(DebugTcpTest, PacketsSplitAndMergedByTheStreamAreAnsweredWhole) {
  const PlatSocket s = LoggedIn();
  g_DebuggerHold = true;  // no frame-rate samples between the reads
  // Command 1 with arguments 4242 and 0, 24 bytes; the split points 10 and 20 fall inside the
  // 16-byte header and inside the arguments.
  const Bytes status = Packet(1, {4242, 0});
  // Split inside its header, then inside its arguments.
  Send(s, Bytes(status.begin(), status.begin() + 10));
  // Nothing is answered while the packet is incomplete.
  EXPECT_TRUE(Quiet(s));
  Send(s, Bytes(status.begin() + 10, status.begin() + 20));
  EXPECT_TRUE(Quiet(s));
  Send(s, Bytes(status.begin() + 20, status.end()));
  Bytes reply = Reply(s);
  ASSERT_GE(reply.size(), 20u);
  EXPECT_EQ(WordAt(reply, 8), 1u);
  // The reply carries command 1 at byte 8 and echoes 4242 at byte 16.
  EXPECT_EQ(WordAt(reply, 16), 4242u);

  // Run, then two reads, an unknown command between them, in one send.
  Send(s, Packet(4) + Packet(1, {1, 0}) + Packet(22) + Packet(19, {2, 1, 2, 0, 15}));
  // Command 4 sends nothing, so the first reply is the status read with its echo 1 at byte 16; the
  // unknown 22 is skipped and the batch 19 comes second.
  reply = Reply(s);
  EXPECT_EQ(WordAt(reply, 12), 0u);  // running
  EXPECT_EQ(WordAt(reply, 16), 1u);
  reply = Reply(s);
  ASSERT_GE(reply.size(), 20u);
  EXPECT_EQ(WordAt(reply, 4), reply.size());
  EXPECT_EQ(WordAt(reply, 8), 19u);
  EXPECT_EQ(WordAt(reply, 12), 2u);
  EXPECT_EQ(WordAt(reply, 24), 2u);  // the status' echo
  EXPECT_EQ(WordAt(reply, reply.size() - 8), 15u);
  // The batch reply ends with the 15 it was sent and the link's picked instance.
  EXPECT_EQ(WordAt(reply, reply.size() - 4), uint32_t(g_DebugLink.pickedInstance));
  EXPECT_TRUE(Quiet(s));  // 22 was not answered

  Send(s, Packet(3));
  EXPECT_TRUE(Quiet(s));
  // Command 3 is not answered and leaves g_DebuggerHold set.
  EXPECT_TRUE(g_DebuggerHold);
}

TEST_F(DebugTcpTest, ABreakpointStopsTheCodeUntilTheClientRunsIt) {
  BytecodeBuilder b;
  b.Word(0x84, VM_TYPE_INT, 0, 7);
  b.Word(0x07, VM_TYPE_INT, VM_TYPE_VARIABLE);
  CCode* code = Load(b);
  // The breakpoint sits four bytes into the bytecode; its 8-byte address and enabled word follow a
  // count of 1.
  const uint64_t at = reinterpret_cast<uintptr_t>(code->bytecode->code) + 4;
  const PlatSocket s = LoggedIn();
  Bytes breakpoint = Packet(9, {1});
  const uint32_t enabled = 1;
  breakpoint.insert(breakpoint.end(), reinterpret_cast<const uint8_t*>(&at),
                    reinterpret_cast<const uint8_t*>(&at) + 8);
  breakpoint.insert(breakpoint.end(), reinterpret_cast<const uint8_t*>(&enabled),
                    reinterpret_cast<const uint8_t*>(&enabled) + 4);
  Send(s, breakpoint);
  // The link reads the socket only when updated, so passes run until it reports the breakpoint.
  const auto end = Clock::now() + kDeadline;
  while (Debug_FindBreakpoint(at) == nullptr && Clock::now() < end) Debug_Update();
  ASSERT_NE(Debug_FindBreakpoint(at), nullptr);

  // Waiting in the socket when the code reaches the break.
  Send(s, Packet(1, {31, 0}) + Packet(4));
  RValue result;
  RValue_SetReal(&result, -1);
  // The status read and the run were sent first because, on one thread, code held at the break can
  // only be let go by a run already waiting in the socket.
  Code_Execute(nullptr, nullptr, code, &result);
  EXPECT_EQ(result.real, 7.0);
  const Bytes reply = Reply(s);
  ASSERT_GE(reply.size(), 20u);
  // The status read while held reports 1; the run then clears g_DebuggerHold and the code finishes
  // with 7.
  EXPECT_EQ(WordAt(reply, 12), 1u);  // paused at the break
  EXPECT_EQ(WordAt(reply, 16), 31u);
  EXPECT_FALSE(g_DebuggerHold);
}

TEST_F(DebugTcpTest, QuitThenCloseRemovesTheServer) {
  const PlatSocket s = LoggedIn();
  RecordingConsole debug(DebugOutputConsole);
  Send(s, Packet(20));
  // Quit gets no reply and does not remove the server by itself; the client's close then does.
  EXPECT_TRUE(Quiet(s));
  EXPECT_NE(g_DebugLink.server, nullptr);
  PlatNet_Close(s);
  clients_.clear();
  const auto end = Clock::now() + kDeadline;
  while (g_DebugLink.server != nullptr && Clock::now() < end) Debug_Update();
  EXPECT_EQ(g_DebugLink.server, nullptr);
  EXPECT_NE(debug.text.find("Killing debug server\n"), std::string::npos);
}

TEST_F(DebugTcpTest, BytesThatAreNoPacketCloseTheSocket) {
  const PlatSocket s = LoggedIn();
  // Over TCP a block whose first word is not the packet kind ends the connection, where the fake
  // server passed such blocks to its data path.
  Send(s, Words({0x12345678, 44, 0, 1}));
  bool closed = false;
  Receive(s, 0, &closed);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Debug_IsConnected());
}

// Debug_PacketLength gives a whole packet's length, 0 while bytes are still missing, and -1 for
// the command 12 block below.
TEST(DebugPacketLength, EachCommandByItsLayout) {
  struct Case {
    Bytes packet;
    bool conditions;
    int32_t length;
  };
  const Bytes status = Packet(1, {1, 0});
  // Command 9 with one breakpoint is 16 + count 4 + address 8 + enabled 4 = 32; with conditions a
  // length word and that many bytes follow, 32 + 4 + 2 = 38, while a length of 3 with only 4 bytes
  // present gives 0. Two packets back to back measure only the first, 24.
  const Case cases[] = {
      {Packet(3), false, 16},
      {Bytes(status.begin(), status.begin() + 12), false, 0},
      {status, false, 24},
      {status + Packet(3), false, 24},
      {Bytes(status.begin(), status.end() - 1), false, 0},
      {Packet(6, {1}), false, 20},
      {Packet(6), false, 0},
      {Packet(9, {1, 0, 0, 1}), false, 32},
      {Packet(9, {1, 0, 0, 1, 3}), true, 0},
      {Packet(9, {1, 0, 0, 1, 2, 0}), true, 38},
      {Packet(13, {2, 0, 0, 0}), false, 0},
      {Packet(13, {1, 0, 0, 0}), false, 32},
      {Packet(17, {0, 0, 0, 0, 1, 2, 0}), false, 42},
      {Packet(17, {0, 0, 0, 0, 0, 0, 0}), false, 44},
      {Packet(19, {2, 15, 1, 5, 0}), false, 36},
      {Packet(19, {2, 15, 1, 5}), false, 0},
      {Packet(12, {0x10000000}), false, -1},
      {Packet(10, {1, 9, 2, 0}), false, 0},
      {Packet(10, {1, 9, 1, 0, 0, 0, 0, 0, 0}), false, 49},
  };
  for (const Case& c : cases) {
    // On failure the command word and block size name the case.
    EXPECT_EQ(Debug_PacketLength(c.packet.data(), int32_t(c.packet.size()), c.conditions),
              c.length)
        << WordAt(c.packet, 12) << " of " << c.packet.size();
  }
}

}  // namespace
