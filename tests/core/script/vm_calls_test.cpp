// "call", "ret" and "exit": builtins, scripts, callable values and extension
// numbers with their argument counts and results, run as bytecode through
// VM_ExecuteCode; the call handler's own checks on a bare stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/js_function_prototype.h"
#include "runner/core/script/method.h"
#include "runner/core/script/vm_arguments.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_variable_ref.h"
#include "runner/core/structs/js_function.h"
#include "tests/core/script/code_test_support.h"
#include "tests/core/script/vm_calls_test_support.h"
#include "tests/support/bytecode_builder.h"

namespace {

using namespace code_test;
using namespace vm_calls_test;

// What one call of the recording builtin saw.
struct Seen {
  // Descriptions of the builtin's own arguments, argument 0 first, made with Describe.
  std::vector<std::string> args;  // the builtin's own arguments
  int32_t script_argc = -1;       // the running script's argument count
  // One description for each of the running script's g_CurrentArgCount arguments, so padding slots
  // show up as "undefined".
  std::vector<std::string> script_args;
  // The self the builtin was called with; callv tests compare it to the struct to check which self
  // a call ran for.
  CInstance* self = nullptr;
  // Read during the call, not afterwards, so a prototype that is swapped in only for the call's
  // duration can still be seen.
  KKObjectBase* self_prototype = nullptr;
};
// One Seen per SumBuiltin call, in call order; SetUp clears it, so indices count from the start of
// each test.
std::vector<Seen> g_log;

// Turns a value into a comparable string. Numbers are truncated through int(), so 2.9 gives "2".
// Kinds other than number, undefined and string give their kind number in angle brackets.
std::string Describe(const RValue& v) {
  switch (RValue_Kind(&v)) {
    case KIND_NUMBER: return std::to_string(int(v.real));
    case KIND_UNDEFINED: return "undefined";
    case KIND_STRING: return TextOf(v);
    default: return "<" + std::to_string(RValue_Kind(&v)) + ">";
  }
}

// Sum of its arguments; records them and the running script's arguments.
void SumBuiltin(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
  Seen seen;
  seen.self = self;
  // Only a non-null self has an object whose prototype can be read.
  seen.self_prototype = self != nullptr ? JS_SelfObject(self)->prototype : nullptr;
  double sum = 0;
  for (int32_t i = 0; i < argc; ++i) {
    seen.args.push_back(Describe(args[i]));
    // Non-numbers are recorded but add nothing, so sum(1, 2, "third") gives 3.
    if (RValue_Kind(&args[i]) == KIND_NUMBER) sum += args[i].real;
  }
  // These globals describe the script that is running, not this builtin's argc/args. A script's
  // padded arguments can be checked this way.
  seen.script_argc = g_CurrentArgCount;
  for (int32_t i = 0; i < g_CurrentArgCount; ++i) {
    seen.script_args.push_back(Describe(g_CurrentArgs[i]));
  }
  g_log.push_back(seen);
  RValue_SetReal(&result, sum);
}

// Ignores its arguments and gives a new string each time; callers that keep the result free it.
void TextBuiltin(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetString(&result, "made by a builtin");
}

class CallsTest : public CodeTest {
 protected:
  // The header flags select interpreted bytecode with a code chunk in format 15. The two
  // registrations must be the first rows so that kSum and kText match them.
  void SetUp() override {
    CodeTest::SetUp();
    g_log.clear();
    g_GameHeaderFlags.compiled_mode = false;
    g_GameHeaderFlags.has_code_chunk = true;
    g_GameHeaderFlags.bytecode_format = 15;
    // The third value is the row's declared argument count; the test at the next builtin shows
    // that short argument lists are padded up to it.
    Code_Function_Register("sum", SumBuiltin, -1, false);
    Code_Function_Register("text", TextBuiltin, 0, false);
  }
  // Clears state that single tests switch on: the trace flag and the current context. This runs
  // before the base teardown.
  void TearDown() override {
    g_VMTrace = false;
    g_CurrentVMContext = nullptr;
    CodeTest::TearDown();
  }
  static constexpr int32_t kSum = 0;
  static constexpr int32_t kText = 1;
  // Script numbers start at 100000, so ScriptNumber(1) is 100001, the second entry of a Program.
  static int32_t ScriptNumber(int32_t index) { return 100000 + index; }
};

TEST_F(CallsTest, BuiltinResultTakesThePlaceOfItsArguments) {
  TestStack stack;
  // Arguments are pushed last first, so argument 0 ends up on top and the builtin sees 1, 2,
  // "third".
  stack.Push(V(String("third")));
  stack.Push(V(Real(2)));
  stack.Push(V(Real(1)));
  const uint8_t* before = stack.sp;
  const int32_t function = kSum;
  // The word's low field is the argument count; the function number follows as the operand.
  uint8_t* sp = stack.Run(DoCall, Word(kCallInt, VM_TYPE_INT, 0, 3),
                          reinterpret_cast<const uint8_t*>(&function));
  // Values take 16 bytes and the stack grows down. Popping three values (+48) and pushing one
  // (-16) leaves sp at before+32.
  EXPECT_EQ(sp, before + 32) << "three arguments give way to one value";
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0].args, (std::vector<std::string>{"1", "2", "third"}));
  RValue result = stack.ValueAt(sp);
  EXPECT_EQ(Describe(result), "3");
  // After the call, neither the current builtin name nor the call trace is left set.
  EXPECT_EQ(g_CurrentBuiltinName, nullptr);
  EXPECT_EQ(g_CallTraceHead, nullptr);

  const int32_t text = kText;
  sp = stack.Run(DoCall, Word(kCallInt, VM_TYPE_INT, 0, 0),
                 reinterpret_cast<const uint8_t*>(&text));
  // From before+32, pushing one result with no arguments popped lands at before+16.
  EXPECT_EQ(sp, before + 16) << "without arguments the result is pushed";
  RValue made = stack.ValueAt(sp);
  EXPECT_EQ(TextOf(made), "made by a builtin");
  RValue_Free(&made);
}

