#include "runner/core/script/string_functions.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/base/text_case.h"
#include "runner/base/utf8.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

int32_t CharLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xF8) == 0xF0) return 4;
  return (lead & 0x20) != 0 ? 3 : 2;
}

// The next character; a sequence cut short by the terminator ends on it.
const char* Next(const char* p) {
  int32_t n = CharLength(uint8_t(*p));
  ++p;
  for (int32_t i = 1; i < n && *p != '\0'; ++i) ++p;
  return p;
}

uint64_t Word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Eight one-byte characters: no byte is zero or 0x80 and above.
bool EightAscii(uint64_t w) { return ((w | (w - kOnes)) & kHighs) == 0; }

// How many of the eight bytes of w come before the first one equal to c
// (8 when none is). Only bytes above a true match can be flagged falsely,
// so the lowest flag is exact.
int32_t BytesBefore(uint64_t w, uint8_t c) {
  uint64_t x = w ^ (kOnes * c);
  uint64_t flags = (x - kOnes) & ~x & kHighs;
  return flags == 0 ? 8 : __builtin_ctzll(flags) / 8;
}

// Up to n characters on from p (at most to the end of the text); *moved
// counts them.
const char* Skip(const char* p, const char* end, int64_t n, int64_t* moved) {
  int64_t i = 0;
  while (i < n) {
    if (n - i >= 8 && end - p >= 8 && EightAscii(Word(p))) {
      p += 8;
      i += 8;
      continue;
    }
    if (*p == '\0') break;
    p = Next(p);
    ++i;
  }
  if (moved != nullptr) *moved = i;
  return p;
}

const char* Skip(TextRef s, int64_t n) { return Skip(s.text, s.text + s.length, n, nullptr); }

int32_t Count(TextRef s) {
  int64_t n = 0;
  Skip(s.text, s.text + s.length, INT64_MAX, &n);
  return int32_t(n);
}

// The match test of the searches: the characters of sub compared with those
// at p (an empty sub matches everywhere). A one-byte character at p can only
// match sub's first code point.
class Matcher {
 public:
  explicit Matcher(const char* sub) : sub_(sub), chars_(Count(Text_Ref(sub))) {
    const char* cursor = sub;
    first_ = UTF8_DecodeChar(&cursor);
  }
  bool At(const char* p) const {
    if (chars_ == 0) return true;
    auto b = uint8_t(*p);
    if (b < 0x80 && b != first_) return false;
    return UTF8_CompareN(p, sub_, chars_) == 0;
  }
  // How many one-byte characters from p on (at most 8) cannot start a
  // match; 0 when the next eight bytes are not all one-byte characters.
  int32_t Unmatchable(const char* p, const char* end) const {
    if (chars_ == 0 || end - p < 8) return 0;
    uint64_t w = Word(p);
    if (!EightAscii(w)) return 0;
    return first_ >= 0x80 ? 8 : BytesBefore(w, uint8_t(first_));
  }

 private:
  const char* sub_;
  int32_t chars_;
  uint32_t first_;
};

// Visits the positions from p on (numbered after `pos`) up to position
// `last` (no limit when negative); visit(p, pos) returns false to stop.
// Runs of one-byte characters that cannot match are passed over whole.
template <typename Visit>
void Scan(const Matcher& match, const char* p, const char* end, int64_t pos, int64_t last,
          Visit visit) {
  for (;;) {
    if (last < 0 || pos + 8 <= last) {
      int32_t passed = match.Unmatchable(p, end);
      if (passed > 0) {
        p += passed;
        pos += passed;
        continue;
      }
    }
    if (*p == '\0' || (last >= 0 && pos >= last)) return;
    ++pos;
    if (match.At(p) && !visit(p, pos)) return;
    p = Next(p);
  }
}

// The last matching position among 1 .. last (all of s for a negative
// last), or 0.
int32_t LastMatch(const char* sub, TextRef s, int64_t last) {
  Matcher match(sub);
  int64_t found = 0;
  Scan(match, s.text, s.text + s.length, 0, last, [&found](const char*, int64_t pos) {
    found = pos;
    return true;
  });
  return int32_t(found);
}

// The first place in [from, end) where the n bytes of sub begin: its first
// byte by memchr, the rest compared, which is quick for the short subs
// scripts replace.
const char* FindBytes(const char* from, const char* end, const char* sub, int64_t n) {
  const char* last = end - n;
  for (const char* p = from; p <= last; ++p) {
    p = static_cast<const char*>(std::memchr(p, sub[0], size_t(last - p + 1)));
    if (p == nullptr) return nullptr;
    if (std::memcmp(p + 1, sub + 1, size_t(n - 1)) == 0) return p;
  }
  return nullptr;
}

