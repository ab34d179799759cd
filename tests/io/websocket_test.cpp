// WebSocket connections: the frames written on either side, the reading of
// every opcode and of frames split anywhere, the limits on what a peer may
// send, the server's checks of upgrade requests, the client's check of the
// answer, and whole conversations with python's `websockets` as client
// and as server (framed and raw) and with the runner's own other side.
// Everything stays on 127.0.0.1 at ports the system picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "runner/base/base64.h"
#include "runner/base/sha1.h"
#include "tests/io/network_test_support.h"
#include "tests/io/websocket_peers.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/python_peer.h"

namespace {

using namespace test_support;
using Bytes = std::vector<uint8_t>;

// Servers and clients bind here, so every socket these cases open stays on the loopback address.
constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A frame as a peer would write it.
Bytes Frame(uint8_t opcode, bool fin, const Bytes& payload, bool masked,
            uint64_t claimed = UINT64_MAX) {
  // UINT64_MAX means "use the payload's size", so a frame can claim a length its bytes do not
  // hold. For the same reason that value itself cannot be claimed.
  const uint64_t n = claimed != UINT64_MAX ? claimed : payload.size();
  Bytes f = {uint8_t((fin ? 0x80 : 0) | opcode)};
  const uint8_t mask = masked ? 0x80 : 0;
  // A length up to 125 sits in the second byte. Up to 65535 it is 126 and then 16 bits big-endian;
  // beyond that it is 127 and then 64 bits. For example, 126 gives 0x7E, 0x00, 0x7E.
  if (n <= 125) {
    f.push_back(uint8_t(mask | n));
  } else if (n <= 65535) {
    f.insert(f.end(), {uint8_t(mask | 126), uint8_t(n >> 8), uint8_t(n)});
  } else {
    f.push_back(uint8_t(mask | 127));
    for (int i = 7; i >= 0; --i) f.push_back(uint8_t(n >> (8 * i)));
  }
  const uint8_t key[4] = {0x37, 0xFA, 0x21, 0x3D};
  if (masked) f.insert(f.end(), key, key + 4);
  // Masking XORs payload byte i with key[i % 4]; Decode undoes it the same way.
  for (size_t i = 0; i < payload.size(); ++i) f.push_back(masked ? payload[i] ^ key[i & 3] : payload[i]);
  return f;
}

// One decoded frame: its first byte, whether it is masked, the bytes before the payload (mask key
// included) and the payload after unmasking.
struct Decoded {
  uint8_t first = 0;
  bool masked = false;
  size_t head = 0;
  Bytes payload;
};

// The one frame that fills the bytes; a failed expectation otherwise.
Decoded Decode(const Bytes& f) {
  Decoded d;
  if (f.size() < 2) {
    ADD_FAILURE() << "short frame";
    return d;
  }
  d.first = f[0];
  d.masked = (f[1] & 0x80) != 0;
  uint64_t n = f[1] & 0x7F;
  size_t at = 2;
  // For example, a second byte of 126 takes the length from bytes 2 and 3. The payload then starts
  // at byte 4, or at byte 8 when a mask key follows.
  if (n == 126) {
    n = uint64_t(f[2]) << 8 | f[3];
    at = 4;
  } else if (n == 127) {
    n = 0;
    for (int i = 0; i < 8; ++i) n = n << 8 | f[2 + i];
    at = 10;
  }
  uint8_t key[4] = {};
  if (d.masked) {
    std::copy(f.begin() + long(at), f.begin() + long(at) + 4, key);
    at += 4;
  }
  d.head = at;
  // The bytes must hold exactly one frame; leftover or missing bytes fail here.
  EXPECT_EQ(f.size(), at + n);
  for (size_t i = at; i < f.size(); ++i) d.payload.push_back(f[i] ^ (d.masked ? key[(i - at) & 3] : 0));
  return d;
}

// Reads exactly n bytes from a blocking socket on a thread of its own, so
// that a large send on the test's thread cannot wait on itself.
class Drain {
 public:
  Drain(PlatSocket socket, size_t n) {
    thread_ = std::thread([this, socket, n] {
      // Gives up after 10 seconds, so a sender that writes too little cannot hang the case.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (bytes.size() < n && std::chrono::steady_clock::now() < end) {
        if (PlatNet_Wait(socket, true, false, 10) != 1) continue;
        uint8_t chunk[65536];
        const int32_t got =
            PlatNet_Recv(socket, chunk, int32_t(std::min(n - bytes.size(), sizeof chunk)));
        // A closed or failed socket ends the read with whatever has arrived.
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
      }
    });
  }
  // The destructor joins, so the thread never outlives the object whose bytes it fills.
  ~Drain() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // Read only after Join; until then the thread may still be appending.
  Bytes bytes;

 private:
  std::thread thread_;
};

