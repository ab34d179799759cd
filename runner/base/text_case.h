// Upper and lower case of script texts. The runtime was designed around
// 16-bit wide characters: a code point changes case when its low 16 bits are
// a cased character, and then becomes the mapping of those 16 bits. The
// mapping comes from a fixed locale, never from the user's environment.
#pragma once

#include <cstdint>

uint32_t TextCase_Lower(uint32_t c);
uint32_t TextCase_Upper(uint32_t c);
// The simple case mapping of any code point up to U+10FFFF, for the
// standard String methods, which know no 16-bit limit.
uint32_t TextCase_SimpleLower(uint32_t c);
uint32_t TextCase_SimpleUpper(uint32_t c);

// Converting a NUL-terminated UTF-8 text: the byte length of the result
// (without terminator), then the result written at out (which has room for
// that length plus the terminator). Characters that keep their case keep
// their bytes.
int64_t TextCase_ConvertedLength(const char* text, bool upper);
void TextCase_ConvertInto(const char* text, bool upper, char* out);
