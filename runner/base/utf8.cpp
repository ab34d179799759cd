// UTF-8 characters of NUL-terminated texts.
#include "runner/base/utf8.h"

#include <cstring>

#include "runner/base/text_case.h"

// A stray continuation byte in lead position counts as a 2- or 3-byte lead.
static int CharLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  // Leads 0xF0 to 0xF7 give 4. Leads 0xF8 to 0xFF have bit 0x20 set and count as 3.
  if ((lead & 0xF8) == 0xF0) return 4;
  return (lead & 0x20) ? 3 : 2;
}

void UTF8_EncodeChar(char** cursor, uint32_t c) {
  uint8_t* out = reinterpret_cast<uint8_t*>(*cursor);
  // U+00E9 becomes 0xC3 0xA9. (0xE9 >> 6) = 3 joins 0xC0, and 0xE9 & 0x3F = 0x29 joins 0x80.
  if (c < 0x80) {
    *out++ = uint8_t(c);
  } else if (c < 0x800) {
    *out++ = uint8_t(0xC0 | ((c >> 6) & 0x1F));
    *out++ = uint8_t(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = uint8_t(0xE0 | ((c >> 12) & 0x0F));
    *out++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
    *out++ = uint8_t(0x80 | (c & 0x3F));
  } else {
    *out++ = uint8_t(0xF0 | ((c >> 18) & 0x07));
    *out++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
    *out++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
    *out++ = uint8_t(0x80 | (c & 0x3F));
  }
  *cursor = reinterpret_cast<char*>(out);
}

uint32_t UTF8_DecodeChar(const char** cursor) {
  const uint8_t* in = reinterpret_cast<const uint8_t*>(*cursor);
  uint8_t lead = in[0];
  if (lead == 0) return 0;
  int length = CharLength(lead);
  static const uint8_t kLeadMask[5] = {0, 0xFF, 0x1F, 0x0F, 0x07};
  // The mask keeps the lead's payload bits for its length, all eight for ASCII. 0xC3 0xA9 gives 3,
  // then (3 << 6) | 0x29 = 0xE9. A lone 0xC3 before the terminator gives 3 << 6 = 0xC0.
  uint32_t c = lead & kLeadMask[length];
  int i = 1;
  for (; i < length && in[i] != 0; ++i) c = (c << 6) | (in[i] & 0x3F);
  // Bytes missing before the terminator read as zero.
  c <<= 6 * (length - i);
  *cursor = reinterpret_cast<const char*>(in + i);
  return c;
}

int UTF8_Length(const char* text) {
  int count = 0;
  while (*text != 0) {
    UTF8_DecodeChar(&text);
    ++count;
  }
  return count;
}

int UTF8_CompareN(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    int ca = int(UTF8_DecodeChar(&a));
    int cb = int(UTF8_DecodeChar(&b));
    if (ca != cb) return ca - cb;
    if (ca == 0) break;  // both ended: the rest match as zeros
  }
  return 0;
}

int UTF8_CompareNoCase(const char* a, const char* b) {
  for (;;) {
    int ca = int(UTF8_DecodeChar(&a));
    int cb = int(UTF8_DecodeChar(&b));
    // Texts of different length keep decoding. The shorter text's cursor stays on its terminator
    // and yields 0 against the other's character.
    if (TextCase_Lower(uint32_t(ca)) != TextCase_Lower(uint32_t(cb))) return ca - cb;
    if (ca == 0) return 0;
  }
}

const char* UTF8_Find(const char* text, const char* sub) {
  int n = UTF8_Length(sub);
  for (;;) {
    // Tried before the end test, so an empty sub matches at once, even in an empty text. A text
    // ending inside sub reads 0 there, which no character of sub equals.
    if (UTF8_CompareN(text, sub, n) == 0) return text;
    if (*text == 0) return nullptr;
    // Advances one character, not one byte, so matches start only at character boundaries.
    UTF8_DecodeChar(&text);
  }
}

const char* UTF8_FindLastOf(const char* text, char c1, char c2) {
  // i starts one past the terminator so the first decrement lands on it. The terminator matches
  // only when c1 or c2 is 0.
  for (size_t i = std::strlen(text) + 1; i-- > 0;) {
    if (text[i] == c1 || text[i] == c2) return text + i;
  }
  return nullptr;
}
