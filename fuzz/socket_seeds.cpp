// Writes the seed corpora of the socket targets into a folder: framed
// packets whole and split, the handshake's login, debugger packets and
// raw bytes, as the stream target's chunks and as the datagram target's
// datagrams; upgrade requests and WebSocket frames as the WebSocket
// target's chunks; reliable datagrams of every type as the reliable-UDP
// target's records.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "runner/io/network_wire.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A framed packet: three words (magic, header size, payload length n) and n bytes of 0x41, so
// Packet(100) is 112 bytes.
Bytes Packet(size_t n) {
  Bytes p(12 + n, 0x41);
  Wire_WriteU32(p.data(), PACKET_MAGIC);
  Wire_WriteU32(p.data() + 4, uint32_t(PACKET_HEADER_SIZE));
  Wire_WriteU32(p.data() + 8, uint32_t(n));
  return p;
}

Bytes Login() {
  Bytes login(HANDSHAKE_LOGIN_SIZE, 0);
  Wire_WriteU32(login.data(), HANDSHAKE_LOGIN_WORD1);
  Wire_WriteU32(login.data() + 4, HANDSHAKE_LOGIN_WORD2);
  Wire_WriteU32(login.data() + 8, uint32_t(HANDSHAKE_LOGIN_SIZE));
  return login;
}

Bytes DebugPacket(uint32_t length) {
  // At least 12 bytes so the header fits, while the third word keeps the given length:
  // DebugPacket(0) is 12 bytes that claim 0.
  Bytes p(length < 12 ? 12 : length, 0x42);
  Wire_WriteU32(p.data(), DEBUG_PACKET_KIND);
  Wire_WriteU32(p.data() + 4, DEBUG_PACKET_TAG);
  Wire_WriteU32(p.data() + 8, length);
  return p;
}

// The bytes as chunks: a 14-bit length, then the bytes, cut at the offsets.
Bytes Chunks(const Bytes& bytes, std::vector<size_t> cuts) {
  Bytes out;
  size_t from = 0;
  // The end is added as the last cut, so the tail is always one chunk and an empty list gives a
  // single chunk. The cuts must rise and stay within the bytes.
  cuts.push_back(bytes.size());
  for (size_t cut : cuts) {
    const size_t n = cut - from;
    // Only the low two bytes are written; the datagram targets keep the low 14 bits of them.
    out.push_back(uint8_t(n));
    out.push_back(uint8_t(n >> 8));
    out.insert(out.end(), bytes.begin() + long(from), bytes.begin() + long(cut));
    from = cut;
  }
  return out;
}

