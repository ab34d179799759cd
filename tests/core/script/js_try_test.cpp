#include "runner/core/script/js_try.h"

#include <csignal>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/script/code_object.h"
#include "runner/core/script/js_builtins.h"
#include "runner/core/script/vm.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_unwind.h"
#include "runner/core/structs/js_conversions.h"
#include "runner/core/structs/js_error_objects.h"
#include "tests/core/structs/language_test_support.h"
#include "tests/support/bytecode_builder.h"

namespace {

using namespace language_test;

constexpr uint32_t kPushImmediate = 0x84;
constexpr uint32_t kConv = 0x07;
constexpr uint32_t kCall = 0xD9;
constexpr uint32_t kPopZ = 0x9E;
constexpr uint32_t kBranch = 0xB6;
constexpr int32_t kCallee = FUNCTION_INDEX_SCRIPT_BASE;  // script 0

// What the test builtins saw.
struct Seen {
  int32_t mark = -1;  // distance of the stack pointer from the block's top
  VMContext* mark_context = nullptr;
  std::vector<std::string> values;  // texts of what "seen" received
  int32_t seen_at = -1;             // distance of its argument from the top
  int32_t seen_stack_size = 0;
  uint32_t thrown_kind_at_seen = KIND_UNSET;
  double thrown_at_seen = -1;
  std::vector<std::string> in_finally;
  int not_reached = 0;
  bool unwinding_after_inner = false;
  VMContext* context_after_inner = nullptr;
  std::vector<bool> inside;
  int dives = 0;
};
Seen g_seen;
RValue g_value;            // what "make_value" gives
CCode* g_inner = nullptr;  // what "run_inner" runs
int g_dive_depth = 0;      // "dive" throws at this depth

int32_t FromTop(const void* p) {
  const VMContext* c = g_CurrentVMContext;
  return int32_t(c->stack_block + c->stack_size - static_cast<const uint8_t*>(p));
}

std::string Text(const RValue& v) {
  RValue text = Undefined();
  JS_ToString(&text, &v);
  std::string s = TextOf(text);
  RValue_Free(&text);
  return s;
}

void Mark(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_seen.mark = FromTop(args);
  g_seen.mark_context = g_CurrentVMContext;
}
void SeenValue(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_seen.values.push_back(Text(args[0]));
  g_seen.seen_at = FromTop(args);
  g_seen.seen_stack_size = g_CurrentVMContext->stack_size;
  g_seen.thrown_kind_at_seen = RValue_Kind(&g_ThrownValue);
  g_seen.thrown_at_seen = g_ThrownValue.real;
}
void InFinally(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  g_seen.in_finally.push_back(Text(args[0]));
}
void NotReached(RValue&, CInstance*, CInstance*, int32_t, RValue*) { ++g_seen.not_reached; }
void MakeValue(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_Copy(&result, &g_value);
}
void RunInner(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) {
  RValue result = Unset();
  VM_ExecuteCode(g_inner, self, other, &result, nullptr, 0, nullptr, nullptr);
  RValue_Free(&result);
  g_seen.unwinding_after_inner = g_ExceptionUnwinding;
  g_seen.context_after_inner = g_CurrentVMContext;
}
void Inside(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  g_seen.inside.push_back(VM_IsInsideTryBlock());
}
// Native code deep in a recursion raises the exception.
void Dive(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
  if (++g_seen.dives < g_dive_depth) return;
  RValue depth = Real(g_seen.dives);
  JS_SetThrownValue(&depth);
}

// Bytecode with labels: targets are byte offsets, patched once known.
class Program {
 public:
  // call name(argc arguments); popz.v of the result unless keep.
  Program& Call(const char* name, int32_t argc = 0, bool keep = false) {
    int32_t row = -1;
    EXPECT_TRUE(Code_Function_Find(name, &row)) << name;
    return CallNumber(row, argc, keep);
  }
  Program& CallNumber(int32_t function, int32_t argc = 0, bool keep = false) {
    b_.Word(kCall, VM_TYPE_INT, 0, uint32_t(argc)).Int32(function);
    if (!keep) b_.Word(kPopZ, VM_TYPE_VARIABLE);
    return *this;
  }
  // push.i, then conv.i.v: an int argument. The push.i word has no type
  // bits, so its immediate patches like a branch offset.
  Program& PushInt(int32_t value) {
    b_.Word(kPushImmediate, 0, 0, uint32_t(value)).Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
    return *this;
  }
  // push.i alone: an int item, of a 4-byte type.
  Program& IntItem(int32_t value) {
    b_.Word(kPushImmediate, VM_TYPE_INT, 0, uint32_t(value));
    return *this;
  }
  // The int item on top as a value, to "seen".
  Program& SeeIntItem() {
    b_.Word(kConv, VM_TYPE_INT, VM_TYPE_VARIABLE);
    return Call("seen", 1);
  }
  // @@try_hook@@ (catch, finally); -2 means the label, patched later.
  Program& Hook(int32_t catch_target, int32_t finally_target, int* label_at = nullptr) {
    PushLabelOrValue(finally_target, label_at);
    PushLabelOrValue(catch_target, label_at);
    return Call("@@try_hook@@", 2);
  }
  Program& Throw() { return Call("make_value", 0, true).Call("@@throw@@", 1); }
  Program& BranchTo(int* label_at) {
    *label_at = b_.Offset();
    b_.Branch(kBranch, 0);
    return *this;
  }
  // Puts the label here: its push.i (or branch) gets this offset.
  Program& Label(int label_at) {
    const int32_t here = b_.Offset();
    const bool branch = (b_.Bytes()[size_t(label_at) + 3]) == kBranch;
    b_.PatchBranch(label_at, branch ? (here - label_at) / 4 : here);
    return *this;
  }
  Program& Handler() { return Call("seen", 1).Call("@@try_unhook@@").Call("@@finish_catch@@"); }

