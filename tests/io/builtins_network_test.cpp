// The network builtins as scripts call them, over loopback only: their
// errors and quiet refusals, framed and raw servers with clients of the
// same runner and of peers of our own, the handshake synchronous and
// polled on a test clock, datagrams, peers that misbehave, and a load of
// many clients.
#include <gtest/gtest.h>

#include <algorithm>

#include "runner/core/foundation/runtime_error.h"
#include "tests/io/network_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;
using Bytes = std::vector<uint8_t>;

int64_t g_clock = 0;
int64_t TestClock() { return g_clock; }

bool NoResolver(const char*, uint8_t*) { return false; }

class NetworkBuiltinsTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Buffer_Manager_Register();
    Buffer_RegisterCompressionFunctions();
    Network_Register();
  }
  void TearDown() override {
    Network_FreeAll();
    HttpRequests_FreeAll();
    Network_SetClock(nullptr);
    PlatNet_SetResolver(nullptr);
    g_network_async_connect = false;
    g_network_connect_timeout = 50000;
    Code_Function_Free();
    CollectedTest::TearDown();
  }
  static double Number(const char* name, std::initializer_list<RValue> args) {
    RValue result = CallRow(name, args);
    const double x = RValue_Kind(&result) == KIND_NUMBER ? result.real : -12345;
    RValue_Free(&result);
    return x;
  }
  static std::string Text(const char* name, std::initializer_list<RValue> args) {
    RValue result = CallRow(name, args);
    std::string text = TextOf(result);
    RValue_Free(&result);
    return text;
  }
  static int32_t Id(const char* name, std::initializer_list<RValue> args) {
    return int32_t(Number(name, args));
  }
  static RValue N(double x) {
    RValue v;
    RValue_SetReal(&v, x);
    return v;
  }
  static int32_t BufferOf(const Bytes& bytes) {
    const int32_t index = Buffer_Create(int32_t(bytes.size()), BUFFER_FIXED, 1);
    std::memcpy(Buffer_Get(index)->data, bytes.data(), bytes.size());
    return index;
  }
  // A framed or raw TCP server on a free port.
  static int32_t Server(bool raw, int32_t limit = 10) {
    return Id(raw ? "network_create_server_raw" : "network_create_server", {N(0), N(0), N(limit)});
  }
  // A framed client of this runner connected to the port, synchronously.
  static int32_t FramedClient(int32_t port) {
    const int32_t client = Id("network_create_socket", {N(SOCKET_KIND_TCP)});
    EXPECT_EQ(Number("network_connect", {N(client), String("127.0.0.1"), N(port)}), 0);
    return client;
  }
};

// The message a builtin raises when called through its row with these
// numbers as arguments.
std::string Raised(const char* builtin, const std::vector<double>& numbers) {
  return RaisedMessage([&] {
    std::vector<RValue> values(numbers.size());
    std::vector<RValue*> pointers;
    for (size_t i = 0; i < numbers.size(); ++i) {
      RValue_SetReal(&values[i], numbers[i]);
      pointers.push_back(&values[i]);
    }
    RValue result;
    RValue_SetUndefined(&result);
    VM_CallBuiltin(nullptr, nullptr, result, int32_t(values.size()), RowOf(builtin),
                   pointers.data());
    RValue_Free(&result);
  });
}

TEST_F(NetworkBuiltinsTest, Errors) {
  const int32_t server = Server(false);
  struct Case {
    const char* builtin;
    std::vector<double> numbers;
    const char* message;
  } cases[] = {
      {"network_create_socket", {2}, "Error: Bluetooth not yet implemented"},
      {"network_create_socket_ext", {2, 0}, "Error: Bluetooth not yet implemented"},
      {"network_create_server", {2, 0, 4}, "Error: Bluetooth not yet implemented"},
      {"network_create_server", {0, 0, 1015},
       "Maximum number of clients for server must be less than 1014 on this platform"},
      {"network_create_server_raw", {0, 0, 0},
       "Maximum number of clients for server cannot be less than 1"},
      {"network_set_config", {7, 0}, "network_set_config : unknown parameter"},
      {"network_set_config", {2, double(server)},
       "unable to enable reliable UDP on a server it must be a socket"},
      {"network_set_config", {3, double(server)},
       "unable to disable reliable UDP on a server it must be a socket"},
      {"network_send_broadcast", {0, 4000, 9999, 8}, "Illegal Buffer ID"},
      {"network_connect", {0, 0}, "Illegal argument count"},
      {"network_connect_async", {0, 0}, "Illegal argument count"},
      {"network_connect", {-1, 0, 1}, "Illegal socket index"},
      {"network_connect_raw", {-1, 0, 1}, "Illegal socket index"},
      {"network_connect_raw_async", {-1, 0, 1}, "Illegal socket index"},
  };
  for (const Case& c : cases) EXPECT_EQ(Raised(c.builtin, c.numbers), c.message) << c.builtin;
}