// A text of n bytes (without terminator) for the caller to fill; texts are
// limited to 32-bit lengths.
RefCountedString* NewText(int64_t n) {
  if (n > int64_t(INT32_MAX) - 1) OutOfMemoryHandler(size_t(n) + 1);
  RefCountedString* record = RefCountedString_Alloc(int32_t(n));
  record->text[n] = '\0';
  return record;
}

void SetText(RValue* result, RefCountedString* record) {
  RValue_Free(result);
  result->str = record;
  result->flags = 0;
  result->kind = KIND_STRING;
}

// result becomes the parts given, one after the other.
void SetJoined(RValue* result, std::initializer_list<std::pair<const char*, int64_t>> parts) {
  int64_t n = 0;
  for (const auto& part : parts) n += part.second;
  RefCountedString* record = NewText(n);
  char* out = record->text;
  for (const auto& part : parts) {
    if (part.second > 0) std::memcpy(out, part.first, size_t(part.second));
    out += part.second;
  }
  SetText(result, record);
}

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

TextRef Text_Ref(const char* text) { return {text, int64_t(std::strlen(text))}; }

int32_t String_Length(TextRef s) { return Count(s); }

const char* String_NextChar(const char* p) { return Next(p); }

int32_t String_OrdAt(TextRef s, int32_t pos) {
  const char* p = Skip(s, (pos > 1 ? int64_t(pos) : 1) - 1);
  if (*p == '\0') return -1;
  return int32_t(UTF8_DecodeChar(&p));
}

double String_ByteOf(TextRef s, int32_t pos) {
  if (s.length == 0) return 0;
  int64_t index = int64_t(pos) - 1;
  if (index < 0) index = 0;
  if (index > s.length - 1) index = s.length - 1;
  return uint8_t(s.text[index]);
}

int32_t String_Pos(const char* sub, TextRef s) {
  if (*sub == '\0' || *s.text == '\0') return 0;
  return String_PosExt(sub, s, 0);
}

int32_t String_PosExt(const char* sub, TextRef s, int32_t start) {
  if (start < 0) return 0;
  Matcher match(sub);
  const char* end = s.text + s.length;
  int64_t skipped = 0;
  const char* p = Skip(s.text, end, start, &skipped);
  if (skipped < start) return 0;
  int64_t found = 0;
  Scan(match, p, end, start, -1, [&found](const char*, int64_t pos) {
    found = pos;
    return false;
  });
  return int32_t(found);
}

int32_t String_LastPos(const char* sub, TextRef s) {
  if (*s.text == '\0') return 0;
  if (*sub == '\0') return Count(s);
  return LastMatch(sub, s, -1);
}

int32_t String_LastPosExt(const char* sub, TextRef s, int32_t start) {
  if (start <= 0 || *s.text == '\0') return 0;
  int32_t s_chars = Count(s);
  int32_t sub_chars = Count(Text_Ref(sub));
  if (sub_chars > s_chars) return 0;
  int64_t last = int64_t(s_chars) - sub_chars + 1;
  if (start < last) last = start;
  if (sub_chars == 0) return int32_t(last);
  return LastMatch(sub, s, last);
}

int32_t String_Count(const char* sub, TextRef s) {
  Matcher match(sub);
  int64_t n = 0;
  Scan(match, s.text, s.text + s.length, 0, -1, [&n](const char*, int64_t) {
    ++n;
    return true;
  });
  return int32_t(n);
}

void String_Copy(RValue* result, TextRef s, int32_t pos, int32_t count) {
  const char* end = s.text + s.length;
  const char* begin = Skip(s.text, end, (pos > 1 ? int64_t(pos) : 1) - 1, nullptr);
  const char* stop = Skip(begin, end, count > 0 ? count : 0, nullptr);
  SetJoined(result, {{begin, stop - begin}});
}

void String_Delete(RValue* result, TextRef s, int32_t pos, int32_t count) {
  int64_t start = int64_t(pos) - 1;
  const char* end = s.text + s.length;
  int64_t skipped = 0;
  const char* begin = start > 0 ? Skip(s.text, end, start, &skipped) : s.text;
  if (count <= 0 || start < 0 || skipped < start || *begin == '\0') {
    SetJoined(result, {{s.text, int64_t(std::strlen(s.text))}});
    return;
  }
  const char* stop = Skip(begin, end, count, nullptr);
  SetJoined(result, {{s.text, begin - s.text}, {stop, int64_t(std::strlen(stop))}});
}

void String_Insert(RValue* result, const char* sub, TextRef s, int32_t pos) {
  int64_t k = int64_t(pos) - 1;
  const char* at = Skip(s, k > 0 ? k : 0);
  SetJoined(result,
            {{s.text, at - s.text}, {sub, int64_t(std::strlen(sub))}, {at, int64_t(std::strlen(at))}});
}

