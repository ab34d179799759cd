// The interpreter core: running code objects in both dispatch loops, the
// arguments of an activation, frames that run off their end, stack growth,
// fatal errors under suppression, script exceptions across activations,
// debugger stepping, preparation with its shared forms and fast handlers,
// and the native stack-overflow exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/script_exception.h"
#include "runner/core/foundation/script_ref.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/debugger_state.h"
#include "runner/core/script/js_try.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_debug_info.h"
#include "runner/core/script/vm_instructions.h"
#include "runner/core/script/vm_unwind.h"
#include "runner/core/structs/js_errors.h"
#include "runner/core/structs/js_function.h"
#include "runner/core/structs/js_object.h"
#include "tests/core/script/vm_test_support.h"

namespace {

using namespace vm_test;

// What the test builtins saw.
struct Seen {
  // One entry per RecordArgs call, holding the argument count it saw.
  std::vector<int32_t> argc;
  // Entries as "1,undefined,undefined"; numbers appear truncated by Describe.
  std::vector<std::string> args;  // kinds and values of the current arguments
  // The context's stack size at each More call, used to check growth steps.
  std::vector<int32_t> stack_sizes;
  int32_t bad_arguments = 0;
  // Countdown read by More: with 700 it answers true 700 times, then false.
  int32_t more_left = 0;
  int32_t fatal_calls = 0;
  // Code run again by RunInner and Recurse from inside a builtin.
  CCode* inner = nullptr;
  // Starts as -1 in SetUp, so a value still at -1 shows the inner run never wrote its result.
  RValue inner_result = {};
};
Seen g_seen;

std::string Describe(const RValue& v) {
  switch (RValue_Kind(&v)) {
    // Numbers render truncated, so 2.5 would show as "2".
    case KIND_NUMBER: return std::to_string(int(v.real));
    case KIND_STRING: return TextOf(v);
    case KIND_UNDEFINED: return "undefined";
    default: return "<" + std::to_string(RValue_Kind(&v)) + ">";
  }
}

// Reads the activation's arguments through g_CurrentArgs, not the builtin's own, so it sees the
// running script's padded list.
void RecordArgs(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  g_seen.argc.push_back(g_CurrentArgCount);
  std::string text;
  for (int32_t i = 0; i < g_CurrentArgCount; ++i) {
    text += (i ? "," : "") + Describe(g_CurrentArgs[i]);
  }
  g_seen.args.push_back(text);
}

void WriteArg0(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  // Writes through g_CurrentArgs; the tests check that the change appears in the array the caller
  // passed in.
  RValue_Free(&g_CurrentArgs[0]);
  RValue_InitString(&g_CurrentArgs[0], "changed");
}

void Sum(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  double sum = 0;
  // Reads `.real` of each argument, so only number arguments give a meaningful sum.
  for (int32_t i = 0; i < argc; ++i) sum += args[i].real;
  RValue_SetReal(&result, sum);
}

void FirstArgTimesTen(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Reads the calling script's first argument, so a script that passes its 4 through gives 40.
  RValue_SetReal(&result, g_CurrentArgs[0].real * 10);
}

void Text(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_InitString(&result, "x");
}

// True while calls are left; records the stack block's size and whether the
// running call still sees its argument.
void More(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  g_seen.stack_sizes.push_back(g_CurrentVMContext->stack_size);
  if (g_CurrentArgCount != 1 || TextOf(g_CurrentArgs[0]) != "x") ++g_seen.bad_arguments;
  // Post-decrement: the comparison uses the value before decreasing.
  RValue_SetBool(&result, g_seen.more_left-- > 0);
}

void RunInner(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) {
  // A nested interpreter run that starts from native code inside a builtin.
  Code_Execute(self, other, g_seen.inner, &g_seen.inner_result);
}

void Fatal(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  ++g_seen.fatal_calls;
  // Ends the running code through the current context; the tests count calls to show it ran once.
  VM_FatalError(g_CurrentVMContext, "boom %d", 1);
}

void Throw(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  RValue thrown = String("boom");
  struct Release {
    RValue* v;
    // Frees the local string on every way out, including the C++ exception JS_ThrowValue leaves
    // by.
    ~Release() { RValue_Free(v); }
  } release{&thrown};
  JS_ThrowValue(&thrown);
}

class VMCoreTest : public VMProgramTest {
 protected:
  void SetUp() override {
    VMProgramTest::SetUp();
    // FastHandlers sets g_LocalVariableCount to 4, so the value is saved here and put back in
    // TearDown.
    saved_locals_ = g_LocalVariableCount;
    g_seen = Seen();
    RValue_SetReal(&g_seen.inner_result, -1);
  }
  void TearDown() override {
    RValue_Free(&g_seen.inner_result);
    g_seen = Seen();
    g_LocalVariableCount = saved_locals_;
    // Deleting the owned code objects here keeps them alive until each test has finished.
    owned_.clear();
    VMProgramTest::TearDown();
  }

