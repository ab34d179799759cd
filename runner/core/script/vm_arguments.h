// The current argument array and count: the arguments of the running
// script, which the argument builtins read. Script calls make their own
// arguments current and give the caller's back when they return.
#pragma once

#include <cstdint>

struct RValue;

extern RValue* g_CurrentArgs;
extern int32_t g_CurrentArgCount;

// Makes args current for its lifetime; the caller's come back on every
// exit, exceptions included.
class CurrentArgsScope {
 public:
  CurrentArgsScope(RValue* args, int32_t count)
      : saved_args_(g_CurrentArgs), saved_count_(g_CurrentArgCount) {
    g_CurrentArgs = args;
    g_CurrentArgCount = count;
  }
  ~CurrentArgsScope() {
    g_CurrentArgs = saved_args_;
    g_CurrentArgCount = saved_count_;
  }
  CurrentArgsScope(const CurrentArgsScope&) = delete;
  CurrentArgsScope& operator=(const CurrentArgsScope&) = delete;

 private:
  RValue* saved_args_;
  int32_t saved_count_;
};