// A client's frame: masked, with the length in its shortest form.
Bytes WsFrame(uint8_t first, const Bytes& payload) {
  Bytes f = {first};
  const size_t n = payload.size();
  // Up to 125 bytes, the length sits in the second byte beside the mask bit. Longer payloads use
  // the 126 marker and two length bytes, high first, so 300 gives 0xFE, 0x01, 0x2C.
  if (n <= 125) {
    f.push_back(uint8_t(0x80 | n));
  } else {
    f.insert(f.end(), {uint8_t(0x80 | 126), uint8_t(n >> 8), uint8_t(n)});
  }
  const uint8_t key[4] = {1, 2, 3, 4};
  f.insert(f.end(), key, key + 4);
  // Each payload byte is XORed with the key byte at its index modulo 4.
  for (size_t i = 0; i < n; ++i) f.push_back(payload[i] ^ key[i & 3]);
  return f;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder = Seeds_Folder(argc, argv);
  if (folder == nullptr) return 2;
  const Bytes stream = Join({Packet(100), Packet(5), Bytes{1, 2, 3, 4}});
  std::vector<std::pair<std::string, Bytes>> seeds;
  for (uint8_t mode = 0; mode < 5; ++mode) {
    const std::string m = std::to_string(mode);
    Bytes whole = {mode};
    Bytes split = {mode};
    Bytes login = {mode};
    const Bytes chunks = Chunks(stream, {});
    // Cuts at 8 (inside the first header), 50 (inside its body), 112 (the second packet's start)
    // and 118 (inside its header) give chunks of 8, 42, 62, 6 and 15 bytes.
    const Bytes cut = Chunks(stream, {8, 50, 112, 118});
    const Bytes greet = Chunks(Join({Login(), Packet(20)}), {16});
    whole.insert(whole.end(), chunks.begin(), chunks.end());
    split.insert(split.end(), cut.begin(), cut.end());
    login.insert(login.end(), greet.begin(), greet.end());
    seeds.push_back({"stream-" + m + "-whole", whole});
    seeds.push_back({"stream-" + m + "-split", split});
    seeds.push_back({"stream-" + m + "-login", login});
  }
  Bytes debug = {2};
  const Bytes debug_chunks = Chunks(Join({DebugPacket(12), DebugPacket(40), DebugPacket(0)}), {20});
  debug.insert(debug.end(), debug_chunks.begin(), debug_chunks.end());
  seeds.push_back({"stream-debugger", debug});
  // Cuts at 20 and 32 send the 20-byte packet, the 12-byte packet and the two loose bytes as
  // separate datagrams.
  seeds.push_back({"datagram-packets", Chunks(Join({Packet(8), Packet(0), Bytes{9, 9}}), {20, 32})});
  Bytes lying = Packet(8);
  // The header now claims 1000 payload bytes, while only 8 follow.
  Wire_WriteU32(lying.data() + 8, 1000);
  seeds.push_back({"datagram-lying", Chunks(Join({lying, Packet(3)}), {20})});
  const Bytes upgrade = Text(
      "GET / HTTP/1.1\r\nHost: 127.0.0.1:6510\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  const Bytes frames = Join({WsFrame(0x82, Packet(30)), WsFrame(0x02, Bytes(10, 7)),
                             WsFrame(0x89, Text("ping")), WsFrame(0x00, Bytes(20, 8)),
                             WsFrame(0x80, Bytes(300, 9)), WsFrame(0x88, Bytes{3, 0xE8})});
  // Mode 0 sends the frames with no handshake. The other modes send the upgrade request first,
  // then a frame carrying the login.
  for (uint8_t mode = 0; mode < 3; ++mode) {
    Bytes ws = {mode};
    const Bytes chunks = mode == 0 ? Chunks(frames, {3, 40, 41})
                                   : Join({Chunks(upgrade, {}), Chunks(Join({WsFrame(0x82, Login()), frames}), {9})});
    ws.insert(ws.end(), chunks.begin(), chunks.end());
    seeds.push_back({"websocket-" + std::to_string(mode), ws});
  }
  // Reliable datagrams: sender (top bit: seal it), clock step, length.
  auto reliable = [](uint8_t sender, uint8_t step, uint32_t type, uint32_t number, const Bytes& body) {
    // The first word stays 0: the target writes the check there, because every record sets the
    // sender's top bit.
    Bytes d(12, 0);
    Wire_WriteU32(d.data() + 4, type);
    Wire_WriteU32(d.data() + 8, number);
    d.insert(d.end(), body.begin(), body.end());
    Bytes record = {uint8_t(sender | 0x80), step, uint8_t(d.size()), uint8_t(d.size() >> 8)};
    record.insert(record.end(), d.begin(), d.end());
    return record;
  };
  Bytes acks(12, 0);
  for (uint32_t i = 0; i < 3; ++i) Wire_WriteU32(acks.data() + 4 * i, i + 1);
  // This holds a datagram sent twice, clock steps of 1.1 s and 3.1 s, and an ack body of the
  // numbers 1, 2 and 3. The last record is unsealed (sender 4), and its 3 bytes are shorter than a
  // 12-byte head.
  seeds.push_back({"reliable-mixed",
                   Join({reliable(1, 0, 1, 5, Bytes(10, 1)), reliable(1, 0, 1, 5, Bytes(10, 1)),
                         reliable(2, 11, 1, 6, {}), reliable(1, 31, 2, 7, acks),
                         reliable(3, 0, 0, 0, Bytes(4, 2)), reliable(3, 0, 3, 9, {}),
                         Bytes{4, 0, 3, 0, 1, 2, 3}})});
  // The first failed save ends the program with 1, so later seeds are not written.
  for (const auto& [name, bytes] : seeds) {
    if (!Seeds_Save(std::string(folder) + "/" + name, bytes)) return 1;
  }
  return 0;
}
