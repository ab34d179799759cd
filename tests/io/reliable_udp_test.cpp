// Reliable UDP between a socket of the runner (reliable mode switched on by
// network_set_config) and a plain datagram peer of our own on 127.0.0.1:
// the datagrams each side sends, what the runner delivers, drops and logs,
// acknowledgements in batches and early, resends on a test clock, two
// reliable sockets over a lossy, reordering link, and the caps on senders
// and unacknowledged packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "runner/base/crc32.h"
#include "runner/base/memory_manager.h"
#include "runner/io/reliable_udp.h"
#include "tests/io/network_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};
int64_t g_now = 0;
int64_t TestClock() { return g_now; }

Bytes Datagram(uint32_t type, uint32_t number, const Bytes& body) {
  Bytes d(12);
  Wire_WriteU32(d.data() + 4, type);
  Wire_WriteU32(d.data() + 8, number);
  d.insert(d.end(), body.begin(), body.end());
  Wire_WriteU32(d.data(), Crc32_Buffer(d.data() + 4, int32_t(d.size() - 4)));
  return d;
}

Bytes Numbers(std::initializer_list<uint32_t> numbers) {
  Bytes body;
  for (uint32_t n : numbers) {
    body.resize(body.size() + 4);
    Wire_WriteU32(body.data() + body.size() - 4, n);
  }
  return body;
}

// A plain datagram socket on 127.0.0.1 at a port the system picks.
class UdpPeer {
 public:
  UdpPeer() {
    socket_ = PlatNet_Open(PLAT_SOCKET_DATAGRAM);
    PlatNet_BindAny(socket_, 0);
    port_ = PlatNet_LocalPort(socket_);
  }
  ~UdpPeer() { PlatNet_Close(socket_); }
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;
  int32_t port() const { return port_; }
  void SendTo(int32_t port, const Bytes& bytes) const {
    PlatNetAddress to;
    std::memcpy(to.ip, kLoopback, 4);
    to.port = port;
    ASSERT_EQ(PlatNet_SendTo(socket_, bytes.data(), int32_t(bytes.size()), to), int32_t(bytes.size()));
  }
  // Every datagram that arrives within the seconds (a short look by default).
  // The datagrams already there, without waiting.
  std::vector<Bytes> Waiting() const {
    std::vector<Bytes> all;
    uint8_t chunk[65536];
    PlatNetAddress from;
    while (PlatNet_Wait(socket_, true, false, 0) == 1) {
      const int32_t got = PlatNet_RecvFrom(socket_, chunk, sizeof chunk, &from);
      if (got < 0) break;
      all.emplace_back(chunk, chunk + got);
    }
    return all;
  }
  std::vector<Bytes> Received(double seconds = 0.05) const {
    std::vector<Bytes> all;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (PlatNet_Wait(socket_, true, false, 5) != 1) continue;
      uint8_t chunk[65536];
      PlatNetAddress from;
      const int32_t got = PlatNet_RecvFrom(socket_, chunk, sizeof chunk, &from);
      if (got >= 0) all.emplace_back(chunk, chunk + got);
    }
    return all;
  }

 private:
  PlatSocket socket_ = PLAT_SOCKET_INVALID;
  int32_t port_ = 0;
};

class ReliableUdpTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Buffer_Manager_Register();
    Buffer_RegisterCompressionFunctions();
    Network_Register();
    ReliableUDP_FreeAll();
    Crc32_InitTable();  // as start-up does
    PlatNet_SetBindAddress(kLoopback);
    g_now = 1000000;
    Network_SetClock(TestClock);
    socket_ = int32_t(Number("network_create_socket_ext", {N(SOCKET_KIND_UDP), N(0)}));
    Number("network_set_config", {N(2), N(socket_)});
    port_ = PlatNet_LocalPort(SocketTable[socket_].socket->os_socket);
  }
  void TearDown() override {
    Network_FreeAll();
    HttpRequests_FreeAll();
    Network_SetClock(nullptr);
    PlatNet_SetBindAddress(nullptr);
    Code_Function_Free();
    CollectedTest::TearDown();
  }
  static double Number(const char* name, std::initializer_list<RValue> args) {
    RValue result = CallRow(name, args);
    const double x = RValue_Kind(&result) == KIND_NUMBER ? result.real : -12345;
    RValue_Free(&result);
    return x;
  }
  static RValue N(double x) {
    RValue v;
    RValue_SetReal(&v, x);
    return v;
  }
  double SendUdp(int32_t to_port, const Bytes& bytes) const {
    return SendUdpFrom(socket_, to_port, bytes);
  }
  static double SendUdpFrom(int32_t socket, int32_t to_port, const Bytes& bytes) {
    const int32_t buffer = Buffer_Create(int32_t(bytes.size() + 1), BUFFER_FIXED, 1);
    if (!bytes.empty()) std::memcpy(Buffer_Get(buffer)->data, bytes.data(), bytes.size());
    const double sent = Number("network_send_udp", {N(socket), String("127.0.0.1"), N(to_port),
                                                    N(buffer), N(double(bytes.size()))});
    Buffer_Free(buffer);
    return sent;
  }
  // The data events of the polls over a short while.
  static std::vector<Bytes> Delivered() {
    std::vector<Bytes> data;
    for (const NetEvent& e : PollUntil([](const std::vector<NetEvent>&) { return false; }, 0.05)) {
      if (int32_t(e["type"]) == NETWORK_EVENT_DATA) data.push_back(e.bytes);
    }
    return data;
  }
  int32_t socket_ = -1;
  int32_t port_ = 0;
};

TEST_F(ReliableUdpTest, SendsNumberedDatagramsWithTheirCheck) {
  UdpPeer peer;
  EXPECT_EQ(SendUdp(peer.port(), Pattern(10, 1)), 10);
  EXPECT_EQ(SendUdp(peer.port(), {}), -4);  // no more than the header went
  const std::vector<Bytes> got = peer.Received(0.2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], Datagram(RELIABLE_NUMBERED, 1, Pattern(10, 1)));
  EXPECT_EQ(got[0].size(), 22u);
  EXPECT_EQ(got[1], Datagram(RELIABLE_NUMBERED, 2, {}));
  EXPECT_EQ(ReliableUDP_PendingCount(), 2);
  // The raw send and a socket with the mode off keep their plain datagrams.
  Number("network_set_config", {N(3), N(socket_)});
  EXPECT_EQ(SendUdp(peer.port(), Pattern(4, 2)), 16);
  EXPECT_EQ(peer.Received(0.2), std::vector<Bytes>{Packet(Pattern(4, 2))});
}