  // A code object for the bytecode (the caller owns it unless a script
  // takes it).
  CCode* NewCode() {
    bytes_ = b_.Bytes();
    auto* code = new CCode(0);
    code->name = "try_test";
    code->bytecode = new VMBuffer(int32_t(bytes_.size()), 0, 0, bytes_.data());
    return code;
  }

 private:
  void PushLabelOrValue(int32_t value, int* label_at) {
    if (value == -2) *label_at = b_.Offset();
    PushInt(value == -2 ? 0 : value);
  }
  test_support::BytecodeBuilder b_;
  std::vector<uint8_t> bytes_;
};

class TryTest : public LanguageTest {
 protected:
  void SetUp() override {
    LanguageTest::SetUp();
    g_seen = Seen();
    g_value = String("boom");
    g_inner = nullptr;
    JS_RegisterLanguageBuiltins();
    Code_Function_Register("mark", Mark, 0, true);
    Code_Function_Register("seen", SeenValue, 1, true);
    Code_Function_Register("in_finally", InFinally, 1, true);
    Code_Function_Register("not_reached", NotReached, 0, true);
    Code_Function_Register("make_value", MakeValue, 0, true);
    Code_Function_Register("run_inner", RunInner, 0, true);
    Code_Function_Register("inside", Inside, 0, true);
    Code_Function_Register("dive", Dive, 0, true);
    uint32_t chunk = image_builder_.ScriptChunk({{"vsl_Script_callee", 0}});
    image_ = std::make_unique<script_test::ExactImage>(image_builder_);
    ASSERT_TRUE(Script_Load(image_->Image(), chunk, 8));
  }
  void TearDown() override {
    RValue_Free(&g_value);
    RValue_Free(&g_ThrownValue);
    RValue_SetReal(&g_ThrownValue, 0);
    g_ThrowPending = false;
    g_UnwindTarget = nullptr;
    codes_.clear();
    LanguageTest::TearDown();
  }

  // The script the bytecode calls as kCallee.
  Program& Callee() {
    programs_.emplace_back();
    callee_ = &programs_.back();
    return *callee_;
  }
  Program& Inner() {
    programs_.emplace_back();
    inner_ = &programs_.back();
    return *inner_;
  }

