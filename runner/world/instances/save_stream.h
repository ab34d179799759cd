// Typed values of the saved-game stream over a buffer: writes through the
// buffer's typed write, and reads that turn false, and read nothing more,
// once one fails. The stream is little-endian with no padding (alignment 1).
#pragma once

#include <cstdint>

#include "runner/core/foundation/ibuffer.h"

class SaveWriter {
 public:
  explicit SaveWriter(IBuffer* stream) : stream_(stream) {}
  void S16(int32_t v) { stream_->WriteNumber(BUFFER_S16, v); }
  void S32(int32_t v) { stream_->WriteNumber(BUFFER_S32, v); }
  void U32(uint32_t v) { stream_->WriteNumber(BUFFER_U32, v); }
  void F32(float v) { stream_->WriteNumber(BUFFER_F32, v); }
  void F64(double v) { stream_->WriteNumber(BUFFER_F64, v); }
  void Flag(bool v) { S32(v ? 1 : 0); }
  // A missing text goes as the one-byte text 0x04.
  void Text(const char* text) { stream_->WriteCString(text); }
  IBuffer* stream() const { return stream_; }

 private:
  IBuffer* stream_;
};

class SaveReader {
 public:
  explicit SaveReader(IBuffer* stream) : stream_(stream) {}
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  int32_t S32();
  uint32_t U32();
  float F32();
  double F64();
  bool Flag() { return S32() != 0; }
  // An owned copy (MM_Free), or null for the one-byte text 0x04 and after
  // a failed read.
  char* Text();
  IBuffer* stream() const { return stream_; }

 private:
  double Next(int32_t type);
  IBuffer* stream_;
  bool ok_ = true;
};