TEST_F(ReliableUdpTest, ReceivingByType) {
  UdpPeer peer;
  Bytes changed = Datagram(RELIABLE_NUMBERED, 40, Pattern(6, 3));
  changed[14] ^= 0x20;
  Bytes type_word = Datagram(0x12345601, 41, Pattern(3, 1));  // only the low byte counts
  const std::string from = "127.0.0.1:" + std::to_string(peer.port());
  struct Case {
    const char* name;
    Bytes datagram;
    std::vector<Bytes> delivered;
    std::string line;
  } cases[] = {
      {"numbered", Datagram(RELIABLE_NUMBERED, 7, Pattern(5, 0)), {Pattern(5, 0)}, ""},
      {"the same again", Datagram(RELIABLE_NUMBERED, 7, Pattern(5, 0)), {},
       "Already received packet 7 from " + from + "\n"},
      {"plain", [] {
         Bytes d = Datagram(RELIABLE_PLAIN, 0, {});
         d.resize(8);
         d.insert(d.end(), {9, 8, 7});
         Wire_WriteU32(d.data(), Crc32_Buffer(d.data() + 4, int32_t(d.size() - 4)));
         return d;
       }(),
       {{9, 8, 7}}, ""},
      {"one byte changed", changed, {},
       "RELY: crc on incoming packet from " + from + " does not match, discarding!\n"},
      {"type 3", Datagram(3, 8, Pattern(2, 0)), {},
       "RELY: malformed packet from " + from + " (unknown type).  discarding!\n"},
      {"type in the low byte", type_word, {Pattern(3, 1)}, ""},
      {"an ack of nothing sent", Datagram(RELIABLE_ACK, 9, Numbers({500, 501})), {}, ""},
      {"shorter than a check and type", Bytes{1, 2, 3, 4, 5, 6, 7}, {},
       "RELY: short packet from " + from + " (7 bytes), discarding!\n"},
      {"numbered without its number", {}, {}, ""},
  };
  // The cut numbered datagram: its check covers only the 4 bytes kept.
  Bytes& cut = cases[8].datagram;
  cut = Datagram(RELIABLE_NUMBERED, 0, {});
  cut.resize(8);
  Wire_WriteU32(cut.data(), Crc32_Buffer(cut.data() + 4, 4));
  cases[8].line = "RELY: short packet from " + from + " (8 bytes), discarding!\n";
  for (const Case& c : cases) {
    RecordingConsole log(DebugOutputConsole);
    peer.SendTo(port_, c.datagram);
    EXPECT_EQ(Delivered(), c.delivered) << c.name;
    EXPECT_EQ(log.text, c.line) << c.name;
  }
  // Only the numbered ones and the ack were registered, under one peer.
  EXPECT_EQ(ReliableUDP_PeerCount(), 1);
}

TEST_F(ReliableUdpTest, AcknowledgesInOneDatagramAfterASecond) {
  UdpPeer peer;
  for (uint32_t n : {5u, 6u, 7u}) peer.SendTo(port_, Datagram(RELIABLE_NUMBERED, n, Pattern(n, 0)));
  peer.SendTo(port_, Datagram(RELIABLE_NUMBERED, 6, Pattern(6, 0)));  // a duplicate
  EXPECT_EQ(Delivered(), (std::vector<Bytes>{Pattern(5, 0), Pattern(6, 0), Pattern(7, 0)}));
  g_now += 1000000;  // not more than a second yet
  Network_Poll();
  EXPECT_TRUE(peer.Received().empty());
  g_now += 1;
  Network_Poll();
  const std::vector<Bytes> acks = peer.Received(0.2);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0], Datagram(RELIABLE_ACK, 1, Numbers({5, 6, 7})));
  // Nothing new: no acknowledgement; the ack itself waits for the peer's.
  g_now += 1500000;
  Network_Poll();
  EXPECT_TRUE(peer.Received().empty());
  EXPECT_EQ(ReliableUDP_PendingCount(), 1);
  // The peer's acknowledgement clears number 1. Being numbered itself, it
  // is acknowledged in turn by the same poll (the last acknowledgement to
  // this peer is over a second old), and that one waits for the peer's.
  peer.SendTo(port_, Datagram(RELIABLE_ACK, 90, Numbers({1})));
  EXPECT_TRUE(Delivered().empty());
  EXPECT_EQ(peer.Received(0.2), std::vector<Bytes>{Datagram(RELIABLE_ACK, 2, Numbers({90}))});
  ASSERT_EQ(ReliableUDP_PendingCount(), 1);
}

TEST_F(ReliableUdpTest, ResendsEveryThreeSecondsUntilAcknowledged) {
  UdpPeer peer;
  EXPECT_EQ(SendUdp(peer.port(), Pattern(10, 4)), 10);
  const Bytes sent = Datagram(RELIABLE_NUMBERED, 1, Pattern(10, 4));
  EXPECT_EQ(peer.Received(0.2), std::vector<Bytes>{sent});
  struct Step {
    int64_t at;  // microseconds after the send
    size_t resent;
  } steps[] = {{3000000, 0}, {3000001, 1}, {6000001, 0}, {6000002, 1}, {9000003, 1}};
  for (const Step& s : steps) {
    g_now = 1000000 + s.at;
    Network_Poll();
    const std::vector<Bytes> got = peer.Received();
    EXPECT_EQ(got.size(), s.resent) << s.at;
    for (const Bytes& d : got) EXPECT_EQ(d, sent);
  }
  peer.SendTo(port_, Datagram(RELIABLE_ACK, 77, Numbers({1})));
  Delivered();
  g_now += 30000000;
  Network_Poll();
  // Only the runner's own ack of number 77 goes out now.
  const std::vector<Bytes> got = peer.Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], Datagram(RELIABLE_ACK, 2, Numbers({77})));
}