  // A code object over the builder's bytes; the fixture keeps the bytes.
  CCode* NewCode(const BytecodeBuilder& b, int32_t arguments = 0, const char* name = "test_code") {
    // A deque never moves its existing elements on push_back, so buffers made over earlier byte
    // vectors keep valid pointers.
    bytes_.push_back(b.Bytes());
    return CodeOver(bytes_.back(), 0, arguments, name);
  }
  // The start offset lets two code objects share one byte block, as the prepared-form test needs.
  CCode* CodeOver(const std::vector<uint8_t>& bytes, int32_t start, int32_t arguments,
                  const char* name) {
    auto* code = new CCode(0);
    code->bytecode = new VMBuffer(int32_t(bytes.size()), 0, 0, bytes.data());
    code->argument_count = arguments;
    code->start_offset = start;
    code->name = name;
    return code;
  }
  CCode* Own(CCode* code) {
    owned_.emplace_back(code);
    return code;
  }

  // Runs the code with no arguments; the result starts as the number -1.
  RValue Run(CCode* code) {
    // -1 marks a result that the code never wrote.
    RValue result = Real(-1);
    Code_Execute(nullptr, nullptr, code, &result);
    return result;
  }

  std::deque<std::vector<uint8_t>> bytes_;
  std::vector<std::unique_ptr<CCode>> owned_;
  int32_t saved_locals_ = 0;
};

// Every behaviour here holds in both loops: the table loop runs while a
// debugger is connected, the prepared loop otherwise.
class VMCoreLoopTest : public VMCoreTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    VMCoreTest::SetUp();
    // Connected selects the table loop; not connected selects the prepared loop.
    g_DebuggerState.connected = GetParam();
  }
};

INSTANTIATE_TEST_SUITE_P(Loops, VMCoreLoopTest, ::testing::Values(false, true), LoopName);

// Code that leaves nothing keeps the caller's result untouched; code that leaves 7 gives 7.
// Afterwards no context is current.
TEST_P(VMCoreLoopTest, CodeRunningOffItsEndGivesWhatItLeftOnTheStack) {
  BytecodeBuilder nothing;
  PushInt(nothing, 5);
  nothing.Word(kPopZ, VM_TYPE_INT);
  CCode* empty = Own(NewCode(nothing));
  RValue kept = String("kept");
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, empty, &kept));
  EXPECT_EQ(TextOf(kept), "kept");
  RValue_Free(&kept);

  BytecodeBuilder value;
  PushNumber(value, 7);
  RValue result = Run(Own(NewCode(value)));
  EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
  EXPECT_EQ(result.real, 7);
  EXPECT_EQ(g_CurrentVMContext, nullptr);
}

// The caller's result is 0, not its earlier 5, so a nested script falling off its end returns 0.
TEST_P(VMCoreLoopTest, NestedScriptRunningOffItsEndReturnsZero) {
  BytecodeBuilder callee;
  PushInt(callee, 1);
  callee.Word(kPopZ, VM_TYPE_INT);
  BytecodeBuilder caller;
  PushNumber(caller, 5);
  Call(caller, kScript0, 0);
  SetScripts({NewCode(callee)});
  RValue result = Run(Own(NewCode(caller)));
  EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER);
  EXPECT_EQ(result.real, 0);
}

// Each run prints "script = name" to the debug console only while g_VMTrace is set.
TEST_F(VMCoreTest, TraceNamesEveryCodeRun) {
  BytecodeBuilder b;
  PushNumber(b, 1);
  CCode* code = Own(NewCode(b, 0, "traced"));
  RecordingConsole debug(DebugOutputConsole);
  Run(code);
  EXPECT_EQ(debug.text, "");
  g_VMTrace = true;
  Run(code);
  g_VMTrace = false;
  EXPECT_EQ(debug.text, "script = traced\n");
}

