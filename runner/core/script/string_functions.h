// The text rules of the string builtins over UTF-8 texts. Positions count
// characters from 1; a character's length comes from its lead byte alone
// (sequences are not validated) and a sequence cut short by the end of the
// text ends there. Texts are compared character by character (by code
// point) in the searches, and byte for byte in the replacements.
#pragma once

#include <cstdint>

struct RValue;

// A text and a bound on it: the text ends at its first zero byte, which is
// at or before byte `length`, and the bytes up to text[length] can be read.
// Long texts are walked eight one-byte characters at a time within it.
struct TextRef {
  const char* text;
  int64_t length;
};
TextRef Text_Ref(const char* text);

int32_t String_Length(TextRef s);
// The character after the one p points at, by the lead byte's length.
const char* String_NextChar(const char* p);
// The code point at pos (below 1: the first); -1 past the end.
int32_t String_OrdAt(TextRef s, int32_t pos);
// The byte at byte position pos, clamped to 1 .. length; 0 for length 0.
double String_ByteOf(TextRef s, int32_t pos);

// Searches: 0 when nothing is found.
int32_t String_Pos(const char* sub, TextRef s);
// The first match after the first `start` characters.
int32_t String_PosExt(const char* sub, TextRef s, int32_t start);
int32_t String_LastPos(const char* sub, TextRef s);
// The last match at or before position `start`; nothing for start 0.
int32_t String_LastPosExt(const char* sub, TextRef s, int32_t start);
// Overlapping matches count.
int32_t String_Count(const char* sub, TextRef s);

// New texts: result (its old content released) becomes a new string.
void String_Copy(RValue* result, TextRef s, int32_t pos, int32_t count);
void String_Delete(RValue* result, TextRef s, int32_t pos, int32_t count);
void String_Insert(RValue* result, const char* sub, TextRef s, int32_t pos);
void String_Replace(RValue* result, TextRef s, const char* sub, const char* with, bool all);
void String_Repeat(RValue* result, const char* s, int32_t count);
void String_ChangeCase(RValue* result, const char* s, bool upper);
// Only the ASCII letters and/or digits of s.
void String_Filter(RValue* result, const char* s, bool letters, bool digits);
// x right-aligned in total + decimals (+ 1 with decimals) characters.
void String_Format(RValue* result, double x, int32_t total, int32_t decimals);
// Every "#" not preceded by "\" becomes CR LF.
void String_HashToNewline(RValue* result, const char* s);
// The character of code point n; one byte n AND 0x7F up to 127 (empty for
// 0).
void String_Chr(RValue* result, int32_t n);