// What fails quietly: results only, nothing raised.
TEST_F(NetworkBuiltinsTest, QuietRefusals) {
  const int32_t server = Server(false);
  const int32_t buffer = BufferOf(Pattern(8, 0));
  struct Case {
    const char* builtin;
    std::vector<double> numbers;
    double result;
  } cases[] = {
      {"network_send_packet", {500, double(buffer), 8}, -1},  // a free row
      {"network_send_packet", {double(server), 9999, 8}, -1},  // no buffer
      {"network_send_raw", {2000, double(buffer), 8}, -1},
      {"network_send_broadcast", {700, 4000, double(buffer), 8}, -1},
      {"network_set_timeout", {900, 10, 10}, 0},
      {"network_set_config", {4, 900}, 0},
      {"network_connect", {2000, 0, 1}, -1},             // beyond the table
      {"network_connect", {600, 0, 1}, -1},              // a free row
      {"network_connect", {double(server), 0, 1}, -1},   // a server row
      {"network_connect_async", {double(server), 0, 1}, -1},
      {"network_create_server", {3, 0, 4}, -1},  // a kind no server opens
  };
  for (const Case& c : cases) {
    ErrorSuppressScope scope;
    std::vector<RValue> values(c.numbers.size());
    std::vector<RValue*> pointers;
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      RValue_SetReal(&values[i], c.numbers[i]);
      pointers.push_back(&values[i]);
    }
    RValue result;
    RValue_SetUndefined(&result);
    VM_CallBuiltin(nullptr, nullptr, result, int32_t(values.size()), RowOf(c.builtin),
                   pointers.data());
    EXPECT_FALSE(scope.Pending()) << c.builtin;
    EXPECT_EQ(result.real, c.result) << c.builtin << " " << c.numbers[0];
    RValue_Free(&result);
  }
  RecordingConsole log(DebugOutputConsole);
  CallRow("network_destroy", {N(2000)});
  EXPECT_EQ(log.text, "FreeSocket: Specified socket 2000 invalid\n");
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(NetworkBuiltinsTest, IdsLimitsAndResolving) {
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(Id("network_create_socket", {N(0)}), i);
  CallRow("network_destroy", {N(5)});
  EXPECT_EQ(Id("network_create_socket", {N(0)}), 5);
  const int32_t big = Id("network_create_server", {N(0), N(0), N(1014)});
  EXPECT_EQ(big, 10);
  while (SocketTable_Alloc() >= 0) {
  }
  EXPECT_EQ(Raised("network_create_socket", {0}), "Cannot allocate any more sockets");
  EXPECT_EQ(Raised("network_create_server", {0, 0, 4}), "Cannot allocate anymore sockets");
  EXPECT_EQ(Text("network_resolve", {String("localhost")}), "127.0.0.1");
  EXPECT_EQ(Text("network_resolve", {String("10.1.2.3")}), "10.1.2.3");
  PlatNet_SetResolver(NoResolver);
  EXPECT_EQ(Text("network_resolve", {String("LOCALHOST")}), "");
}