// Builds the accept value an upgrade answer must carry: SHA-1 of the key plus the fixed WebSocket
// GUID, then base64.
std::string Accept(const std::string& key) {
  SHA1Context sha;
  SHA1_Reset(&sha);
  const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  SHA1_Input(&sha, text.data(), uint32_t(text.size()));
  SHA1_Result(&sha);
  uint8_t digest[20];
  for (int i = 0; i < 5; ++i) {
    // The five hash words become the 20 digest bytes, each word most significant byte first.
    for (int j = 0; j < 4; ++j) digest[i * 4 + j] = uint8_t(sha.hash[i] >> (24 - 8 * j));
  }
  // 20 bytes encode to 28 base64 characters, which leaves room for the terminator in 32.
  char out[32];
  Base64_Encode(digest, 20, out);
  return out;
}

class WebSocketTest : public CollectedTest {
 protected:
  // Registers the buffer and network builtins that CallRow reaches by name, and binds to loopback.
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Buffer_Manager_Register();
    Buffer_RegisterCompressionFunctions();
    Network_Register();
    PlatNet_SetBindAddress(kLoopback);
  }
  void TearDown() override {
    Network_FreeAll();
    HttpRequests_FreeAll();
    PlatNet_SetBindAddress(nullptr);
    // Clears the async-connect switch that AsyncConnectUpgradesFromThePoll turns on, so later
    // cases connect blocking.
    g_network_async_connect = false;
    Code_Function_Free();
    CollectedTest::TearDown();
  }
  // Calls a builtin by name. A result that is not a number becomes -12345, so a failed call cannot
  // match any expected count or id.
  static double Number(const char* name, std::initializer_list<RValue> args) {
    RValue result = CallRow(name, args);
    const double x = RValue_Kind(&result) == KIND_NUMBER ? result.real : -12345;
    RValue_Free(&result);
    return x;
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
    if (!bytes.empty()) std::memcpy(Buffer_Get(index)->data, bytes.data(), bytes.size());
    return index;
  }
  // With packet set, the send goes through network_send_packet, which adds the 12-byte packet
  // header. Returns the builtin's number, which these cases compare with the bytes on the wire.
  static double SendRaw(int32_t socket, const Bytes& bytes, bool packet = false) {
    return Number(packet ? "network_send_packet" : "network_send_raw",
                  {N(socket), N(BufferOf(bytes)), N(double(bytes.size()))});
  }
  static int32_t Server(bool raw) {
    return Id(raw ? "network_create_server_raw" : "network_create_server",
              {N(SOCKET_KIND_WEBSOCKET), N(0), N(64)});
  }
  static int32_t Client(int32_t port, bool framed) {
    const int32_t client = Id("network_create_socket", {N(SOCKET_KIND_WEBSOCKET)});
    // Both connect builtins block here unless the async switch is on, and return 0 once connected.
    EXPECT_EQ(Number(framed ? "network_connect" : "network_connect_raw",
                     {N(client), String("127.0.0.1"), N(port)}),
              0);
    return client;
  }
  // Answers every data event of a server's clients with its own bytes.
  static void Echo(std::vector<NetEvent>* seen = nullptr) {
    Network_Poll();
    for (NetEvent& e : TakeEvents()) {
      // Only data events are echoed; every event is still handed to seen once handled.
      if (int32_t(e["type"]) == NETWORK_EVENT_DATA) SendRaw(int32_t(e["id"]), e.bytes);
      if (seen != nullptr) seen->push_back(std::move(e));
    }
  }
  static std::vector<Bytes> DataOf(const std::vector<NetEvent>& events) {
    std::vector<Bytes> data;
    for (const NetEvent& e : events) {
      if (int32_t(e["type"]) == NETWORK_EVENT_DATA) data.push_back(e.bytes);
    }
    return data;
  }
};