TEST_F(ReliableUdpTest, AcknowledgesEarlyWhenHalfTheRingWaits) {
  UdpPeer peer;
  Bytes expected;
  for (uint32_t n = 1; n <= 127; ++n) {
    peer.SendTo(port_, Datagram(RELIABLE_NUMBERED, n, {uint8_t(n)}));
    const Bytes number = Numbers({n});
    expected.insert(expected.end(), number.begin(), number.end());
  }
  const auto events = PollUntil(
      [](const std::vector<NetEvent>& e) { return CountType(e, NETWORK_EVENT_DATA) == 127; });
  EXPECT_EQ(CountType(events, NETWORK_EVENT_DATA), 127u);
  // The clock has not moved: the acknowledgement went because the ring
  // was half full.
  const std::vector<Bytes> acks = peer.Received(0.2);
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0], Datagram(RELIABLE_ACK, 1, expected));
}

// Whether a number was seen is remembered far below the newest number of
// its sender, not only for the last 255 numbers. The window moves up to
// each newer number within reach, its bits serving the numbers it takes in
// as it leaves the old ones; beyond the window a number is dropped.
TEST_F(ReliableUdpTest, TheWindowMovesUpWithinItsReach) {
  const char* from = "127.0.0.9";
  const std::string at = std::string(from) + ":9";
  const std::string repeat = "Already received packet ";
  constexpr uint32_t kReach = RELIABLE_REACH;
  constexpr uint32_t kWindow = RELIABLE_WINDOW;
  struct Step {
    uint32_t number;
    bool delivered;
    std::string line;
  } steps[] = {
      {1000, true, ""},
      {990, true, ""},  // older than the first, still new
      {990, false, repeat + "990 from " + at + "\n"},
      {1001, true, ""},
      {1600, true, ""},
      // After the jump: what lay below is still known, what it passed is new.
      {1000, false, repeat + "1000 from " + at + "\n"},
      {1599, true, ""},
      {1600, false, repeat + "1600 from " + at + "\n"},
      // The longest move, then one onto the bits of 1000 and 1001.
      {1600 + kReach - 1, true, ""},
      {1001, false, repeat + "1001 from " + at + "\n"},
      {1000 + kWindow, true, ""},
      {1000, false,
       "RELY: packet 1000 from " + at + " is too old to tell from a repeat, discarding!\n"},
      {1001, false, repeat + "1001 from " + at + "\n"},
      {1002, true, ""},
      {1002, false, repeat + "1002 from " + at + "\n"},
      {1000 + kWindow + kReach, false,
       "RELY: packet " + std::to_string(1000 + kWindow + kReach) + " from " + at +
           " is too far ahead of the others, discarding!\n"},
      {1000 + kWindow + kReach - 1, true, ""},
      {1001 + kWindow, true, ""},  // passed by that move: new, though 1001 was seen
      {1001 + kWindow, false, repeat + std::to_string(1001 + kWindow) + " from " + at + "\n"},
      {1000 + kWindow, false, repeat + std::to_string(1000 + kWindow) + " from " + at + "\n"},
  };
  for (const Step& s : steps) {
    RecordingConsole log(DebugOutputConsole);
    const Bytes d = Datagram(RELIABLE_NUMBERED, s.number, {7});
    EXPECT_EQ(ReliableUDP_ProcessIncoming(socket_, d.data(), int32_t(d.size()), from, 9),
              s.delivered ? 12 : -1)
        << s.number;
    EXPECT_EQ(log.text, s.line) << s.number;
  }
  // The counter wraps: the numbers just past it are newer.
  ReliableUDP_FreeAll();
  const std::pair<uint32_t, int32_t> wrapping[] = {
      {0xFFFFFFFEu, 12}, {0xFFFFFFFFu, 12}, {0u, 12}, {1u, 12}, {0xFFFFFFFFu, -1}, {0u, -1}};
  for (const auto& [n, start] : wrapping) {
    const Bytes d = Datagram(RELIABLE_NUMBERED, n, {7});
    EXPECT_EQ(ReliableUDP_ProcessIncoming(socket_, d.data(), int32_t(d.size()), from, 9), start)
        << n;
  }
}

