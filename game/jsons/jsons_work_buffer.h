// A buffer a compiled function makes for itself: deleted on its normal
// path by the function, and by this guard when a throw leaves the function
// first, so no failure leaves a buffer behind.
#pragma once

#include "runner/core/foundation/rvalue.h"

class CInstance;

class JsonsWorkBuffer {
 public:
  explicit JsonsWorkBuffer(CInstance* self) : self_(self) { RValue_SetUndefined(&index); }
  ~JsonsWorkBuffer();
  JsonsWorkBuffer(const JsonsWorkBuffer&) = delete;
  JsonsWorkBuffer& operator=(const JsonsWorkBuffer&) = delete;

  // buffer_delete on the normal path; the guard has nothing left to do.
  void Delete();

  RValue index;  // what buffer_create or buffer_base64_decode gave

 private:
  CInstance* self_;
};