TEST_P(VMCoreLoopTest, ArgumentsArePaddedToTheDeclaredCountAndNeverCut) {
  const int32_t record = AddBuiltin("record", RecordArgs);
  BytecodeBuilder b;
  Call(b, record, 0);
  Discard(b);
  struct Case {
    int32_t given;
    int32_t declared;
    const char* seen;
  } cases[] = {
      {1, 3, "1,undefined,undefined"},
      {3, 3, "1,2,3"},
      {4, 2, "1,2,3,4"},
      {0, 0, ""},
  };
  // The same bytes are run under each declared count. The builtin sees max(given, declared)
  // arguments: extra ones are kept, missing ones are undefined.
  for (const Case& c : cases) {
    CCode* code = Own(NewCode(b, c.declared));
    RValue args[4] = {Real(1), Real(2), Real(3), Real(4)};
    RValue* caller_args = g_CurrentArgs;
    RValue result = Real(-1);
    VM_ExecuteCode(code, nullptr, nullptr, &result, nullptr, c.given, args, nullptr);
    ASSERT_EQ(g_seen.argc.size(), 1u);
    EXPECT_EQ(g_seen.argc[0], c.given > c.declared ? c.given : c.declared) << c.given;
    EXPECT_EQ(g_seen.args[0], c.seen) << c.given;
    // The caller's argument pointer is restored after the run.
    EXPECT_EQ(g_CurrentArgs, caller_args);
    g_seen.argc.clear();
    g_seen.args.clear();
  }
}

// Given 2 of 4 declared, the list is padded, yet the write to argument 0 still reaches the
// caller's array.
TEST_P(VMCoreLoopTest, WritesToTheArgumentsReachTheCaller) {
  const int32_t write = AddBuiltin("write_arg0", WriteArg0);
  BytecodeBuilder b;
  Call(b, write, 0);
  Discard(b);
  CCode* code = Own(NewCode(b, 4));
  RValue args[2] = {String("original"), Real(2)};
  RValue result = Real(-1);
  VM_ExecuteCode(code, nullptr, nullptr, &result, nullptr, 2, args, nullptr);
  EXPECT_EQ(TextOf(args[0]), "changed");
  EXPECT_EQ(args[1].real, 2);
  RValue_Free(&args[0]);
}

// s0(text): while more() { s0(text()) } — each level's call pushes an
// argument and a frame, so a deep chain outgrows the first block.
TEST_P(VMCoreLoopTest, DeepCallChainsGrowTheStackIn16KStepsKeepingDistances) {
  const int32_t more = AddBuiltin("more", More);
  const int32_t text = AddBuiltin("text", Text);
  BytecodeBuilder s0;
  Call(s0, more, 0);
  s0.Word(kConv, VM_TYPE_VARIABLE, VM_TYPE_BOOL);
  const int32_t branch = s0.Offset();
  s0.Branch(kBranchFalse, 0);
  Call(s0, text, 0);
  Call(s0, kScript0, 1);
  Discard(s0);
  s0.PatchBranch(branch, (s0.Offset() - branch) / 4);
  BytecodeBuilder main;
  Call(main, text, 0);
  Call(main, kScript0, 1);
  SetScripts({NewCode(s0, 1)});
  g_seen.more_left = 700;

  // 700 nested calls must outgrow the first block. The result is 0 because the outermost s0 falls
  // off its end.
  RValue result = Run(Own(NewCode(main)));
  EXPECT_EQ(result.real, 0);
  // Zero means every level still saw its own "x" argument after the stack moved.
  EXPECT_EQ(g_seen.bad_arguments, 0);
  std::set<int32_t> sizes(g_seen.stack_sizes.begin(), g_seen.stack_sizes.end());
  // At least two growth steps. Each distinct size must be the previous one plus VM_STACK_GROWTH,
  // starting at VM_STACK_BLOCK_SIZE.
  ASSERT_GE(sizes.size(), 3u);
  int32_t expected = VM_STACK_BLOCK_SIZE;
  for (int32_t size : sizes) {
    EXPECT_EQ(size, expected);
    expected += VM_STACK_GROWTH;
  }
  EXPECT_EQ(g_CurrentArgCount, 0);
}