// A number out of reach, ahead or behind, is dropped and not acknowledged,
// and the window stays where it is: one datagram with a forged number
// costs the sender nothing. Only when such numbers alone have come for
// nine seconds, the newest standing still, does the count start afresh
// from them (a sender whose numbers jumped, or one restarted from far
// below); a live sender, moving the newest meanwhile, prevents it.
TEST_F(ReliableUdpTest, NumbersOutOfReachMoveNothingUntilTheyAloneCome) {
  const char* from = "127.0.0.9";
  const std::string at = std::string(from) + ":9";
  const std::string ahead = " is too far ahead of the others, discarding!\n";
  const std::string old = " is too old to tell from a repeat, discarding!\n";
  constexpr uint32_t kFar = 10 + 1000000;
  struct Step {
    double seconds;  // on the test clock, from the start
    uint32_t number;
    bool delivered;
    std::string line;
  } steps[] = {
      {0, 10, true, ""},
      {0, kFar, false, "RELY: packet 1000010 from " + at + ahead},
      {0, 11, true, ""},
      {5, kFar, false, "RELY: packet 1000010 from " + at + ahead},
      {10, 12, true, ""},  // the sender lives: the doubt ends
      {15, kFar, false, "RELY: packet 1000010 from " + at + ahead},
      {24, 13, true, ""},
      {30, kFar, false, "RELY: packet 1000010 from " + at + ahead},
      {39, kFar, false, "RELY: packet 1000010 from " + at + ahead},
      {39.000001, kFar, true, "RELY: " + at + " numbers its packets afresh from 1000010\n"},
      {39.000001, kFar + 1, true, ""},
      {40, 14, false, "RELY: packet 14 from " + at + old},
      {40, kFar, false, "Already received packet 1000010 from " + at + "\n"},
      // Restarted from far below: dropped until its numbers alone have
      // come for long enough, then heard from the packet resent.
      {41, 1, false, "RELY: packet 1 from " + at + old},
      {44, 1, false, "RELY: packet 1 from " + at + old},
      {49, 2, false, "RELY: packet 2 from " + at + old},
      {49.000001, 1, true, "RELY: " + at + " numbers its packets afresh from 1\n"},
      {49.000001, 2, true, ""},
  };
  std::vector<uint32_t> acknowledged;
  for (const Step& s : steps) {
    g_now = 1000000 + int64_t(s.seconds * 1000000 + 0.5);
    RecordingConsole log(DebugOutputConsole);
    const Bytes d = Datagram(RELIABLE_NUMBERED, s.number, {7});
    EXPECT_EQ(ReliableUDP_ProcessIncoming(socket_, d.data(), int32_t(d.size()), from, 9),
              s.delivered ? 12 : -1)
        << s.seconds << " " << s.number;
    EXPECT_EQ(log.text, s.line) << s.seconds << " " << s.number;
    if (s.delivered) acknowledged.push_back(s.number);
  }
  // Only what was delivered waits for acknowledgement.
  int32_t size = 0;
  uint8_t* list = ReliableUDP_BuildAckList(ReliableUDP_FindPeer(socket_, from, 9), &size);
  ASSERT_EQ(size_t(size), acknowledged.size() * 4);
  for (size_t i = 0; i < acknowledged.size(); ++i) {
    EXPECT_EQ(Wire_ReadU32(list + i * 4), acknowledged[i]) << i;
  }
  MM_Free(list);
}