// A framed server and a framed client of one runner, synchronously: the
// client's connect serves the server while it waits for the handshake.
TEST_F(NetworkBuiltinsTest, FramedClientAndServerOfOneRunner) {
  const int32_t server = Server(false);
  const int32_t client = FramedClient(ServerPort(server));
  std::vector<NetEvent> events = PollUntil([](const auto& e) { return CountType(e, 1) == 1; });
  ASSERT_EQ(CountType(events, 1), 1u);
  const NetEvent& connected = events[0];
  EXPECT_EQ(connected["id"], server);
  const int32_t accepted = int32_t(connected["socket"]);
  EXPECT_EQ(connected.texts.at("ip"), "127.0.0.1");
  EXPECT_EQ(SocketTable[accepted].accepted, 1);

  const Bytes payload = Pattern(100, 5);
  const int32_t buffer = BufferOf(payload);
  EXPECT_EQ(Number("network_send_packet", {N(client), N(buffer), N(100)}), 112);
  // A size beyond the buffer is clipped to it.
  EXPECT_EQ(Number("network_send_packet", {N(accepted), N(buffer), N(1 << 20)}), 112);
  events = PollUntil([](const auto& e) { return CountType(e, 3) == 2; });
  ASSERT_EQ(CountType(events, 3), 2u);
  for (const NetEvent& e : events) {
    EXPECT_EQ(e.kind, NETWORK_EVENT_KIND);
    EXPECT_EQ(e.bytes, payload);
    EXPECT_EQ(e["size"], 100);
    std::vector<std::string> keys = e.keys;
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"buffer", "id", "ip", "port", "size", "type"}));
  }
  // One event on each side: the server's client and the client itself.
  std::vector<double> ids = {events[0]["id"], events[1]["id"]};
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<double>{double(std::min(client, accepted)),
                                      double(std::max(client, accepted))}));

  // Destroying the server frees its clients' rows too, without events.
  CallRow("network_destroy", {N(server)});
  EXPECT_EQ(SocketTable[accepted].in_use, 0);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(NetworkBuiltinsTest, AsyncConnectPostsTwoConnectEvents) {
  const int32_t server = Server(false);
  CallRow("network_set_config", {N(1), N(1)});
  const int32_t client = Id("network_create_socket", {N(0)});
  EXPECT_EQ(Number("network_connect_async", {N(client), String("localhost"), N(ServerPort(server))}),
            client);
  std::vector<NetEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], 4);
  EXPECT_EQ(events[0]["succeeded"], 1);
  events = PollUntil([](const auto& e) { return CountType(e, 4) == 1; });
  ASSERT_EQ(CountType(events, 4), 1u);
  for (const NetEvent& e : events) {
    if (e["type"] != 4) continue;
    EXPECT_EQ(e["socket"], client);
    EXPECT_EQ(e["id"], client);
    EXPECT_EQ(e["succeeded"], 1);
    EXPECT_EQ(e.texts.at("ip"), "127.0.0.1");
    EXPECT_EQ(e["port"], ServerPort(server));
  }
  // The server reports its client once it has logged in.
  if (CountType(events, 1) == 0) {
    events = PollUntil([](const auto& e) { return CountType(e, 1) == 1; });
  }
  EXPECT_EQ(CountType(events, 1), 1u);
}

// The polled handshake on the test clock: a peer that accepts but never
// greets fails the first step once the connect timeout has passed.
TEST_F(NetworkBuiltinsTest, PolledHandshakeTimesOut) {
  g_clock = 1000000;
  Network_SetClock(TestClock);
  const int32_t silent = Id("network_create_server_raw", {N(0), N(0), N(4)});
  CallRow("network_set_config", {N(1), N(1)});
  CallRow("network_set_config", {N(0), N(2000)});
  const int32_t client = Id("network_create_socket", {N(0)});
  ASSERT_EQ(Number("network_connect_async", {N(client), String("127.0.0.1"), N(ServerPort(silent))}),
            client);
  TakeEvents();
  RecordingConsole log(DebugOutputConsole);
  std::vector<NetEvent> events = PollUntil(
      [&](const auto&) { return SocketTable[client].socket->handshaking; });
  g_clock += 1999000;
  Network_Poll();
  EXPECT_TRUE(SocketTable[client].socket->handshaking);
  g_clock += 2000;
  Network_Poll();
  EXPECT_FALSE(SocketTable[client].socket->handshaking);
  for (NetEvent& e : TakeEvents()) events.push_back(e);
  EXPECT_NE(log.text.find("Handshake step 1 timed out"), std::string::npos) << log.text;
  ASSERT_EQ(CountType(events, 4), 1u);
  for (const NetEvent& e : events) {
    if (e["type"] == 4) {
      EXPECT_EQ(e["succeeded"], 0);
    }
  }
}

TEST_F(NetworkBuiltinsTest, RawServerReportsConnectAndDisconnect) {
  const int32_t server = Server(true);
  Peer peer;
  ASSERT_TRUE(peer.Connect(ServerPort(server)));
  std::vector<NetEvent> events = PollUntil([](const auto& e) { return CountType(e, 1) == 1; });
  ASSERT_EQ(events.size(), 1u);
  const int32_t accepted = int32_t(events[0]["socket"]);
  EXPECT_EQ(events[0]["id"], server);
  EXPECT_EQ(events[0]["other_port"], PlatNet_LocalPort(peer.socket()));
  peer.Send(Pattern(30, 1));
  events = PollUntil([](const auto& e) { return CountType(e, 3) == 1; });
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].bytes, Pattern(30, 1));
  EXPECT_EQ(events[0]["id"], accepted);
  peer.Close();
  events = PollUntil([](const auto& e) { return CountType(e, 2) == 1; });
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["socket"], accepted);
  EXPECT_EQ(SocketTable[accepted].in_use, 0);
}