// main: run_inner(); 4 — inner: s0(); 9 — s0: fatal(); 8.
TEST_P(VMCoreLoopTest, FatalErrorUnderSuppressionEndsOnlyTheRunningActivation) {
  const int32_t run_inner = AddBuiltin("run_inner", RunInner);
  const int32_t fatal = AddBuiltin("fatal", Fatal);
  BytecodeBuilder s0;
  Call(s0, fatal, 0);
  Discard(s0);
  PushNumber(s0, 8);
  Return(s0);
  BytecodeBuilder inner;
  Call(inner, kScript0, 0);
  PushNumber(inner, 9);
  BytecodeBuilder main;
  Call(main, run_inner, 0);
  Discard(main);
  PushNumber(main, 4);
  SetScripts({NewCode(s0)});
  g_seen.inner = Own(NewCode(inner));

  ErrorSuppressScope suppressed;
  RValue result = Run(Own(NewCode(main)));
  // The fatal error ends the run RunInner started, both s0 and inner, so inner_result stays -1.
  // main continues after run_inner and gives 4.
  EXPECT_TRUE(suppressed.Pending());
  EXPECT_EQ(g_seen.fatal_calls, 1);
  EXPECT_EQ(g_seen.inner_result.real, -1);
  EXPECT_EQ(result.real, 4);
}

TEST_F(VMCoreTest, FatalErrorExitsWhenErrorsAreShown) {
  const int32_t fatal = AddBuiltin("fatal", Fatal);
  BytecodeBuilder b;
  Call(b, fatal, 0);
  CCode* code = Own(NewCode(b));
  // Without suppression the fatal error ends the process with code 255.
  EXPECT_EXIT(Run(code), ::testing::ExitedWithCode(255), "");
}

// main: try { run_inner() } catch — inner: s0() — s0: throw "boom".
TEST_P(VMCoreLoopTest, ExceptionLeavesInnerActivationsForACatchInAnOuterOne) {
  const int32_t hook = AddBuiltin("@@try_hook@@", F_JS_TryHook);
  const int32_t unhook = AddBuiltin("@@try_unhook@@", F_JS_TryUnhook);
  const int32_t finish = AddBuiltin("@@finish_catch@@", F_JS_FinishCatch);
  const int32_t run_inner = AddBuiltin("run_inner", RunInner);
  const int32_t thrower = AddBuiltin("throw", Throw);
  BytecodeBuilder s0;
  Call(s0, thrower, 0);
  Discard(s0);
  PushNumber(s0, 8);
  Return(s0);
  BytecodeBuilder inner;
  Call(inner, kScript0, 0);
  auto build_main = [&](int32_t catch_at, int32_t* catch_offset) {
    BytecodeBuilder main;
    TryHook(main, hook, catch_at);
    Call(main, run_inner, 0);
    Discard(main);
    Call(main, unhook, 0);
    Discard(main);
    PushNumber(main, 1);
    Return(main);
    *catch_offset = main.Offset();
    Call(main, finish, 0);  // the thrown value stays on top
    Discard(main);
    return main;
  };
  int32_t catch_at = 0;
  // The first build only measures where the catch code starts; the second build uses that offset
  // as the try hook's target, and the layout is the same both times.
  build_main(0, &catch_at);
  BytecodeBuilder main = build_main(catch_at, &catch_at);
  SetScripts({NewCode(s0)});
  g_seen.inner = Own(NewCode(inner));

  RValue result = Run(Own(NewCode(main)));
  // The thrown "boom" is left on top by the catch's finish call, and main falls off its end with
  // it as its result.
  EXPECT_EQ(TextOf(result), "boom");
  RValue_Free(&result);
  EXPECT_EQ(g_seen.inner_result.real, -1);
  EXPECT_FALSE(g_ExceptionUnwinding);
  EXPECT_EQ(RValue_Kind(&g_ThrownValue), KIND_NUMBER);
  // After the catch the unwinding flag is clear and the thrown value is back to the number 0.
  EXPECT_EQ(g_ThrownValue.real, 0);
  EXPECT_EQ(g_CurrentVMContext, nullptr);
}

TEST_P(VMCoreLoopTest, ExceptionWithoutTryBlockPassesOutOfEveryActivation) {
  const int32_t run_inner = AddBuiltin("run_inner", RunInner);
  const int32_t thrower = AddBuiltin("throw", Throw);
  BytecodeBuilder s0;
  Call(s0, thrower, 0);
  BytecodeBuilder inner;
  Call(inner, kScript0, 0);
  BytecodeBuilder main;
  PushNumber(main, 3);
  Call(main, run_inner, 0);
  SetScripts({NewCode(s0)});
  g_seen.inner = Own(NewCode(inner));
  CCode* code = Own(NewCode(main));

  RValue caller_args[1] = {Real(1)};
  // Sets caller arguments so the test can check they are restored when the exception passes out of
  // every activation.
  CurrentArgsScope current(caller_args, 1);
  std::string message;
  try {
    Run(code);
  } catch (KKVSLException& e) {
    message = TextOf(e.value);
    RValue_Free(&e.value);
  }
  EXPECT_EQ(message, "boom");
  EXPECT_EQ(g_CurrentVMContext, nullptr);
  EXPECT_EQ(g_CurrentArgs, caller_args);
  EXPECT_EQ(g_CurrentArgCount, 1);
  EXPECT_EQ(caller_args[0].real, 1);
}