// A sender that restarts at the same address counts from 1 again. Once it
// has confirmed our acknowledgement of a number, it no longer resends that
// packet: the number coming again (a resend period after the last
// confirmation, past any copy still on its way) starts its count afresh,
// and its first packets are delivered. A number whose acknowledgement it
// has not confirmed stays a repeat.
TEST_F(ReliableUdpTest, ARestartedSenderIsHeardFromItsFirstPacket) {
  UdpPeer peer;
  const std::string at = "127.0.0.1:" + std::to_string(peer.port());
  const std::string repeat = "Already received packet ";
  for (uint32_t n : {1u, 2u, 3u}) peer.SendTo(port_, Datagram(RELIABLE_NUMBERED, n, Pattern(n, 0)));
  EXPECT_EQ(Delivered(), (std::vector<Bytes>{Pattern(1, 0), Pattern(2, 0), Pattern(3, 0)}));
  g_now += 1000001;
  Network_Poll();
  EXPECT_EQ(peer.Received(0.2), std::vector<Bytes>{Datagram(RELIABLE_ACK, 1, Numbers({1, 2, 3}))});
  struct Step {
    int64_t after;  // microseconds on the test clock before the datagram
    Bytes datagram;
    std::vector<Bytes> delivered;
    std::string line;
  } steps[] = {
      // The sender confirms our acknowledgement of 1, 2 and 3, then sends 4.
      {0, Datagram(RELIABLE_ACK, 4, Numbers({1})), {}, ""},
      {0, Datagram(RELIABLE_NUMBERED, 5, Pattern(5, 0)), {Pattern(5, 0)}, ""},
      // Too soon after the confirmation to be anything but an old copy.
      {0, Datagram(RELIABLE_NUMBERED, 1, Pattern(9, 1)), {}, repeat + "1 from " + at + "\n"},
      // 5 is unconfirmed: a resend, however late.
      {3000001, Datagram(RELIABLE_NUMBERED, 5, Pattern(5, 0)), {},
       repeat + "5 from " + at + "\n"},
      // Restarted.
      {0, Datagram(RELIABLE_NUMBERED, 1, Pattern(9, 1)), {Pattern(9, 1)},
       "RELY: " + at + " numbers its packets afresh from 1\n"},
      {0, Datagram(RELIABLE_NUMBERED, 2, Pattern(9, 2)), {Pattern(9, 2)}, ""},
      {0, Datagram(RELIABLE_NUMBERED, 5, Pattern(9, 5)), {Pattern(9, 5)}, ""},
      {0, Datagram(RELIABLE_NUMBERED, 2, Pattern(9, 2)), {}, repeat + "2 from " + at + "\n"},
  };
  for (const Step& s : steps) {
    g_now += s.after;
    RecordingConsole log(DebugOutputConsole);
    peer.SendTo(port_, s.datagram);
    EXPECT_EQ(Delivered(), s.delivered) << Wire_ReadU32(s.datagram.data() + 8);
    EXPECT_EQ(log.text, s.line) << Wire_ReadU32(s.datagram.data() + 8);
  }
}

// A link between two reliable sockets that drops a fifth of the datagrams
// each way and delivers the rest in shuffled order, some a round late.
class LossyLink {
 public:
  LossyLink(int32_t sender_port, int32_t receiver_port)
      : sender_port_(sender_port), receiver_port_(receiver_port) {}
  // The port the sender sends to.
  int32_t port() const { return to_receiver_.port(); }
  void Pump(std::mt19937& random) {
    Take(to_receiver_, receiver_port_, &from_receiver_, random);
    Take(from_receiver_, sender_port_, &to_receiver_, random);
    std::shuffle(held_.begin(), held_.end(), random);
    std::vector<Held> later;
    for (Held& h : held_) {
      if (std::bernoulli_distribution(0.3)(random)) {
        later.push_back(std::move(h));
      } else {
        h.through->SendTo(h.port, h.bytes);
      }
    }
    held_ = std::move(later);
  }

