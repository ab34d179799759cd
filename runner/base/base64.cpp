// Base64 encoding and the bounded decoder.
#include "runner/base/base64.h"

#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 6-bit value of each character; -1 for anything outside the alphabet (the
// terminator and "=" included).
struct SextetTable {
  int8_t value[256];
  constexpr SextetTable() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int i = 0; i < 64; ++i) value[uint8_t(kAlphabet[i])] = int8_t(i);
  }
};
constexpr SextetTable kSextets;

}  // namespace

void Base64_Encode(const void* bytes, int32_t count, char* out) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  int32_t i = 0;
  for (; count - i >= 3; i += 3) {
    uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
    *out++ = kAlphabet[group >> 18];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = kAlphabet[(group >> 6) & 63];
    *out++ = kAlphabet[group & 63];
  }
  if (count - i == 1) {
    uint32_t group = uint32_t(in[i]) << 16;
    *out++ = kAlphabet[group >> 18];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = '=';
    *out++ = '=';
  } else if (count - i == 2) {
    uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8;
    *out++ = kAlphabet[group >> 18];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = kAlphabet[(group >> 6) & 63];
    *out++ = '=';
  }
  *out = '\0';
}

int32_t Base64_DecodedSize(const char* text) {
  if (text == nullptr) return 0;
  auto length = int32_t(std::strlen(text));
  if (length == 0) return 0;
  int32_t rounded = (length + 3) & ~3;
  // Whole groups before the last give 3 bytes each; the last group of j
  // characters gives j - 1, its first character counting for none.
  int32_t size = (rounded - 4) / 4 * 3;
  for (int32_t i = rounded - 3; i <= length && kSextets.value[uint8_t(text[i])] >= 0; ++i) ++size;
  return size;
}

void Base64_Decode(const char* text, int32_t size, void* out, bool terminate) {
  if (text == nullptr) text = "";  // a missing text decodes as an empty one
  auto* dst = static_cast<uint8_t*>(out);
  // Positions below the limit may take data; with terminate the last one is kept back.
  const int32_t limit = terminate ? size - 1 : size;
  int32_t written = 0;
  auto put = [&](uint8_t byte) {
    if (written < limit) dst[written++] = byte;
  };

  // A group's characters are looked at one by one, so nothing past the
  // first character outside the alphabet (at latest the terminator) is read.
  int sextet[4];
  int count;
  for (;; text += 4) {
    for (count = 0; count < 4 && (sextet[count] = kSextets.value[uint8_t(text[count])]) >= 0;) ++count;
    if (count < 4) break;
    uint32_t group = uint32_t(sextet[0]) << 18 | uint32_t(sextet[1]) << 12 |
                     uint32_t(sextet[2]) << 6 | uint32_t(sextet[3]);
    if (limit - written >= 3) {
      dst[written] = uint8_t(group >> 16);
      dst[written + 1] = uint8_t(group >> 8);
      dst[written + 2] = uint8_t(group);
      written += 3;
    } else {
      put(uint8_t(group >> 16));
      put(uint8_t(group >> 8));
      put(uint8_t(group));
    }
  }
  // A trailing group of j characters gives j - 1 bytes.
  if (count >= 2) put(uint8_t(sextet[0] << 2 | sextet[1] >> 4));
  if (count == 3) put(uint8_t(sextet[1] << 4 | sextet[2] >> 2));
  if (terminate && written < size - 1) dst[written] = 0;
}