void Fail(RValue&, CInstance*, CInstance*, int32_t, RValue*) { VM_ReportError("bad value %d", 7); }

// The members of the runtime error an operation raises that tell where.
struct Where {
  std::string script, long_message;
  int32_t line = -2;
};
// If the operation raises nothing, the defaults come back, such as line -2.
template <typename F>
Where WhereRaised(F&& operation) {
  Where where;
  try {
    operation();
  } catch (KKVSLException& e) {
    KKObjectBase* error = e.value.obj;
    where.script = TextOf(*error->FindMemberByName("script"));
    where.long_message = TextOf(*error->FindMemberByName("longMessage"));
    where.line = int32_t(error->FindMemberByName("line")->real);
    RValue_Free(&e.value);
  }
  return where;
}

TEST_P(VMCoreLoopTest, RuntimeErrorsNameTheRunningCodeAndItsSourceLine) {
  const int32_t fail = AddBuiltin("fail", Fail);
  // The script's instructions at 0 and 4 come from line 1, the call at 8
  // from line 2 of its source.
  BytecodeBuilder s0;
  PushNumber(s0, 1);
  Call(s0, fail, 1);
  static const VMDebugEntry kLines[] = {{0, 0}, {8, 14}};
  static const char kSource[] = "var x = 1;\n  fail(x);\nreturn x;";
  CCode* script = NewCode(s0, 0, "script_s0");
  // The table and source are static, so they outlive the code object that points at them.
  script->debug_info = new VMBuffer(int32_t(sizeof kLines), 0, 0,
                                    reinterpret_cast<const uint8_t*>(kLines));
  script->interpreter_source = kSource;
  SetScripts({script});
  BytecodeBuilder main;
  Call(main, kScript0, 0);
  CCode* code = Own(NewCode(main, 0, "main_code"));

  // Inside the called script the report names it, not the caller.
  Where inside = WhereRaised([&] { Run(code); });
  EXPECT_EQ(inside.script, "script_s0");
  EXPECT_EQ(inside.line, 2);
  EXPECT_EQ(inside.long_message, "bad value 7\n at script_s0 (line 2) -   fail(x);\n");

  // Code without debug information has no line to give.
  BytecodeBuilder direct;
  Call(direct, fail, 0);
  Where plain = WhereRaised([&] { Run(Own(NewCode(direct, 0, "plain_code"))); });
  EXPECT_EQ(plain.script, "plain_code");
  EXPECT_EQ(plain.line, -1);
  EXPECT_EQ(plain.long_message,
            "bad value 7\n at plain_code (line -1) - <unknown source line>\n");

  // Outside the interpreter no code is named.
  Where outside = WhereRaised([] { VM_ReportError("bad value %d", 7); });
  // With no interpreter running, the message carries no location suffix.
  EXPECT_EQ(outside.script, "unknown");
  EXPECT_EQ(outside.long_message, "bad value 7");
}

TEST_F(VMCoreTest, PendingStepsAndBreakRequestsStopTheTableLoop) {
  BytecodeBuilder b;
  PushNumber(b, 7);
  CCode* code = Own(NewCode(b));
  code->interpreter_source = "x = 7";
  struct Case {
    int32_t mode;
    bool same_source;
    int32_t depth;
    bool break_requested;
    bool stops;
  } cases[] = {
      {-1, false, 0, false, false}, {-1, false, 0, true, true},  {0, true, 0, false, true},
      {1, false, 1, false, true},   {1, false, 0, false, false}, {2, true, 1, false, false},
      {2, false, 1, false, true},
  };
  // The cases pin when the table loop stops. With mode -1 it stops only on a break request. With
  // mode 0 it stops in the same source. With mode 1 it stops at depth 1 but not at depth 0. With
  // mode 2 it stops only in a different source.
  for (const Case& c : cases) {
    g_DebuggerState = DebuggerState{};
    g_DebuggerState.connected = true;
    g_DebuggerState.step_mode = c.mode;
    g_DebuggerState.step_source = c.same_source ? code->interpreter_source : "elsewhere";
    g_DebuggerState.step_line = 12;
    g_DebuggerState.step_depth = c.depth;
    g_DebuggerState.break_requested = c.break_requested;
    RValue result = Run(code);
    // A stop runs the instruction under the break word: nothing else changes.
    EXPECT_EQ(result.real, 7);
    // A stop clears the request and sets the mode to -1, so the state looks cleared exactly when
    // the loop stopped, or when mode was already -1 with no request.
    EXPECT_EQ(g_DebuggerState.step_mode == -1 && !g_DebuggerState.break_requested,
              c.stops || c.mode == -1)
        << c.mode << " " << c.depth;
    if (c.stops) {
      EXPECT_FALSE(g_DebuggerState.break_requested);
    }
  }
}

