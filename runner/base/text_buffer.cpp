// TextBuffer: the reserve rule and appends.
#include "runner/base/text_buffer.h"

#include <cstdlib>
#include <cstring>

#include "runner/base/memory_manager.h"

TextBuffer::~TextBuffer() { std::free(data_); }

void TextBuffer::Reserve(int32_t n) {
  if (length_ + n <= capacity_) return;
  // From empty, n = 10 gives 15; 20 with 18 used and 5 wanted gives 30.
  int32_t capacity = (capacity_ != 0 ? capacity_ : n) * 3 / 2;
  // Half again the old capacity can fall short: 4 used of 4 with 100 wanted gives 156.
  if (capacity < length_ + n) capacity = (length_ + n) * 3 / 2;
  auto* data = static_cast<char*>(std::malloc(size_t(capacity)));
  if (data == nullptr) OutOfMemoryHandler(size_t(capacity));
  if (data_ != nullptr) std::memcpy(data, data_, size_t(capacity_));
  std::free(data_);
  data_ = data;
  capacity_ = capacity;
}

void TextBuffer::Append(const char* text, int32_t length) {
  // One extra byte holds the terminator written after the text.
  Reserve(length + 1);
  std::memcpy(data_ + length_, text, size_t(length));
  length_ += length;
  data_[length_] = '\0';
}
