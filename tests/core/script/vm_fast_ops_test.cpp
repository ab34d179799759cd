// The prepared loop's inline forms against the handlers they stand in for:
// on the same stack, an inline form leaves the same bytes and tags (the
// taken operands' units below the stack pointer included) and the same
// locals, or declines with nothing changed; and programs whose inline forms
// decline give what the table loop gives.
#include <cmath>
#include <limits>
#include <vector>

#include "runner/base/message_pump.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/vm_branch.h"
#include "runner/core/script/vm_core.h"
#include "runner/core/script/vm_fast_ops.h"
#include "runner/core/script/vm_instructions.h"
#include "tests/core/script/vm_arith_test_support.h"
#include "tests/core/script/vm_test_support.h"

namespace {

using vm_arith_test::Stack;
using vm_stack_test::D;
using vm_stack_test::I;
using vm_stack_test::Item;
using vm_stack_test::L;
using vm_stack_test::S;
using vm_stack_test::V;
using vm_stack_test::VS;

// Opcode handed to Word for the comparison form, with a kind field as the fourth argument; the
// loop program uses it with mode 1 before its exit branch.
constexpr uint32_t kSet = 0x15;
// Non-finite operands check that the inline arithmetic leaves the same bytes as the handler even
// when the result is infinite or NaN.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The flags word is written after the real is set, so a test can give the left operand flags and
// see whether the result keeps them.
RValue Number(double x, uint32_t flags = 0) {
  RValue v;
  RValue_SetReal(&v, x);
  v.flags = flags;
  return v;
}
RValue Bool(bool b) {
  RValue v;
  RValue_SetBool(&v, b);
  return v;
}
RValue Int32(int32_t i) {
  RValue v;
  RValue_SetInt32(&v, i);
  return v;
}

// The inline forms see only the tag bias and the locals object, so a frame is built fresh from the
// context for each call.
VMFastFrame FrameOf(const VMContext& context) {
  return VMFastFrame{context.item_tag_bias, context.locals};
}

// The bytes and tags from 32 bytes below the stack pointer up to the frame.
struct Snapshot {
  // The offset is measured from the stack's top, so two stacks at the same depth give equal
  // offsets. Starting 32 bytes below sp also captures the units that an operation pops, which must
  // match too. There is one tag byte per 4 stack bytes.
  explicit Snapshot(Stack& s) : offset(s.Top() - s.sp) {
    const uint8_t* from = s.sp - 32;
    bytes.assign(from, static_cast<const uint8_t*>(s.Top()));
    const uint8_t* tags = VMItem_Tags(&s.context, from);
    tag_bytes.assign(tags, tags + bytes.size() / 4);
  }
  int64_t offset;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> tag_bytes;
};

// Depth, bytes and tags are all checked, so a form that writes the right value under the wrong tag
// still fails.
void ExpectSame(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.offset, b.offset) << "stack pointer";
  EXPECT_EQ(a.bytes, b.bytes) << "stack bytes";
  EXPECT_EQ(a.tag_bytes, b.tag_bytes) << "stack tags";
}

// Releases what a stack holds from its pointer up.
void Drop(Stack& s) { VMStack_Release(&s.context, s.sp, s.Top()); }

using TwoOperandForm = uint8_t* (*)(const VMFastFrame&, uint32_t, uint8_t*);

// Each wrapper adapts a templated form to the one TwoOperandForm signature, so kForms can pair
// each opcode with its form. Arith takes a double operation and an int32 helper for the two number
// paths.
uint8_t* FastAdd(const VMFastFrame& f, uint32_t word, uint8_t* sp) {
  return VMFast_Arith(f, word, sp, [](double a, double b) { return a + b; }, IntArith_Add32);
}
uint8_t* FastSub(const VMFastFrame& f, uint32_t word, uint8_t* sp) {
  return VMFast_Arith(f, word, sp, [](double a, double b) { return a - b; }, IntArith_Sub32);
}
uint8_t* FastMul(const VMFastFrame& f, uint32_t word, uint8_t* sp) {
  return VMFast_Arith(f, word, sp, [](double a, double b) { return a * b; }, IntArith_Mul32);
}
// Bitwise forms take a single int64 operation.
uint8_t* FastAnd(const VMFastFrame& f, uint32_t word, uint8_t* sp) {
  return VMFast_Bitwise(f, word, sp, [](int64_t a, int64_t b) { return a & b; });
}
uint8_t* FastOr(const VMFastFrame& f, uint32_t word, uint8_t* sp) {
  return VMFast_Bitwise(f, word, sp, [](int64_t a, int64_t b) { return a | b; });
}
uint8_t* FastXor(const VMFastFrame& f, uint32_t word, uint8_t* sp) {
  return VMFast_Bitwise(f, word, sp, [](int64_t a, int64_t b) { return a ^ b; });
}
// The comparison takes no operation argument; it is wrapped only so that CheckForm can call it.
uint8_t* FastCompare(const VMFastFrame& f, uint32_t word, uint8_t* sp) {
  return VMFast_Compare(f, word, sp);
}

