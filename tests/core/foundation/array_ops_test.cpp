#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/foundation/property.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/foundation/value_compare.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

class ArrayOpsTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_ArrayIndexError = {};
  }
  void TearDown() override {
    CurrentArrayOwner = nullptr;
    g_CurrentArrayContainer = nullptr;
    g_MathEpsilon = 1e-5;
    CollectedTest::TearDown();
  }
};

// Owner stamps of two running functions.
void* const kOwnerA = reinterpret_cast<void*>(0xA0);
void* const kOwnerB = reinterpret_cast<void*>(0xB0);

// An array of numbers made by owner A.
RValue Numbers(std::initializer_list<double> items) {
  void* saved = CurrentArrayOwner;
  Array_SetCurrentOwner(kOwnerA);
  RValue v = Undefined();
  int32_t i = 0;
  for (double x : items) RValue_SetReal(RValue_GetWritableElement(&v, i++), x);
  CurrentArrayOwner = saved;
  return v;
}

double Item(const RValue& v, int32_t i) { return v.arr->items[i].real; }

TEST_F(ArrayOpsTest, WritingPastTheEndGrowsWithZeros) {
  Array_SetCurrentOwner(kOwnerA);
  RValue v = Undefined();
  RValue_SetReal(RValue_GetWritableElement(&v, 5), 9);
  ASSERT_EQ(RValue_Kind(&v), KIND_ARRAY);
  EXPECT_EQ(v.arr->owner, kOwnerA);
  ASSERT_EQ(v.arr->length, 6);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(RValue_Kind(&v.arr->items[i]), KIND_NUMBER);
    EXPECT_EQ(Item(v, i), 0.0);
  }
  EXPECT_EQ(Item(v, 5), 9.0);
  EXPECT_EQ(RValue_GetWritableElement(&v, -1), nullptr);
  EXPECT_EQ(v.arr->length, 6);
  RValue_Free(&v);
}

TEST_F(ArrayOpsTest, CopyOnWriteScenarios) {
  RValue a = Numbers({1, 2});
  RefDynamicArrayOfRValue* original = a.arr;

  // Count 1: written in place whatever the owner.
  Array_SetCurrentOwner(kOwnerB);
  RValue_SetReal(RValue_GetWritableElement(&a, 0), 10);
  EXPECT_EQ(a.arr, original);

  // Shared, written by its owner: in place, seen by both holders.
  RValue b;
  RValue_CopyConstruct(&b, &a);
  EXPECT_EQ(original->refcount, 2);
  Array_SetCurrentOwner(kOwnerA);
  RValue_SetReal(RValue_GetWritableElement(&b, 1), 20);
  EXPECT_EQ(b.arr, original);
  EXPECT_EQ(Item(a, 1), 20.0);

  // Shared, written by another owner: the writer gets its own copy.
  Array_SetCurrentOwner(kOwnerB);
  RValue x = Real(30);
  RValue_SetIndexed(&b, &x, nullptr, 1);
  ASSERT_NE(b.arr, original);
  EXPECT_EQ(b.arr->owner, kOwnerB);
  EXPECT_EQ(b.arr->refcount, 1);
  EXPECT_EQ(original->refcount, 1);
  EXPECT_EQ(Item(b, 0), 10.0);
  EXPECT_EQ(Item(b, 1), 30.0);
  EXPECT_EQ(Item(a, 1), 20.0);

  // Assigning a value to itself as a whole changes nothing.
  RValue_SetIndexed(&a, &a, nullptr, WHOLE_VALUE_INDEX);
  EXPECT_EQ(a.arr, original);
  EXPECT_EQ(original->refcount, 1);

  RValue_Free(&a);
  RValue_Free(&b);
}

TEST_F(ArrayOpsTest, CopyForOwnerSharesItemsAndDropsTheSourceReference) {
  RValue a = Numbers({});
  RValue text;
  RValue_InitString(&text, "shared");
  RValue_SetIndexed(&a, &text, nullptr, 0);
  RValue inner = Numbers({5});
  RValue_SetIndexed(&a, &inner, nullptr, 1);
  a.arr->IncRef();  // a second holder

  RefDynamicArrayOfRValue* copy = Array_CopyForOwner(a.arr, kOwnerB);
  EXPECT_EQ(copy->owner, kOwnerB);
  EXPECT_EQ(copy->refcount, 1);
  EXPECT_EQ(copy->length, 2);
  EXPECT_EQ(a.arr->refcount, 1);
  EXPECT_EQ(text.str->ref_count, 3);
  EXPECT_EQ(inner.arr->refcount, 3);
  EXPECT_EQ(copy->items[1].arr, inner.arr);
  EXPECT_EQ(Array_CopyForOwner(nullptr, kOwnerB), nullptr);

  RValue_Free(&text);
  RValue_Free(&inner);
  RValue_Free(&a);
}

