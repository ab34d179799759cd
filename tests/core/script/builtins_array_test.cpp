/*
 * Tests the array builtins (create, push, insert, delete, pop, resize, copy, equals, get and set
 * in one and two dimensions, sort, owner) through builtin call rows, and the checked entries
 * Array_GetChecked, Array_SetChecked and Array_Set2D. Arrays are built by ArrayOf, and each one is
 * passed as a counted copy from Ref, because argument lists release what they are given. Hold
 * keeps the test's own reference until TearDown frees it. SetUp rebuilds the function table and
 * saves the current array owner, which tests change and TearDown puts back. The sort tests use
 * native comparators that nest another sort or empty the array being sorted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/array_edit.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/builtins_array.h"
#include "runner/core/script/builtins_math.h"
#include "runner/core/script/code_function.h"
#include "runner/core/structs/js_function.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::AppendedText;
using test_support::CallReal;
using test_support::CallRow;
using test_support::Real;
using test_support::String;

// A new array value holding the items (their references move in).
RValue ArrayOf(std::initializer_list<RValue> items) {
  // The items are written over the new slots bit for bit without being released, so each item's
  // reference moves into the array and the caller must not free the items.
  RValue v = test_support::OfKind(KIND_ARRAY);
  v.arr = Array_New();
  Array_Resize(v.arr, int32_t(items.size()));
  int32_t i = 0;
  for (const RValue& item : items) v.arr->items[i++] = item;
  return v;
}

// A counted copy, for an argument list that releases what it is given.
RValue Ref(const RValue& v) {
  // Adds a reference, so the list that receives the copy can release it while the original stays
  // valid.
  RValue copy;
  RValue_CopyConstruct(&copy, &v);
  return copy;
}

class ArrayBuiltinsTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Code_Function_Free();
    Function_Math_Register();
    saved_owner_ = CurrentArrayOwner;
  }
  void TearDown() override {
    // Frees the test's own references last, after any row has released its copies.
    for (RValue& v : held_) RValue_Free(&v);
    CurrentArrayOwner = saved_owner_;
    Code_Function_Free();
    CollectedTest::TearDown();
  }
  // Kept until the test ends.
  RValue& Hold(RValue v) {
    // References returned by Hold point into held_. The constructor reserves 64 slots, so earlier
    // references stay valid while no more than 64 values are held.
    held_.push_back(v);
    return held_.back();
  }
  std::string Call(const char* name, std::initializer_list<RValue> values) {
    RValue result = CallRow(name, values);
    std::string text = AppendedText(result);
    RValue_Free(&result);
    return text;
  }
  // The message the call raises; the values are released either way.
  static std::string Message(const char* name, std::vector<RValue> values) {
    // The Release destructor runs whether the call returns or raises, freeing both the arguments
    // and the result. The values vector is taken by value, so the caller's values are used up by
    // the call.
    return test_support::RaisedMessage([&] {
      struct Release {
        std::vector<RValue>& values;
        RValue result;
        ~Release() {
          for (RValue& v : values) RValue_Free(&v);
          RValue_Free(&result);
        }
      } release{values, test_support::Undefined()};
      std::vector<RValue*> pointers;
      for (RValue& v : values) pointers.push_back(&v);
      VM_CallBuiltin(nullptr, nullptr, release.result, int32_t(values.size()),
                     test_support::RowOf(name), pointers.data());
    });
  }

  std::vector<RValue> held_ = std::vector<RValue>();
  void* saved_owner_ = nullptr;

  ArrayBuiltinsTest() { held_.reserve(64); }
};

TEST_F(ArrayBuiltinsTest, CreatePushInsertDelete) {
  // Used only as a pointer value compared with the created array's owner.
  CurrentArrayOwner = reinterpret_cast<void*>(0x1234);
  RValue created = CallRow("array_create", {Real(3)});
  EXPECT_EQ(AppendedText(created), "[ 0,0,0 ]");
  EXPECT_EQ(created.arr->owner, reinterpret_cast<void*>(0x1234));
  RValue_Free(&created);
  EXPECT_EQ(Call("array_create", {Real(2), String("x")}), "[ \"x\",\"x\" ]");
  // A count of 0 or below gives an empty array, even when a fill value is given.
  EXPECT_EQ(Call("array_create", {Real(0)}), "[  ]");
  EXPECT_EQ(Call("array_create", {Real(-4), Real(1)}), "[  ]");

  RValue& a = Hold(ArrayOf({Real(9)}));
  CallRow("array_push", {Ref(a), Real(1), Real(2), Real(3)});
  EXPECT_EQ(AppendedText(a), "[ 9,1,2,3 ]");

  RValue& b = Hold(ArrayOf({Real(1), Real(2), Real(3)}));
  // Inserting at index 1 into [1,2,3] shifts 2 and 3 right, giving [1,7,8,2,3].
  CallRow("array_insert", {Ref(b), Real(1), Real(7), Real(8)});
  EXPECT_EQ(AppendedText(b), "[ 1,7,8,2,3 ]");
  // Past the end inserts at the end.
  CallRow("array_insert", {Ref(b), Real(99), Real(4)});
  EXPECT_EQ(AppendedText(b), "[ 1,7,8,2,3,4 ]");
  EXPECT_EQ(Message("array_insert", {Ref(b), Real(-1), Real(4)}),
            "array_insert :: base index cannot be negative");
  EXPECT_EQ(Message("array_insert", {Real(1), Real(0), Real(4)}),
            "array_insert :: argument 0 is not an array");

  RValue& c = Hold(ArrayOf({Real(1), Real(2), Real(3)}));
  // Index 3 equals the length and a count of -2 both delete nothing. A count of 99 from index 1 is
  // cut at the end, leaving [1]. Index 4, past the length, raises.
  CallRow("array_delete", {Ref(c), Real(3), Real(1)});
  EXPECT_EQ(AppendedText(c), "[ 1,2,3 ]");
  CallRow("array_delete", {Ref(c), Real(1), Real(-2)});
  EXPECT_EQ(AppendedText(c), "[ 1,2,3 ]");
  CallRow("array_delete", {Ref(c), Real(1), Real(99)});
  EXPECT_EQ(AppendedText(c), "[ 1 ]");
  EXPECT_EQ(Message("array_delete", {Ref(c), Real(4), Real(1)}),
            "array_delete :: index is not within the array bounds");
  EXPECT_EQ(Message("array_delete", {Ref(c), Real(-1), Real(1)}),
            "array_delete :: base index cannot be negative");
}

TEST_F(ArrayBuiltinsTest, PopResizeAndReleasedItems) {
  RValue& empty = Hold(ArrayOf({}));
  // Popping an empty array gives undefined.
  RValue popped = CallRow("array_pop", {Ref(empty)});
  EXPECT_EQ(RValue_Kind(&popped), KIND_UNDEFINED);

  RValue text = String("kept");
  RefCountedString* record = text.str;
  RValue& a = Hold(ArrayOf({Real(1), Ref(text)}));
  // The test's own value and the array item each hold the string.
  EXPECT_EQ(record->ref_count, 2);
  popped = CallRow("array_pop", {Ref(a)});
  EXPECT_EQ(test_support::TextOf(popped), "kept");
  EXPECT_EQ(AppendedText(a), "[ 1 ]");
  EXPECT_EQ(record->ref_count, 2);  // the item's reference moved to the result
  RValue_Free(&popped);

  CallRow("array_resize", {Ref(a), Real(5)});
  EXPECT_EQ(AppendedText(a), "[ 1,0,0,0,0 ]");
  // The count stays at 2 after the copy into the new slot, so it moves into item 4 the second
  // holder that the popped reference left.
  RValue_Copy(&a.arr->items[4], &text);
  EXPECT_EQ(record->ref_count, 2);
  CallRow("array_resize", {Ref(a), Real(2)});
  // Shrinking to 2 releases item 4, which brings the count back to 1.
  EXPECT_EQ(record->ref_count, 1);
  EXPECT_EQ(AppendedText(a), "[ 1,0 ]");
  // A negative size empties the array.
  CallRow("array_resize", {Ref(a), Real(-3)});
  EXPECT_EQ(a.arr->length, 0);
  RValue_Free(&text);

  RValue& frozen = Hold(ArrayOf({Real(1)}));
  // Resize, delete and sort with these arguments, and insert, all refuse an immutable array with
  // the same message.
  frozen.arr->array_flags |= ARRAY_FLAG_IMMUTABLE;
  for (const char* name : {"array_resize", "array_delete", "array_sort"}) {
    EXPECT_EQ(Message(name, {Ref(frozen), Real(0), Real(1)}), "Unable to resize an immutable array")
        << name;
  }
  EXPECT_EQ(Message("array_insert", {Ref(frozen), Real(0), Real(1)}),
            "Unable to resize an immutable array");
}

TEST_F(ArrayBuiltinsTest, CopyBetweenAndWithinArrays) {
  RValue& d = Hold(ArrayOf({Real(0)}));
  RValue& s = Hold(ArrayOf({Real(5), Real(6)}));
  // Copying 3 positions from a source of 2 items puts 5 and 6 at 1 and 2 and grows the destination
  // to 3 items.
  CallRow("array_copy", {Ref(d), Real(1), Ref(s), Real(0), Real(3)});
  EXPECT_EQ(AppendedText(d), "[ 0,5,6 ]");
  // Source positions without an item and negative destinations are
  // skipped.
  RValue& e = Hold(ArrayOf({Real(0), Real(0), Real(0)}));
  RValue& t = Hold(ArrayOf({Real(5), Real(6), Real(7)}));
  // Destination -1: the source item at 0 would land at -1 and is skipped, and 6 and 7 land at 0
  // and 1.
  CallRow("array_copy", {Ref(e), Real(-1), Ref(t), Real(0), Real(3)});
  EXPECT_EQ(AppendedText(e), "[ 6,7,0 ]");
  // Source -1 has no item, so only 5 and 6 are copied, to positions 1 and 2.
  CallRow("array_copy", {Ref(e), Real(0), Ref(t), Real(-1), Real(3)});
  EXPECT_EQ(AppendedText(e), "[ 6,5,6 ]");

  // Within one array the copy moves the range as it was.
  RValue& a = Hold(ArrayOf({Real(1), Real(2), Real(3), Real(4), Real(5)}));
  // Copying 0..2 to 1 gives [1,1,2,3,5] rather than [1,1,1,1,5], so the source range is read as it
  // was before any write.
  CallRow("array_copy", {Ref(a), Real(1), Ref(a), Real(0), Real(3)});
  EXPECT_EQ(AppendedText(a), "[ 1,1,2,3,5 ]");
  CallRow("array_copy", {Ref(a), Real(0), Ref(a), Real(2), Real(3)});
  EXPECT_EQ(AppendedText(a), "[ 2,3,5,3,5 ]");
  // Copying 0..1 to 4 writes 2 and 3 at 4 and 5, which grows the array to six items.
  CallRow("array_copy", {Ref(a), Real(4), Ref(a), Real(0), Real(2)});
  EXPECT_EQ(AppendedText(a), "[ 2,3,5,3,2,3 ]");

  EXPECT_EQ(Message("array_copy", {Ref(a), Real(0), Ref(a), Real(0)}),
            "array_copy :: takes 5 arguments");
  EXPECT_EQ(Message("array_copy", {Ref(a), Real(0), Real(1), Real(0), Real(1)}),
            "array_copy :: argument 2 is not an array");
  EXPECT_EQ(Message("array_copy", {Real(1), Real(0), Ref(a), Real(0), Real(1)}),
            "array_copy :: argument 0 is not an array");
}

TEST_F(ArrayBuiltinsTest, EqualsComparesNestedArraysWithTheEpsilon) {
  RValue& a = Hold(ArrayOf({Real(1), ArrayOf({Real(2), Real(3)})}));
  RValue& b = Hold(ArrayOf({Real(1), ArrayOf({Real(2), Real(3)})}));
  RValue& c = Hold(ArrayOf({Real(1), ArrayOf({Real(2), Real(4)})}));
  RValue equal = CallRow("array_equals", {Ref(a), Ref(b)});
  EXPECT_EQ(RValue_Kind(&equal), KIND_BOOL);
  EXPECT_EQ(equal.real, 1.0);
  EXPECT_EQ(CallRow("array_equals", {Ref(a), Ref(c)}).real, 0.0);
  // 1 and 1.000001 differ by less than the epsilon, so they count as equal. Arrays of different
  // lengths are unequal. Nested arrays are compared item by item, so 3 against 4 makes a and c
  // differ.
  EXPECT_EQ(CallRow("array_equals", {ArrayOf({Real(1)}), ArrayOf({Real(1.000001)})}).real, 1.0);
  EXPECT_EQ(CallRow("array_equals", {ArrayOf({Real(1)}), ArrayOf({Real(1), Real(1)})}).real, 0.0);
  EXPECT_EQ(Message("array_equals", {Ref(a), Real(1)}), "array_equals :: argument 1 is not an array");
  EXPECT_EQ(Message("array_equals", {Real(1), Ref(a)}), "array_equals :: argument 0 is not an array");
  EXPECT_EQ(Message("array_equals", {Ref(a)}), "array_equals :: takes 2 arguments");
}

TEST_F(ArrayBuiltinsTest, GetAndSetWithTheirMessages) {
  RValue& a = Hold(ArrayOf({Real(1)}));
  // The post form gives back the old value, 1. The pre form gives back the value it wrote. The
  // plain form gives undefined.
  RValue old = CallRow("array_set_post", {Ref(a), Real(0), Real(5)});
  EXPECT_EQ(old.real, 1);
  EXPECT_EQ(AppendedText(a), "[ 5 ]");
  // Writing at index 2 of a one-item array fills the gap with 0.
  RValue written = CallRow("array_set_pre", {Ref(a), Real(2), String("z")});
  EXPECT_EQ(test_support::TextOf(written), "z");
  RValue_Free(&written);
  EXPECT_EQ(AppendedText(a), "[ 5,0,\"z\" ]");
  RValue untouched = CallRow("array_set", {Ref(a), Real(1), Real(7)});
  EXPECT_EQ(RValue_Kind(&untouched), KIND_UNDEFINED);
  EXPECT_EQ(CallReal("array_get", {Ref(a), Real(1)}), 7);

  struct Case {
    const char* name;
    std::vector<double> numbers;  // arguments after the array
    const char* message;
  };
  // Out-of-range messages report the array's current length, 3. Some of the 2D messages spell the
  // row name in lower case.
  const Case cases[] = {
      {"array_get", {3}, "array_get :: Index [3] out of range [3]"},
      {"array_get", {-1}, "array_get :: Index [-1] out of range [3]"},
      {"array_set", {-2, 0}, "array_set :: variable Index [-2] out of range [3]"},
      {"array_set", {0}, "array_set :: takes 3 arguments"},
      {"array_set_pre", {-2, 0}, "array_set_pre :: variable Index [-2] out of range [3]"},
      {"array_set_pre", {1, 2, 3}, "array_set_pre :: takes 3 arguments"},
      {"array_set_post", {5, 0}, "array_set_post :: variable Index [5] out of range [3]"},
      {"array_get_2D", {0, 0}, "array_get_2D :: first referenced entry is not an array"},
      {"array_get_2D", {4, 0}, "array_get_2d :: variable Index [4] out of range [3]"},
      {"array_get_2D", {0}, "array_get_2D :: takes 3 arguments"},
      {"array_set_2D", {0, 0}, "array_set_2d :: takes 4 arguments"},
      {"array_set_2D", {-1, 0, 1}, "array_set_2d :: variable Index [-1] out of range [3]"},
      {"array_set_2D_pre", {0, 0}, "array_set_2d_pre :: takes 4 arguments"},
      {"array_set_2D_post", {0, -3, 1}, "array_set_2d_post :: variable Index [-3] out of range [0]"},
  };
  for (const Case& k : cases) {
    // A fresh list for each case, because Message releases every value it is given.
    std::vector<RValue> values = {Ref(a)};
    for (double x : k.numbers) values.push_back(Real(x));
    EXPECT_EQ(Message(k.name, values), k.message) << k.name;
  }
  EXPECT_EQ(Message("array_get", {Real(4), Real(0)}), "array_get :: argument 0 is not an array 0(00000000)");
  EXPECT_EQ(Message("array_set", {String("x"), Real(0), Real(0)}), "array_set :: argument 0 is not an array");
  // A number made into a ptr is no reference: it is not followed.
  EXPECT_EQ(Message("array_get", {CallRow("ptr", {Real(12345)}), Real(0)}),
            "array_get :: argument 0 is not an array 3(00000003)");
}

TEST_F(ArrayBuiltinsTest, TwoDimensionalAccess) {
  RValue& grid = Hold(ArrayOf({}));
  // On an empty array, the write grows the outer array to 2 with 0 at index 0 and creates the
  // inner array [0,0,"x"].
  CallRow("array_set_2D", {Ref(grid), Real(1), Real(2), String("x")});
  EXPECT_EQ(AppendedText(grid), "[ 0,[ 0,0,\"x\" ] ]");
  RValue cell = CallRow("array_get_2D", {Ref(grid), Real(1), Real(2)});
  EXPECT_EQ(test_support::TextOf(cell), "x");
  RValue_Free(&cell);
  // The pre form gives the new value 4. The post form that follows gives that same 4 back as the
  // old value before writing 6.
  RValue pre = CallRow("array_set_2D_pre", {Ref(grid), Real(1), Real(0), Real(4)});
  EXPECT_EQ(pre.real, 4);
  RValue post = CallRow("array_set_2D_post", {Ref(grid), Real(1), Real(0), Real(6)});
  EXPECT_EQ(post.real, 4);
  EXPECT_EQ(AppendedText(grid), "[ 0,[ 6,0,\"x\" ] ]");
  // A missing row, a row that is not an array, and an argument that is not an array all give a
  // length of 0, whereas array_length on a number gives undefined.
  EXPECT_EQ(CallReal("array_length_2d", {Ref(grid), Real(1)}), 3);
  EXPECT_EQ(CallReal("array_length_2d", {Ref(grid), Real(0)}), 0);
  EXPECT_EQ(CallReal("array_length_2d", {Ref(grid), Real(7)}), 0);
  EXPECT_EQ(CallReal("array_length_2d", {Real(1), Real(0)}), 0);
  EXPECT_EQ(CallReal("array_height_2d", {Ref(grid)}), 2);
  EXPECT_EQ(CallReal("array_height_2d", {Real(3)}), 0);
  EXPECT_EQ(CallReal("array_length", {Ref(grid)}), 2);
  EXPECT_EQ(CallReal("array_length_1d", {Ref(grid)}), 2);
  RValue none = CallRow("array_length", {Real(3)});
  EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);

  // An inner array of another owner that another holder shares is copied
  // before the write.
  RValue shared = Ref(grid.arr->items[1]);
  shared.arr->owner = reinterpret_cast<void*>(0x99);
  CallRow("array_set_2D", {Ref(grid), Real(1), Real(1), Real(9)});
  EXPECT_EQ(AppendedText(shared), "[ 6,0,\"x\" ]");
  EXPECT_EQ(AppendedText(grid), "[ 0,[ 6,9,\"x\" ] ]");
  RValue_Free(&shared);
}

TEST_F(ArrayBuiltinsTest, CompiledCodeEntriesFollowReferences) {
  RValue variable = ArrayOf({Real(1), Real(2)});
  RValue reference;
  // A reference to variable. The checked entries below read and write the array it refers to.
  RValue_SetValueRef(&reference, &variable);
  RValue result = test_support::Undefined();
  Array_GetChecked(result, &reference, 1, false);
  EXPECT_EQ(result.real, 2);
  // Writing at index 3 of a two-item array fills index 2 with 0.
  Array_SetChecked(&reference, 3, &result);
  EXPECT_EQ(AppendedText(variable), "[ 1,2,0,2 ]");
  // Element 0, the number 1, is replaced by an array holding result's 2 at index 1.
  Array_Set2D(&reference, 0, 1, &result);
  EXPECT_EQ(AppendedText(variable), "[ [ 0,2 ],2,0,2 ]");
  // By reference: the element itself, which becomes an array.
  Array_GetChecked(result, &variable, 2, true);
  ASSERT_EQ(RValue_Kind(&result), KIND_PTR);
  EXPECT_EQ(RValue_ElementRefTarget(&result), &variable.arr->items[2]);
  // Writing through that pointer turns element 2, which was 0, into the array [2].
  Array_SetChecked(&result, 0, &variable.arr->items[1]);
  EXPECT_EQ(AppendedText(variable), "[ [ 0,2 ],2,[ 2 ],2 ]");
  // Not an array: undefined, no error.
  RValue number = Real(5);
  Array_GetChecked(result, &number, 0, false);
  EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
  // The out-of-range message gives the current length, 4.
  EXPECT_EQ(test_support::RaisedMessage([&] { Array_GetChecked(result, &variable, 9, false); }),
            "array_get :: Index [9] out of range [4]");
  EXPECT_EQ(test_support::RaisedMessage([&] { Array_SetChecked(&number, 0, &number); }),
            "array_set :: argument 0 is not an array");
  RValue_Free(&variable);
  RValue_Free(&result);
}

// Two variables share [1, 2]; one of them is written through a reference
// with the current owner 0x77. A shared array of another owner is copied
// into the referenced variable; the writer's own array, or one no other
// variable holds, is written in place; an array passed as itself is written
// in place whoever shares it.
TEST_F(ArrayBuiltinsTest, WritesThroughAReferenceCopyAnArrayOtherOwnersShare) {
  // Owner values that are compared only with the arrays' owner fields.
  void* const kCurrent = reinterpret_cast<void*>(0x77);
  void* const kOther = reinterpret_cast<void*>(0x99);
  struct Case {
    const char* writer;  // a row, or "checked" for the entry compiled code calls
    void* owner;
    bool shared;
    bool by_reference;
    bool copies;
    const char* old_result;  // what array_set_post gives back
  };
  // Only the first four rows copy: owner other, array shared, passed by reference. With the
  // current owner, no second holder, no owner, or the array passed as itself, the write happens in
  // place.
  const Case cases[] = {
      {"array_set", kOther, true, true, true, nullptr},
      {"array_set_pre", kOther, true, true, true, nullptr},
      {"array_set_post", kOther, true, true, true, "1"},
      {"checked", kOther, true, true, true, nullptr},
      {"array_set", kCurrent, true, true, false, nullptr},
      {"array_set_post", kCurrent, true, true, false, "1"},
      {"checked", kCurrent, true, true, false, nullptr},
      {"array_set", kOther, false, true, false, nullptr},
      {"array_set", nullptr, true, true, false, nullptr},
      {"array_set", kOther, true, false, false, nullptr},
  };
  CurrentArrayOwner = kCurrent;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.writer) + (k.by_reference ? " by reference" : " as itself"));
    RValue v = ArrayOf({Real(1), Real(2)});
    v.arr->owner = k.owner;
    // Kept so that a copy can be detected by the array pointer changing.
    RefDynamicArrayOfRValue* const first = v.arr;
    // The second holder when the case is shared, otherwise a plain number.
    RValue w = k.shared ? Ref(v) : Real(0);
    RValue argument = Ref(v);
    if (k.by_reference) {
      RValue_Free(&argument);
      // The counted copy is released and replaced by a reference to v itself.
      RValue_SetValueRef(&argument, &v);
    }
    RValue nine = Real(9);
    if (std::string(k.writer) == "checked") {
      Array_SetChecked(&argument, 0, &nine);
      // The checked entry is not a release-the-list call, so the argument is freed here.
      RValue_Free(&argument);
    } else {
      RValue result = CallRow(k.writer, {argument, Real(0), nine});
      if (k.old_result != nullptr) EXPECT_EQ(AppendedText(result), k.old_result);
      RValue_Free(&result);
    }
    EXPECT_EQ(AppendedText(v), "[ 9,2 ]");
    EXPECT_EQ(v.arr != first, k.copies);
    if (k.copies) {
      // The copy belongs to the current owner and is held only by v, while w keeps the original
      // alone with the old items.
      EXPECT_EQ(v.arr->owner, kCurrent);
      EXPECT_EQ(v.arr->refcount, 1);
      EXPECT_EQ(AppendedText(w), "[ 1,2 ]");
      EXPECT_EQ(w.arr->refcount, 1);
    } else if (k.shared) {
      // Written in place, so the second holder sees the 9 too.
      EXPECT_EQ(AppendedText(w), "[ 9,2 ]");
    }
    RValue_Free(&v);
    RValue_Free(&w);
  }
  // A negative index through a reference writes nothing and copies nothing.
  RValue v = ArrayOf({Real(1)});
  v.arr->owner = kOther;
  RValue w = Ref(v);
  RValue reference;
  RValue_SetValueRef(&reference, &v);
  // The index is rejected before any copy, so v and w still share one array.
  EXPECT_EQ(Message("array_set", {reference, Real(-1), Real(9)}),
            "array_set :: variable Index [-1] out of range [1]");
  EXPECT_EQ(v.arr, w.arr);
  EXPECT_EQ(AppendedText(v), "[ 1 ]");
  RValue_Free(&v);
  RValue_Free(&w);
}

TEST_F(ArrayBuiltinsTest, OwnerRow) {
  // The row turns its number argument into the owner pointer.
  CallRow("@@array_set_owner@@", {Real(77)});
  EXPECT_EQ(CurrentArrayOwner, reinterpret_cast<void*>(77));
  Array_SetCurrentOwner(nullptr);
  EXPECT_EQ(CurrentArrayOwner, nullptr);
}

// --- array_sort -------------------------------------------------------------

void Descending(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Returns b minus a, so larger items sort first.
  RValue_SetReal(&result, args[1].real - args[0].real);
}

RValue* g_Inner = nullptr;
int g_NestedSorts = 0;
// Sorts another array with its own comparator before answering.
void NestingComparator(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // The post-increment allows at most 3 nested sorts however often the outer sort calls the
  // comparator.
  if (g_Inner != nullptr && g_NestedSorts++ < 3) {
    RValue comparator = test_support::ObjectValue(JS_NewNativeFunction(Descending, 2, false));
    RValue inner = Ref(*g_Inner);
    test_support::BuiltinArgs sort_args({inner, comparator});
    RValue r = test_support::CallRowWith(nullptr, nullptr, "array_sort", sort_args);
    RValue_Free(&r);
  }
  // Returns a minus b, which gives the outer array ascending order.
  RValue_SetReal(&result, args[0].real - args[1].real);
}

RValue* g_Victim = nullptr;
// Empties the array being sorted.
void ShrinkingComparator(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Empties the array while it is being sorted.
  if (g_Victim != nullptr) Array_Resize(g_Victim->arr, 0);
  RValue_SetReal(&result, args[0].real - args[1].real);
}

TEST_F(ArrayBuiltinsTest, SortByOrderAndByComparator) {
  RValue& a = Hold(ArrayOf({Real(3), Real(1), Real(2)}));
  // True and 1 sort ascending, 0 sorts descending, and a comparator function is called for each
  // pair.
  CallRow("array_sort", {Ref(a), test_support::Bool(true)});
  EXPECT_EQ(AppendedText(a), "[ 1,2,3 ]");
  CallRow("array_sort", {Ref(a), Real(0)});
  EXPECT_EQ(AppendedText(a), "[ 3,2,1 ]");
  CallRow("array_sort", {Ref(a), Real(1)});
  RValue comparator = test_support::ObjectValue(JS_NewNativeFunction(Descending, 2, false));
  CallRow("array_sort", {Ref(a), comparator});
  EXPECT_EQ(AppendedText(a), "[ 3,2,1 ]");

  RValue& infinite = Hold(ArrayOf({Real(INFINITY), Real(-INFINITY), Real(1), Real(INFINITY)}));
  // Infinities sort to the ends around 1.
  CallRow("array_sort", {Ref(infinite), Real(1)});
  EXPECT_EQ(infinite.arr->items[0].real, -INFINITY);
  EXPECT_EQ(infinite.arr->items[1].real, 1);
  EXPECT_EQ(infinite.arr->items[3].real, INFINITY);

  RValue& words = Hold(ArrayOf({String("pear"), String("apple"), String("fig")}));
  CallRow("array_sort", {Ref(words), Real(1)});
  EXPECT_EQ(AppendedText(words), "[ \"apple\",\"fig\",\"pear\" ]");
  EXPECT_EQ(Message("array_sort", {Real(1), Real(1)}), "array_sort :: argument 0 is not an array");
}

TEST_F(ArrayBuiltinsTest, SortWithEqualKeysKeepsEveryItem) {
  // Keys within the epsilon of each other are equal; the order among them
  // is free, but every item stays and the groups are in order.
  RValue& a = Hold(ArrayOf({}));
  std::vector<double> keys;
  // Keys are i%3 plus at most 6e-7, which is within the epsilon, so every key with the same
  // integer part counts as equal to the others in its group.
  for (int i = 0; i < 300; ++i) keys.push_back(double(i % 3) + (i % 7) * 1e-7);
  Array_Resize(a.arr, int32_t(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) RValue_SetReal(&a.arr->items[i], keys[i]);
  CallRow("array_sort", {Ref(a), Real(1)});
  std::vector<double> sorted;
  for (int32_t i = 0; i < a.arr->length; ++i) sorted.push_back(a.arr->items[i].real);
  std::vector<double> expected = keys;
  std::sort(expected.begin(), expected.end());
  std::vector<double> as_multiset = sorted;
  std::sort(as_multiset.begin(), as_multiset.end());
  EXPECT_EQ(as_multiset, expected);
  // Only the integer parts have to be nondecreasing, since order within a group is free.
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_LE(int(sorted[i - 1]), int(sorted[i])) << i;

  // All-equal strings and many NaNs stay in place in number and kind.
  RValue& mixed = Hold(ArrayOf({}));
  // Even slots hold NaN or 1.0 numbers, and odd slots hold the same string.
  Array_Resize(mixed.arr, 100);
  for (int32_t i = 0; i < 100; ++i) {
    if (i % 2 == 0) {
      RValue_SetReal(&mixed.arr->items[i], i % 4 == 0 ? std::nan("") : 1.0);
    } else {
      RValue_SetString(&mixed.arr->items[i], "same");
    }
  }
  CallRow("array_sort", {Ref(mixed), Real(0)});
  int strings = 0;
  for (int32_t i = 0; i < 100; ++i) strings += RValue_Kind(&mixed.arr->items[i]) == KIND_STRING;
  EXPECT_EQ(strings, 50);
}

TEST_F(ArrayBuiltinsTest, ComparatorsNestAndMayChangeTheArray) {
  RValue& outer = Hold(ArrayOf({Real(5), Real(1), Real(4), Real(2), Real(3)}));
  RValue& inner = Hold(ArrayOf({Real(10), Real(30), Real(20)}));
  g_Inner = &inner;
  g_NestedSorts = 0;
  RValue nesting = test_support::ObjectValue(JS_NewNativeFunction(NestingComparator, 2, false));
  // Each outer comparison may first sort inner in descending order, so both sorts must finish
  // correctly.
  CallRow("array_sort", {Ref(outer), nesting});
  g_Inner = nullptr;
  EXPECT_EQ(AppendedText(outer), "[ 1,2,3,4,5 ]");
  EXPECT_EQ(AppendedText(inner), "[ 30,20,10 ]");

  RValue text = String("held");
  RefCountedString* record = text.str;
  RValue& victim = Hold(ArrayOf({Real(3), Ref(text), Real(1), Real(2)}));
  g_Victim = &victim;
  RValue shrinking = test_support::ObjectValue(JS_NewNativeFunction(ShrinkingComparator, 2, false));
  CallRow("array_sort", {Ref(victim), shrinking});
  g_Victim = nullptr;
  // The array stays as the comparator left it; the sorted copies are gone.
  EXPECT_EQ(victim.arr->length, 0);
  // Back to only the test's own reference: the resize released the item's hold, and the sort did
  // not keep any copy.
  EXPECT_EQ(record->ref_count, 1);
  RValue_Free(&text);
}

}  // namespace
