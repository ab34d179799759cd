/*
 * Case mapping of single code points and of whole NUL-terminated UTF-8 strings. ConvertedLength
 * and ConvertInto walk the text the same way through Convert, so a caller sizes the output with
 * the first and fills it with the second. Characters the mapping leaves alone are copied byte for
 * byte, keeping their original encoding.
 */
#include "runner/base/text_case.h"

#include <cstring>

#include "platform/os/char_case.h"
#include "runner/base/utf8.h"

namespace {

// The platform test and mapping in Lower and Upper see only these low 16 bits.
uint32_t Low16(uint32_t c) { return c & 0xFFFF; }

// 0x41 takes 1 byte, 0xE9 2, 0x20AC 3, 0x1F600 4.
int32_t EncodedLength(uint32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  return c < 0x10000 ? 3 : 4;
}

// The character at text (bytes read and its code point), and whether the
// conversion changes it.
struct Step {
  const char* next;
  uint32_t mapped;
  bool changed;
};

Step Convert(const char* text, bool upper) {
  const char* next = text;
  uint32_t c = UTF8_DecodeChar(&next);
  uint32_t mapped = upper ? TextCase_Upper(c) : TextCase_Lower(c);
  return {next, mapped, mapped != c};
}

}  // namespace

uint32_t TextCase_Lower(uint32_t c) {
  return PlatCase_IsUpper(Low16(c)) ? PlatCase_ToLower(Low16(c)) : c;
}

uint32_t TextCase_Upper(uint32_t c) {
  return PlatCase_IsLower(Low16(c)) ? PlatCase_ToUpper(Low16(c)) : c;
}

uint32_t TextCase_SimpleLower(uint32_t c) {
  // Values above 0x10FFFF come back unchanged without asking the platform.
  return c <= 0x10FFFF && PlatCase_IsUpper(c) ? PlatCase_ToLower(c) : c;
}

uint32_t TextCase_SimpleUpper(uint32_t c) {
  return c <= 0x10FFFF && PlatCase_IsLower(c) ? PlatCase_ToUpper(c) : c;
}

int64_t TextCase_ConvertedLength(const char* text, bool upper) {
  int64_t length = 0;
  while (*text != '\0') {
    Step step = Convert(text, upper);
    // Unchanged characters count their source bytes, matching what ConvertInto copies.
    length += step.changed ? EncodedLength(step.mapped) : step.next - text;
    text = step.next;
  }
  return length;
}

void TextCase_ConvertInto(const char* text, bool upper, char* out) {
  while (*text != '\0') {
    Step step = Convert(text, upper);
    if (step.changed) {
      UTF8_EncodeChar(&out, step.mapped);
    } else {
      std::memcpy(out, text, size_t(step.next - text));
      out += step.next - text;
    }
    text = step.next;
  }
  *out = '\0';
}
