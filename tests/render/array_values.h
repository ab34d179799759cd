// Script arrays of numbers in the back end's builtin tests: made from a
// list, read back as a list.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/rvalue_results.h"
#include "tests/support/builtin_call.h"

namespace render_test {

// A new array (the call that takes it as an argument releases it).
inline RValue Numbers(const std::vector<double>& values) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetRealArray(&v, int32_t(values.size()), values.data());
  return v;
}

// The numbers of an array value; empty for anything else.
inline std::vector<double> ItemsOf(const RValue& v) {
  std::vector<double> items;
  if (RValue_Kind(&v) != KIND_ARRAY || v.arr == nullptr) return items;
  for (int32_t i = 0; i < v.arr->GetLength(); ++i) items.push_back(RValue_ToReal(v.arr->GetItem(i)));
  return items;
}

// The items of the array the row returns.
inline std::vector<double> CallItems(const char* name, std::initializer_list<RValue> values = {}) {
  RValue result = test_support::CallRow(name, values);
  std::vector<double> items = ItemsOf(result);
  RValue_Free(&result);
  return items;
}

// Runs the row for its effect only.
inline void Call(const char* name, std::initializer_list<RValue> values = {}) {
  RValue result = test_support::CallRow(name, values);
  RValue_Free(&result);
}

}  // namespace render_test

namespace render_test {

// The row called with numbers only: a number result as one item, an array
// result as its items.
inline std::vector<double> CallNumbers(const char* name, const std::vector<double>& args) {
  std::vector<RValue> values(args.size());
  std::vector<RValue*> pointers;
  for (size_t i = 0; i < args.size(); ++i) {
    RValue_SetReal(&values[i], args[i]);
    pointers.push_back(&values[i]);
  }
  RValue result;
  RValue_SetUndefined(&result);
  VM_CallBuiltin(nullptr, nullptr, result, int32_t(args.size()), test_support::RowOf(name),
                 pointers.data());
  std::vector<double> items =
      RValue_Kind(&result) == KIND_NUMBER ? std::vector<double>{result.real} : ItemsOf(result);
  RValue_Free(&result);
  return items;
}

}  // namespace render_test