TEST_F(NetworkBuiltinsTest, ClientLimitRefusesWithBye) {
  const int32_t server = Server(false, 1);
  Peer first;
  Peer second;
  ASSERT_TRUE(first.Connect(ServerPort(server)));
  const Bytes greeting = first.Receive(18);
  EXPECT_EQ(greeting, Bytes(HANDSHAKE_GREETING, HANDSHAKE_GREETING + 18));
  RecordingConsole log(DebugOutputConsole);
  ASSERT_TRUE(second.Connect(ServerPort(server)));
  EXPECT_EQ(second.Receive(6), (Bytes{'B', 'L', ':', 'B', 'Y', 'E'}));
  EXPECT_NE(log.text.find("Client Refused: 127.0.0.1\n"), std::string::npos);
  EXPECT_EQ(SocketTable[server].server->client_count, 1);
}

TEST_F(NetworkBuiltinsTest, WrongLoginIsReleasedWithoutEvent) {
  const int32_t server = Server(false);
  Peer peer;
  ASSERT_TRUE(peer.Connect(ServerPort(server)));
  ASSERT_EQ(peer.Receive(18).size(), 18u);
  RecordingConsole log(DebugOutputConsole);
  peer.Send(Login(HANDSHAKE_LOGIN_WORD1, 0xBAD));
  PollUntil([&](const auto&) { return log.text.find("ERROR: login failed\n") != std::string::npos; });
  EXPECT_NE(log.text.find("ERROR: login failed\n"), std::string::npos);
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_EQ(SocketTable[server].server->client_count, 0);
  for (int32_t i = 0; i < SOCKET_TABLE_SIZE; ++i) EXPECT_EQ(SocketTable[i].accepted, 0);
}

// A peer of our own speaks the client side of the handshake byte for byte.
TEST_F(NetworkBuiltinsTest, HandshakeBytesOfAPeer) {
  const int32_t server = Server(false);
  Peer peer;
  ASSERT_TRUE(peer.Connect(ServerPort(server)));
  ASSERT_EQ(peer.Receive(18), Bytes(HANDSHAKE_GREETING, HANDSHAKE_GREETING + 18));
  peer.Send(Login());
  const Bytes reply = peer.Receive(12);
  ASSERT_EQ(reply.size(), 12u);
  EXPECT_EQ(Wire_ReadU32(reply.data()), HANDSHAKE_REPLY_WORD1);
  EXPECT_EQ(Wire_ReadU32(reply.data() + 4), HANDSHAKE_REPLY_WORD2);
  EXPECT_EQ(Wire_ReadU32(reply.data() + 8), 12u);
  EXPECT_EQ(CountType(PollUntil([](const auto& e) { return CountType(e, 1) == 1; }), 1), 1u);
}

TEST_F(NetworkBuiltinsTest, DatagramsCarryTheHeaderAndArriveWithout) {
  const int32_t receiver = Id("network_create_server", {N(1), N(0), N(4)});
  const int32_t sender = Id("network_create_socket", {N(1)});
  const int32_t buffer = BufferOf(Pattern(8, 4));
  const int32_t port = ServerPort(receiver);
  EXPECT_EQ(Number("network_send_udp", {N(sender), String("127.0.0.1"), N(port), N(buffer), N(8)}),
            20);
  EXPECT_EQ(
      Number("network_send_udp_raw", {N(sender), String("127.0.0.1"), N(port), N(buffer), N(8)}),
      8);
  std::vector<NetEvent> events = PollUntil([](const auto& e) { return CountType(e, 3) == 2; });
  ASSERT_EQ(events.size(), 2u);
  for (const NetEvent& e : events) {
    EXPECT_EQ(e["id"], receiver);
    EXPECT_EQ(e["size"], 8);
    EXPECT_EQ(e.bytes, Pattern(8, 4));
    EXPECT_EQ(e.texts.at("ip"), "127.0.0.1");
  }
  // A client datagram socket bound to a port reads the same way; an empty
  // datagram ahead does not hold the next one back.
  const int32_t bound = Id("network_create_socket_ext", {N(1), N(0)});
  const int32_t bound_port = PlatNet_LocalPort(SocketTable[bound].socket->os_socket);
  EXPECT_EQ(Number("network_send_udp_raw", {N(sender), String("127.0.0.1"), N(bound_port),
                                            N(buffer), N(0)}),
            0);
  EXPECT_EQ(Number("network_send_udp", {N(sender), String("127.0.0.1"), N(bound_port), N(buffer),
                                        N(8)}),
            20);
  events = PollUntil([](const auto& e) { return CountType(e, 3) == 1; });
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["id"], bound);
  EXPECT_EQ(events[0].bytes, Pattern(8, 4));
}

