// Builtin tests as scripts of steps: each step calls one row of the builtin
// table with its arguments and states what must come out of it: the
// result (kind and value), the runtime error's message and the text the
// consoles received.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/builtin_args.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"

namespace test_support {

struct Outcome {
  RValue result;  // owned: released by the step
  std::string error;
  std::string console;
};

// Calls the row with exactly these arguments (the values stay the
// caller's); the result belongs to the caller.
inline Outcome CallStep(const char* name, std::vector<RValue>& args) {
  Outcome outcome;
  RValue_SetUndefined(&outcome.result);
  std::vector<RValue*> pointers;
  for (RValue& value : args) pointers.push_back(&value);
  RecordingConsole output(OutputConsole);
  RecordingConsole debug(DebugOutputConsole);
  const int32_t row = RowOf(name);
  if (row < 0) return outcome;
  outcome.error = RaisedMessage([&] {
    VM_CallBuiltin(nullptr, nullptr, outcome.result, int32_t(pointers.size()), row,
                   pointers.data());
  });
  ArgTextArena_Reset();
  outcome.console = output.text + debug.text;
  return outcome;
}

struct Step {
  const char* builtin;
  std::vector<RValue> args;
  RValue expected;  // kind and value; a number compares exactly
  const char* error = "";
  const char* console = "";
};

inline std::string Describe(const RValue& v) {
  switch (RValue_Kind(&v)) {
    case KIND_UNDEFINED:
      return "undefined";
    case KIND_STRING:
      return "\"" + TextOf(v) + "\"";
    case KIND_BOOL:
      return v.real != 0.0 ? "true" : "false";
    case KIND_INT64:
      return "int64 " + std::to_string(v.i64);
    case KIND_INT32:
      return "int32 " + std::to_string(v.i32);
    case KIND_NUMBER:
      return std::to_string(v.real);
    default:
      return RValue_KindName(&v);
  }
}

// Kind word (marks included: none may reach a script) and value.
inline bool SameValue(const RValue& a, const RValue& b) {
  if (a.kind != b.kind) return false;
  switch (RValue_Kind(&a)) {
    case KIND_UNDEFINED:
      return true;
    case KIND_STRING:
      return TextOf(a) == TextOf(b);
    case KIND_INT32:
      return a.i32 == b.i32;
    case KIND_INT64:
      return a.i64 == b.i64;
    default:
      return a.real == b.real;
  }
}

// Runs the steps in order, each checked, and releases every value.
inline void RunSteps(std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    Step& step = steps[i];
    Outcome outcome = CallStep(step.builtin, step.args);
    const bool any_result = RValue_Kind(&step.expected) == KIND_UNSET;
    if (!any_result) {
      EXPECT_TRUE(SameValue(outcome.result, step.expected))
          << "step " << i << " " << step.builtin << ": " << Describe(outcome.result)
          << ", expected " << Describe(step.expected);
    }
    EXPECT_EQ(outcome.error, step.error) << "step " << i << " " << step.builtin;
    EXPECT_EQ(outcome.console, step.console) << "step " << i << " " << step.builtin;
    RValue_Free(&outcome.result);
  }
  for (Step& step : steps) {
    for (RValue& value : step.args) RValue_Free(&value);
    RValue_Free(&step.expected);
  }
}

}  // namespace test_support