TEST_F(ArrayOpsTest, ItemOfTheSameArrayWrittenPastTheEnd) {
  RValue a = Numbers({1, 2, 3});
  Array_SetCurrentOwner(kOwnerA);
  // a[40] = a[1]: the block moves while the value read from it is in use.
  Array_SetElement(&a, &a.arr->items[1], nullptr, 40);
  ASSERT_EQ(a.arr->length, 41);
  EXPECT_EQ(Item(a, 40), 2.0);
  EXPECT_EQ(Item(a, 39), 0.0);
  RValue_Free(&a);
}

TEST_F(ArrayOpsTest, ReadsAndTheIndexErrorRecord) {
  RValue a = Numbers({1, 2});
  RValue r = Undefined();
  EXPECT_TRUE(RValue_GetIndexed(&r, &a, nullptr, 1, false, false));
  EXPECT_EQ(r.real, 2.0);

  EXPECT_FALSE(RValue_GetIndexed(&r, &a, nullptr, 3, false, false));
  EXPECT_EQ(RValue_Kind(&r), KIND_NUMBER);
  EXPECT_EQ(r.real, 0.0);
  EXPECT_EQ(g_ArrayIndexError.index_error, 1);
  EXPECT_EQ(g_ArrayIndexError.index, 3);
  EXPECT_EQ(g_ArrayIndexError.zero, 0);
  EXPECT_EQ(g_ArrayIndexError.length, 2);
  EXPECT_EQ(g_ArrayIndexError.minus_one, -1);

  g_ArrayIndexError = {};
  EXPECT_FALSE(RValue_GetIndexed(&r, &a, nullptr, -1, true, true));
  EXPECT_EQ(g_ArrayIndexError.index, -1);

  // The whole value: a copy of the array reference.
  EXPECT_TRUE(RValue_GetIndexed(&r, &a, nullptr, WHOLE_VALUE_INDEX, false, false));
  EXPECT_EQ(r.arr, a.arr);
  EXPECT_EQ(a.arr->refcount, 2);
  RValue_Free(&r);

  // Writing a negative index fills the record and writes nothing.
  g_ArrayIndexError = {};
  RValue x = Real(7);
  RValue_SetIndexed(&a, &x, nullptr, -2);
  EXPECT_EQ(g_ArrayIndexError.index_error, 1);
  EXPECT_EQ(g_ArrayIndexError.index, -2);
  EXPECT_EQ(a.arr->length, 2);
  RValue_Free(&a);
}

TEST_F(ArrayOpsTest, CreatingReadMakesTheItemAnArrayAndCopiesBeforeGrowing) {
  RValue a = Numbers({1});
  RValue other;
  RValue_CopyConstruct(&other, &a);
  RefDynamicArrayOfRValue* shared = a.arr;

  // Owner B reads a[2] for writing a[2][0]: a copy that grew, the item an
  // array, the result a pointer to it.
  Array_SetCurrentOwner(kOwnerB);
  RValue r = Undefined();
  ASSERT_TRUE(RValue_GetIndexed(&r, &a, nullptr, 2, true, true));
  ASSERT_NE(a.arr, shared);
  EXPECT_EQ(a.arr->length, 3);
  EXPECT_EQ(shared->length, 1);  // the other holder's array did not grow
  ASSERT_EQ(RValue_Kind(&r), KIND_PTR);
  EXPECT_EQ(r.ptr, &a.arr->items[2]);
  EXPECT_EQ(RValue_Kind(&a.arr->items[2]), KIND_ARRAY);
  EXPECT_EQ(g_CurrentArrayContainer, a.arr);

  RValue x = Real(5);
  RValue_SetIndexed(static_cast<RValue*>(r.ptr), &x, nullptr, 0);
  EXPECT_EQ(a.arr->items[2].arr->items[0].real, 5.0);

  RValue_Free(&a);
  RValue_Free(&other);
}

TEST_F(ArrayOpsTest, NonArrays) {
  RValue n = Real(4);
  RValue r = Undefined();
  EXPECT_EQ(RaisedMessage([&] { RValue_GetIndexed(&r, &n, nullptr, 0, false, false); }),
            "trying to index a variable which is not an array");
  {
    ErrorSuppressScope scope;
    EXPECT_FALSE(RValue_GetIndexed(&r, &n, nullptr, 0, false, false));
    EXPECT_TRUE(scope.Pending());
  }

  // With create the value becomes an array.
  ASSERT_TRUE(RValue_GetIndexed(&r, &n, nullptr, 0, true, true));
  EXPECT_EQ(RValue_Kind(&n), KIND_ARRAY);
  EXPECT_EQ(n.arr->length, 1);
  RValue_Free(&n);

  // A write with an index turns a number into a new array.
  RValue d = Real(1);
  RValue x = Real(2);
  RValue_SetIndexed(&d, &x, nullptr, 1);
  ASSERT_EQ(RValue_Kind(&d), KIND_ARRAY);
  EXPECT_EQ(d.arr->length, 2);
  EXPECT_EQ(Item(d, 1), 2.0);
  RValue_Free(&d);

  RValue unset = Undefined();
  unset.kind = KIND_UNSET;
  EXPECT_EQ(RaisedMessage([&] { RValue_TryArrayElement(&unset, 0); }), "ARRAY argument is unset");
  EXPECT_EQ(RValue_TryArrayElement(&x, 0), nullptr);
  RValue a = Numbers({3});
  EXPECT_EQ(RValue_TryArrayElement(&a, 0), &a.arr->items[0]);
  EXPECT_EQ(RValue_TryArrayElement(&a, 1), nullptr);
  RValue_Free(&a);
}