// A socket of kind 6 over one end of a local pair; the test holds the other.
struct PairedSocket {
  PairedSocket() : socket(SOCKET_KIND_WEBSOCKET) {
    // A connected local stream pair: the socket owns pair[0] and the case reads or writes pair[1].
    PlatNet_StreamPair(pair);
    socket.os_socket = pair[0];
    // Set as connected with no handshake, so raw frame bytes can be read and written at once.
    socket.state = SOCKET_STATE_CONNECTED;
    socket.AllocReceiveBuffer(65536);
  }
  ~PairedSocket() {
    // Drops a server pointer a case may have set to an object of its own before the socket goes
    // away.
    socket.server = nullptr;
    PlatNet_Close(pair[1]);
  }
  // Every message the socket makes of the bytes, read in the given pieces.
  std::vector<Bytes> Read(const std::vector<Bytes>& pieces) {
    std::vector<Bytes> messages;
    for (const Bytes& piece : pieces) {
      // A piece larger than the buffer grows it, so one frame's bytes are never cut by the copy.
      if (int32_t(piece.size()) > socket.receive_capacity) socket.AllocReceiveBuffer(int32_t(piece.size()));
      // Each piece goes to the start of the receive buffer as a read would put it. The socket
      // keeps any unfinished frame between pieces.
      if (!piece.empty()) std::memcpy(socket.receive_buffer, piece.data(), piece.size());
      int32_t cursor = 0;
      const uint8_t* start = nullptr;
      int32_t length = 0;
      // Pulls messages until the bytes so far hold no complete one.
      while (socket.NextMessage(&cursor, int32_t(piece.size()), &start, &length)) {
        messages.emplace_back(start, start + length);
      }
    }
    return messages;
  }
  kkSocket socket;
  PlatSocket pair[2] = {PLAT_SOCKET_INVALID, PLAT_SOCKET_INVALID};
};

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A socket with a server writes frames unmasked, and one without masks them with a 4-byte key. The
// header flag adds the 12-byte packet header to the payload.
TEST_F(WebSocketTest, FramesWrittenOnEitherSide) {
  kkServer owner(true);
  struct Case {
    int32_t n;
    bool header;
    bool client;
    size_t head;  // bytes before the payload
  } cases[] = {
      {5, true, true, 2 + 4},       // 2 + 4 + 12 + 5
      {0, false, false, 2},
      {125, false, false, 2},
      {126, false, false, 4},
      {113, true, false, 2},        // 125 with the header
      {114, true, true, 4 + 4},     // 126 with the header
      {65535, false, false, 4},
      {65536, false, false, 10},
      {65536, false, true, 10 + 4},
  };
  for (const Case& c : cases) {
    PairedSocket paired;
    paired.socket.server = c.client ? nullptr : &owner;
    const Bytes data = Pattern(size_t(c.n), 3);
    const size_t payload = size_t(c.n) + (c.header ? 12 : 0);
    // The drain starts before the send, since a large frame could fill the pair's buffer and block
    // the send on the same thread.
    Drain drain(paired.pair[1], c.head + payload);
    const int32_t sent = paired.socket.SendWebSocketFrame(data.data(), c.n, c.header);
    drain.Join();
    EXPECT_EQ(sent, int32_t(c.head + payload)) << c.n;
    const Decoded d = Decode(drain.bytes);
    // 0x82 is a final binary frame: every send is one unfragmented binary message.
    EXPECT_EQ(d.first, 0x82);
    EXPECT_EQ(d.masked, c.client) << c.n;
    EXPECT_EQ(d.head, c.head) << c.n;
    const Bytes expected = c.header ? Join({Packet(data)}) : data;
    EXPECT_EQ(d.payload, expected) << c.n;
  }
  // The 16-bit form of 126: 126, then 0x00 0x7E.
  PairedSocket paired;
  paired.socket.server = &owner;
  Drain drain(paired.pair[1], 4 + 126);
  paired.socket.SendWebSocketFrame(Pattern(126, 0).data(), 126, false);
  drain.Join();
  ASSERT_GE(drain.bytes.size(), 4u);
  EXPECT_EQ(Bytes(drain.bytes.begin(), drain.bytes.begin() + 4), (Bytes{0x82, 126, 0x00, 0x7E}));
}

TEST_F(WebSocketTest, MasksDifferFromFrameToFrame) {
  PairedSocket paired;
  const Bytes data = Pattern(8, 1);
  // Two client-side frames of 2 header bytes, 4 mask bytes and 8 payload bytes each: 28 bytes.
  Drain drain(paired.pair[1], 2 * (2 + 4 + 8));
  paired.socket.SendWebSocketFrame(data.data(), 8, false);
  paired.socket.SendWebSocketFrame(data.data(), 8, false);
  drain.Join();
  ASSERT_EQ(drain.bytes.size(), 28u);
  const Bytes first(drain.bytes.begin(), drain.bytes.begin() + 14);
  const Bytes second(drain.bytes.begin() + 14, drain.bytes.end());
  EXPECT_EQ(Decode(first).payload, data);
  EXPECT_EQ(Decode(second).payload, data);
  // Bytes 2 to 5 of each frame are its mask key, which must change between frames.
  EXPECT_NE(Bytes(first.begin() + 2, first.begin() + 6), Bytes(second.begin() + 2, second.begin() + 6));
}