// Reads the three arguments its row declares, whatever the count.
std::vector<std::string> g_three_seen;
// Always reads args[0..2], whatever argc is, so callers must provide three slots; argc is recorded
// first.
void ThreeArgumentsBuiltin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  g_three_seen = {std::to_string(argc)};
  for (int32_t i = 0; i < 3; ++i) g_three_seen.push_back(Describe(args[i]));
  RValue_SetReal(&result, 1);
}

TEST_F(CallsTest, BuiltinsReadShortArgumentListsPaddedWithUndefined) {
  // The row this registration gets is the current count of builtins, taken before registering.
  const int32_t three = g_BuiltinFunctionCount;
  Code_Function_Register("three", ThreeArgumentsBuiltin, 3, false);
  // argc stays 1 while slots 1 and 2 read undefined.
  const std::vector<std::string> expected{"1", "7", "undefined", "undefined"};

  // Interpreted: one value on the stack, below it only the frame.
  TestStack stack;
  stack.Push(V(Real(7)));
  uint8_t* sp = stack.Run(DoCall, Word(kCallInt, VM_TYPE_INT, 0, 1),
                          reinterpret_cast<const uint8_t*>(&three));
  EXPECT_EQ(g_three_seen, expected);
  EXPECT_EQ(Describe(stack.ValueAt(sp)), "1");

  // Compiled code's call by row.
  g_three_seen.clear();
  RValue seven = Real(7);
  RValue* args[] = {&seven};
  RValue result = Undefined();
  // Compiled code passes an array of pointers; the same padding to the declared three applies.
  VM_CallBuiltin(nullptr, nullptr, result, 1, three, args);
  EXPECT_EQ(g_three_seen, expected);
}

void ThrowingBuiltin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  // The message names the builtin through the current-name global, which gives "throwing" while
  // the builtin runs.
  VM_ReportError("thrown from %s", Code_Function_CurrentName());
}

