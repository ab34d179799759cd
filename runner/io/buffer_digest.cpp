// Base64 text, MD5, SHA-1 and CRC-32 over a buffer's bytes; the digests
// follow a wrap buffer's range across its end.
#include <algorithm>
#include <cstdio>

#include "runner/base/base64.h"
#include "runner/base/crc32.h"
#include "runner/base/md5.h"
#include "runner/base/memory_manager.h"
#include "runner/base/sha1.h"
#include "runner/io/buffer.h"
#include "runner/io/buffer_internal.h"

namespace {

// Feeds the sized range to `feed` in pieces, restarting at byte 0 at the end.
template <typename Feed>
void ForEachPiece(const IBuffer* b, int32_t offset, int32_t count, Feed feed) {
  // Each piece stops at the end of the storage and the next starts at byte 0, so a range of 5 from
  // offset 8 in a 10-byte buffer feeds bytes 8 to 9, then 0 to 2.
  const BufferRange range = Buffer_SizedRange(b, offset, count);
  int32_t p = range.offset;
  for (int64_t left = range.count; left > 0;) {
    const auto piece = int32_t(std::min<int64_t>(left, b->size - p));
    feed(b->data + p, piece);
    left -= piece;
    p = 0;
  }
}

}  // namespace

void Buffer_Standard::Base64Encode(RValue* result, int32_t offset, int32_t count) {
  const BufferRange range = Buffer_UsedRange(this, offset, count);
  const int64_t n = range.count;
  // Four characters for every three bytes, rounded up, plus the terminator: 4 bytes need 9.
  auto* text = static_cast<char*>(MM_AllocNoZero(uint64_t((n + 2) / 3 * 4 + 1)));
  // The used range is read as one contiguous block; an empty range passes no pointer.
  Base64_Encode(n > 0 ? data + range.offset : nullptr, int32_t(n), text);
  RValue_SetString(result, text);
  MM_Free(text);
}

bool Buffer_Standard::Base64Decode(const char* text, int32_t offset, int32_t count) {
  if (text == nullptr) return false;
  const int32_t n = Base64_DecodedSize(text);
  if (n <= 0) return false;
  auto* bytes = static_cast<uint8_t*>(MM_Alloc(uint64_t(n)));
  Base64_Decode(text, n, bytes, false);
  // The decoded bytes go in through the copy engine: a grow buffer, or one with no storage, may be
  // resized, and a wrap buffer takes them across its end. True is returned whatever the copy did.
  CopyFromMemory(this, bytes, n, 0, count, offset, type == BUFFER_GROW || size == 0,
                 type == BUFFER_WRAP, false);
  MM_Free(bytes);
  return true;
}

void Buffer_Standard::MD5(RValue* result, int32_t offset, int32_t count) {
  // A buffer of no bytes leaves the result as it was.
  if (size == 0) return;
  MD5Context context;
  MD5_Init(&context);
  ForEachPiece(this, offset, count,
               [&](const uint8_t* p, int32_t n) { MD5_Update(&context, p, uint32_t(n)); });
  MD5_Final(&context);
  char text[33];
  // Each step writes two hex digits and a terminator that the next step overwrites, so 16 bytes
  // give 32 characters.
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", context.digest[i]);
  RValue_SetString(result, text);
}

void Buffer_Standard::SHA1(RValue* result, int32_t offset, int32_t count) {
  SHA1Context context;
  SHA1_Reset(&context);
  ForEachPiece(this, offset, count,
               [&](const uint8_t* p, int32_t n) { SHA1_Input(&context, p, uint32_t(n)); });
  SHA1_Result(&context);
  char text[41];
  for (int i = 0; i < 5; ++i) std::snprintf(text + 8 * i, 9, "%08x", unsigned(context.hash[i]));
  RValue_SetString(result, text);
}

void Buffer_Standard::CRC32(RValue* result, int32_t offset, int32_t count) {
  Crc32_InitTable();
  // The register starts at all ones and is returned as it stands after the last piece, with no
  // final step here.
  uint32_t crc = 0xFFFFFFFFu;
  ForEachPiece(this, offset, count,
               [&](const uint8_t* p, int32_t n) { crc = Crc32_Update(crc, p, n); });
  RValue_Free(result);
  RValue_SetReal(result, double(crc));
}
