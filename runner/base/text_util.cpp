// Small text, path and bit helpers.
#include "runner/base/text_util.h"

#include <cstdlib>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/utf8.h"

static char* Text_CopyN(const char* text, size_t length) {
  char* copy = static_cast<char*>(MM_Alloc(length + 1));
  std::memcpy(copy, text, length);
  return copy;
}

char* Platform_GetEnv(const char* name) {
  // The environment of this platform is already UTF-8.
  const char* value = std::getenv(name);
  if (value == nullptr) return nullptr;
  return Text_CopyN(value, std::strlen(value));
}

char* Text_WideToNarrowLowByte(const char16_t* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  char* narrow = static_cast<char*>(MM_Alloc(length + 1));
  // Only bits 0 to 7 are kept, so U+00E9 gives byte 0xE9 but U+20AC gives 0xAC.
  for (size_t i = 0; i < length; ++i) narrow[i] = char(text[i] & 0xFF);
  return narrow;
}

int Text_ConvertLegacyNewlines(char* text, bool newer_format) {
  if (newer_format) return UTF8_Length(text);
  const char* in = text;
  char* out = text;
  bool after_backslash = false;
  int count = 0;
  // Rewriting in place works because no character is written back longer than it was read: "#" and
  // the line feed are one byte each, and "\#" shrinks to one.
  while (*in != 0) {
    const char* start = in;
    uint32_t c = UTF8_DecodeChar(&in);
    if (c == '#') {
      if (after_backslash) {
        out[-1] = '#';  // "\#" is one literal "#": the "\" was already counted
      } else {
        *out++ = '\n';
        ++count;
      }
    } else {
      while (start < in) *out++ = *start++;
      ++count;
    }
    // Only the character just before counts, and a "#" clears the flag; "\##" becomes "#" and a
    // line feed, with count 2.
    after_backslash = c == '\\';
  }
  *out = 0;
  return count;
}

char* Path_GetDirectory(const char* path, bool keep_separator) {
  const char* separator = UTF8_FindLastOf(path, '\\', '/');
  size_t length = 0;
  // For "a/b/c.txt" the separator is at byte 3, giving "a/b", or "a/b/" with keep_separator.
  if (separator != nullptr) length = size_t(separator - path) + (keep_separator ? 1 : 0);
  return Text_CopyN(path, length);
}

uint32_t NextPowerOfTwo(uint32_t n) {
  // 0 wraps to all ones and back to 0.
  --n;
  n |= n >> 1;
  n |= n >> 2;
  n |= n >> 4;
  n |= n >> 8;
  n |= n >> 16;
  // The shifts copy the top set bit of n - 1 into every lower bit. For example, 5 gives 4 (100b),
  // smeared to 111b, then 8. An exact power 8 goes to 7 and back to 8.
  return n + 1;
}

bool Platform_IsBigEndian() { return false; }