TEST_F(CallsTest, ExceptionFromABuiltinPassesThroughAndRestoresTheCallState) {
  const int32_t throwing = g_BuiltinFunctionCount;
  Code_Function_Register("throwing", ThrowingBuiltin, 0, false);
  // A pushed GC owner and array owner let the test check that the exception path leaves them as
  // they were.
  KKObjectBase* owner = NewObject();
  GCOwner_Push(owner);
  CurrentArrayOwner = owner;
  TestStack stack;
  RValue text = String("released by the call");
  // The extra reference keeps the string alive after the stack releases it, so its count can be
  // checked at the end.
  RefCountedString_AddRef(text.str);
  stack.Push(V(text));
  EXPECT_EQ(RaisedMessage([&] {
              stack.Run(DoCall, Word(kCallInt, VM_TYPE_INT, 0, 1),
                        reinterpret_cast<const uint8_t*>(&throwing));
            }),
            "thrown from throwing");
  EXPECT_EQ(g_CallTraceHead, nullptr);
  EXPECT_EQ(g_CurrentBuiltinName, nullptr);
  EXPECT_EQ(GCOwner_Top(), owner);
  EXPECT_EQ(CurrentArrayOwner, owner);
  // Undoes the test's own push; the call has already put things back.
  GCOwner_PopOne();
  CurrentArrayOwner = nullptr;
  // The call consumed its argument: the resume drops the items below the
  // try block, which would otherwise keep it.
  RValue argument = stack.ValueAt(stack.sp);
  EXPECT_EQ(RValue_Kind(&argument), KIND_UNDEFINED);
  // Only the test's reference remains, so the call's copy was released exactly once.
  EXPECT_EQ(text.str->ref_count, 1);
  RValue_Free(&text);
}

// Each case runs with errors suppressed and must record an error, leave sp unchanged and set pc to
// the code's end, so nothing further runs and no builtin is called.
TEST_F(CallsTest, NumbersAndCountsOutsideTheStackOrTablesAreFatal) {
  struct Case {
    const char* what;
    int32_t function;
    uint32_t argc;
    int pushed;
  } cases[] = {
      {"no such builtin row", 2, 0, 0},
      {"negative number", -5, 0, 0},
      {"no such script", ScriptNumber(7), 0, 0},
      {"499999 without its argument", 499999, 0, 0},
      {"no extension function", 500000, 0, 0},
      {"more arguments than the stack holds", kSum, 3, 2},
  };
  for (const Case& c : cases) {
    ErrorSuppressScope suppressed;
    TestStack stack;
    // The last case pushes two values for a three-argument call.
    for (int i = 0; i < c.pushed; ++i) stack.Push(V(Real(i)));
    const uint8_t* before = stack.sp;
    stack.Run(DoCall, Word(kCallInt, VM_TYPE_INT, 0, c.argc),
              reinterpret_cast<const uint8_t*>(&c.function));
    EXPECT_TRUE(suppressed.Pending()) << c.what;
    EXPECT_EQ(stack.sp, before) << c.what;
    EXPECT_EQ(stack.context.pc, stack.context.code_size) << c.what;
    EXPECT_TRUE(g_log.empty()) << c.what;
  }
  // Threadsafe death tests re-run the test binary for the child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Without suppression, the report goes to stderr and the process exits with 255.
  EXPECT_EXIT(ShowingErrorsOnStderr([] {
                Error_Reset();
                TestStack stack;
                // 99999 lies above every builtin row and below the first script number.
                const int32_t function = 99999;
                stack.Run(DoCall, Word(kCallInt, VM_TYPE_INT, 0, 0),
                          reinterpret_cast<const uint8_t*>(&function));
              }),
              ::testing::ExitedWithCode(255), "DoCall :: invalid function number 99999");
  EXPECT_EXIT(ShowingErrorsOnStderr([] {
                Error_Reset();
                TestStack stack;
                // A call word typed double, with no operand, is rejected as a type error.
                stack.Run(DoCall, Word(kCallInt, VM_TYPE_DOUBLE, 0, 0));
              }),
              ::testing::ExitedWithCode(255), "DoCall :: Execution Engine type error");
}