struct Form {
  uint32_t opcode;
  TwoOperandForm fast;
};
// The comparison is absent here because its word needs a kind field; it gets its own test.
const Form kForms[] = {
    {vm_arith_test::kAdd, FastAdd}, {vm_arith_test::kSub, FastSub}, {vm_arith_test::kMul, FastMul},
    {vm_arith_test::kAnd, FastAnd}, {vm_arith_test::kOr, FastOr},   {vm_arith_test::kXor, FastXor},
};

struct Pair {
  Item left;
  Item right;
  bool inline_form;  // false: the form declines
};

// Int and variable items of numbers and bools run inline; other kinds and
// item types decline.
std::vector<Pair> Pairs() {
  // INT32_MAX plus 1 and 1e19 reach int32 overflow and values beyond int64. Whatever the handler
  // does there, the inline form must do the same.
  return {
      {I(7), I(5), true},
      {I(INT32_MAX), I(1), true},
      {V(Number(2.5)), I(3), true},
      {I(-3), V(Number(0.25)), true},
      {V(Number(1e300)), V(Number(-1e300)), true},
      {V(Number(kInf)), V(Number(kInf)), true},
      {V(Number(-kInf)), V(Number(kNaN)), true},
      {V(Number(1e19)), I(1), true},
      {V(Bool(true)), I(6), true},
      {V(Number(5, 0x7)), V(Number(3, 0x2)), true},  // the result keeps the left flags word
      {V(Int32(4)), I(1), false},
      {I(4), V(Int32(1)), false},
      {VS("12"), I(1), false},
      {I(1), VS("x"), false},
  };
}

// A declined pair is left to the handler, which may well end the process.
void CheckForm(uint32_t word, TwoOperandForm fast, const Pair& pair) {
  // The inline form runs first. A declined pair must return nullptr and leave depth, bytes and
  // tags exactly as before. Only pairs that run inline are given to the handler, so a fatal
  // handler path is never reached.
  Stack inline_run;
  inline_run.Push(pair.left);
  inline_run.Push(pair.right);
  const Snapshot before(inline_run);
  // The form returns the new stack pointer but does not store it, so the test must copy it back
  // into the Stack.
  uint8_t* sp = fast(FrameOf(inline_run.context), word, inline_run.sp);
  if (!pair.inline_form) {
    EXPECT_EQ(sp, nullptr);
    ExpectSame(Snapshot(inline_run), before);
    Drop(inline_run);
    return;
  }
  Stack by_handler;
  // VM_HandlerIndex picks the same table entry that the table loop would dispatch for this word.
  by_handler.Run(g_VMHandlers[VM_HandlerIndex(word)], word, pair.left, pair.right);
  ASSERT_NE(sp, nullptr);
  inline_run.sp = sp;
  ExpectSame(Snapshot(inline_run), Snapshot(by_handler));
  // A form that runs inline must not leave the stack marked as ended.
  EXPECT_FALSE(inline_run.Ended());
  Drop(inline_run);
  Drop(by_handler);
}

// Every form is crossed with every pair, so each opcode meets int, number, bool, flagged and
// declining operands.
TEST(VMFastOps, ArithmeticAndBitwiseFormsLeaveWhatTheirHandlersLeave) {
  for (const Form& form : kForms) {
    for (const Pair& pair : Pairs()) {
      SCOPED_TRACE(testing::Message() << "opcode " << form.opcode << ", types " << pair.left.type
                                      << "/" << pair.right.type << ", " << pair.left.d << " "
                                      << pair.left.l << " / " << pair.right.d << " "
                                      << pair.right.l);
      // Word takes the right operand's type before the left one's.
      CheckForm(vm_arith_test::Word(form.opcode, pair.right.type, pair.left.type), form.fast,
                pair);
    }
  }
}

