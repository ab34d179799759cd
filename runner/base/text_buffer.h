// Growable text buffer (listings, reports) on the system heap: grows by half
// at a time so a run of appends copies little. The text is kept
// NUL-terminated.
#pragma once

#include <cstdint>

class TextBuffer {
 public:
  TextBuffer() = default;
  ~TextBuffer();
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Makes room for n more bytes after the text.
  void Reserve(int32_t n);
  void Append(const char* text, int32_t length);

  // Null until something has been reserved.
  const char* Data() const { return data_; }
  int32_t Length() const { return length_; }
  int32_t Capacity() const { return capacity_; }

 private:
  char* data_ = nullptr;
  int32_t capacity_ = 0;
  int32_t length_ = 0;
};