TEST_F(VMCoreTest, PreparedFormsAreSharedByBuffersOfTheSameCode) {
  BytecodeBuilder block;
  PushNumber(block, 1);
  Return(block);
  const int32_t second_start = block.Offset();
  PushNumber(block, 2);
  Return(block);
  bytes_.push_back(block.Bytes());
  CCode* first = CodeOver(bytes_.back(), 0, 0, "first");
  CCode* second = Own(CodeOver(bytes_.back(), second_start, 0, "second"));
  // Running each code prepares its buffer; both buffers cover the same bytes and size, so they
  // share one prepared form.
  EXPECT_EQ(Run(first).real, 1);
  EXPECT_EQ(Run(second).real, 2);
  EXPECT_NE(first->bytecode->prepared_handlers, nullptr);
  EXPECT_EQ(first->bytecode->prepared_handlers, second->bytecode->prepared_handlers);
  EXPECT_EQ(first->bytecode->offset_map, second->bytecode->offset_map);

  // The form outlives the buffer that built it while another uses it.
  delete first;
  EXPECT_EQ(Run(second).real, 2);
  CCode* third = Own(CodeOver(bytes_.back(), 0, 0, "third"));
  EXPECT_EQ(Run(third).real, 1);
  EXPECT_EQ(third->bytecode->prepared_handlers, second->bytecode->prepared_handlers);

  // Code of another length at the same address is prepared apart.
  CCode* shorter = Own(CodeOver(bytes_.back(), 0, 0, "shorter"));
  // Only the size differs, so the shorter buffer gets a form of its own.
  shorter->bytecode->size = second_start;
  EXPECT_EQ(Run(shorter).real, 1);
  EXPECT_NE(shorter->bytecode->prepared_handlers, second->bytecode->prepared_handlers);
}

TEST_F(VMCoreTest, PreparationChoosesFastHandlersForTheirInstructionsOnly) {
  BytecodeBuilder b;
  struct Expect {
    int32_t offset;
    VMHandler handler;
  };
  std::vector<Expect> expected;
  auto next = [&](VMHandler handler) { expected.push_back({b.Offset(), handler}); };
  // Only an int-to-variable conversion with no mode gets the fast handler; a mode or a double
  // source falls back to DoConv.
  next(DoConvIntToVariable);
  b.Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
  next(DoConv);
  b.WordWithMode(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE, 1);
  next(DoConv);
  b.Word(kConv, VM_TYPE_DOUBLE, VM_TYPE_VARIABLE);
  // The call cases pin which function numbers go to the builtin, script and general call handlers,
  // and an indirect call always takes DoCall.
  next(DoCallBuiltin);
  Call(b, 3, 0);
  next(DoCallScript);
  Call(b, 100000, 0);
  next(DoCallScript);
  Call(b, 500000, 1);
  next(DoCall);
  Call(b, 499999, 1);
  next(DoCall);
  Call(b, 500001, 1);
  next(DoCall);
  b.Word(kCallValue, VM_TYPE_VARIABLE, 0, 1);
  next(DoPopLocal);
  StoreLocal(b, 0);
  next(DoPop);
  b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, kScopeSelf).Int32(0xA0000000 | 100000);
  next(DoPop);
  b.Word(kPop, VM_TYPE_INT, VM_TYPE_VARIABLE, kScopeLocal).Int32(0xA0000000 | 100000);
  next(DoPushImmediate);
  PushInt(b, 1);
  next(DoPopZ);
  b.Int32(int32_t(0xFFFF0000u));
  const int32_t size = b.Offset();
  b.Word(kCall, VM_TYPE_INT, 0, 0);  // its operand is missing: not an instruction

  VMBuffer buffer(int32_t(b.Bytes().size()), 0, 0, b.Bytes().data());
  buffer.Prepare();
  for (size_t k = 0; k < expected.size(); ++k) {
    // Each instruction's first word maps to its index k, and the prepared handler array is indexed
    // the same way.
    EXPECT_EQ(buffer.offset_map[expected[k].offset / 4], int32_t(k)) << k;
    EXPECT_EQ(buffer.prepared_handlers[k], expected[k].handler) << k;
  }
  // Operand words and the truncated tail start no instruction.
  EXPECT_EQ(buffer.offset_map[expected[3].offset / 4 + 1], -1);
  EXPECT_EQ(buffer.offset_map[size / 4], -1);
}