// Both a nonzero and a zero epsilon are tried, because the comparison reads g_MathEpsilon. The
// saved value is put back at the end.
TEST(VMFastOps, ComparisonFormLeavesWhatSetLeavesForEveryTypedKind) {
  const double saved_epsilon = Math_GetEpsilon();
  for (double epsilon : {0.00001, 0.0}) {
    g_MathEpsilon = epsilon;
    std::vector<Pair> pairs = Pairs();
    // 0.1 + 0.2 is not exactly 0.3, so this pair compares equal only when epsilon is nonzero.
    pairs.push_back({V(Number(0.1 + 0.2)), V(Number(0.3)), true});
    // A difference of 2e-5 is larger than 1e-5, so this pair stays unequal under both epsilons.
    pairs.push_back({V(Number(1.00002)), I(1), true});
    pairs.push_back({I(INT32_MIN), I(INT32_MAX), true});
    // Kinds 1 to 6 are each passed through the word; the inline form must match the handler for
    // every one.
    for (uint32_t kind = 1; kind <= 6; ++kind) {
      for (const Pair& pair : pairs) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << ", epsilon " << epsilon << ", "
                                        << pair.left.d << " " << pair.left.l << " / "
                                        << pair.right.d << " " << pair.right.l);
        CheckForm(vm_arith_test::Word(kSet, pair.right.type, pair.left.type, kind), FastCompare,
                  pair);
      }
    }
  }
  // Restoring the epsilon keeps later tests from running with 0.
  g_MathEpsilon = saved_epsilon;
}

TEST(VMFastOps, FormsDeclineItemsOfOtherTypesThanTheWordSays) {
  // The word says int, the stack holds a variable: the handler's fatal
  // error is left to the handler.
  for (const Form& form : kForms) {
    // Only the right operand's type disagrees with its item. A nullptr result shows the form
    // checks the items themselves, not just the word.
    Stack s;
    s.Push(V(Number(1)));
    s.Push(V(Number(2)));
    const Snapshot before(s);
    EXPECT_EQ(form.fast(FrameOf(s.context),
                        vm_arith_test::Word(form.opcode, VM_TYPE_INT, VM_TYPE_VARIABLE), s.sp),
              nullptr);
    ExpectSame(Snapshot(s), before);
    Drop(s);
  }
}

// --- Locals -------------------------------------------------------------------

constexpr int32_t kSlots = 4;
// These fixed words drive the push and pop handlers. The inline forms are given the slot index 1
// directly instead.
constexpr uint32_t kLocalWord = 0xC1u << 24 | VM_TYPE_VARIABLE << 16 | 0xFFF9u | 0x40000000u;
constexpr uint32_t kPopWord =
    0x45u << 24 | VM_TYPE_VARIABLE << 20 | VM_TYPE_VARIABLE << 16 | 0xFFF9u | 0x40000000u;
// ORed with VARIABLE_ID_INSTANCE_BASE + 1, the reference makes the handler use slot 1, the slot
// TwoLocals fills and the inline forms are given.
constexpr uint32_t kLocalRef = 0xA0000000u;

// Two locals objects holding the same values, one for each way.
struct TwoLocals {
  // Two separate locals objects start with the same value in slot 1. The handler and the inline
  // form then each change their own object, and the results can be compared. Both objects are
  // recycled on destruction.
  explicit TwoLocals(const RValue& slot_value) {
    for (KKObjectBase*& locals : objects) {
      locals = VM_CreateLocals(kSlots);
      RValue_CopyConstruct(&locals->slots[1], &slot_value);
    }
  }
  ~TwoLocals() {
    for (KKObjectBase* locals : objects) VM_RecycleLocals(locals, false);
  }
  KKObjectBase* objects[2];
};

// A whole-RValue byte compare also catches differences in flags and unused payload bytes.
void ExpectSameSlots(KKObjectBase* a, KKObjectBase* b) {
  for (int32_t i = 0; i < kSlots; ++i) {
    EXPECT_EQ(0, std::memcmp(&a->slots[i], &b->slots[i], sizeof(RValue))) << "slot " << i;
  }
}

