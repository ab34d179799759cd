// Helpers of the script tests: freeing the script table quietly, and a
// builder of small data-file images with CODE entries and script chunks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/data_image.h"
#include "runner/core/script/script_table.h"
#include "tests/support/runtime_test_support.h"

namespace script_test {

using test_support::RecordingConsole;

// Frees the script table without its report on the output console.
inline void FreeScriptsQuietly() {
  RecordingConsole quiet(OutputConsole);
  Script_Free();
}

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

  // A counted list of words (offsets; 0 for none): the count, then the
  // words. Gives the offset of the count.
  uint32_t List(const std::vector<uint32_t>& words) {
    uint32_t at = U32(uint32_t(words.size()));
    for (uint32_t word : words) U32(word);
    return at;
  }

  // A CODE entry in the current layout: name, length, locals with the
  // argument word above them, the block's offset from this very field, and
  // the start within the block. Gives the entry's offset.
  uint32_t CodeEntry(uint32_t name, uint32_t length, uint32_t locals, uint32_t argument_word,
                     uint32_t block, uint32_t start) {
    uint32_t at = U32(name);
    U32(length);
    U32(locals | argument_word << 16);
    U32(block - Offset());
    U32(start);
    return at;
  }

  // A script chunk: the names, then one record {name, code} a script, then
  // the count and the records' offsets. Gives the chunk's offset.
  struct Script {
    const char* name;
    uint32_t code;
  };
  uint32_t ScriptChunk(std::initializer_list<Script> scripts) {
    std::vector<uint32_t> names;
    for (const Script& s : scripts) names.push_back(Text(s.name));
    std::vector<uint32_t> records;
    for (const Script& s : scripts) {
      records.push_back(U32(names[records.size()]));
      U32(s.code);
    }
    return List(records);
  }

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
