// UTF-8 characters of NUL-terminated texts: encode, decode, count, compare,
// search. Sequences are not validated; a cursor never passes the terminator.
#pragma once

#include <cstdint>

// Writes c as 1 to 4 bytes (no range or surrogate checks) and advances.
void UTF8_EncodeChar(char** cursor, uint32_t c);
// Reads one character and advances past it. The length comes from the lead
// byte alone; a sequence cut short by the terminator reads the missing bytes
// as zero and leaves the cursor on the terminator, where decoding gives 0
// and the cursor stays.
uint32_t UTF8_DecodeChar(const char** cursor);
int UTF8_Length(const char* text);
// 0 when n characters match (a text that ends early reads as code point 0),
// else a's code point minus b's at the first difference.
int UTF8_CompareN(const char* a, const char* b, int n);
// Whole texts compared after the lower-case rule of text_case.h; the
// difference returned is that of the unmapped code points.
int UTF8_CompareNoCase(const char* a, const char* b);
// First position of text where sub matches; an empty sub matches at once.
const char* UTF8_Find(const char* text, const char* sub);
// Last byte equal to c1 or c2, searching backwards from the terminator
// (which is tested first); null when neither occurs.
const char* UTF8_FindLastOf(const char* text, char c1, char c2);
