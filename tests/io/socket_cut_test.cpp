// The stream cutter of framed connections on bytes handed to it directly:
// packets split anywhere, several in one read, raw chunks, debugger packets
// and lengths a peer may lie about; the refusal of a short delivery; the
// socket table's rows; the socket error texts.
#include <gtest/gtest.h>

#include "tests/io/network_test_support.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;
using Bytes = std::vector<uint8_t>;

// TearDown frees HTTP requests and empties the socket table again, so rows one case takes
// (RowsAreTakenLowestFirst fills them all) are free for the next.
class SocketCutTest : public CollectedTest {
 protected:
  void TearDown() override {
    HttpRequests_FreeAll();
    SocketTable_Init();
    CollectedTest::TearDown();
  }
  // The payloads delivered when the reads come in these pieces.
  static std::vector<Bytes> Cut(const std::vector<Bytes>& reads) {
    kkSocket socket(SOCKET_KIND_TCP);
    // An id of -1 names no table row, so the socket is used on its own, outside the table.
    socket.socket_id = -1;
    // Reads go through one socket in order, and it keeps a partial packet between calls. Splitting
    // a stream across reads therefore tests the cutter's carry-over.
    for (const Bytes& read : reads) socket.CutMessage(read.data(), int32_t(read.size()), nullptr);
    std::vector<Bytes> out;
    // TakeEvents takes whatever delivery queued, so payloads come out in delivery order.
    for (const NetEvent& e : TakeEvents()) out.push_back(e.bytes);
    return out;
  }
  static Bytes Join(const Bytes& a, const Bytes& b) {
    Bytes j = a;
    j.insert(j.end(), b.begin(), b.end());
    return j;
  }
  // Builds a debugger packet of at least 12 bytes, padded with 0x5A. Its three words are kind, tag
  // and a length field that may disagree with the real size.
  static Bytes DebugPacket(uint32_t length, size_t actual) {
    Bytes p(actual < 12 ? 12 : actual, 0x5A);
    Wire_WriteU32(p.data(), DEBUG_PACKET_KIND);
    Wire_WriteU32(p.data() + 4, DEBUG_PACKET_TAG);
    Wire_WriteU32(p.data() + 8, length);
    return p;
  }
};

TEST_F(SocketCutTest, TwoPacketsSplitAtEveryOffsetArriveWholeAndInOrder) {
  const Bytes first = Pattern(100, 1);
  const Bytes second = Pattern(5, 9);
  const Bytes stream = Join(Packet(first), Packet(second));
  // Tries every split from 0 to the full size, including an empty first or second read. With
  // headers the stream is 112 + 17 = 129 bytes.
  for (size_t at = 0; at <= stream.size(); ++at) {
    const Bytes a(stream.begin(), stream.begin() + long(at));
    const Bytes b(stream.begin() + long(at), stream.end());
    EXPECT_EQ(Cut({a, b}), (std::vector<Bytes>{first, second})) << "split at " << at;
  }
}

TEST_F(SocketCutTest, OneReadPerCase) {
  const Bytes payload = Pattern(100, 3);
  const Bytes packet = Packet(payload);
  Bytes other_size = packet;
  // Keeps the magic but writes 16 into the header-size word, so the bytes no longer match a packet
  // header.
  Wire_WriteU32(other_size.data() + 4, 16);
  Bytes huge = Packet(Pattern(4, 0));
  // A length near 2^31 with only 4 payload bytes present.
  Wire_WriteU32(huge.data() + 8, 0x7FFFFFF8);
  const Bytes raw = Pattern(30, 77);
  struct Case {
    const char* name;
    std::vector<Bytes> reads;
    std::vector<Bytes> delivered;
  } cases[] = {
      {"100 bytes as 50 + 62", {Bytes(packet.begin(), packet.begin() + 50),
                                Bytes(packet.begin() + 50, packet.end())}, {payload}},
      {"a raw chunk is one event", {raw}, {raw}},
      {"raw bytes after a packet", {Join(packet, raw)}, {payload, raw}},
      {"the magic with another header size is raw", {other_size}, {other_size}},
      // Cut as raw bytes, which delivery then refuses: no wait for 2 GiB.
      {"a length near 2^31 is refused, not waited for", {huge}, {}},
      {"debugger length 0 is raw", {DebugPacket(0, 20)}, {DebugPacket(0, 20)}},
      {"debugger length 11 is raw", {DebugPacket(11, 20)}, {DebugPacket(11, 20)}},
      {"debugger length 12 is one packet", {Join(DebugPacket(12, 12), raw)},
       {DebugPacket(12, 12), raw}},
      {"debugger length huge is raw", {DebugPacket(0xFFFFFFF0, 16)}, {DebugPacket(0xFFFFFFF0, 16)}},
      {"a header's first 8 bytes wait for the rest",
       {Bytes(packet.begin(), packet.begin() + 8), Bytes(packet.begin() + 8, packet.end())},
       {payload}},
      {"a short tail unlike a header is raw", {Bytes{1, 2, 3}}, {Bytes{1, 2, 3}}},
  };
  // Each case runs on a fresh socket through Cut, so no carry-over passes between cases.
  for (const Case& c : cases) EXPECT_EQ(Cut(c.reads), c.delivered) << c.name;
}