  // Runs the program as the outermost activation, with the callee and the
  // inner code built; gives what the code left on the stack (unset when
  // nothing).
  RValue Run(Program& program) {
    if (callee_ != nullptr) {
      delete Script_Get(0)->code;
      Script_Get(0)->code = callee_->NewCode();
    }
    if (inner_ != nullptr) {
      codes_.emplace_back(inner_->NewCode());
      g_inner = codes_.back().get();
    }
    codes_.emplace_back(program.NewCode());
    RValue result = Unset();
    VM_ExecuteCode(codes_.back().get(), nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(g_CurrentVMContext, nullptr);
    return result;
  }

  std::list<Program> programs_;
  Program* callee_ = nullptr;
  Program* inner_ = nullptr;
  std::vector<std::unique_ptr<CCode>> codes_;

 private:
  script_test::ImageBuilder image_builder_;
  std::unique_ptr<script_test::ExactImage> image_;
};

TEST_F(TryTest, CatchResumesWithTheValueWhereTheTryBlockBegan) {
  Program p;
  int catch_label = 0, end = 0;
  p.Call("mark").Hook(-2, -1, &catch_label);
  p.Throw().Call("not_reached").Call("@@try_unhook@@").BranchTo(&end);
  p.Label(catch_label).Handler().Label(end);
  RValue left = Run(p);
  EXPECT_EQ(RValue_Kind(&left), uint32_t(KIND_UNSET));  // the stack is balanced
  EXPECT_EQ(g_seen.values, (std::vector<std::string>{"boom"}));
  EXPECT_EQ(g_seen.seen_at, g_seen.mark + 16);
  EXPECT_EQ(g_seen.thrown_kind_at_seen, uint32_t(KIND_NUMBER));
  EXPECT_EQ(g_seen.thrown_at_seen, 0);
  EXPECT_EQ(g_seen.not_reached, 0);
  EXPECT_FALSE(g_ThrowPending);
  EXPECT_EQ(g_UnwindTarget, nullptr);
  // The stack held the only reference once the catch was done with it.
  EXPECT_EQ(g_value.str->ref_count, 1);
}

TEST_F(TryTest, FinallyWithoutCatchRunsAndPassesTheSameValueOutward) {
  Program p;
  int outer_catch = 0, finally = 0;
  p.Call("mark").Hook(-2, -1, &outer_catch).Hook(-1, -2, &finally);
  p.Throw().Call("not_reached");
  p.Label(finally)
      .Call("@@try_unhook@@")
      .Call("in_finally", 1)
      .Call("@@finish_finally@@")
      .Call("not_reached");
  p.Label(outer_catch).Handler();
  RValue left = Run(p);
  EXPECT_EQ(RValue_Kind(&left), uint32_t(KIND_UNSET));
  EXPECT_EQ(g_seen.in_finally, (std::vector<std::string>{"boom"}));
  EXPECT_EQ(g_seen.values, (std::vector<std::string>{"boom"}));
  EXPECT_EQ(g_seen.seen_at, g_seen.mark + 16);
  EXPECT_EQ(g_seen.not_reached, 0);
  EXPECT_FALSE(g_ThrowPending);
  EXPECT_EQ(g_value.str->ref_count, 1);
}

TEST_F(TryTest, ThrowInAnInnerActivationLeavesItWholeForTheOuterCatch) {
  Callee().Throw().Call("not_reached");
  Inner().CallNumber(kCallee).Call("not_reached");
  Program p;
  int catch_label = 0;
  p.Call("mark").Hook(-2, -1, &catch_label).Call("run_inner").Call("not_reached");
  p.Label(catch_label).Handler();
  Run(p);
  EXPECT_EQ(g_seen.values, (std::vector<std::string>{"boom"}));
  EXPECT_EQ(g_seen.seen_at, g_seen.mark + 16);
  EXPECT_TRUE(g_seen.unwinding_after_inner);
  EXPECT_EQ(g_seen.context_after_inner, g_seen.mark_context);
  EXPECT_EQ(g_seen.not_reached, 0);
}

TEST_F(TryTest, TryPositionsStayValidWhenTheStackGrows) {
  g_dive_depth = 400;
  Callee().Call("dive").CallNumber(kCallee).Call("not_reached");
  Program p;
  int catch_label = 0;
  p.Call("mark").Hook(-2, -1, &catch_label).CallNumber(kCallee).Call("not_reached");
  p.Label(catch_label).Handler();
  RValue left = Run(p);
  EXPECT_EQ(RValue_Kind(&left), uint32_t(KIND_UNSET));
  EXPECT_GT(g_seen.seen_stack_size, VM_STACK_BLOCK_SIZE);
  EXPECT_EQ(g_seen.values, (std::vector<std::string>{"400"}));
  EXPECT_EQ(g_seen.seen_at, g_seen.mark + 16);
  EXPECT_EQ(g_seen.not_reached, 0);
}

TEST_F(TryTest, NoTryAnywhereReportsTheValueAndItsCallStack) {
  g_GameHeaderFlags.object_runtime = true;
  g_JSObjectPrototype = NewPlain();
  g_JSObjectPrototype->prototype = nullptr;
  JS_InitErrorPrototypes();
  RValue message = String("bad");
  RValue error = Undefined();
  JS_TypeError_Construct(error, nullptr, nullptr, 1, &message);
  RValue_Free(&message);
  struct {
    RValue value;
    const char* text;
  } cases[] = {
      {Real(42), "Unable to find a handler for exception 42\nNO CALLSTACK\n"},
      // A thrown text is never a format.
      {String("100% %s%d"), "Unable to find a handler for exception 100% %s%d\nNO CALLSTACK\n"},
      // An error object's own call stack, which is empty here.
      {error, "Unable to find a handler for exception TypeError: bad\n\n"},
  };
  for (auto& c : cases) {
    RValue_Copy(&g_value, &c.value);
    // The throw sits in a called script; its frame goes as well.
    Callee().Throw().Call("not_reached");
    Program p;
    p.CallNumber(kCallee).Call("not_reached");
    EXPECT_EQ(RaisedMessage([&] { Run(p); }), c.text);
    EXPECT_EQ(g_CurrentVMContext, nullptr);
    EXPECT_EQ(g_seen.not_reached, 0);
  }
  for (auto& c : cases) RValue_Free(&c.value);
}

TEST_F(TryTest, TryBlocksAfterOddNumbersOfIntItems) {
  // Int items take 4 bytes: with one int below the call and one more inside
  // it, the callee's arguments and frame and the hook's arguments are moved
  // to alignment, and the try record's positions and the thrown value's
  // place still come out where the items are; they come through the catch.
  int catch_label = 0, end = 0;
  Program& callee = Callee();
  callee.IntItem(2).Hook(-2, -1, &catch_label).IntItem(3).Throw().Call("not_reached");
  callee.Call("@@try_unhook@@").BranchTo(&end);
  callee.Label(catch_label).Handler().Label(end).SeeIntItem();
  Program p;
  p.IntItem(1).CallNumber(kCallee).SeeIntItem();
  RValue left = Run(p);
  EXPECT_EQ(RValue_Kind(&left), uint32_t(KIND_UNSET));
  EXPECT_EQ(g_seen.values, (std::vector<std::string>{"boom", "2", "1"}));
  EXPECT_EQ(g_seen.not_reached, 0);
  EXPECT_FALSE(g_ThrowPending);
}

TEST_F(TryTest, InsideTryBlockLooksThroughFramesAndActivations) {
  Callee().Call("inside");
  Inner().Call("inside");
  // Targets other than -1 are never taken here: nothing throws.
  Program p;
  p.Call("inside");
  p.Hook(-1, -1).Call("inside").Call("@@try_unhook@@");
  p.Hook(0, -1).Call("inside").CallNumber(kCallee).Call("run_inner").Call("@@try_unhook@@");
  p.Hook(-1, 0).Call("inside").Call("@@try_unhook@@");
  p.Call("inside");
  Run(p);
  EXPECT_EQ(g_seen.inside, (std::vector<bool>{false, false, true, true, true, true, false}));
}

TEST(TryFrameDeathTest, AFrameWithoutItsMagicStopsTheProcess) {
  alignas(16) uint8_t block[512] = {};
  VMContext context = {};
  context.stack_block = block;
  context.stack_size = sizeof block;
  context.frame = reinterpret_cast<VMFrameRecord*>(block + 256);
  // A corrupt stack stops without a word: the signal is all there is.
  EXPECT_EXIT(
      {
        g_CurrentVMContext = &context;
        VM_IsInsideTryBlock();
      },
      testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
