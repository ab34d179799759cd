// Base64 with the standard alphabet and "=" padding, no line breaks.
#pragma once

#include <cstdint>

// Writes 4 characters per 3 bytes and a terminator; out holds at least
// 4 * ceil(count / 3) + 1 bytes.
void Base64_Encode(const void* bytes, int32_t count, char* out);
// Bytes the text decodes to, judged from its length and its last group.
int32_t Base64_DecodedSize(const char* text);
// Decodes until "=" or any character outside the alphabet, writing only into
// out[0 .. size - 1]; bytes that do not fit are dropped. With terminate set
// the last byte of out is never written and a zero follows the data when
// there is room before it.
void Base64_Decode(const char* text, int32_t size, void* out, bool terminate);