TEST_F(WebSocketTest, ReadingByOpcode) {
  const Bytes a = Pattern(10, 1), b = Pattern(20, 2), c = Pattern(30, 3);
  // The close code 1000, big-endian.
  Bytes close_code = {0x03, 0xE8};
  struct Case {
    const char* name;
    std::vector<Bytes> frames;
    std::vector<Bytes> messages;
    const char* line;  // written to the console, or ""
    uint8_t answer;    // first byte of the frame sent back, or 0
    Bytes answered;    // its payload
  } cases[] = {
      {"binary", {Frame(2, true, a, false)}, {a}, "", 0, {}},
      {"text, masked", {Frame(1, true, a, true)}, {a}, "", 0, {}},
      {"empty", {Frame(2, true, {}, true)}, {{}}, "", 0, {}},
      {"empty fragments", {Frame(2, false, {}, true), Frame(0, true, {}, false)}, {{}}, "", 0, {}},
      {"fragments 10 + 20 + 30",
       {Frame(2, false, a, true), Frame(0, false, b, true), Frame(0, true, c, true)},
       {Join({a, b, c})},
       "",
       0,
       {}},
      {"ping between frames",
       {Frame(2, true, a, false), Frame(9, true, Text("abcd"), true), Frame(2, true, b, false)},
       {a, b},
       "",
       0x8A,
       Text("abcd")},
      {"pong skipped", {Frame(10, true, Text("xy"), false), Frame(2, true, a, false)}, {a}, "", 0, {}},
      {"close with a code",
       {Frame(2, true, a, false), Frame(8, true, close_code, true), Frame(2, true, b, false)},
       {a},
       "Socket(7): Connection closed, error code 1000.\n",
       0x88,
       close_code},
      {"close without", {Frame(8, true, {}, false), Frame(2, true, b, false)}, {},
       "Socket(7): Connection closed, no error.\n", 0x88, {}},
      {"opcode 3",
       {Frame(3, true, a, false), Frame(2, true, b, false)},
       {},
       "Socket(7): Unknown WebSocket opcode 3 (header is 0x83, length is 34)\n",
       0,
       {}},
  };
  for (const Case& k : cases) {
    const Bytes stream = Join(k.frames);
    // Whole, and cut in two at every place. A close or an unknown opcode
    // drops only the rest of its own read, so those are read whole.
    const bool whole = std::string(k.line).size() > 0;
    // For those the step is the whole stream, so only cuts at 0 and at the end run: an empty piece
    // with a whole one, either way round.
    for (size_t cut = 0; cut <= stream.size(); cut += whole ? stream.size() : 1) {
      PairedSocket paired;
      // The id appears in the logged lines as "Socket(7)".
      paired.socket.socket_id = 7;
      RecordingConsole log(DebugOutputConsole);
      const std::vector<Bytes> got =
          paired.Read({Bytes(stream.begin(), stream.begin() + long(cut)),
                       Bytes(stream.begin() + long(cut), stream.end())});
      EXPECT_EQ(got, k.messages) << k.name << " cut at " << cut;
      const std::string line = k.line;
      // Only the start of the log is compared, so the socket may log more after the expected line.
      EXPECT_EQ(log.text.substr(0, line.size()), line) << k.name << " cut at " << cut;
      if (line.empty()) {
        EXPECT_EQ(log.text, "") << k.name << " cut at " << cut;
      }
      // Pings get their pong, closes their close; the client side masks.
      if (k.answer != 0) {
        // The paired socket has no server, so it answers as a client: 2 header bytes and a 4-byte
        // mask key before the payload.
        Drain drain(paired.pair[1], 2 + 4 + k.answered.size());
        drain.Join();
        const Decoded d = Decode(drain.bytes);
        EXPECT_EQ(d.first, k.answer) << k.name;
        EXPECT_TRUE(d.masked) << k.name;
        EXPECT_EQ(d.payload, k.answered) << k.name;
      }
      // Nothing beyond the expected answer reached the peer, so a pong or a second close draws no
      // reply.
      EXPECT_EQ(PlatNet_BytesWaiting(paired.pair[1]), 0) << k.name;
    }
  }
}

TEST_F(WebSocketTest, PeersCannotClaimMoreThanTheLimit) {
  struct Case {
    const char* name;
    std::vector<Bytes> pieces;
  };
  const uint64_t over = uint64_t(WEBSOCKET_MAX_MESSAGE) + 1;
  // Four bytes short of the limit; the 5-byte fragment after it takes the total one past it.
  const Bytes most(size_t(WEBSOCKET_MAX_MESSAGE - 4), 0x11);
  Case cases[] = {
      {"64-bit length past the limit", {Frame(2, true, {}, false, over)}},
      {"length of 2^63", {Frame(2, true, {}, true, uint64_t(1) << 63)}},
      {"all ones", {Frame(2, true, {}, false, UINT64_MAX - 1)}},
      {"fragments adding up past it",
       {Frame(2, false, most, false), Frame(0, false, Pattern(5, 0), false)}},
  };
  for (const Case& c : cases) {
    PairedSocket paired;
    paired.socket.socket_id = 3;
    RecordingConsole log(DebugOutputConsole);
    EXPECT_TRUE(paired.Read(c.pieces).empty()) << c.name;
    // Past the limit the socket marks its WebSocket stream ended, and what arrives after it is
    // dropped.
    EXPECT_TRUE(paired.socket.ws_ended) << c.name;
    EXPECT_NE(log.text.find("Socket(3): WebSocket message of "), std::string::npos) << c.name;
    // What follows is dropped.
    EXPECT_TRUE(paired.Read({Frame(2, true, Pattern(4, 0), false)}).empty()) << c.name;
    EXPECT_LE(paired.socket.ws_pending, 0) << c.name;
  }
}

