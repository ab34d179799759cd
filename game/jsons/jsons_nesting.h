// The nesting bound of the library's recursive writers: a value that
// contains itself, or nests deeper than any saved data, ends in a runtime
// error naming the function instead of overflowing the native stack.
#pragma once

#include <cstdint>

class JsonsNesting {
 public:
  static constexpr int32_t kMaxDepth = 512;

  explicit JsonsNesting(int32_t& depth) : depth_(depth) { ++depth_; }
  ~JsonsNesting() { --depth_; }
  JsonsNesting(const JsonsNesting&) = delete;
  JsonsNesting& operator=(const JsonsNesting&) = delete;

  // Past the bound: the runtime error, and true (it returns only while
  // errors are suppressed, and the caller then stops with undefined).
  bool TooDeep(const char* function) const;

 private:
  int32_t& depth_;
};
