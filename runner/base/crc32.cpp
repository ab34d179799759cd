// CRC-32 table and the byte-at-a-time register update.
#include "runner/base/crc32.h"

#include <cstring>

namespace {
uint32_t g_crc_table[256];
bool g_crc_table_ready = false;
}  // namespace

void Crc32_InitTable() {
  // Calls after the first return at once, so start-up and any later caller may both run it.
  if (g_crc_table_ready) return;
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Each of the eight steps shifts the value right by one and folds in the reflected polynomial
    // when the bit shifted out was set; n = 0 stays 0, so entry 0 is 0.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    g_crc_table[n] = c;
  }
  g_crc_table_ready = true;
}

uint32_t Crc32_Update(uint32_t crc, const void* bytes, int32_t length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  // The register's low byte, mixed with the input byte, picks the table entry; a length of 0 or
  // below runs no step and returns crc unchanged.
  for (int32_t i = 0; i < length; ++i) crc = g_crc_table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Crc32_Buffer(const void* bytes, int32_t length) {
  return Crc32_Update(0xFFFFFFFFu, bytes, length);
}

uint32_t Crc32_String(const char* text) {
  if (text == nullptr) return 0xFFFFFFFFu;
  return Crc32_Buffer(text, int32_t(std::strlen(text)));
}
