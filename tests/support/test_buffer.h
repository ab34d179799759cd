// A grow buffer to lay bytes into and read them back from, for tests of
// what writes to and reads from buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/io/buffer.h"

namespace test_support {

class TestBuffer : public Buffer_Standard {
 public:
  TestBuffer() : Buffer_Standard(0, BUFFER_GROW, 1) {}

  template <typename T>
  void Put(T x) {
    WriteBytes(1, &x, int32_t(sizeof x));
  }
  std::vector<uint8_t> Bytes() const { return {data, data + used_size}; }
  // Cut to the bytes written and back at the start: reads then end where
  // the bytes end.
  void Rewind() {
    Resize(used_size);
    Seek(BUFFER_SEEK_START, 0);
  }
};

}  // namespace test_support
