// Calling builtins as compiled code does: by row index through the builtin
// table, with the argument values held for the call and released after it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"

namespace test_support {

// Owns the argument values; they are released when it goes, also when the
// builtin raised an error.
class BuiltinArgs {
 public:
  BuiltinArgs(std::initializer_list<RValue> values) : values_(values) {
    for (RValue& v : values_) pointers_.push_back(&v);
  }
  ~BuiltinArgs() {
    for (RValue& v : values_) RValue_Free(&v);
  }
  BuiltinArgs(const BuiltinArgs&) = delete;
  BuiltinArgs& operator=(const BuiltinArgs&) = delete;
  RValue** Pointers() { return pointers_.data(); }
  int32_t Count() const { return int32_t(values_.size()); }
  RValue& operator[](size_t i) { return values_[i]; }

 private:
  std::vector<RValue> values_;
  std::vector<RValue*> pointers_;
};

inline int32_t RowOf(const char* name) {
  int32_t index = -1;
  EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
  return index;
}

// The result of the row of that name (the caller releases it), with self
// and other as given.
inline RValue CallRowWith(CInstance* self, CInstance* other, const char* name,
                          BuiltinArgs& args) {
  // Released when the builtin raises an error instead of returning.
  struct Call {
    RValue result;
    bool returned = false;
    ~Call() {
      if (!returned) RValue_Free(&result);
      ArgTextArena_Reset();
    }
  } call;
  RValue_SetUndefined(&call.result);
  int32_t row = RowOf(name);
  if (row >= 0) VM_CallBuiltin(self, other, call.result, args.Count(), row, args.Pointers());
  call.returned = true;
  return call.result;
}

inline RValue CallRow(const char* name, std::initializer_list<RValue> values = {}) {
  BuiltinArgs args(values);
  return CallRowWith(nullptr, nullptr, name, args);
}

// The real of a number result (the result needs no release).
inline double CallReal(const char* name, std::initializer_list<RValue> values = {}) {
  RValue result = CallRow(name, values);
  EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER) << name;
  double x = result.real;
  RValue_Free(&result);
  return x;
}

}  // namespace test_support
