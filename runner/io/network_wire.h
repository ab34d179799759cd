// What travels on the wire between two programs of this system: the
// packet header in front of framed payloads, the debugger packet's head,
// and the three messages of the connection handshake. Both ends read these
// constants from here; all words are 32-bit little-endian.
#pragma once

#include <cstdint>

constexpr uint32_t PACKET_MAGIC = 0xDEADC0DE;
constexpr int32_t PACKET_HEADER_SIZE = 12;
// Debugger packets: kind word, 44, and the whole packet's length.
constexpr uint32_t DEBUG_PACKET_KIND = 0xBE11C0DE;
constexpr uint32_t DEBUG_PACKET_TAG = 44;
// No packet is taken longer than this: a larger length is read as raw bytes.
constexpr int32_t PACKET_MAX_SIZE = 16 * 1024 * 1024;

// Server to client: 17 characters and a zero byte.
constexpr char HANDSHAKE_GREETING[] = "BrisklumeNetwork1";
constexpr int32_t HANDSHAKE_GREETING_SIZE = 18;
static_assert(sizeof HANDSHAKE_GREETING == HANDSHAKE_GREETING_SIZE);
// Client to server: the two login words, 16, 0.
constexpr uint32_t HANDSHAKE_LOGIN_WORD1 = 0x4E4B4C42;  // "BLKN"
constexpr uint32_t HANDSHAKE_LOGIN_WORD2 = 0x00010001;
constexpr int32_t HANDSHAKE_LOGIN_SIZE = 16;
// Server to client: the two reply words, 12.
constexpr uint32_t HANDSHAKE_REPLY_WORD1 = 0x524B4C42;  // "BLKR"
constexpr uint32_t HANDSHAKE_REPLY_WORD2 = 0x00010002;
constexpr int32_t HANDSHAKE_REPLY_SIZE = 12;

inline uint32_t Wire_ReadU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

inline void Wire_WriteU32(uint8_t* bytes, uint32_t word) {
  bytes[0] = uint8_t(word);
  bytes[1] = uint8_t(word >> 8);
  bytes[2] = uint8_t(word >> 16);
  bytes[3] = uint8_t(word >> 24);
}