TEST_F(CallsTest, ScriptSeesItsDeclaredArgumentsPaddedWithUndefined) {
  ScriptEntry main{"main"}, callee{"callee"};
  PushNumber(main.code, 5);
  EmitCall(main.code, ScriptNumber(1), 1);
  RetValue(main.code);
  // Declaring 3 arguments while the caller passes 1 makes the call pad slots 1 and 2.
  callee.args = 3;
  // sum with no arguments only records the script's arguments, through the globals.
  EmitCall(callee.code, kSum, 0);
  RetValue(callee.code);
  Program program({main, callee});
  RValue result = program.Run();
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0].script_argc, 3);
  EXPECT_EQ(g_log[0].script_args, (std::vector<std::string>{"5", "undefined", "undefined"}));
  // sum of nothing is 0, and the callee returns that value.
  EXPECT_EQ(Describe(result), "0");
}

TEST_F(CallsTest, PaddingLargerThanTheStackBlockGrowsIt) {
  ScriptEntry main("main"), callee("callee");
  EmitCall(main.code, ScriptNumber(1), 0);
  RetValue(main.code);
  // 5000 values of 16 bytes each.
  callee.args = 5000;  // 80000 bytes of undefined
  EmitCall(callee.code, kSum, 0);
  RetValue(callee.code);
  Program program({main, callee});
  program.Run();
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0].script_argc, 5000);
  // The last padded slot is still undefined, so the padding was written all the way to the end.
  EXPECT_EQ(g_log[0].script_args.back(), "undefined");
}

TEST_F(CallsTest, Number499999TakesTheScriptFromTheFirstArgument) {
  ScriptEntry main{"main"}, callee{"callee"};
  PushNumber(main.code, 20);  // b
  PushNumber(main.code, 10);  // a
  // Pushes 1. The four numbers after it add up to 100000 (3 × 30000 + 10000), so sum gives 100001
  // = ScriptNumber(1).
  PushNumber(main.code, ScriptNumber(1) - 100000);
  // The immediate holds only 16 bits: add 100000 through the builtin.
  PushNumber(main.code, 30000);
  PushNumber(main.code, 30000);
  PushNumber(main.code, 30000);
  PushNumber(main.code, 10000);
  EmitCall(main.code, kSum, 5);
  // Argument 0 (100001) picks the script; the remaining 10 and 20 become its two arguments.
  EmitCall(main.code, 499999, 3);
  RetValue(main.code);
  EmitCall(callee.code, kSum, 0);
  RetValue(callee.code);
  Program program({main, callee});
  program.Run();
  // g_log[0] is the sum that built the script number; g_log[1] is the callee's own sum.
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[1].script_argc, 2);
  EXPECT_EQ(g_log[1].script_args, (std::vector<std::string>{"10", "20"}));
}

TEST_F(CallsTest, ScriptWithoutBytecodeGivesUndefinedWithoutRunning) {
  ScriptEntry main{"main"}, compiled{"compiled"};
  PushNumber(main.code, 9);  // left below the call's result
  PushNumber(main.code, 5);
  PushNumber(main.code, 6);
  // The call pops 6 and 5 and leaves undefined on top of the 9.
  EmitCall(main.code, ScriptNumber(1), 2);
  EmitCall(main.code, kSum, 2);
  RetValue(main.code);
  compiled.without_bytecode = true;
  Program program({main, compiled});
  RValue result = program.Run();
  ASSERT_EQ(g_log.size(), 1u) << "only the sum ran";
  // Argument 0 is the undefined result on top, and the 9 below it is argument 1; their sum is 9.
  EXPECT_EQ(g_log[0].args, (std::vector<std::string>{"undefined", "9"}));
  EXPECT_EQ(Describe(result), "9");
}