class VMFastLocalsTest : public code_test::CodeTest {};

// Reals, including their flags, and bools are pushed inline. Int32 and string values decline,
// leaving the empty stack unchanged. In every case the slots are compared afterwards.
TEST_F(VMFastLocalsTest, PushLocalCopiesPlainValuesAndDeclinesTheRest) {
  RValue text;
  RValue_InitString(&text, "held");
  const struct {
    RValue value;
    bool inline_form;
  } cases[] = {
      {Number(3.5, 0x5), true},
      {Bool(true), true},
      {Int32(7), false},
      {text, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.value.kind);
    // Fresh locals per case; they are recycled at the end of each iteration.
    TwoLocals locals(c.value);
    Stack by_handler;
    by_handler.context.locals = locals.objects[0];
    const uint32_t ref = kLocalRef | uint32_t(VARIABLE_ID_INSTANCE_BASE + 1);
    by_handler.Run(DoPushLocal, kLocalWord, &ref);
    Stack inline_run;
    inline_run.context.locals = locals.objects[1];
    const Snapshot before(inline_run);
    uint8_t* sp = VMFast_PushLocal(FrameOf(inline_run.context), inline_run.sp, 1);
    if (c.inline_form) {
      ASSERT_NE(sp, nullptr);
      inline_run.sp = sp;
      ExpectSame(Snapshot(inline_run), Snapshot(by_handler));
    } else {
      EXPECT_EQ(sp, nullptr);
      ExpectSame(Snapshot(inline_run), before);
    }
    ExpectSameSlots(locals.objects[0], locals.objects[1]);
    Drop(inline_run);
    Drop(by_handler);
  }
  // The cases' text is freed only after every TwoLocals built from it has been recycled.
  RValue_Free(&text);
}

// Plain values are stored inline over unset, int32 and number slots. A string slot, a string value
// and an int32 value decline, as the notes on each case say.
TEST_F(VMFastLocalsTest, PopLocalStoresPlainValuesOverPlainSlotsAndDeclinesTheRest) {
  RValue text;
  RValue_InitString(&text, "old");
  // All-zero payload and flags with KIND_UNSET give a slot that holds nothing.
  const RValue unset{{.i64 = 0}, 0, KIND_UNSET};
  const struct {
    RValue slot;
    Item popped;
    bool inline_form;
  } cases[] = {
      {unset, V(Number(2, 0x3)), true},
      {Int32(9), V(Number(2)), true},
      {Number(1), V(Bool(false)), true},
      {text, V(Number(2)), false},      // the old string is released by the handler
      {Number(1), VS("new"), false},    // a counted copy
      {Number(1), V(Int32(4)), false},  // int32 copies clear the high half
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot kind " << c.slot.kind);
    TwoLocals locals(c.slot);
    Stack by_handler;
    by_handler.context.locals = locals.objects[0];
    by_handler.Push(c.popped);
    const uint32_t ref = kLocalRef | uint32_t(VARIABLE_ID_INSTANCE_BASE + 1);
    by_handler.Run(DoPopLocal, kPopWord, &ref);
    Stack inline_run;
    inline_run.context.locals = locals.objects[1];
    inline_run.Push(c.popped);
    const Snapshot before(inline_run);
    uint8_t* sp = VMFast_PopLocal(FrameOf(inline_run.context), inline_run.sp, 1);
    if (c.inline_form) {
      ASSERT_NE(sp, nullptr);
      inline_run.sp = sp;
      ExpectSame(Snapshot(inline_run), Snapshot(by_handler));
      // Slots are compared only for inline cases. When a form declines, only the handler has
      // stored anything.
      ExpectSameSlots(locals.objects[0], locals.objects[1]);
    } else {
      EXPECT_EQ(sp, nullptr);
      ExpectSame(Snapshot(inline_run), before);
    }
    Drop(inline_run);
    Drop(by_handler);
  }
  RValue_Free(&text);
}

// A negative int checks that the sign survives the conversion into a variable item.
TEST(VMFastOps, ConversionOfAnIntLeavesWhatItsHandlerLeaves) {
  Stack by_handler;
  by_handler.Push(I(-12));
  by_handler.Run(DoConvIntToVariable, 0x07u << 24 | VM_TYPE_VARIABLE << 20 | VM_TYPE_INT << 16);
  Stack inline_run;
  inline_run.Push(I(-12));
  inline_run.sp = VMFast_ConvInt(FrameOf(inline_run.context), inline_run.sp);
  ASSERT_NE(inline_run.sp, nullptr);
  ExpectSame(Snapshot(inline_run), Snapshot(by_handler));
  Drop(inline_run);
  Drop(by_handler);
}

