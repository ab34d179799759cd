/*
 * Computes MD5 and SHA-1 digests as lower-case hex for the hash builtins. A Digest wraps the
 * context its kind selects; Digest_Hex and Digest_File feed it bytes and then call Hex once, which
 * finalises it. A file is read from the save area in 2048-byte chunks, or loaded whole from the
 * bundle when no saved copy exists. Digest_Units turns UTF-8 text into the byte pairs that the
 * unicode builtins hash.
 */
#include "runner/services/digests.h"

#include <cstdio>

#include "runner/base/md5.h"
#include "runner/base/memory_manager.h"
#include "runner/base/sha1.h"
#include "runner/base/utf8.h"
#include "runner/io/load_save.h"
#include "runner/services/mapped_path.h"

namespace {

// One running digest of either kind.
class Digest {
 public:
  // Only the context of the chosen kind is initialised and used; the other member is left
  // untouched.
  explicit Digest(DigestKind kind) : kind_(kind) {
    if (kind_ == DigestKind::kMD5) {
      MD5_Init(&md5_);
    } else {
      SHA1_Reset(&sha1_);
    }
  }
  void Add(const void* bytes, uint32_t count) {
    if (kind_ == DigestKind::kMD5) {
      MD5_Update(&md5_, bytes, count);
    } else {
      SHA1_Input(&sha1_, bytes, count);
    }
  }
  // Finalises the context, so it belongs once, after every Add. Sixteen MD5 bytes give 32 digits;
  // five SHA-1 words give 40. Each snprintf terminates its own digits, and the last one ends the
  // text inside the 41 bytes.
  std::string Hex() {
    char text[41];
    if (kind_ == DigestKind::kMD5) {
      MD5_Final(&md5_);
      for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", md5_.digest[i]);
    } else {
      SHA1_Result(&sha1_);
      for (int i = 0; i < 5; ++i) {
        std::snprintf(text + 8 * i, 9, "%08x", static_cast<unsigned>(sha1_.hash[i]));
      }
    }
    return text;
  }

 private:
  DigestKind kind_;
  MD5Context md5_;
  SHA1Context sha1_;
};

constexpr size_t kChunk = 2048;

bool HashSavedFile(Digest* digest, const char* name) {
  const std::string path = MappedPath_Save(name);
  FILE* file = LoadSave_fopenUTF8(path.c_str(), "rb");
  if (file == nullptr) return false;
  // The size is taken up front, and the loop reads at most that many bytes. A read of 0 ends it
  // early, and the digest covers what was read.
  std::fseek(file, 0, SEEK_END);
  long left = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  uint8_t chunk[kChunk];
  while (left > 0) {
    const size_t read = std::fread(chunk, 1, left < long(kChunk) ? size_t(left) : kChunk, file);
    if (read == 0) break;
    digest->Add(chunk, uint32_t(read));
    left -= long(read);
  }
  std::fclose(file);
  return true;
}

bool HashIncludedFile(Digest* digest, const char* name) {
  int32_t size = 0;
  uint8_t* bytes = LoadSave_ReadFileUTF8(MappedPath_Bundle(name).c_str(), &size);
  if (bytes == nullptr) return false;
  digest->Add(bytes, uint32_t(size));
  MM_Free(bytes);
  return true;
}

}  // namespace

std::string Digest_Hex(DigestKind kind, const void* bytes, uint32_t count) {
  Digest digest(kind);
  digest.Add(bytes, count);
  return digest.Hex();
}

// Example: U+00E9 gives E9 00; U+1F600 gives 00 F6 01 00.
std::string Digest_Units(const char* text) {
  std::string units;
  const char* cursor = text;
  for (uint32_t c = UTF8_DecodeChar(&cursor); c != 0; c = UTF8_DecodeChar(&cursor)) {
    units += char(c & 0xFF);
    units += char((c >> 8) & 0xFF);
    if (c >= 0x10000) {
      units += char((c >> 16) & 0xFF);
      units += char((c >> 24) & 0xFF);
    }
  }
  return units;
}

bool Digest_File(DigestKind kind, const char* name, std::string* hex) {
  const bool included = LoadSave_BundleFileExists(name);
  const bool saved = LoadSave_SaveFileExists(name);
  if (!included && !saved) return false;
  Digest digest(kind);
  // A saved copy wins over an included one when both exist.
  const bool read = saved ? HashSavedFile(&digest, name) : HashIncludedFile(&digest, name);
  if (!read) return false;
  *hex = digest.Hex();
  return true;
}
