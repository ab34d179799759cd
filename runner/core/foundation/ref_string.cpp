// Reference-counted string records, the text builder and text helpers.
#include "runner/core/foundation/ref_string.h"

#include <cstdio>
#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/base/mutex.h"
#include "runner/base/utf8.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/value_ops.h"

namespace {
constexpr const char* kCodeMainTag = "Files/Code/Code_Main";
}

// The text gets n + 1 bytes, but nothing is written to it; the caller fills in the characters and
// the terminator. The count of 1 is the caller's reference.
RefCountedString* RefCountedString_Alloc(int32_t n) {
  auto* record = static_cast<RefCountedString*>(MM_Alloc(sizeof(RefCountedString)));
  record->text = static_cast<char*>(MemoryManager::Alloc(uint64_t(n) + 1, kCodeMainTag, __LINE__, false));
  record->ref_count = 1;
  record->length = n;
  return record;
}

// The text is taken over, not copied, and the last release frees it with MM_Free, so it must come
// from the memory manager.
RefCountedString* RefCountedString_Adopt(char* text, int32_t n) {
  auto* record = static_cast<RefCountedString*>(MM_Alloc(sizeof(RefCountedString)));
  record->text = text;
  record->ref_count = 1;
  record->length = n;
  return record;
}

int32_t RefCountedString_JoinedLength(size_t la, size_t lb) {
  // The second test subtracts so the sum itself cannot overflow: la = INT32_MAX with lb = 1
  // reaches the handler.
  if (la > size_t(INT32_MAX) || lb > size_t(INT32_MAX) - la) OutOfMemoryHandler(la + lb + 1);
  return int32_t(la + lb);
}

RefCountedString* RefCountedString_FromText(const char* text) {
  auto* record = static_cast<RefCountedString*>(MM_Alloc(sizeof(RefCountedString)));
  record->text = String_Duplicate(text);
  record->ref_count = 1;
  // A null text gives a null text pointer and length 0.
  record->length = text != nullptr ? int32_t(std::strlen(text)) : 0;
  return record;
}

void RefCountedString_Release(RefCountedString* record) {
  // The count changes under the memory manager's mutex, so releases made on different threads do
  // not race. The record must not be null; RefCountedString_ReleaseNull handles that case.
  MutexGuard lock(MemoryManagerMutex());
  if (--record->ref_count == 0) {
    MM_Free(record->text);
    record->text = nullptr;
    record->length = 0;
    MM_Free(record);
  }
}

RefCountedString* RefCountedString_ReleaseNull(RefCountedString* record) {
  // Returning null lets a caller release and clear a pointer in one statement.
  if (record != nullptr) RefCountedString_Release(record);
  return nullptr;
}

void RefCountedString_Delete(RefCountedString* record, int free_flag) {
  if (record == nullptr) return;
  MutexGuard lock(MemoryManagerMutex());
  // The text goes with the last reference, but the record itself goes on bit 0 of free_flag,
  // whatever the count.
  bool last = --record->ref_count == 0;
  if (last) {
    MM_Free(record->text);
    record->text = nullptr;
    record->length = 0;
  }
  // The holder owns the record itself: it goes once, whoever else counted it.
  if ((free_flag & 1) != 0) MM_Free(record);
}

void MemoryManagerMutex_Lock() { Mutex_Lock(MemoryManagerMutex()); }
void MemoryManagerMutex_Unlock() { Mutex_Unlock(MemoryManagerMutex()); }

char* String_Duplicate(const char* text) {
  if (text == nullptr) return nullptr;
  MemoryManager::PushTag("string copy");
  size_t length = std::strlen(text);
  // length + 1 also copies the terminator; the tag pushed above marks this allocation and is
  // popped after it.
  auto* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
  std::memcpy(copy, text, length + 1);
  MemoryManager::PopTag();
  return copy;
}

char* String_Concat(const char* a, const char* b) {
  // When either side is null the result is a copy of the other, and null only when both are; any
  // other result is a new block owned by the caller.
  if (a == nullptr) return String_Duplicate(b);
  if (b == nullptr) return String_Duplicate(a);
  size_t la = std::strlen(a);
  size_t lb = std::strlen(b);
  auto* joined = static_cast<char*>(MemoryManager::Alloc(la + lb + 1, __FILE__, __LINE__, false));
  std::memcpy(joined, a, la);
  std::memcpy(joined + la, b, lb + 1);
  return joined;
}

// Reads at most n bytes: ("abc", 2) gives 2 and ("ab", 5) gives 2; an n of 0 or less is returned
// as it is.
int32_t Text_BoundedLength(const char* text, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (text[i] == '\0') return i;
  }
  return n;
}

// A static literal that must never be freed.
const char* GetEmptyText() { return ""; }

char* IntToText(int64_t value, char* buffer, int radix) {
  // A radix outside 2..36 falls back to 10.
  if (radix < 2 || radix > 36) radix = 10;
  char digits[72];
  int count = 0;
  bool negative = value < 0;
  // The negation is done in unsigned arithmetic, so INT64_MIN gives 2^63 rather than overflowing.
  uint64_t magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
  // Digits come out least significant first and are written reversed below, so -26 in radix 16
  // gives "-1a". In radix 2 the buffer needs 66 bytes: the sign, 64 digits and the terminator.
  do {
    digits[count++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % unsigned(radix)];
    magnitude /= unsigned(radix);
  } while (magnitude != 0);
  char* out = buffer;
  if (negative) *out++ = '-';
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
  return buffer;
}

