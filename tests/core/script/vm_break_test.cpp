// The break instruction: the array element chain (chkindex, pushaf, popaf,
// pushac), the copy-on-write owner, the static-initialised marker, the
// saved array container, unknown numbers and breakpoint words.
#include <gtest/gtest.h>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/array_edit.h"
#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/builtins_array.h"
#include "runner/core/script/code_object.h"
#include "tests/core/script/vm_calls_test_support.h"
#include "tests/support/collected_test.h"

namespace {

using namespace vm_calls_test;

// Break numbers given to DoBreak: chkindex, pushaf, popaf and pushac, then the owner,
// static-marker and saved-container operations.
constexpr int32_t kCheckIndex = -1, kPushElement = -2, kPopElement = -3, kPushContainer = -4;
constexpr int32_t kSetOwner = -5, kIsStaticOk = -6, kSetStatic = -7, kSaveRef = -8,
                  kRestoreRef = -9;

// TearDown clears the globals that the break instructions set before the base class tears down, so
// a container, owner or context left by one test does not reach the next.
class BreakTest : public CollectedTest {
 protected:
  void TearDown() override {
    g_CurrentArrayContainer = nullptr;
    CurrentArrayOwner = nullptr;
    g_CurrentVMContext = nullptr;
    CollectedTest::TearDown();
  }
  // Runs DoBreak with the word for the number and returns the stack pointer it leaves.
  static uint8_t* Break(TestStack& stack, int32_t number) {
    return stack.Run(DoBreak, BreakWord(number));
  }
};

// An array value of n numbers 0, 1, 2 ... (count 1).
RValue Numbers(int32_t n) {
  // Each pass writes index i through a fresh array value of the same array, so the array grows by
  // one element per pass.
  RefDynamicArrayOfRValue* array = Array_New();
  for (int32_t i = 0; i < n; ++i) {
    RValue item = Real(i);
    RValue value = ArrayValue(array);
    Array_SetElement(&value, &item, nullptr, i);
  }
  return ArrayValue(array);
}

// Indexes 0 and 31999 pass with no report and stay on the stack as a 4-byte int. Under
// suppression, -1 and 32000 leave a pending error and move pc to code_size, which ends the code.
// Unsuppressed, each exits with 255 and a message that differs by the side of the range.
TEST_F(BreakTest, CheckIndexStopsOutsideZeroTo31999) {
  for (int32_t index : {0, 31999}) {
    TestStack stack;
    stack.Push(I(index));
    EXPECT_FALSE(ReportsError([&] { Break(stack, kCheckIndex); })) << index;
    EXPECT_EQ(stack.Used(), VM_OperandSize(VM_TYPE_INT)) << "the index stays";
  }
  for (int32_t index : {-1, 32000}) {
    ErrorSuppressScope suppressed;
    TestStack stack;
    stack.Push(I(index));
    Break(stack, kCheckIndex);
    EXPECT_TRUE(suppressed.Pending()) << index;
    EXPECT_EQ(stack.context.pc, stack.context.code_size);
  }
  // The "threadsafe" style re-runs the test binary in the child, so the child does not inherit the
  // parent's state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ShowingErrorsOnStderr([] {
                Error_Reset();
                TestStack stack;
                stack.Push(I(32000));
                Break(stack, kCheckIndex);
              }),
              ::testing::ExitedWithCode(255), "Array index must be < 32000");
  EXPECT_EXIT(ShowingErrorsOnStderr([] {
                Error_Reset();
                TestStack stack;
                stack.Push(I(-1));
                Break(stack, kCheckIndex);
              }),
              ::testing::ExitedWithCode(255), "Array index must be positive");
}