void String_Replace(RValue* result, TextRef s, const char* sub, const char* with, bool all) {
  auto s_length = int64_t(std::strlen(s.text));
  auto sub_length = int64_t(std::strlen(sub));
  if (sub_length == 0) {
    SetJoined(result, {{s.text, s_length}});
    return;
  }
  // Byte matches that start a character, in order and not overlapping.
  std::vector<int64_t> matches;
  const char* end = s.text + s_length;
  const char* boundary = s.text;
  for (const char* from = s.text; end - from >= sub_length;) {
    const char* hit = FindBytes(from, end, sub, sub_length);
    if (hit == nullptr) break;
    // The text has no zero byte before its end: one-byte characters are
    // the bytes below 0x80.
    while (boundary < hit) {
      if (hit - boundary >= 8 && (Word(boundary) & kHighs) == 0) {
        boundary += 8;
      } else if (uint8_t(*boundary) < 0x80) {
        ++boundary;
      } else {
        boundary = Next(boundary);
      }
    }
    if (boundary == hit) {
      matches.push_back(hit - s.text);
      if (!all) break;
      boundary = hit + sub_length;
    }
    from = boundary;
  }
  auto with_length = int64_t(std::strlen(with));
  RefCountedString* record =
      NewText(s_length + int64_t(matches.size()) * (with_length - sub_length));
  char* out = record->text;
  int64_t read = 0;
  for (int64_t at : matches) {
    std::memcpy(out, s.text + read, size_t(at - read));
    out += at - read;
    std::memcpy(out, with, size_t(with_length));
    out += with_length;
    read = at + sub_length;
  }
  std::memcpy(out, s.text + read, size_t(s_length - read));
  SetText(result, record);
}

void String_Repeat(RValue* result, const char* s, int32_t count) {
  auto length = int64_t(std::strlen(s));
  int64_t copies = count > 0 ? count : 0;
  if (length > 0 && copies > (int64_t(INT32_MAX) - 1) / length) {
    OutOfMemoryHandler(size_t(length) * size_t(copies) + 1);
  }
  RefCountedString* record = NewText(length * copies);
  for (int64_t i = 0; i < copies; ++i) std::memcpy(record->text + i * length, s, size_t(length));
  SetText(result, record);
}

void String_ChangeCase(RValue* result, const char* s, bool upper) {
  RefCountedString* record = NewText(TextCase_ConvertedLength(s, upper));
  TextCase_ConvertInto(s, upper, record->text);
  SetText(result, record);
}

void String_Filter(RValue* result, const char* s, bool letters, bool digits) {
  auto keep = [letters, digits](const char* p, const char* next) {
    auto c = uint8_t(*p);
    return next - p == 1 && ((letters && IsLetter(c)) || (digits && IsDigit(c)));
  };
  int64_t n = 0;
  for (const char* p = s; *p != '\0';) {
    const char* next = Next(p);
    if (keep(p, next)) ++n;
    p = next;
  }
  RefCountedString* record = NewText(n);
  char* out = record->text;
  for (const char* p = s; *p != '\0';) {
    const char* next = Next(p);
    if (keep(p, next)) *out++ = *p;
    p = next;
  }
  SetText(result, record);
}

void String_Format(RValue* result, double x, int32_t total, int32_t decimals) {
  int64_t t = total > 0 ? total : 0;
  int64_t d = decimals > 0 ? decimals : 0;
  int64_t width = t + d + (d > 0 ? 1 : 0);
  // The field and the digits are measured first; a text that cannot be
  // measured in an int is too long to make.
  int n = width <= INT32_MAX ? std::snprintf(nullptr, 0, "%*.*f", int(width), int(d), x) : -1;
  if (n < 0) OutOfMemoryHandler(size_t(width) + 1);
  RefCountedString* record = NewText(n);
  std::snprintf(record->text, size_t(n) + 1, "%*.*f", int(width), int(d), x);
  SetText(result, record);
}

void String_HashToNewline(RValue* result, const char* s) {
  int64_t n = 0;
  for (const char* p = s; *p != '\0'; ++p) n += *p == '#' && (p == s || p[-1] != '\\') ? 2 : 1;
  RefCountedString* record = NewText(n);
  char* out = record->text;
  for (const char* p = s; *p != '\0'; ++p) {
    if (*p == '#' && (p == s || p[-1] != '\\')) {
      *out++ = '\r';
      *out++ = '\n';
    } else {
      *out++ = *p;
    }
  }
  SetText(result, record);
}

void String_Chr(RValue* result, int32_t n) {
  char bytes[5] = {};
  char* out = bytes;
  if (n > 127) {
    UTF8_EncodeChar(&out, uint32_t(n));
  } else if ((n & 0x7F) != 0) {
    *out++ = char(n & 0x7F);
  }
  SetJoined(result, {{bytes, out - bytes}});
}