// A port in use: the bind is retried with SO_REUSEADDR, then the row is
// released again.
TEST_F(NetworkBuiltinsTest, BindToAPortInUse) {
  const int32_t server = Server(true);
  RecordingConsole log(DebugOutputConsole);
  EXPECT_EQ(Number("network_create_socket_ext", {N(0), N(ServerPort(server))}), -1);
  EXPECT_NE(log.text.find("): Can't bind port\nSetting SO_REUSEADDR and retrying..."),
            std::string::npos)
      << log.text;
  EXPECT_NE(log.text.find("): Can't bind port even with SO_REUSEADDR\n"), std::string::npos);
  EXPECT_EQ(SocketTable[server + 1].in_use, 0);
}

// The runner closes a client's connection and then its server: the port
// can be listened on again at once, though the connection's end waits out
// TIME_WAIT there.
TEST_F(NetworkBuiltinsTest, AServerPortReopensAtOnce) {
  const int32_t server = Server(true);
  const int32_t port = ServerPort(server);
  Peer peer;
  ASSERT_TRUE(peer.Connect(port));
  const std::vector<NetEvent> events =
      PollUntil([](const auto& e) { return CountType(e, 1) == 1; });
  ASSERT_EQ(events.size(), 1u);
  Number("network_destroy", {N(events[0]["socket"])});
  Number("network_destroy", {N(server)});
  EXPECT_TRUE(peer.Receive(1).empty());  // the runner's end came first
  peer.Close();
  RecordingConsole log(DebugOutputConsole);
  const int32_t again = Id("network_create_server_raw", {N(0), N(port), N(10)});
  EXPECT_GE(again, 0) << log.text;
  EXPECT_EQ(log.text, "");
  Peer next;
  EXPECT_TRUE(next.Connect(port));
}

// "-networkdebug": what a packet send writes and what its receipt reads
// are hex-dumped.
TEST_F(NetworkBuiltinsTest, NetworkDebugDumpsBothDirections) {
  const int32_t server = Server(true);
  Peer peer;
  ASSERT_TRUE(peer.Connect(ServerPort(server)));
  const std::vector<NetEvent> events =
      PollUntil([](const auto& e) { return CountType(e, 1) == 1; });
  ASSERT_EQ(events.size(), 1u);
  g_network_debug = true;
  RecordingConsole log(DebugOutputConsole);
  const int32_t buffer = BufferOf(Bytes{'h', 'i'});
  EXPECT_EQ(Number("network_send_packet", {N(events[0]["socket"]), N(buffer), N(2)}), 14);
  peer.Send(Bytes{'o', 'k'});
  PollUntil([](const auto& e) { return CountType(e, 3) == 1; });
  g_network_debug = false;
  EXPECT_NE(log.text.find("WRI : 00000000 ::  68 69\t h i\n"), std::string::npos) << log.text;
  EXPECT_NE(log.text.find("RCV : 00000000 ::  6f 6b\t o k\n"), std::string::npos) << log.text;
}

// A refused synchronous connect fails on the refusal instead of waiting
// out the timeout, and its OS socket is closed.
TEST_F(NetworkBuiltinsTest, RefusedConnectFailsAtOnce) {
  const int32_t server = Server(true);
  const int32_t port = ServerPort(server);
  CallRow("network_destroy", {N(server)});
  const int32_t client = Id("network_create_socket", {N(0)});
  CallRow("network_set_config", {N(0), N(3000)});
  RecordingConsole log(DebugOutputConsole);
  EXPECT_LT(Number("network_connect_raw", {N(client), String("127.0.0.1"), N(port)}), 0);
  EXPECT_EQ(log.text.find("Socket timeout connecting"), std::string::npos) << log.text;
  EXPECT_EQ(SocketTable[client].socket->os_socket, PLAT_SOCKET_INVALID);
}

