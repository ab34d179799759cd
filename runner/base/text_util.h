// Small text, path and bit helpers. Texts returned are memory-manager blocks
// owned by the caller.
#pragma once

#include <cstdint>

// Copy of an environment variable, or null when it is not set.
char* Platform_GetEnv(const char* name);
// The low byte of each UTF-16 unit, up to the terminator.
char* Text_WideToNarrowLowByte(const char16_t* text);
// In games of the older format (newer_format false), "#" becomes a line feed
// and "\#" a literal "#" (rewritten in place). Returns the character count
// of the text.
int Text_ConvertLegacyNewlines(char* text, bool newer_format);
// The part up to the last "\" or "/", that separator included when
// keep_separator is set; empty when there is none or the part is empty.
char* Path_GetDirectory(const char* path, bool keep_separator);
// Smallest power of two >= n; 0 for 0 and for n above 2^31.
uint32_t NextPowerOfTwo(uint32_t n);
bool Platform_IsBigEndian();