TEST_F(VMCoreTest, FastHandlersGiveWhatTheGeneralHandlersGive) {
  g_LocalVariableCount = 4;
  const int32_t sum = AddBuiltin("sum", Sum);
  const int32_t times_ten = AddBuiltin("times_ten", FirstArgTimesTen);
  BytecodeBuilder s0;
  Call(s0, times_ten, 0);
  Return(s0);
  SetScripts({NewCode(s0, 1)});

  struct Case {
    const char* name;
    std::function<void(BytecodeBuilder&)> emit;
    double expected;
  } cases[] = {
      {"conv", [](BytecodeBuilder& b) { PushNumber(b, -5); }, -5},
      {"builtin call",
       [&](BytecodeBuilder& b) {
         PushNumber(b, 2);
         PushNumber(b, 3);
         Call(b, sum, 2);
       },
       5},
      {"script call",
       [](BytecodeBuilder& b) {
         PushNumber(b, 4);
         Call(b, kScript0, 1);
       },
       40},
      {"local store",
       [](BytecodeBuilder& b) {
         PushNumber(b, 8);
         StoreLocal(b, 1);
         LoadLocal(b, 1);
       },
       8},
  };
  for (const Case& c : cases) {
    BytecodeBuilder b;
    c.emit(b);
    CCode* code = Own(NewCode(b));
    // Each code runs first in the prepared loop with fast handlers, then in the table loop, and
    // must give the same number.
    for (bool general : {false, true}) {
      g_DebuggerState.connected = general;
      RValue result = Run(code);
      EXPECT_EQ(RValue_Kind(&result), KIND_NUMBER) << c.name << " " << general;
      EXPECT_EQ(result.real, c.expected) << c.name << " " << general;
    }
  }
}

// A function object (method) for script i.
CScriptRef* ScriptFunction(int32_t script, double length) {
  RValue v = Undefined();
  RValue_SetNewScriptRef(&v);
  auto* f = static_cast<CScriptRef*>(v.obj);
  f->script = Script_Get(script);
  f->get_callback = JS_Object_Get;
  // The length member serves as the declared argument count: with 3, the single argument is padded
  // to three.
  f->AddRealMember("length", length, 0);
  return f;
}

TEST_F(VMCoreTest, FunctionObjectsOfScriptsRunInTheInterpreter) {
  const int32_t record = AddBuiltin("record", RecordArgs);
  const int32_t write = AddBuiltin("write_arg0", WriteArg0);
  BytecodeBuilder called;
  Call(called, record, 0);
  Discard(called);
  Call(called, write, 0);
  Discard(called);
  PushNumber(called, 6);
  BytecodeBuilder getter;
  PushNumber(getter, 9);
  BytecodeBuilder setter;
  Call(setter, record, 0);
  SetScripts({NewCode(called), NewCode(getter), NewCode(setter)});

  // Padded to "length" for the run; the caller's own values come back.
  RValue args[1] = {String("a")};
  RValue result = Undefined();
  EXPECT_EQ(JS_CallFunction(nullptr, nullptr, &result, ScriptFunction(0, 3), 1, args), 0);
  EXPECT_EQ(result.real, 6);
  ASSERT_EQ(g_seen.args.size(), 1u);
  EXPECT_EQ(g_seen.args[0], "a,undefined,undefined");
  EXPECT_EQ(TextOf(args[0]), "changed");
  RValue_Free(&args[0]);

  // Slot 0 holds the getter (script 1, giving 9) and slot 1 the setter (script 2, recording its
  // argument).
  KKObjectBase* accessor = KKObjectBase_AllocPooled(2, KIND_UNSET, OBJECT_KIND_ACCESSOR, false);
  for (int32_t half : {0, 1}) {
    RValue function;
    function.obj = ScriptFunction(half + 1, 0);
    function.flags = 0;
    function.kind = KIND_ACCESSOR;
    JS_SetInternalSlot(accessor, half, &function, 0);
  }
  RValue accessor_value = ObjectValue(accessor);
  KKObjectBase* self = NewStruct();
  RValue out = accessor_value;
  JS_CallGetter(self, &out, &accessor_value);
  EXPECT_EQ(RValue_Kind(&out), KIND_NUMBER);
  EXPECT_EQ(out.real, 9);
  RValue value = String("v");
  // The setter returns 1 and the value passed in is left as "v".
  EXPECT_EQ(JS_CallSetter(self, &value, &accessor_value), 1);
  ASSERT_EQ(g_seen.args.size(), 2u);
  EXPECT_EQ(g_seen.args[1], "v");
  EXPECT_EQ(TextOf(value), "v");
  RValue_Free(&value);
}