// --- Whole programs --------------------------------------------------------------

using vm_test::VMBothLoopsTest;

// Each program runs once with each loop, selected by the false or true parameter.
class VMFastProgramTest : public VMBothLoopsTest {};
INSTANTIATE_TEST_SUITE_P(Loops, VMFastProgramTest, ::testing::Values(false, true),
                         vm_test::LoopName);

// CountPump is installed as the message pump and counts its calls.
int g_pumps = 0;
void CountPump() { ++g_pumps; }

// i := 0; while (i < n) i := i + 1; return i, with every branch counted.
TEST_P(VMFastProgramTest, ACountedLoopPumpsTheMessagesEvery4096Branches) {
  using namespace vm_test;
  BytecodeBuilder b;
  PushNumber(b, 0);
  StoreLocal(b, 0);
  const int32_t head = b.Offset();
  LoadLocal(b, 0);
  // The loop bound is pushed as an int, while i is a variable, so the comparison mixes item types.
  b.Word(kPush, VM_TYPE_INT).Int32(5000);
  b.WordWithMode(kSet, VM_TYPE_INT, VM_TYPE_VARIABLE, 1);
  const int32_t exit_branch = b.Offset();
  // The exit offset is unknown until the loop body is built, so it is patched afterwards.
  b.Branch(kBranchFalse, 0);
  LoadLocal(b, 0);
  PushInt(b, 1);
  b.Word(0x0C, VM_TYPE_INT, VM_TYPE_VARIABLE);
  StoreLocal(b, 0);
  // Branch offsets count 4-byte words; (head - Offset()) / 4 is negative, which jumps back to the
  // test.
  b.Branch(0xB6, (head - b.Offset()) / 4);
  b.PatchBranch(exit_branch, (b.Offset() - exit_branch) / 4);
  LoadLocal(b, 0);
  Return(b);
  // Counters are zeroed and the local count is set to 2 for this code; both globals are restored
  // after Run.
  g_VMBranchCount = 0;
  g_pumps = 0;
  g_MessagePump = CountPump;
  const int32_t saved_count = g_LocalVariableCount;
  g_LocalVariableCount = 2;
  RValue result = Run(NewCode(b));
  g_LocalVariableCount = saved_count;
  g_MessagePump = nullptr;
  EXPECT_EQ(result.kind, uint32_t(KIND_NUMBER));
  EXPECT_EQ(result.real, 5000.0);
  // 5001 conditional branches and 5000 jumps.
  EXPECT_EQ(g_VMBranchCount, 10001u);
  // 10001 branches pass 4096 and 8192 but not 12288, so the pump runs twice.
  EXPECT_EQ(g_pumps, 2);
  // Zeroing the count again keeps the branch counter from carrying into later tests.
  g_VMBranchCount = 0;
}

// Locals holding texts: the inline forms on them decline, and the handlers
// join the texts.
TEST_P(VMFastProgramTest, DeclinedFormsGiveTheHandlersResults) {
  using namespace vm_test;
  // Both operands are texts from locals, so the inline forms decline and the handler's result "ab"
  // is stored into local 1 and returned.
  BytecodeBuilder b;
  LoadLocal(b, 0);
  LoadLocal(b, 1);
  b.Word(0x0C, VM_TYPE_VARIABLE, VM_TYPE_VARIABLE);
  StoreLocal(b, 1);
  LoadLocal(b, 1);
  Return(b);
  // The test owns these locals: the result string is freed before the locals are recycled.
  KKObjectBase* locals = VM_CreateLocals(2);
  RValue_InitString(&locals->slots[0], "a");
  RValue_InitString(&locals->slots[1], "b");
  RValue result = Run(NewCode(b), 0, nullptr, locals);
  EXPECT_EQ(result.kind, uint32_t(KIND_STRING));
  ASSERT_NE(result.str, nullptr);
  EXPECT_STREQ(result.str->text, "ab");
  RValue_Free(&result);
  VM_RecycleLocals(locals, false);
}

}  // namespace
