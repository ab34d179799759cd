// A little-endian byte vector with a read position, as the IBuffer that
// value serialisation writes to and reads from: the data types the
// serialisers use, and -1 when a read runs past the end.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runner/foundation/builtin_args.h"
#include "runner/foundation/ibuffer.h"
#include "runner/foundation/rvalue.h"

namespace test_support {

class MemoryBuffer : public IBuffer {
 public:
  // Returns 0 on success and -1 for a type it does not handle; writes always append at the end,
  // whatever position is.
  int32_t Write(int32_t type, RValue* value) override {
    switch (type) {
      case BUFFER_S32: return Put(Arg_GetInt32(value, 0));
      // The cast keeps only the low 32 bits of the 64-bit value.
      case BUFFER_U32: return Put(uint32_t(Arg_GetInt64(value, 0)));
      case BUFFER_F32: return Put(Arg_GetFloat(value, 0));
      case BUFFER_F64: return Put(Arg_GetReal(value, 0));
      case BUFFER_U64: return Put(Arg_GetInt64(value, 0));
      case BUFFER_STRING: {
        const char* text = Arg_GetString(value, 0);
        // Writes the text with its terminating zero byte, which Read looks for.
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        return 0;
      }
      default: return -1;
    }
  }
  // The first argument, a type, is ignored; count raw bytes are appended.
  int32_t WriteBytes(int32_t, const void* data, int32_t count) override {
    auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
    return 0;
  }
  int32_t Read(int32_t type, RValue* out) override {
    switch (type) {
      case BUFFER_S32: return Take<int32_t>(out, RValue_SetInt32);
      case BUFFER_U32:
        // Read back into a 64-bit integer so values above 2^31 stay positive; the unary plus turns
        // each lambda into the function pointer that Take expects.
        return Take<uint32_t>(out, +[](RValue* v, uint32_t x) { RValue_SetInt64(v, x); });
      case BUFFER_F32: return Take<float>(out, +[](RValue* v, float x) { RValue_SetReal(v, x); });
      case BUFFER_F64: return Take<double>(out, RValue_SetReal);
      case BUFFER_U64: return Take<int64_t>(out, RValue_SetInt64);
      case BUFFER_STRING: {
        size_t end = position;
        while (end < bytes.size() && bytes[end] != 0) ++end;
        // With no zero byte before the end, the result is -1, and both position and *out stay as
        // they were.
        if (end >= bytes.size()) return -1;
        std::string text(bytes.begin() + long(position), bytes.begin() + long(end));
        position = end + 1;
        RValue_SetString(out, text.c_str());
        return 0;
      }
      default: return -1;
    }
  }

  template <typename T>
  int32_t Put(T x) {
    // The value's bytes as held in memory.
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &x, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
    return 0;
  }

  std::vector<uint8_t> bytes;
  // The next byte Read takes; only reads move it.
  size_t position = 0;

 private:
  // Reads a T into *out (released first) through the setter.
  template <typename T>
  int32_t Take(RValue* out, void (*set)(RValue*, T)) {
    // Written as a subtraction so it cannot overflow; e.g. 6 bytes at position 4 leave 2, too few
    // for an int32, so the result is -1 with nothing changed.
    if (bytes.size() - position < sizeof(T)) return -1;
    T x;
    std::memcpy(&x, bytes.data() + position, sizeof(T));
    position += sizeof(T);
    RValue_Free(out);
    set(out, x);
    return 0;
  }
};

}  // namespace test_support
