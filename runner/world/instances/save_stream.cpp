// The saved-game stream's typed reads.
#include "runner/world/instances/save_stream.h"

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"

// Once a read has failed, this returns 0.0 without reading. The value starts undefined, so it can
// be freed even when the read fails.
double SaveReader::Next(int32_t type) {
  if (!ok_) return 0.0;
  RValue value;
  RValue_SetUndefined(&value);
  ok_ = stream_->Read(type, &value) == 0;
  const double v = ok_ ? RValue_ToReal(&value) : 0.0;
  RValue_Free(&value);
  return v;
}

int32_t SaveReader::S32() { return int32_t(Next(BUFFER_S32)); }
// The value goes through int64_t, so a negative value wraps modulo 2^32 instead of converting a
// negative double straight to unsigned.
uint32_t SaveReader::U32() { return uint32_t(int64_t(Next(BUFFER_U32))); }
float SaveReader::F32() { return float(Next(BUFFER_F32)); }
double SaveReader::F64() { return Next(BUFFER_F64); }

char* SaveReader::Text() {
  if (!ok_) return nullptr;
  char* text = stream_->ReadCString();
  if (text == nullptr) {
    ok_ = false;
    return nullptr;
  }
  // A missing text is written as this one-byte text, so it is freed and read back as null while ok
  // stays true.
  if (std::strcmp(text, "\x04") == 0) {
    MM_Free(text);
    return nullptr;
  }
  return text;
}
