// Helpers of the script tests: a console that records what is written to
// it, and a builder of small data-file images.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runner/foundation/console.h"
#include "runner/script/data_image.h"
#include "tests/support/runtime_test_support.h"

namespace script_test {

using test_support::RecordingConsole;

// Little-endian image under construction. The first bytes are padding, so
// no text of interest sits at offset 0.
class ImageBuilder {
 public:
  ImageBuilder() { U32(0xFFFFFFFF); }
  uint32_t Offset() const { return uint32_t(bytes_.size()); }
  uint32_t U32(uint32_t value) {
    uint32_t at = Offset();
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(value >> (8 * i)));
    return at;
  }
  void Patch(uint32_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = uint8_t(value >> (8 * i));
  }
  // A string record {length, text, 0}; gives the offset of the text itself.
  uint32_t Text(const char* text) {
    U32(uint32_t(std::strlen(text)));
    uint32_t at = Offset();
    bytes_.insert(bytes_.end(), text, text + std::strlen(text) + 1);
    return at;
  }
  // Bytes without a terminator, at the very end of an image.
  uint32_t Raw(const char* bytes) {
    uint32_t at = Offset();
    bytes_.insert(bytes_.end(), bytes, bytes + std::strlen(bytes));
    return at;
  }
  size_t Size() const { return bytes_.size(); }

 private:
  friend class ExactImage;
  std::vector<uint8_t> bytes_;
};

// The built bytes in a block of exactly their size, so the sanitizer sees
// any read past the end.
class ExactImage {
 public:
  explicit ExactImage(const ImageBuilder& builder)
      : size_(builder.bytes_.size()), block_(static_cast<uint8_t*>(std::malloc(size_))) {
    std::memcpy(block_, builder.bytes_.data(), size_);
  }
  ~ExactImage() { std::free(block_); }
  ExactImage(const ExactImage&) = delete;
  ExactImage& operator=(const ExactImage&) = delete;
  DataImage Image() const { return DataImage{block_, size_}; }

 private:
  size_t size_;
  uint8_t* block_;
};

}  // namespace script_test