// Gives the index it is asked for, or 11 for the whole value.
RValue& IndexGetter(CInstance*, CInstance*, RValue& result, int32_t, RValue** args) {
  int64_t index = args[0]->i64;
  RValue_SetReal(&result, index == WHOLE_VALUE_INDEX ? 11.0 : double(index));
  return result;
}

TEST_F(ArrayOpsTest, PropertyObjectsAreReadThroughTheirGetter) {
  RValue target;
  RValue_SetUndefined(&target);
  RValue_SetNewObject(&target);
  RValue property;
  RValue_SetUndefined(&property);
  RValue_SetObject(&property, Property_Create(target.obj, IndexGetter, nullptr));

  // Held in an item: read as a whole value.
  RValue a = Numbers({});
  RValue_SetIndexed(&a, &property, nullptr, 0);
  RValue r = Undefined();
  ASSERT_TRUE(RValue_GetIndexed(&r, &a, nullptr, 0, false, false));
  EXPECT_EQ(r.real, 11.0);
  // Indexed itself: the getter receives the index.
  ASSERT_TRUE(RValue_GetIndexed(&r, &property, nullptr, 5, false, false));
  EXPECT_EQ(r.real, 5.0);
  RValue_Free(&a);
  RValue_Free(&property);
  RValue_Free(&target);
}

TEST_F(ArrayOpsTest, ImmutableArraysReportAndTheWriteGoesOnWhenSuppressed) {
  RValue a = Numbers({1});
  a.arr->array_flags |= ARRAY_FLAG_IMMUTABLE;
  RValue x = Real(2);
  Array_SetCurrentOwner(kOwnerA);
  EXPECT_EQ(RaisedMessage([&] { RValue_SetIndexed(&a, &x, nullptr, 0); }),
            "Unable to write to immutable array");
  EXPECT_EQ(RaisedMessage([&] { RValue_GetWritableElement(&a, 0); }),
            "Unable to write to immutable array");
  {
    ErrorSuppressScope scope;
    RValue_SetIndexed(&a, &x, nullptr, 0);
    EXPECT_TRUE(scope.Pending());
  }
  EXPECT_EQ(Item(a, 0), 2.0);
  RValue_Free(&a);
}

TEST_F(ArrayOpsTest, Compare) {
  RValue two = Numbers({1, 2});
  RValue three = Numbers({1, 2, 3});
  EXPECT_NE(Array_Compare(&two, &three), 0);
  RValue near = Numbers({1, 2.000001});
  EXPECT_EQ(Array_Compare(&two, &near), 0);  // within the math epsilon
  g_MathEpsilon = 1e-9;
  EXPECT_NE(Array_Compare(&two, &near), 0);

  // Equal nested arrays.
  RValue a = Numbers({});
  RValue b = Numbers({});
  RValue n1 = Numbers({4});
  RValue n2 = Numbers({4});
  RValue_SetIndexed(&a, &n1, nullptr, 0);
  RValue_SetIndexed(&b, &n2, nullptr, 0);
  EXPECT_EQ(Array_Compare(&a, &b), 0);

  // Arrays that hold themselves compare without endless recursion.
  RValue_SetIndexed(&a, &a, nullptr, 1);
  RValue_SetIndexed(&b, &b, nullptr, 1);
  EXPECT_EQ(Array_Compare(&a, &b), 0);
  EXPECT_EQ(Array_Compare(&a, &a), 0);

  for (RValue* v : {&two, &three, &near, &a, &b, &n1, &n2}) RValue_Free(v);
}

// An array grown past what the memory manager can hand out (a tracked block
// keeps its size in an int32) ends the program with the out-of-memory report
// instead of writing through the null block. 150000001 items of 16 bytes lie
// beyond 2^31 - 1 bytes while the item count still fits an int32.
TEST(ArrayOpsDeathTest, GrowthTheManagerCannotServeEndsWithTheOutOfMemoryExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr int32_t kTooFar = 150000000;
  const std::function<void()> writes[] = {
      [] {
        RValue v = Undefined();
        RValue_GetWritableElement(&v, 0);
        RValue_GetWritableElement(&v, kTooFar);
      },
      [] {
        RValue v = Undefined();
        RValue x = Real(1);
        RValue_SetIndexed(&v, &x, nullptr, kTooFar);
      },
      [] {
        RValue v = Undefined();
        RValue out = Undefined();
        RValue_GetIndexed(&out, &v, nullptr, kTooFar, true, true);
      },
  };
  for (const auto& write : writes) {
    EXPECT_EXIT(
        {
          StdoutToStderr();
          write();
        },
        testing::ExitedWithCode(255), "Out of Memory allocating 2400000016 bytes");
  }
}

}  // namespace