// Start with a = [0, 1] and index 5: the array grows to length 6, the gap at 3 holds a number, and
// item 5 becomes an empty array. The 20 bytes of array and int become one 16-byte pointer item to
// items[5], and the current container becomes the outer array.
TEST_F(BreakTest, PushContainerGrowsTheArrayAndLeavesAReferenceToANewArray) {
  RValue array = Numbers(2);
  RefDynamicArrayOfRValue* outer = array.arr;
  TestStack stack;
  stack.Push(V(array));
  stack.Push(I(5));
  uint8_t* sp = Break(stack, kPushContainer);
  EXPECT_EQ(stack.Used(), 16);
  ASSERT_EQ(outer->length, 6);
  EXPECT_EQ(RValue_Kind(&outer->items[3]), KIND_NUMBER);
  ASSERT_EQ(RValue_Kind(&outer->items[5]), KIND_ARRAY);
  EXPECT_EQ(outer->items[5].arr->length, 0);
  RValue reference = stack.ValueAt(sp);
  EXPECT_EQ(RValue_Kind(&reference), KIND_PTR);
  EXPECT_EQ(reference.ptr, &outer->items[5]);
  EXPECT_EQ(g_CurrentArrayContainer, outer);
  RValue_Free(&array);
}

TEST_F(BreakTest, ElementChainStoresIntoTheInnerArray) {
  // a[1][2] = 7: the value, the array and its first index; pushac; the
  // second index; popaf.
  RValue array = Numbers(2);
  RefDynamicArrayOfRValue* outer = array.arr;
  TestStack stack;
  stack.Push(V(String("seven")));
  stack.Push(V(array));
  stack.Push(I(1));
  Break(stack, kPushContainer);
  stack.Push(I(2));
  // popaf takes the index, the reference and the value. It stores "seven" at inner[2], which grows
  // inner to length 3, then clears the current container.
  Break(stack, kPopElement);
  EXPECT_EQ(stack.Used(), 0) << "index, reference and value are popped";
  ASSERT_EQ(RValue_Kind(&outer->items[1]), KIND_ARRAY);
  RefDynamicArrayOfRValue* inner = outer->items[1].arr;
  ASSERT_EQ(inner->length, 3);
  EXPECT_EQ(TextOf(inner->items[2]), "seven");
  EXPECT_EQ(g_CurrentArrayContainer, nullptr);
  RValue_Free(&array);
}

// The element is left as a 16-byte variable holding the number 2. Below, a reference made by an
// element read is followed the same way, and index 3 of a 3-element array raises the range
// message.
TEST_F(BreakTest, PushElementReadsThroughValuesAndReferences) {
  RValue array = Numbers(3);
  array.arr->IncRef();
  TestStack stack;
  stack.Push(V(array));
  stack.Push(I(2));
  uint8_t* sp = Break(stack, kPushElement);
  EXPECT_EQ(stack.Used(), 16);
  RValue element = stack.ValueAt(sp);
  EXPECT_EQ(RValue_Kind(&element), KIND_NUMBER);
  EXPECT_EQ(element.real, 2);

  // A reference to an item that holds the array, as an element read makes.
  RValue outer = ArrayValue(Array_New());
  Array_SetElement(&outer, &array, nullptr, 0);
  RValue reference;
  RValue_SetUndefined(&reference);
  // The two flags make the read give a reference to outer[0] rather than a copy of it.
  ASSERT_TRUE(RValue_GetIndexed(&reference, &outer, nullptr, 0, true, false));
  TestStack through;
  through.Push(V(reference));
  through.Push(I(1));
  sp = Break(through, kPushElement);
  element = through.ValueAt(sp);
  EXPECT_EQ(element.real, 1);

  TestStack outside;
  outside.Push(V(array));
  outside.Push(I(3));
  EXPECT_EQ(RaisedMessage([&] { Break(outside, kPushElement); }),
            "Variable Index [3] out of range [3]");
}

