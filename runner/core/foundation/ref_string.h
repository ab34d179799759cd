// Reference-counted strings: the immutable texts behind string values, the
// one lock that guards their counts, the growable text builder, and the small
// text helpers of the value runtime.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;

struct RefCountedString {
  char* text;
  int32_t ref_count;
  int32_t length;
};

// A new record (count 1) of n bytes of text, contents not set.
RefCountedString* RefCountedString_Alloc(int32_t n);
// The length of a text of la bytes followed by one of lb bytes. A record
// keeps its length in an int32: a longer text cannot be made, and asking for
// one ends the program through the out-of-memory report.
int32_t RefCountedString_JoinedLength(size_t la, size_t lb);
// A new record (count 1) holding a copy of the text; null gives no text.
RefCountedString* RefCountedString_FromText(const char* text);
// A new record (count 1) that takes over a memory-manager block holding n
// bytes of text and their terminator.
RefCountedString* RefCountedString_Adopt(char* text, int32_t n);
// Copying a value adds a reference without the lock.
inline void RefCountedString_AddRef(RefCountedString* record) { ++record->ref_count; }
// Under the lock: one reference less; the last frees text and record.
void RefCountedString_Release(RefCountedString* record);
RefCountedString* RefCountedString_ReleaseNull(RefCountedString* record);
// Drops the holder's reference; with bit 0 of free_flag also frees a record
// that the holder owns outright.
void RefCountedString_Delete(RefCountedString* record, int free_flag);

void MemoryManagerMutex_Lock();
void MemoryManagerMutex_Unlock();

char* String_Duplicate(const char* text);
char* String_Concat(const char* a, const char* b);
int32_t Text_BoundedLength(const char* text, int32_t n);
const char* GetEmptyText();
char* IntToText(int64_t value, char* buffer, int radix);

void* CodeMain_Alloc(int64_t size);
void* CodeMain_Realloc(void* block, int64_t size);
void CodeMain_Free(void* block);

// Growable zero-terminated text in a memory-manager block.
struct StringBuilder {
  char* data = nullptr;
  int32_t capacity = 0;
  int32_t length = 0;

  // Room for n more bytes and a terminator; returns the write position.
  char* Grow(int32_t n);
  void Append(const char* text);
  // Appends the text of a value (the operators' error texts use it).
  void AppendValue(const RValue* value);
  void Free();
};

// number * string: the number value becomes the text repeated.
void RValue_RepeatString(RValue* number_and_result, const RValue* string);
// Deletes count characters from the 1-based character position, in place.
void String_DeleteUTF8(char** text, int32_t position, int32_t count);