TEST_F(CallsTest, ReturnAndExitLeaveOneValueOnTheCallersStack) {
  // main: 7, then inner(1, 2) -> 42; sum(42, 7); then leaf(): exit -> undefined.
  ScriptEntry main{"main"}, inner{"inner"}, leaf{"leaf"}, deepest{"deepest"};
  PushNumber(main.code, 7);
  PushNumber(main.code, 2);
  PushNumber(main.code, 1);
  EmitCall(main.code, ScriptNumber(1), 2);
  EmitCall(main.code, kSum, 2);
  EmitCall(main.code, ScriptNumber(2), 0);
  EmitCall(main.code, kSum, 2);
  RetValue(main.code);
  // inner returns deepest() + 1 with a typed return of the int.
  EmitCall(inner.code, ScriptNumber(3), 0);
  PushNumber(inner.code, 1);
  EmitCall(inner.code, kSum, 2);
  RetValue(inner.code);
  leaf.code.Word(kExit);
  // Inner then computes sum(1, 41) = 42. In main, sum(42, 7) = 49, then leaf's exit gives
  // undefined, and sum(undefined, 49) = 49.
  deepest.code.Word(kPushImmediate, VM_TYPE_INT, 0, 41);
  deepest.code.Word(kRet, VM_TYPE_INT);
  Program program({main, inner, leaf, deepest});
  RValue result = program.Run();
  ASSERT_FALSE(g_log.empty());
  EXPECT_EQ(g_log.back().args, (std::vector<std::string>{"undefined", "49"}));
  EXPECT_EQ(Describe(result), "49");
}

TEST_F(CallsTest, EachCallHasItsOwnLocalsWhileItsCalleesComeAndGo) {
  constexpr uint32_t kPushLocal = 0xC1, kPop = 0x45, kScopeLocal = 0xFFF9;
  constexpr uint32_t kLocal0 = 0xA0000000u | 100000u;
  // Pops the top value into the local slot.
  auto store_local = [&](BytecodeBuilder& b) {
    b.Word(kPop, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE, kScopeLocal).Int32(int32_t(kLocal0));
  };
  // Pushes the local slot's value back onto the stack.
  auto load_local = [&](BytecodeBuilder& b) {
    b.Word(kPushLocal, VM_TYPE_VARIABLE, 0, kScopeLocal).Int32(int32_t(kLocal0));
  };
  // outer: local := text(); inner(); inner(); return local. inner: its own
  // local := text() and sum(local), returns 5, releasing the string with its
  // locals.
  ScriptEntry main{"main"}, outer{"outer"}, inner{"inner"};
  EmitCall(main.code, ScriptNumber(1), 0);
  RetValue(main.code);
  EmitCall(outer.code, kText, 0);
  store_local(outer.code);
  for (int i = 0; i < 2; ++i) {
    EmitCall(outer.code, ScriptNumber(2), 0);
    // Discards inner's returned 5.
    outer.code.Word(kPopZ, VM_TYPE_VARIABLE);
  }
  load_local(outer.code);
  RetValue(outer.code);
  EmitCall(inner.code, kText, 0);
  store_local(inner.code);
  load_local(inner.code);
  EmitCall(inner.code, kSum, 1);
  // Drops sum's result so that only the 5 is returned.
  inner.code.Word(kPopZ, VM_TYPE_VARIABLE);
  PushNumber(inner.code, 5);
  RetValue(inner.code);
  Program program({main, outer, inner});
  RValue result = program.Run();
  // Outer's local still holds its own string after both inner calls have released theirs.
  EXPECT_EQ(Describe(result), "made by a builtin");
  // The string result belongs to the test.
  RValue_Free(&result);
  // One sum per inner call, each seeing that call's own string.
  ASSERT_EQ(g_log.size(), 2u);
  for (const Seen& seen : g_log) {
    EXPECT_EQ(seen.args, (std::vector<std::string>{"made by a builtin"}));
  }
}

TEST_F(CallsTest, ExitAndRetAtTheOutermostLevelEndTheCode) {
  ScriptEntry main{"main"};
  PushNumber(main.code, 3);
  main.code.Word(kExit);
  // Never runs, because exit ends the code with 3 left on the stack.
  PushNumber(main.code, 4);
  Program program({main});
  EXPECT_EQ(Describe(program.Run()), "3");
}

TEST_F(CallsTest, TraceNamesEveryScriptCall) {
  ScriptEntry main{"main"}, callee{"callee"};
  EmitCall(main.code, ScriptNumber(1), 0);
  RetValue(main.code);
  PushNumber(callee.code, 1);
  RetValue(callee.code);
  Program program({main, callee});
  g_VMTrace = true;
  // Captures the debug console, where the trace writes one "script call = <name>" line for each
  // script call.
  RecordingConsole console(DebugOutputConsole);
  program.Run();
  EXPECT_NE(console.text.find("script call = callee\n"), std::string::npos) << console.text;
}

