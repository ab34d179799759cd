// Writes the seed corpora of the two socket targets into a folder: framed
// packets whole and split, the handshake's login, debugger packets and
// raw bytes, as the stream target's chunks and as the datagram target's
// datagrams.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "runner/io/network_wire.h"

namespace {

using Bytes = std::vector<uint8_t>;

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
  cuts.push_back(bytes.size());
  for (size_t cut : cuts) {
    const size_t n = cut - from;
    out.push_back(uint8_t(n));
    out.push_back(uint8_t(n >> 8));
    out.insert(out.end(), bytes.begin() + long(from), bytes.begin() + long(cut));
    from = cut;
  }
  return out;
}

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
  seeds.push_back({"datagram-packets", Chunks(Join({Packet(8), Packet(0), Bytes{9, 9}}), {20, 32})});
  Bytes lying = Packet(8);
  Wire_WriteU32(lying.data() + 8, 1000);
  seeds.push_back({"datagram-lying", Chunks(Join({lying, Packet(3)}), {20})});
  for (const auto& [name, bytes] : seeds) {
    if (!Seeds_Save(std::string(folder) + "/" + name, bytes)) return 1;
  }
  return 0;
}