 private:
  struct Held {
    const UdpPeer* through;
    int32_t port;
    Bytes bytes;
  };
  // What reached one end goes on from the other.
  void Take(const UdpPeer& end, int32_t port, const UdpPeer* through, std::mt19937& random) {
    for (Bytes& d : end.Waiting()) {
      if (!std::bernoulli_distribution(0.2)(random)) held_.push_back({through, port, std::move(d)});
    }
  }
  int32_t sender_port_;
  int32_t receiver_port_;
  UdpPeer to_receiver_;    // the sender's side of the link
  UdpPeer from_receiver_;  // the receiver's side
  std::vector<Held> held_;
};

// A burst of 600 messages: lost packets and lost acknowledgements are
// resent three seconds later, after hundreds of newer numbers; each
// message still arrives exactly once.
TEST_F(ReliableUdpTest, ALossyReorderingLinkDeliversEachMessageOnce) {
  const int32_t sender = int32_t(Number("network_create_socket_ext", {N(SOCKET_KIND_UDP), N(0)}));
  Number("network_set_config", {N(2), N(sender)});
  LossyLink link(PlatNet_LocalPort(SocketTable[sender].socket->os_socket), port_);
  constexpr uint32_t kMessages = 600;
  for (uint32_t i = 0; i < kMessages; ++i) {
    Bytes message(4);
    Wire_WriteU32(message.data(), i);
    ASSERT_EQ(SendUdpFrom(sender, link.port(), message), 4);
  }
  RecordingConsole log(DebugOutputConsole);  // the repeats dropped
  std::mt19937 random(89);
  std::map<uint32_t, int32_t> times;
  int32_t quiet_rounds = 0;
  for (int32_t round = 0; round < 5000 && quiet_rounds < 200; ++round) {
    link.Pump(random);
    Network_Poll();
    for (const NetEvent& e : TakeEvents()) {
      if (int32_t(e["type"]) != NETWORK_EVENT_DATA) continue;
      EXPECT_EQ(e["id"], socket_);
      ASSERT_EQ(e.bytes.size(), 4u);
      ++times[Wire_ReadU32(e.bytes.data())];
    }
    // Everything arrived: a further 50 seconds let every resend happen.
    quiet_rounds += times.size() == kMessages ? 1 : 0;
    g_now += 250000;
  }
  EXPECT_EQ(times.size(), kMessages);
  for (const auto& [message, count] : times) EXPECT_EQ(count, 1) << "message " << message;
}

TEST_F(ReliableUdpTest, SpoofedSendersAndASilentPeerStayCapped) {
  char address[32];
  for (int32_t i = 0; i < 10000; ++i) {
    std::snprintf(address, sizeof address, "127.%d.%d.%d", 1 + i / 65536, (i / 256) % 256, i % 256);
    const Bytes d = Datagram(RELIABLE_NUMBERED, 1, {1});
    EXPECT_EQ(ReliableUDP_ProcessIncoming(socket_, d.data(), int32_t(d.size()), address, 9), 12);
    ASSERT_LE(ReliableUDP_PeerCount(), RELIABLE_MAX_PEERS);
  }
  EXPECT_EQ(ReliableUDP_PeerCount(), RELIABLE_MAX_PEERS);
  // The newest are kept: the last sender's number is still known.
  const Bytes again = Datagram(RELIABLE_NUMBERED, 1, {1});
  EXPECT_EQ(ReliableUDP_ProcessIncoming(socket_, again.data(), int32_t(again.size()), address, 9), -1);
  ReliableUDP_FreeAll();
  UdpPeer peer;
  for (int32_t i = 0; i < RELIABLE_MAX_PENDING + 100; ++i) SendUdp(peer.port(), {uint8_t(i)});
  EXPECT_EQ(ReliableUDP_PendingCount(), RELIABLE_MAX_PENDING);
  // The oldest went: the first resend is of number 101.
  peer.Received(0.5);
  g_now += 3500000;
  Network_Poll();
  const std::vector<Bytes> got = peer.Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], Datagram(RELIABLE_NUMBERED, 101, {100}));
}

}  // namespace