// Builtins giving a method value for script 1 and the struct of the test.
void MethodBuiltin(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // A method value for script 100001, the Program's second entry, with no bound self.
  Method_CreateForIndex(&result, 100001, nullptr);
}
// A new object each SetUp; the_struct returns it as an object value.
KKObjectBase* g_struct = nullptr;
void StructBuiltin(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetObject(&result, g_struct);
}

class CallValueTest : public CallsTest {
 protected:
  void SetUp() override {
    CallsTest::SetUp();
    // These take rows 2 and 3, after sum and text.
    Code_Function_Register("method_of_script_1", MethodBuiltin, 0, false);
    Code_Function_Register("the_struct", StructBuiltin, 0, false);
    g_struct = NewObject();
  }
  void TearDown() override {
    g_VMBadRefsIgnore = false;
    g_struct = nullptr;
    CallsTest::TearDown();
  }
  static constexpr int32_t kMethod = 2, kStruct = 3;
  // Opcode in the top byte, type in the next; CallValue ORs the argument count into the low bits.
  static constexpr uint32_t kCallValueWord = (kCallValue << 24) | (VM_TYPE_VARIABLE << 16);

  // Runs callv with the callee, the self value and the arguments (argument
  // 0 first) on a bare stack; gives the stack for its checks.
  static std::unique_ptr<TestStack> CallValue(const RValue& callee, const RValue& self_value,
                                              std::vector<RValue> args) {
    auto stack = std::make_unique<TestStack>();
    // Arguments go in last first, so argument 0 sits just below the self, and the callee ends up
    // on top.
    for (size_t i = args.size(); i-- > 0;) stack->PushValue(args[i]);
    stack->PushValue(self_value);
    stack->PushValue(callee);
    stack->Run(DoCall, kCallValueWord | uint32_t(args.size()));
    return stack;
  }
};

TEST_F(CallValueTest, ScriptMethodsAndBuiltinNumbersRunForTheNamedSelf) {
  ScriptEntry main{"main"}, callee{"callee"};
  // callee(4, 5) for the struct through its method value...
  PushNumber(main.code, 5);
  PushNumber(main.code, 4);
  EmitCall(main.code, kStruct, 0);
  EmitCall(main.code, kMethod, 0);
  // callv pops the callee (the method), then the self (the struct), then two arguments, 4 and 5.
  main.code.Word(kCallValue, VM_TYPE_VARIABLE, 0, 2);
  // ...then sum(100, that) through the builtin's number, for the struct.
  PushNumber(main.code, 100);
  EmitCall(main.code, kStruct, 0);
  // A plain number below the script range is called as the builtin with that row.
  PushNumber(main.code, kSum);
  // The arguments are 100 and callee's 11 below it; the sum is 111.
  main.code.Word(kCallValue, VM_TYPE_VARIABLE, 0, 2);
  RetValue(main.code);
  EmitCall(callee.code, kSum, 0);
  PushNumber(callee.code, 11);
  RetValue(callee.code);
  Program program({main, callee});
  RValue result = program.Run();
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0].self, JS_AsSelf(g_struct)) << "the script runs for the named self";
  EXPECT_EQ(g_log[0].script_args, (std::vector<std::string>{"4", "5"}));
  EXPECT_EQ(g_log[1].self, JS_AsSelf(g_struct));
  EXPECT_EQ(g_log[1].args, (std::vector<std::string>{"100", "11"}));
  EXPECT_EQ(Describe(result), "111");
}