// Upgrade requests of a peer of our own to a raw WebSocket server.
TEST_F(WebSocketTest, ServerChecksTheUpgradeRequest) {
  const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  const std::string ok_head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  struct Case {
    std::string request;
    const char* reason;  // null: upgraded
  } cases[] = {
      {ok_head + "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
           "\r\n\r\n",
       nullptr},
      {ok_head + "Upgrade: websocket\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Key: " +
           key + "\r\n\r\n",
       nullptr},
      {"GET / HTTP/1.1\nUpgrade: websocket\nConnection: Upgrade\nSec-WebSocket-Key: " + key + "\n\n",
       nullptr},
      {ok_head + "Upgrade: Websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
           "\r\n\r\n",
       "'Upgrade' is not 'websocket'"},
      {ok_head + "Upgrade: websocket\r\nConnection: close\r\nSec-WebSocket-Key: " + key +
           "\r\n\r\n",
       "'Connection' does not contain 'Upgrade'"},
      {ok_head + "Upgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
       "'Sec-WebSocket-Key' was not sent"},
      {ok_head + "Upgrade: websocket\r\nSec-WebSocket-Key: " + key + "\r\n\r\n",
       "'Connection' was not sent"},
      {ok_head + "Connection: Upgrade\r\nSec-WebSocket-Key: " + key + "\r\n\r\n",
       "'Upgrade' was not sent"},
      {ok_head + "upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
           "\r\n\r\n",
       "'Upgrade' was not sent"},  // names count with their letter case
      {ok_head + "Upgrade:\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key + "\r\n\r\n",
       "'Upgrade' is not 'websocket'"},
      {"PUT /\x01", "first packet isn't a HTTP request"},
  };
  // One raw server serves every case; each case uses a new peer connection.
  const int32_t server = Server(true);
  const int32_t port = ServerPort(server);
  for (const Case& c : cases) {
    Peer peer;
    ASSERT_TRUE(peer.Connect(port));
    // The accept first, so that the request is the client's first message.
    PollUntil([](const std::vector<NetEvent>&) { return false; }, 0.05);
    RecordingConsole log(DebugOutputConsole);
    peer.Send(Text(c.request));
    // Waits up to half a second for up to 4096 bytes; a refused upgrade gets no answer.
    const Bytes answer = peer.Receive(4096, 0.5);
    const std::vector<NetEvent> events = TakeEvents();
    const std::string text(answer.begin(), answer.end());
    if (c.reason == nullptr) {
      // The key is fixed, so the accept value in the answer is fixed too.
      EXPECT_EQ(text, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n")
          << c.request;
      ASSERT_EQ(events.size(), 1u) << c.request;
      EXPECT_EQ(int32_t(events[0]["type"]), NETWORK_EVENT_CONNECTED);
      EXPECT_NE(log.text.find("WebSocket handshake completed, switching to WS protocol.\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(text, "") << c.request;
      EXPECT_TRUE(events.empty()) << c.request;
      EXPECT_NE(log.text.find("WS handshake failed (" + std::string(c.reason) + ").\n"),
                std::string::npos)
          << log.text;
    }
  }
  RecordingConsole log(DebugOutputConsole);
  Peer peer;
  ASSERT_TRUE(peer.Connect(port));
  PollUntil([](const std::vector<NetEvent>&) { return false; }, 0.05);
  // Not a request, so the log shows the data: printable bytes as characters, others as two hex
  // digits.
  peer.Send(Text("PUT\x01"));
  peer.Receive(16, 0.3);
  EXPECT_NE(log.text.find("Request data: P U T 01\n"), std::string::npos) << log.text;
}

// A fake server on a thread of its own answers the runner's upgrade request.
TEST_F(WebSocketTest, ClientChecksTheAnswer) {
  struct Case {
    const char* name;
    std::string status;
    int accept;  // 0 none, 1 the right value, 2 another
    double result;
  } cases[] = {
      {"right", "HTTP/1.1 101 Switching Protocols", 1, 0},
      {"no accept", "HTTP/1.1 101 Switching Protocols", 0, -1},
      {"wrong accept", "HTTP/1.1 101 Switching Protocols", 2, -1},
      {"status 200", "HTTP/1.1 200 OK", 1, -1},
  };
  for (const Case& c : cases) {
    PlatSocket listener = PlatNet_Open(PLAT_SOCKET_STREAM);
    ASSERT_EQ(PlatNet_BindAny(listener, 0), 0);
    ASSERT_EQ(PlatNet_Listen(listener, 1), 0);
    const int32_t port = PlatNet_LocalPort(listener);
    std::string request;
    // The fake server reads until a blank line ends the request, or for 5 seconds.
    std::thread fake([&] {
      if (PlatNet_Wait(listener, true, false, 5000) != 1) return;
      PlatSocket s = PlatNet_Accept(listener, nullptr);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (request.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
        char chunk[1024];
        if (PlatNet_Wait(s, true, false, 10) != 1) continue;
        const int32_t got = PlatNet_Recv(s, chunk, sizeof chunk);
        if (got <= 0) break;
        request.append(chunk, size_t(got));
      }
      const size_t at = request.find("Sec-WebSocket-Key: ");
      // The key is the 24 characters after "Sec-WebSocket-Key: ", whose 19 characters are skipped.
      const std::string key = at == std::string::npos ? "" : request.substr(at + 19, 24);
      std::string answer = c.status + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
      // Lower-case name and two spaces before the value, so the client must match the name
      // regardless of case and skip the extra space.
      if (c.accept == 1) answer += "sec-websocket-accept:  " + Accept(key) + "\r\n";
      // A valid-looking accept for another key, which the client must refuse.
      if (c.accept == 2) answer += "Sec-WebSocket-Accept: " + Accept(key + "x") + "\r\n";
      answer += "\r\n";
      PlatNet_Send(s, answer.data(), int32_t(answer.size()));
      // Keeps the connection open a while after the answer before hanging up.
      PlatNet_Wait(s, true, false, 2000);
      PlatNet_Close(s);
    });
    const int32_t client = Id("network_create_socket", {N(SOCKET_KIND_WEBSOCKET)});
    EXPECT_EQ(Number("network_connect_raw", {N(client), String("127.0.0.1"), N(port)}), c.result)
        << c.name;
    // Destroyed before the join, so the fake server's wait for the client ends promptly.
    CallRow("network_destroy", {N(client)});
    fake.join();
    PlatNet_Close(listener);
    // The request must start with this text: rfind at 0 returns 0 only on a prefix match. The Host
    // line carries the port.
    EXPECT_EQ(request.rfind("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: ",
                            0),
              0u)
        << request;
    EXPECT_NE(request.find("\r\nSec-WebSocket-Version: 13\r\n\r\n"), std::string::npos);
  }
}

// A host text cannot add lines to the upgrade request: dotted text is read
// strictly, and spaces and control bytes are refused even where a resolver
// would answer for the name.
TEST_F(WebSocketTest, HostTextCannotAddHeaderLines) {
  // Every name resolves to loopback, so only the checks on the host text itself can refuse these
  // hosts.
  PlatNet_SetResolver([](const char*, uint8_t ip[4]) {
    std::memcpy(ip, kLoopback, 4);
    return true;
  });
  PlatSocket listener = PlatNet_Open(PLAT_SOCKET_STREAM);
  ASSERT_EQ(PlatNet_BindAny(listener, 0), 0);
  ASSERT_EQ(PlatNet_Listen(listener, 8), 0);
  const int32_t port = PlatNet_LocalPort(listener);
  std::atomic<bool> stop{false};
  std::string received;
  // Takes what arrives and hangs up, so a client never waits for an answer.
  std::thread fake([&] {
    while (!stop) {
      if (PlatNet_Wait(listener, true, false, 20) != 1) continue;
      PlatSocket s = PlatNet_Accept(listener, nullptr);
      char chunk[1024];
      while (PlatNet_Wait(s, true, false, 200) == 1) {
        const int32_t got = PlatNet_Recv(s, chunk, sizeof chunk);
        if (got <= 0) break;
        received.append(chunk, size_t(got));
        if (received.find("\r\n\r\n") != std::string::npos) break;
      }
      PlatNet_Close(s);
    }
  });
  // CR LF, a space, a tab and a DEL byte, in dotted and in named hosts.
  const char* hosts[] = {"127.0.0.1\r\nX-Injected: 1", "127.0.0.1 X-Injected: 1",
                         "bees.example\r\nX-Injected: 1", "bees.example\tX-Injected",
                         "bees\x7f.example"};
  for (const char* host : hosts) {
    SCOPED_TRACE(host);
    const int32_t client = Id("network_create_socket", {N(SOCKET_KIND_WEBSOCKET)});
    EXPECT_LT(Number("network_connect_raw", {N(client), String(host), N(port)}), 0);
    CallRow("network_destroy", {N(client)});
  }
  stop = true;
  fake.join();
  PlatNet_Close(listener);
  PlatNet_SetResolver(nullptr);
  // The fake server took whatever arrived, and no request carried the injected line.
  EXPECT_EQ(received.find("X-Injected"), std::string::npos) << received;

  const struct {
    const char* text;
    bool parsed;
  } dotted[] = {{"127.0.0.1", true}, {"255.255.255.255", true}, {"127.1", false},
                {"127.0.0.1 x", false}, {"127.0.0.1\r\n", false}, {"1.2.3.4.5", false}};
  for (const auto& row : dotted) {
    uint8_t ip[4];
    EXPECT_EQ(PlatNet_ParseDotted(row.text, ip), row.parsed) << row.text;
  }
}

TEST_F(WebSocketTest, ClientAndServerOfOneRunner) {
  for (const bool raw : {true, false}) {
    const int32_t server = Server(raw);
    // The raw server gets a raw client and the framed server a framed one.
    const int32_t client = Client(ServerPort(server), !raw);
    std::vector<NetEvent> events =
        PollUntil([](const std::vector<NetEvent>& e) { return CountType(e, NETWORK_EVENT_CONNECTED) == 1; });
    ASSERT_EQ(CountType(events, NETWORK_EVENT_CONNECTED), 1u) << raw;
    const int32_t accepted = int32_t(events[0]["socket"]);
    // A framed send of 5 bytes: 2 + 4 + 12 + 5 on the client side.
    EXPECT_EQ(SendRaw(client, Pattern(5, 9), true), 23);
    // 70000 is over 65535, so the server-side frame has a 10-byte unmasked head: 10 + 70000.
    EXPECT_EQ(SendRaw(accepted, Pattern(70000, 4)), 10 + 70000);
    events = PollUntil([](const std::vector<NetEvent>& e) { return CountType(e, NETWORK_EVENT_DATA) == 2; });
    const std::vector<Bytes> data = DataOf(events);
    ASSERT_EQ(data.size(), 2u);
    // The two messages travel opposite ways, so their order among the events is not fixed.
    EXPECT_TRUE(std::find(data.begin(), data.end(), Pattern(5, 9)) != data.end());
    EXPECT_TRUE(std::find(data.begin(), data.end(), Pattern(70000, 4)) != data.end());
    CallRow("network_destroy", {N(client)});
    // Destroying the client yields one disconnect event on the server side.
    events = PollUntil([](const std::vector<NetEvent>& e) { return CountType(e, NETWORK_EVENT_DISCONNECTED) == 1; });
    EXPECT_EQ(CountType(events, NETWORK_EVENT_DISCONNECTED), 1u);
    CallRow("network_destroy", {N(server)});
  }
}

TEST_F(WebSocketTest, RunnerClientOfAPythonServer) {
  for (const char* mode : {"raw", "framed"}) {
    PythonPeer python(kWebSocketPeer, {"server", mode, "30"});
    // The python server prints its port first. An empty line means it did not start within 10
    // seconds.
    const std::string port = python.Line(10);
    ASSERT_FALSE(port.empty()) << "python3 with websockets did not start";
    const bool framed = std::string(mode) == "framed";
    const int32_t client = Client(std::stoi(port), framed);
    // 125, 126 and 65536 each land on a different length form.
    for (const size_t size : {125, 126, 65536}) {
      // In framed mode the packet header travels inside the message and returns with the echo.
      // Delivery still yields the payload alone.
      SendRaw(client, Pattern(size, 0), framed);
      const auto events = PollUntil([](const std::vector<NetEvent>& e) { return CountType(e, NETWORK_EVENT_DATA) == 1; });
      const auto data = DataOf(events);
      ASSERT_EQ(data.size(), 1u) << mode << " " << size;
      EXPECT_EQ(data[0], Pattern(size, 0)) << mode << " " << size;
    }
    SendRaw(client, Text("fragments"));
    auto data = DataOf(PollUntil([](const std::vector<NetEvent>& e) { return CountType(e, NETWORK_EVENT_DATA) == 1; }));
    ASSERT_EQ(data.size(), 1u);
    // The server sends three fragments of 10, 20 and 30 bytes; they arrive as one 60-byte message.
    EXPECT_EQ(data[0], Join({Bytes(10, 'a'), Bytes(20, 'b'), Bytes(30, 'c')}));
    SendRaw(client, Text("ping"));
    data = DataOf(PollUntil([](const std::vector<NetEvent>& e) { return CountType(e, NETWORK_EVENT_DATA) == 2; }));
    EXPECT_EQ(data, (std::vector<Bytes>{Text("one"), Text("two")}));
    // The runner answers the ping only while polling, so polling runs as the line is awaited.
    EXPECT_EQ(python.Line(10, [] { Network_Poll(); }), "PONG") << mode;
    // Drops leftover events before the next mode's server starts.
    TakeEvents();
  }
}

TEST_F(WebSocketTest, PythonClientOfARunnerServer) {
  for (const bool raw : {true, false}) {
    const int32_t server = Server(raw);
    PythonPeer python(kWebSocketPeer, {"client", std::to_string(ServerPort(server)),
                                       raw ? "raw" : "framed", "1", "0"});
    std::vector<std::string> lines;
    // Echo polls and answers while each line is awaited; the six lines are the python client's
    // report.
    for (int i = 0; i < 6; ++i) lines.push_back(python.Line(15, [] { Echo(); }));
    EXPECT_EQ(lines, (std::vector<std::string>{"ECHO 125 True", "ECHO 126 True", "ECHO 65536 True",
                                               "FRAG 60 True", "PONG", "DONE 1"}))
        << raw;
    EXPECT_EQ(python.Finish(60, [] { Echo(); }), 0);
    CallRow("network_destroy", {N(server)});
  }
}

TEST_F(WebSocketTest, AsyncConnectUpgradesFromThePoll) {
  g_network_async_connect = true;
  for (const bool framed : {false, true}) {
    const int32_t server = Server(!framed);
    const int32_t client = Id("network_create_socket", {N(SOCKET_KIND_WEBSOCKET)});
    RecordingConsole log(DebugOutputConsole);
    // An async connect returns the socket id at once, and the upgrade finishes during later polls.
    EXPECT_EQ(Number(framed ? "network_connect_async" : "network_connect_raw_async",
                     {N(client), String("127.0.0.1"), N(ServerPort(server))}),
              client);
    const auto events = PollUntil([](const std::vector<NetEvent>& e) {
      // Waits for two connect-result events and the server's connected event.
      return CountType(e, NETWORK_EVENT_CONNECT_RESULT) == 2 && CountType(e, NETWORK_EVENT_CONNECTED) == 1;
    });
    EXPECT_EQ(CountType(events, NETWORK_EVENT_CONNECTED), 1u) << framed;
    for (const NetEvent& e : events) {
      if (int32_t(e["type"]) == NETWORK_EVENT_CONNECT_RESULT) {
        EXPECT_EQ(e["succeeded"], 1) << framed;
      }
    }
    EXPECT_NE(log.text.find("WebSocket handshake completed.\n"), std::string::npos);
    SendRaw(client, Pattern(300, 1), framed);
    const auto data = DataOf(PollUntil([](const std::vector<NetEvent>& e) { return CountType(e, NETWORK_EVENT_DATA) == 1; }));
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0], Pattern(300, 1));
    CallRow("network_destroy", {N(client)});
    CallRow("network_destroy", {N(server)});
  }
}

Bytes Half(const Bytes& bytes) { return Bytes(bytes.begin(), bytes.begin() + long(bytes.size() / 2)); }

// Peers of our own that send what python would not.
TEST_F(WebSocketTest, MisbehavingClients) {
  const std::string request =
      "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
  const int32_t server = Server(true);
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<Bytes> data;
  } cases[] = {
      // Taken as they are, as masked ones are.
      {"unmasked frames", Join({Frame(2, true, Pattern(40, 1), false), Frame(2, true, Pattern(3, 2), false)}),
       {Pattern(40, 1), Pattern(3, 2)}},
      {"half a frame, then close", Half(Frame(2, true, Pattern(300, 1), true)), {}},
      {"a frame past the limit", Frame(2, true, {}, true, uint64_t(WEBSOCKET_MAX_MESSAGE) + 1), {}},
  };
  for (const Case& c : cases) {
    // A new peer for each case; the last case requires the client count to return to 0.
    Peer peer;
    ASSERT_TRUE(peer.Connect(ServerPort(server)));
    PollUntil([](const std::vector<NetEvent>&) { return false; }, 0.05);
    peer.Send(Text(request));
    // 129 bytes is the length of the fixed upgrade answer.
    ASSERT_FALSE(peer.Receive(129, 2).empty());
    peer.Send(c.bytes);
    // Waits up to a second for the expected data and the server's connected event.
    auto events = PollUntil([&](const std::vector<NetEvent>& e) {
      return CountType(e, NETWORK_EVENT_DATA) == c.data.size() && CountType(e, NETWORK_EVENT_CONNECTED) == 1;
    }, 1);
    // Past the limit the server drops the peer itself, so the peer does not close first.
    if (std::string(c.name) != "a frame past the limit") peer.Close();
    const auto more = PollUntil([](const std::vector<NetEvent>& e) { return CountType(e, NETWORK_EVENT_DISCONNECTED) == 1; });
    events.insert(events.end(), more.begin(), more.end());
    EXPECT_EQ(DataOf(events), c.data) << c.name;
    EXPECT_EQ(CountType(events, NETWORK_EVENT_DISCONNECTED), 1u) << c.name;
  }
  EXPECT_EQ(SocketTable[server].server->client_count, 0);
}

// 50 clients of 200 messages each makes 10,000 echoes. With more than one client python uses its
// quiet loop.
TEST_F(WebSocketTest, FiftyPythonClientsOfTwoHundredMessages) {
  const int32_t server = Server(true);
  PythonPeer python(kWebSocketPeer, {"client", std::to_string(ServerPort(server)), "raw", "50", "200"});
  std::vector<NetEvent> events;
  // Generous: under sanitizers on a loaded machine the 10,000 echoes are slow.
  const std::string done = python.Line(120, [&] { Echo(&events); });
  EXPECT_EQ(done, "DONE 10000");
  EXPECT_EQ(python.Finish(60, [] { Echo(); }), 0);
  // Counts the events Echo recorded: one connect per client and one data event per message.
  EXPECT_EQ(CountType(events, NETWORK_EVENT_CONNECTED), 50u);
  EXPECT_EQ(CountType(events, NETWORK_EVENT_DATA), 10000u);
}

}  // namespace