TEST(VMOperandTest, StackItemsReadAsValues) {
  alignas(16) uint8_t item[16] = {};
  auto put = [&](const void* bytes, size_t n) { std::memcpy(item, bytes, n); };
  struct Case {
    uint32_t type;
    std::function<void()> fill;
    uint32_t kind;
    double real;
    int32_t size;
  } cases[] = {
      {VM_TYPE_DOUBLE, [&] { double d = 2.5; put(&d, 8); }, KIND_NUMBER, 2.5, 8},
      // 4-byte items, as stored bytecode counts them.
      {VM_TYPE_FLOAT, [&] { float f = 1.5f; put(&f, 4); }, KIND_NUMBER, 1.5, 4},
      {VM_TYPE_INT, [&] { int32_t i = -3; put(&i, 4); }, KIND_NUMBER, -3, 4},
      {VM_TYPE_INT64, [&] { int64_t i = int64_t(1) << 40; put(&i, 8); }, KIND_NUMBER,
       double(int64_t(1) << 40), 8},
      {VM_TYPE_BOOL, [&] { int32_t i = 1; put(&i, 4); }, KIND_BOOL, 1, 4},
      {VM_TYPE_VARIABLE, [&] { RValue v = Real(9); put(&v, 16); }, KIND_NUMBER, 9, 16},
      {VM_TYPE_UNDEFINED, [] {}, KIND_UNDEFINED, 0, 0},
  };
  for (const Case& c : cases) {
    c.fill();
    RValue out = Real(-1);
    // Each read returns the pointer just past the item, so the difference is the item's size;
    // int64 and bool read as a number and a bool.
    EXPECT_EQ(VM_ReadOperand(&out, c.type, item) - item, c.size) << c.type;
    EXPECT_EQ(RValue_Kind(&out), c.kind) << c.type;
    if (c.kind != KIND_UNDEFINED) {
      EXPECT_EQ(out.real, c.real) << c.type;
      EXPECT_EQ(VM_OperandSize(c.type), c.size) << c.type;
    }
  }
  RValue untouched = Real(-1);
  // VM_TYPE_NONE reads nothing: the pointer does not advance and the output keeps -1.
  EXPECT_EQ(VM_ReadOperand(&untouched, VM_TYPE_NONE, item), item);
  EXPECT_EQ(untouched.real, -1);
  EXPECT_EQ(VM_OperandSize(VM_TYPE_STRING), 8);
  EXPECT_EQ(VM_OperandSize(VM_TYPE_DEBUG_STRING), 0);
  // The operand sizes of instruction words, indexed by type; every type above 7 has none.
  const int32_t operand_sizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t t = 0; t < 16; ++t) EXPECT_EQ(VM_InstructionOperandSize(t), operand_sizes[t]) << t;
}

// Every level runs the same code again from a builtin: the native stack
// overflows long before anything else runs out.
void Recurse(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) {
  RValue result = Real(0);
  // Each level calls Code_Execute again, so native frames pile up without end.
  Code_Execute(self, other, g_seen.inner, &result);
}

TEST_F(VMCoreTest, NativeStackOverflowInsideTheInterpreterEndsTheProcess) {
  const int32_t recurse = AddBuiltin("recurse", Recurse);
  BytecodeBuilder b;
  Call(b, recurse, 0);
  g_seen.inner = Own(NewCode(b));
  // The message goes to standard output; the death test reads standard error.
  EXPECT_EXIT(
      {
        std::freopen("/dev/stderr", "w", stdout);
        Run(g_seen.inner);
      },
      ::testing::ExitedWithCode(1), "Stack Overflow detected!!! exiting...");
}

}  // namespace