// A header naming more payload than arrived (a datagram's sender error) is
// refused: nothing is read past the bytes.
TEST_F(SocketCutTest, DeliveryOfAShortPacketIsRefused) {
  kkSocket socket(SOCKET_KIND_UDP);
  Bytes packet = Packet(Pattern(8, 0));
  // The header claims 1000 payload bytes while only 8 follow.
  Wire_WriteU32(packet.data() + 8, 1000);
  RecordingConsole log(DebugOutputConsole);
  EXPECT_FALSE(socket.DeliverData(int32_t(packet.size()), packet.data()));
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_NE(log.text.find("refused"), std::string::npos);
  // The refusal leaves the socket working: a whole packet delivers, and its size field counts the
  // payload's 8 bytes, not the 20 on the wire.
  const Bytes whole = Packet(Pattern(8, 0));
  EXPECT_TRUE(socket.DeliverData(int32_t(whole.size()), whole.data()));
  const std::vector<NetEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].bytes, Pattern(8, 0));
  EXPECT_EQ(events[0]["size"], 8);
}

TEST_F(SocketCutTest, RowsAreTakenLowestFirst) {
  // Starts from an empty table, so the first ten allocations return rows 0 to 9 in order.
  SocketTable_Init();
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(SocketTable_Alloc(), i);
  SocketTable[5].in_use = 0;
  // The freed row 5 is taken before any row past 9, so allocation scans from the lowest row.
  EXPECT_EQ(SocketTable_Alloc(), 5);
  for (int32_t i = 10; i < SOCKET_TABLE_SIZE; ++i) EXPECT_EQ(SocketTable_Alloc(), i);
  // With every row in use, allocation returns -1.
  EXPECT_EQ(SocketTable_Alloc(), -1);
}

TEST_F(SocketCutTest, SocketErrorTexts) {
  struct Case {
    int32_t code;
    const char* line;
  } cases[] = {
      {10043, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
      {10040, "Error (WSAEMSGSIZE): message too long\n"},
      {10042, "Error (WSAENOPROTOOPT): bad protocol option\n"},
      {10061, "Error (WSAECONNREFUSED): Connection refused.\n"},
      {10108, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"},
  };
  for (const Case& c : cases) EXPECT_STREQ(Network_SocketErrorText(c.code), c.line) << c.code;
  // Codes with no line, and codes outside the socket range, return null instead of a text.
  for (int32_t silent : {10048, 10054, 0, 2}) EXPECT_EQ(Network_SocketErrorText(silent), nullptr);
}

TEST_F(SocketCutTest, HexDumpLines) {
  RecordingConsole log(DebugOutputConsole);
  Bytes bytes(18);
  // The bytes 'A' to 'R' with a zero at index 1, which shows as '.' on the character side.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t('A' + i);
  bytes[1] = 0x00;
  Console_HexDump(bytes.data(), int32_t(bytes.size()));
  // Sixteen bytes per line: an 8-digit hex offset, lower-case hex bytes, a tab, then the
  // characters. The last line holds only the 2 remaining bytes, with no padding.
  EXPECT_EQ(log.text,
            "00000000 ::  41 00 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50\t"
            " A . C D E F G H I J K L M N O P\n"
            "00000010 ::  51 52\t Q R\n");
}

}  // namespace