void* CodeMain_Alloc(int64_t size) {
  return MemoryManager::Alloc(uint64_t(size), kCodeMainTag, __LINE__, false);
}

void* CodeMain_Realloc(void* block, int64_t size) {
  return MemoryManager::ReAlloc(block, uint64_t(size), kCodeMainTag, __LINE__);
}

void CodeMain_Free(void* block) { MM_Free(block); }

char* StringBuilder::Grow(int32_t n) {
  // needed counts the terminator. Starting empty with n = 4: needed 5, grown 5 x 3 / 2 = 7. A
  // second append of 4 has only 2 free bytes, so grown becomes 7 x 3 / 2 = 10, which covers length
  // 4 + 5.
  int64_t needed = int64_t(n) + 1;
  if (capacity - length - 1 < needed) {
    int64_t grown = (capacity != 0 ? capacity : needed) * 3 / 2;
    if (grown < length + needed) grown = (length + needed) * 3 / 2;
    // Capacities are int32: a text that would outgrow them is out of memory.
    if (grown > INT32_MAX) OutOfMemoryHandler(size_t(grown));
    auto* block = static_cast<char*>(MemoryManager::Alloc(uint64_t(grown), kCodeMainTag, __LINE__, false));
    // The whole old capacity is copied, not just length bytes; a pointer returned earlier is
    // invalid after this.
    if (data != nullptr) std::memcpy(block, data, size_t(capacity));
    MM_Free(data);
    data = block;
    capacity = int32_t(grown);
  }
  return data + length;
}

void StringBuilder::Append(const char* text) {
  auto n = int32_t(std::strlen(text));
  char* at = Grow(n);
  // The terminator is copied too, so data stays a C string after every append; length leaves the
  // terminator out. The text must not be null.
  std::memcpy(at, text, size_t(n) + 1);
  length += n;
}

void StringBuilder::AppendValue(const RValue* value) { StringBuilder_AppendValue(this, value); }

void StringBuilder::Free() {
  MM_Free(data);
  data = nullptr;
  // The builder is empty again and can be reused.
  capacity = 0;
  length = 0;
}

void RValue_RepeatString(RValue* number_and_result, const RValue* string) {
  // A source that is not a string, or has no record or text, is repeated as the empty text.
  const char* text = "";
  if (RValue_Kind(string) == KIND_STRING && string->str != nullptr &&
      string->str->text != nullptr) {
    text = string->str->text;
  }
  // The count replaces the number in the first argument: 3 with "ab" gives "ababab". A count of 0
  // or less leaves the builder without data, and "" is stored instead.
  int32_t count = RValue_ToInt32(number_and_result);
  StringBuilder builder;
  for (int32_t i = 0; i < count; ++i) builder.Append(text);
  RValue_Free(number_and_result);
  RValue_SetString(number_and_result, builder.data != nullptr ? builder.data : "");
  builder.Free();
}

namespace {
int32_t CharacterLength(uint8_t lead) {
  // The length comes from the lead byte: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. A stray
  // continuation byte passes the same bit 5 test and is read as a lead of 2 or 3.
  if (lead < 0x80) return 1;
  if ((lead & 0xF8) == 0xF0) return 4;
  return (lead & 0x20) != 0 ? 3 : 2;
}

int32_t CountCharacters(const char* text) {
  int32_t count = 0;
  // Counts characters, not bytes: "é" (C3 A9) counts 1.
  for (const char* at = text; *at != '\0';) {
    int32_t step = CharacterLength(uint8_t(*at));
    // A sequence cut short by the terminator still counts once.
    for (int32_t i = 0; i < step && *at != '\0'; ++i) ++at;
    ++count;
  }
  return count;
}
}  // namespace

void String_DeleteUTF8(char** text, int32_t position, int32_t count) {
  if (text == nullptr || *text == nullptr || count <= 0) return;
  int32_t characters = CountCharacters(*text);
  // The position is 1-based. Past the end or below 1, the text is left unchanged.
  int32_t start = position - 1;
  if (start < 0 || start >= characters) return;
  // The count is clipped to the characters left: "héllo" with position 2 and count 10 gives start
  // 1 and end 5, and "h" remains.
  int32_t end = start + (count < characters - start ? count : characters - start);

  const char* read = *text;
  char* write = nullptr;
  // Since start < end, the loop always reaches start and sets write; read ends at the first byte
  // kept. The text shrinks in place and keeps its block.
  for (int32_t i = 0; i < end; ++i) {
    if (i == start) write = const_cast<char*>(read);
    UTF8_DecodeChar(&read);
  }
  // The tail moves down byte for byte: decoding and encoding it again would
  // be the same for well-formed text, but a malformed tail could re-encode
  // longer than it was and run past the terminator.
  std::memmove(write, read, std::strlen(read) + 1);
}