// Peers that reset mid-packet, send junk, stop inside a header or never
// log in: the others are still served and nothing crashes.
TEST_F(NetworkBuiltinsTest, MisbehavingPeers) {
  const int32_t framed = Server(false);
  const int32_t raw = Server(true);
  Peer silent;  // connects and never logs in
  ASSERT_TRUE(silent.Connect(ServerPort(framed)));
  ASSERT_EQ(silent.Receive(18).size(), 18u);

  Peer reset;
  ASSERT_TRUE(reset.Connect(ServerPort(raw)));
  PollUntil([](const auto& e) { return CountType(e, 1) == 1; });
  Bytes half = Packet(Pattern(1000, 1));
  half.resize(500);
  reset.Send(half);
  reset.Reset();

  Peer junk;
  ASSERT_TRUE(junk.Connect(ServerPort(raw)));
  Bytes megabyte(1 << 20);
  for (size_t i = 0; i < megabyte.size(); ++i) megabyte[i] = uint8_t(i * 31 + 7);
  junk.Send(megabyte);

  Peer header;
  ASSERT_TRUE(header.Connect(ServerPort(raw)));
  Bytes head = Packet(Pattern(40, 2));
  head.resize(8);
  header.Send(head);
  header.Close();

  size_t junk_bytes = 0;
  std::vector<NetEvent> events = PollUntil([&](const auto& e) {
    junk_bytes = 0;
    for (const NetEvent& x : e) junk_bytes += x["type"] == 3 ? x.bytes.size() : 0;
    return junk_bytes >= megabyte.size() && CountType(e, 2) == 2;
  }, 10);
  EXPECT_GE(junk_bytes, megabyte.size());
  EXPECT_EQ(CountType(events, 2), 2u);  // the reset peer and the one that stopped

  // Still served: a framed client of this runner logs in beside the silent
  // peer.
  FramedClient(ServerPort(framed));
  EXPECT_EQ(CountType(PollUntil([](const auto& e) { return CountType(e, 1) == 1; }), 1), 1u);
  // The silent peer's row goes, without an event, when it closes.
  EXPECT_EQ(SocketTable[framed].server->client_count, 2);
  silent.Close();
  events = PollUntil([&](const auto&) { return SocketTable[framed].server->client_count == 1; });
  EXPECT_EQ(SocketTable[framed].server->client_count, 1);
  EXPECT_EQ(CountType(events, 2), 0u);
}

// 200 framed clients of one server, 100 packets of 1 KiB each: every
// packet delivered, in order per client. The deadlines only stop a hang;
// the speed is the benchmark's.
TEST_F(NetworkBuiltinsTest, ManyClientsOfOneServer) {
  constexpr int32_t kClients = 200;
  constexpr int32_t kPackets = 100;
  const int32_t server = Server(false, kClients);
  std::vector<int32_t> clients;
  for (int32_t i = 0; i < kClients; ++i) clients.push_back(FramedClient(ServerPort(server)));
  std::vector<NetEvent> events =
      PollUntil([&](const auto& e) { return CountType(e, 1) == size_t(kClients); }, 120);
  ASSERT_EQ(CountType(events, 1), size_t(kClients));
  const int32_t buffer = BufferOf(Bytes(1024));
  std::map<double, int32_t> next;  // accepted row -> packet number expected
  size_t delivered = 0;
  bool in_order = true;
  for (int32_t p = 0; p < kPackets; ++p) {
    for (int32_t i = 0; i < kClients; ++i) {
      uint8_t* data = Buffer_Get(buffer)->data;
      Wire_WriteU32(data, uint32_t(p));
      Wire_WriteU32(data + 4, uint32_t(i));
      ASSERT_EQ(Number("network_send_packet", {N(clients[size_t(i)]), N(buffer), N(1024)}), 1036);
    }
    Network_Poll();
    for (const NetEvent& e : TakeEvents()) {
      if (e["type"] != 3 || e.bytes.size() != 1024) continue;
      in_order = in_order && Wire_ReadU32(e.bytes.data()) == uint32_t(next[e["id"]]);
      ++next[e["id"]];
      ++delivered;
    }
  }
  PollUntil([&](const auto& e) {
    for (const NetEvent& x : e) {
      if (x["type"] != 3 || x.bytes.size() != 1024) continue;
      in_order = in_order && Wire_ReadU32(x.bytes.data()) == uint32_t(next[x["id"]]);
      ++next[x["id"]];
      ++delivered;
    }
    return delivered == size_t(kClients * kPackets);
  }, 120);
  EXPECT_EQ(delivered, size_t(kClients * kPackets));
  EXPECT_TRUE(in_order);
}

}  // namespace