// a[0][2] = "seven" with bytecode between the reference to a[0] and the
// write, which moves a's items, frees them, or lets the collector step over
// a that nothing holds any more. A reference follows its item while the item
// is in its array and names nothing otherwise; a pointer value that is no
// reference is never followed.
TEST_F(BreakTest, AnElementReferenceFollowsItsItemOrNamesNothing) {
  enum Maker { kByPushContainer, kByElementRead, kByArrayGet, kByPointer };
  enum Between { kGrown, kEmptied, kCollected };
  struct Case {
    const char* what;
    Maker maker;
    Between between;
    bool written;
  };
  // Only references made by pushac, by an element read or by array_get, with a only grown, get
  // written: growing to index 99 moves the items, yet the reference still follows item 0. A plain
  // pointer value is never written. After emptying or collection, popaf raises "Array setup
  // incorrect".
  const Case cases[] = {
      {"pushac, a grown", kByPushContainer, kGrown, true},
      {"element read, a grown", kByElementRead, kGrown, true},
      {"array_get by reference, a grown", kByArrayGet, kGrown, true},
      {"a pointer value, a grown", kByPointer, kGrown, false},
      {"pushac, a emptied", kByPushContainer, kEmptied, false},
      {"element read, a emptied", kByElementRead, kEmptied, false},
      {"pushac, a collected", kByPushContainer, kCollected, false},
      {"element read, a collected", kByElementRead, kCollected, false},
      {"array_get by reference, a collected", kByArrayGet, kCollected, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RValue array = Numbers(2);
    TestStack stack;
    stack.Push(VS("seven"));
    RValue reference;
    RValue_SetUndefined(&reference);
    // pushac leaves its reference on the stack itself; the other makers push a reference built
    // outside.
    switch (c.maker) {
      case kByPushContainer:
        stack.Push(V(array));
        stack.Push(I(0));
        Break(stack, kPushContainer);
        break;
      case kByElementRead:
        ASSERT_TRUE(RValue_GetIndexed(&reference, &array, nullptr, 0, true, false));
        stack.Push(V(reference));
        break;
      case kByArrayGet:
        Array_GetChecked(reference, &array, 0, true);
        stack.Push(V(reference));
        break;
      case kByPointer:
        // A raw pointer to items[0], with no element reference behind it.
        RValue_SetPtr(&reference, &array.arr->items[0]);
        stack.Push(V(reference));
        break;
    }
    // Writing index 99 grows a to length 100; Array_Resize empties it; FreeUnreachable runs a
    // collector step while a is held only by a local value.
    switch (c.between) {
      case kGrown: {
        RValue last = Real(99);
        Array_SetElement(&array, &last, nullptr, 99);
        break;
      }
      case kEmptied: Array_Resize(array.arr, 0); break;
      case kCollected: test_support::FreeUnreachable(); break;
    }
    stack.Push(I(2));
    const std::string raised = RaisedMessage([&] { Break(stack, kPopElement); });
    if (c.written) {
      EXPECT_EQ(raised, "");
      ASSERT_EQ(RValue_Kind(&array.arr->items[0]), KIND_ARRAY);
      RefDynamicArrayOfRValue* inner = array.arr->items[0].arr;
      ASSERT_EQ(inner->length, 3);
      EXPECT_EQ(TextOf(inner->items[2]), "seven");
    } else {
      EXPECT_EQ(raised, "Array setup incorrect");
    }
    if (c.between == kGrown) {
      EXPECT_EQ(array.arr->length, 100);
    }
    // Cleared before the next row, and the leftovers of this row are collected.
    g_CurrentArrayContainer = nullptr;
    test_support::FreeUnreachable();
  }
}

// Reading through a reference, and a builtin given one, after the
// collector stepped: the reference names nothing, and its array is gone.
TEST_F(BreakTest, AReferenceThePastCollectorStepNamesNothing) {
  // After the collector step, the reference targets nothing and no container remains. pushaf
  // through it reports a non-array, and array_set reports argument 0.
  RValue array = Numbers(2);
  RValue reference;
  RValue_SetUndefined(&reference);
  ASSERT_TRUE(RValue_GetIndexed(&reference, &array, nullptr, 0, true, false));
  test_support::FreeUnreachable();
  EXPECT_EQ(RValue_ElementRefTarget(&reference), nullptr);
  EXPECT_EQ(g_CurrentArrayContainer, nullptr);

  TestStack read;
  read.Push(V(reference));
  read.Push(I(0));
  EXPECT_EQ(RaisedMessage([&] { Break(read, kPushElement); }),
            "trying to index a variable which is not an array");
  RValue zero = Real(0);
  EXPECT_EQ(RaisedMessage([&] { Array_SetChecked(&reference, 0, &zero); }),
            "array_set :: argument 0 is not an array");
}

// "savearef" keeps the container of a chain in progress; the collector may
// free that container before "restorearef" runs, which then brings back no
// container at all.
TEST_F(BreakTest, ASavedContainerDoesNotOutliveTheCollectorStep) {
  {
    // This chain's array is held only by a stack that goes out of scope. The collector then frees
    // the container that savearef kept, so restorearef later brings back nullptr instead of it.
    // popaf still writes through the reference alone, and the stack items are not consumed by
    // restorearef.
    TestStack abandoned;
    abandoned.Push(V(Numbers(2)));
    abandoned.Push(I(0));
    Break(abandoned, kPushContainer);
    Break(abandoned, kSaveRef);
  }
  test_support::FreeUnreachable();

  RValue array = Numbers(2);
  RValue reference;
  RValue_SetUndefined(&reference);
  ASSERT_TRUE(RValue_GetIndexed(&reference, &array, nullptr, 0, true, false));
  TestStack stack;
  stack.Push(VS("seven"));
  stack.Push(V(reference));
  Break(stack, kRestoreRef);
  EXPECT_EQ(g_CurrentArrayContainer, nullptr);
  stack.Push(I(2));
  EXPECT_EQ(RaisedMessage([&] { Break(stack, kPopElement); }), "");
  ASSERT_EQ(RValue_Kind(&array.arr->items[0]), KIND_ARRAY);
  ASSERT_EQ(array.arr->items[0].arr->length, 3);
  EXPECT_EQ(TextOf(array.arr->items[0].arr->items[2]), "seven");
}

// pushac on a number reports a non-array, and index -1 reports the range. popaf whose reference
// slot holds a number reports "Array setup incorrect".
TEST_F(BreakTest, ReportedFaultsOfTheChain) {
  TestStack not_array;
  not_array.Push(V(Real(1)));
  not_array.Push(I(0));
  EXPECT_EQ(RaisedMessage([&] { Break(not_array, kPushContainer); }), "variable is not an array");

  RValue array = Numbers(2);
  TestStack negative;
  negative.Push(V(array));
  negative.Push(I(-1));
  EXPECT_EQ(RaisedMessage([&] { Break(negative, kPushContainer); }),
            "Variable Index [-1] out of range [2]");

  TestStack setup;
  setup.Push(V(Real(1)));
  setup.Push(V(Real(2)));
  setup.Push(I(0));
  EXPECT_EQ(RaisedMessage([&] { Break(setup, kPopElement); }), "Array setup incorrect");
  {
    // Even with the fault suppressed, popaf pops all three items, including the string.
    ErrorSuppressScope suppressed;
    TestStack carry_on;
    carry_on.Push(V(String("released")));
    carry_on.Push(V(Real(2)));
    carry_on.Push(I(0));
    Break(carry_on, kPopElement);
    EXPECT_EQ(carry_on.Used(), 0) << "the three items go whatever happens";
  }
  RValue_Free(&array);
}

// setowner pops an int and keeps its value as the owner pointer, so -12345 becomes that address.
// restorearef takes the saved container: the first call gives it back, and the second gives
// nullptr.
TEST_F(BreakTest, OwnerAndSavedContainer) {
  TestStack stack;
  stack.Push(I(-12345));
  Break(stack, kSetOwner);
  EXPECT_EQ(stack.Used(), 0);
  EXPECT_EQ(CurrentArrayOwner, reinterpret_cast<void*>(intptr_t(-12345)));

  RefDynamicArrayOfRValue* first = Array_New();
  g_CurrentArrayContainer = first;
  Break(stack, kSaveRef);
  g_CurrentArrayContainer = nullptr;
  Break(stack, kRestoreRef);
  EXPECT_EQ(g_CurrentArrayContainer, first);
  Break(stack, kRestoreRef);
  EXPECT_EQ(g_CurrentArrayContainer, nullptr) << "the saved container was taken";
  EXPECT_EQ(stack.Used(), 0);
}

// isstaticok pushes a 4-byte bool that is 1 only after setstatic ran for the same code object.
// setstatic leaves the stack alone, so two pushes give a width of two bools. With no code object
// the result is always 0.
TEST_F(BreakTest, StaticMarkerIsSetOncePerCodeObject) {
  CCode code(-1);
  CCode other(-1);
  TestStack stack;
  stack.context.code = &code;
  uint8_t* sp = Break(stack, kIsStaticOk);
  EXPECT_EQ(stack.IntAt(sp), 0);
  Break(stack, kSetStatic);
  sp = Break(stack, kIsStaticOk);
  EXPECT_EQ(stack.IntAt(sp), 1);
  EXPECT_EQ(stack.Used(), 2 * VM_OperandSize(VM_TYPE_BOOL));

  stack.context.code = &other;
  sp = Break(stack, kIsStaticOk);
  EXPECT_EQ(stack.IntAt(sp), 0) << "another code object has its own static struct";
  stack.context.code = nullptr;
  sp = Break(stack, kIsStaticOk);
  EXPECT_EQ(stack.IntAt(sp), 0);
}

// Suppressed, an unknown number only leaves a pending error; unsuppressed, it exits with 255. The
// message shows -10 as its 16-bit two's complement, fff6, padded to 8 digits.
TEST_F(BreakTest, UnknownNumbersAreFatal) {
  {
    ErrorSuppressScope suppressed;
    TestStack stack;
    Break(stack, -10);
    EXPECT_TRUE(suppressed.Pending());
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ShowingErrorsOnStderr([] {
                Error_Reset();
                TestStack stack;
                Break(stack, -10);
              }),
              ::testing::ExitedWithCode(255), "Unhandled break instruction 0000fff6");
}

// With pc just after the push.i 7 at [0], the breakpoint word runs that push once, leaving the int
// 7 and pc still at 4.
TEST_F(BreakTest, BreakpointRunsTheInstructionUnderItOnce) {
  // The step stop hands the loop a breakpoint word for "push.i 7".
  const uint32_t code[2] = {Word(kPushImmediate, VM_TYPE_INT, 0, 7), Word(kExit)};
  TestStack stack(8);
  stack.context.code_bytes = reinterpret_cast<const uint8_t*>(code);
  stack.context.pc = 4;
  uint8_t* sp = stack.Run(DoBreak, 0xFF0F0000u);
  EXPECT_EQ(stack.Used(), VM_OperandSize(VM_TYPE_INT));
  EXPECT_EQ(stack.IntAt(sp), 7);
  EXPECT_EQ(stack.context.pc, 4);

  // A breakpoint word with no instruction kept for it is passed over.
  const uint32_t bare[1] = {0xFFFF0000u};
  // A one-word buffer holding only the bare breakpoint word.
  TestStack passed(4);
  passed.context.code_bytes = reinterpret_cast<const uint8_t*>(bare);
  passed.context.pc = 4;
  passed.Run(DoBreak, bare[0]);
  EXPECT_EQ(passed.Used(), 0);
  EXPECT_EQ(passed.context.pc, 4);
}

// A break word carries the operand its first type gives: the word read
// again is the one at the break's own address, not the 4 bytes before pc.
TEST_F(BreakTest, BreakpointReadsTheWordAtItsOwnAddress) {
  // [0] push.i 1, [4] a break word with a 4-byte operand (push.i 9 as its
  // bytes), [12] push.i 7.
  const uint32_t code[4] = {Word(kPushImmediate, VM_TYPE_INT, 0, 1), 0xFFF60000u,
                            Word(kPushImmediate, VM_TYPE_INT, 0, 9),
                            Word(kPushImmediate, VM_TYPE_INT, 0, 7)};
  // current_offset 4 is the break's own address, while pc 12 is past its 4-byte operand. The word
  // read again is the break itself, so it is passed over with no push. Reading the 4 bytes before
  // pc would instead run the push.i 9 held in the operand.
  TestStack stack(16);
  stack.context.code_bytes = reinterpret_cast<const uint8_t*>(code);
  stack.context.current_offset = 4;
  stack.context.pc = 12;
  stack.Run(DoBreak, code[1]);
  EXPECT_EQ(stack.Used(), 0) << "passed over";
  EXPECT_EQ(stack.context.pc, 12);
}

}  // namespace
