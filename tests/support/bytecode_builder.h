// Builds bytecode for interpreter tests: instruction words with their type
// fields, immediates, branch offsets and following operands.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runner/core/script/vm.h"

namespace test_support {

class BytecodeBuilder {
 public:
  // A word: opcode, first type (top item), second type, low 16 bits.
  BytecodeBuilder& Word(uint32_t opcode, uint32_t first_type = 0, uint32_t second_type = 0,
                        uint32_t low = 0) {
    Put((opcode << 24) | ((second_type & 0xF) << 20) | ((first_type & 0xF) << 16) | (low & 0xFFFF));
    return *this;
  }
  // A word with the mode field (arithmetic, logic and comparisons).
  BytecodeBuilder& WordWithMode(uint32_t opcode, uint32_t first_type, uint32_t second_type,
                                uint32_t mode) {
    return Word(opcode, first_type, second_type, (mode & 0xF) << 8);
  }
  // A branch-style word with a signed offset in words from its own address.
  BytecodeBuilder& Branch(uint32_t opcode, int32_t words) {
    Put((opcode << 24) | (uint32_t(words) & 0x7FFFFF));
    return *this;
  }
  BytecodeBuilder& Int32(int32_t value) {
    Put(uint32_t(value));
    return *this;
  }
  BytecodeBuilder& Double(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put(uint32_t(bits));
    Put(uint32_t(bits >> 32));
    return *this;
  }
  BytecodeBuilder& Int64(int64_t value) {
    Put(uint32_t(uint64_t(value)));
    Put(uint32_t(uint64_t(value) >> 32));
    return *this;
  }
  // Byte offset of the next word.
  int32_t Offset() const { return int32_t(bytes_.size()); }
  // Rewrites the branch offset of the word at a byte offset.
  void PatchBranch(int32_t at, int32_t words) {
    uint32_t word;
    std::memcpy(&word, &bytes_[size_t(at)], 4);
    word = (word & 0xFF800000u) | (uint32_t(words) & 0x7FFFFF);
    std::memcpy(&bytes_[size_t(at)], &word, 4);
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  void Put(uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(word >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace test_support
