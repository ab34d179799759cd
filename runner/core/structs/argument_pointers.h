// Pointers to contiguous argument values, for calling compiled script
// functions (which take an array of pointers); short lists stay on the stack.
#pragma once

#include <cstdint>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/rvalue.h"

class ArgumentPointers {
 public:
  ArgumentPointers(int32_t argc, RValue* args) {
    if (argc > kLocal) pointers_ = static_cast<RValue**>(MM_AllocNoZero(uint64_t(argc) * sizeof(RValue*)));
    for (int32_t i = 0; i < argc; ++i) pointers_[i] = &args[i];
  }
  ~ArgumentPointers() {
    if (pointers_ != local_) MM_Free(pointers_);
  }
  ArgumentPointers(const ArgumentPointers&) = delete;
  ArgumentPointers& operator=(const ArgumentPointers&) = delete;
  RValue** Get() { return pointers_; }

 private:
  static constexpr int32_t kLocal = 16;
  RValue* local_[kLocal];
  RValue** pointers_ = local_;
};