TEST_F(CallValueTest, ConstructorChangesOnlyTheCalleeSelfsPrototypeForTheCall) {
  KKObjectBase* caller = NewObject();
  KKObjectBase* caller_prototype = caller->prototype;
  KKObjectBase* callee_prototype = g_struct->prototype;
  ScriptEntry main{"main"}, ctor{"ctor"};
  EmitCall(main.code, kStruct, 0);
  EmitCall(main.code, kMethod, 0);
  main.code.Word(kCallValue, VM_TYPE_VARIABLE, 0, 0);
  RetValue(main.code);
  EmitCall(ctor.code, kSum, 0);
  RetValue(ctor.code);
  // Marks the script as a constructor, so for the call the callee self's prototype becomes the
  // script's static object.
  ctor.constructor = true;
  Program program({main, ctor});
  // The caller runs with its own self, so the test can check that its prototype is not touched.
  program.Run(JS_AsSelf(caller));
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0].self, JS_AsSelf(g_struct));
  EXPECT_EQ(g_log[0].self_prototype, Script_Get(1)->GetCode()->GetStaticObject());
  EXPECT_EQ(g_struct->prototype, callee_prototype) << "restored when the call ends";
  EXPECT_EQ(caller->prototype, caller_prototype) << "the caller's self is not touched";
}

TEST_F(CallValueTest, BoundArgumentsGoBeforeTheCallsOwn) {
  RValue function = ObjectValue(JS_NewNativeFunction(SumBuiltin, 0, false));
  // The first bound value is taken as the self; 7, 8 and 9 are bound arguments.
  RValue bind_args[4] = {ObjectValue(g_struct), Real(7), Real(8), Real(9)};
  RValue bound = Undefined();
  JS_Function_Bind(bound, JS_AsSelf(function.obj), nullptr, 4, bind_args);
  auto stack = CallValue(bound, Undefined(), {Real(1)});
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0].args, (std::vector<std::string>{"7", "8", "9", "1"}));
  EXPECT_EQ(g_log[0].self, JS_AsSelf(g_struct)) << "the bound self";
  // One value remains after the call: 7 + 8 + 9 + 1 = 25.
  EXPECT_EQ(stack->Used(), 16);
  EXPECT_EQ(Describe(stack->ValueAt(stack->sp)), "25");
}

TEST_F(CallValueTest, InvalidTargetsRaiseOrGiveUndefined) {
  EXPECT_EQ(RaisedMessage([] { CallValue(Real(99999), Undefined(), {}); }),
            "attempting to call invalid function with script index 99999");
  {
    // When the report returns, the TypeError follows; carrying on, the call
    // gives undefined in place of its items.
    ErrorSuppressScope suppressed;
    // After the suppressed report, the callee, the self and both arguments give way to a single
    // undefined.
    auto stack = CallValue(Real(99999), Undefined(), {Real(1), Real(2)});
    EXPECT_TRUE(suppressed.Pending());
    EXPECT_EQ(stack->Used(), 16);
    RValue left = stack->ValueAt(stack->sp);
    EXPECT_EQ(RValue_Kind(&left), KIND_UNDEFINED);
  }
  // The object runtime flag changes which checks apply and which messages the later cases raise.
  g_GameHeaderFlags.object_runtime = true;
  EXPECT_EQ(RaisedMessage([] { CallValue(Unset(), Undefined(), {}); }), "Invalid callv target");
  EXPECT_EQ(RaisedMessage([] { CallValue(Real(1.5e9), Undefined(), {}); }),
            "attempting to call invalid function with script index 1500000000");
  RValue neither = Undefined();
  // A script reference that names neither a script nor a builtin gives the "#1" message; a plain
  // object gives "#2".
  RValue_SetNewScriptRef(&neither);
  EXPECT_EQ(RaisedMessage([&] { CallValue(neither, Undefined(), {}); }),
            "Invalid callv target #1");
  EXPECT_EQ(RaisedMessage([] { CallValue(ObjectValue(NewObject()), Undefined(), {}); }),
            "Invalid callv target #2");
  // With bad references ignored, a plain object target raises nothing and still leaves one value
  // in place of its three.
  g_VMBadRefsIgnore = true;
  EXPECT_EQ(RaisedMessage([] {
              auto stack = CallValue(ObjectValue(NewObject()), Undefined(), {Real(3)});
              EXPECT_EQ(stack->Used(), 16);
            }),
            "");
}

}  // namespace
