// MD5 and SHA-1 of texts and files as the hash builtins give them: lower
// case hexadecimal, MD5 byte by byte, SHA-1 as its five state words.
#pragma once

#include <cstdint>
#include <string>

enum class DigestKind { kMD5, kSHA1 };

std::string Digest_Hex(DigestKind kind, const void* bytes, uint32_t count);
// The 16-bit units of a UTF-8 text as little-endian byte pairs: a code
// point past the basic plane gives its low 16 bits, then the bits above
// bit 15. No terminating unit.
std::string Digest_Units(const char* text);
// The digest of a saved file, else of an included one; false when neither
// exists.
bool Digest_File(DigestKind kind, const char* name, std::string* hex);
