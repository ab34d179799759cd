/*
 * Tests the gc_* builtins against the collector's global state and statistics. Reset shuts the
 * collector down, restores its settings, clears remembered sets, runs a full collection, resets
 * generations and frees object pools. It runs before and after each test, so objects left by other
 * tests never show in the counts. Call looks a builtin up by name and invokes it the way compiled
 * code does. Each result goes into the single member result_, which later calls overwrite and
 * TearDown frees.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/kk_object.h"
#include "runner/core/script/code_function.h"
#include "tests/support/collected_test.h"

namespace {

using namespace test_support;

// Member id given to Link so that the root refers to the child.
constexpr int32_t kIdNext = 100400;

class BuiltinsGcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    Code_Function_Free();
    Function_GC_Register();
  }
  void TearDown() override {
    RValue_Free(&result_);
    Code_Function_Free();
    Reset();
  }

  static void Reset() {
    GC_Shutdown();
    GC_SetThreadedFreeing(false);
    GC_SetEnabled(true);
    GC_SetTargetFrameTime(100);
    GC_SetNewObjectGeneration(0);
    g_GC.in_progress = false;
    g_GC.collect_requested = false;
    ClearRememberedSets();
    GC_CollectCore(4, 0, true);
    GC_ResetGenerations();
    KKObjectBase_FreePools();
  }

  // Calls the builtin by its row, as compiled code does.
  RValue& Call(const char* name, std::vector<RValue> args = {}) {
    // If the name is missing, index stays -1 and the expectation fails.
    int32_t index = -1;
    EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    // args owns the values, so the pointers stay valid for the whole call. The returned reference
    // is result_ itself.
    return VM_CallBuiltin(nullptr, nullptr, result_, int32_t(args.size()), index, pointers.data());
  }

  // Gives -1 when the member is missing, after the expectations have reported it.
  double Member(const char* name) {
    RValue* member = result_.obj->FindMemberByName(name);
    EXPECT_NE(member, nullptr) << name;
    EXPECT_EQ(RValue_Kind(member), KIND_NUMBER) << name;
    return member != nullptr ? member->real : -1;
  }

  RValue result_ = Undefined();
};

// The six rows come in this order, and the getter also takes one argument.
TEST_F(BuiltinsGcTest, RegistersTheFamilyInOrderWithItsArgumentCounts) {
  const char* names[] = {"gc_collect",    "gc_enable",           "gc_is_enabled",
                         "gc_get_stats", "gc_target_frame_time", "gc_get_target_frame_time"};
  int32_t counts[] = {0, 1, 0, 0, 1, 1};
  ASSERT_EQ(g_BuiltinFunctionCount, 6);
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_STREQ(g_BuiltinFunctions[i].name, names[i]);
    EXPECT_EQ(g_BuiltinFunctions[i].argument_count, counts[i]) << names[i];
  }
}

// While collection is disabled, a driver run leaves unreachable garbage on the object list
// (list_index stays non-negative). gc_collect sets the request and next_top_generation 3, and the
// next run then collects through generation 3 even though collection is disabled. That run empties
// the list.
TEST_F(BuiltinsGcTest, EnableAndCollectWhileDisabled) {
  KKObjectBase* garbage = NewStruct();
  Call("gc_enable", {Bool(false)});
  EXPECT_FALSE(GC_IsEnabled());
  EXPECT_EQ(Call("gc_is_enabled").real, 0.0);
  EXPECT_EQ(RValue_Kind(&result_), KIND_NUMBER);
  GC_CollectGenerations(-1);
  EXPECT_GE(garbage->list_index, 0);

  EXPECT_EQ(RValue_Kind(&Call("gc_collect")), KIND_UNDEFINED);
  EXPECT_TRUE(g_GC.collect_requested);
  EXPECT_EQ(g_GC.next_top_generation, 3);
  GC_CollectGenerations(-1);
  EXPECT_EQ(g_GC.last_top_generation, 3);
  EXPECT_EQ(g_GCObjectList.count, 0);

  Call("gc_enable", {Real(1)});
  EXPECT_EQ(Call("gc_is_enabled").real, 1.0);
}

// A negative target is stored as 0, and the getter always answers with an int64.
TEST_F(BuiltinsGcTest, TargetFrameTimeIsANonNegativeInt64) {
  struct Case {
    double set;
    int64_t got;
  } cases[] = {{-5, 0}, {250, 250}, {0, 0}};
  for (const Case& c : cases) {
    Call("gc_target_frame_time", {Real(c.set)});
    // The getter row takes one argument, so an undefined one is passed.
    RValue& r = Call("gc_get_target_frame_time", {Undefined()});
    EXPECT_EQ(RValue_Kind(&r), KIND_INT64) << c.set;
    EXPECT_EQ(r.i64, c.got) << c.set;
  }
}

// Builds one rooted struct with a reachable child, one unreachable struct, and one struct born in
// generation 4. A generation-0 collection then touches 2 (root and child), collects 1, and leaves
// the old struct alone.
TEST_F(BuiltinsGcTest, StatsDescribeTheLastCompletedCollection) {
  KKObjectBase* root = NewStruct();
  KKObjectBase* child = NewStruct();
  Link(root, kIdNext, child);
  g_GCGenerations[0].AddToSet(root);
  NewStruct();  // garbage
  GC_SetNewObjectGeneration(4);
  NewStruct();  // out of reach of a generation-0 collection
  GC_SetNewObjectGeneration(0);

  GC_CollectGenerations(0);
  Call("gc_get_stats");
  ASSERT_EQ(result_.kind, uint32_t(KIND_OBJECT));
  EXPECT_STREQ(result_.obj->class_name, "Object");
  EXPECT_EQ(Member("objects_touched"), 2);
  EXPECT_EQ(Member("objects_collected"), 1);
  EXPECT_GE(Member("traversal_time"), 0);
  EXPECT_EQ(Member("collection_time"), 0);
  EXPECT_EQ(Member("gc_frame"), 1);
  EXPECT_EQ(Member("generation_collected"), 0);
  EXPECT_EQ(Member("num_generations"), 5);
  RValue* per_generation = result_.obj->FindMemberByName("num_objects_in_generation");
  ASSERT_NE(per_generation, nullptr);
  ASSERT_EQ(RValue_Kind(per_generation), KIND_ARRAY);
  RefDynamicArrayOfRValue* counts = per_generation->arr;
  ASSERT_EQ(counts->length, 5);
  // The struct holds the only reference: the builtin's own was released.
  EXPECT_EQ(counts->refcount, 1);
  // Root, child and the stats struct itself; the one old struct.
  double expected[] = {3, 0, 0, 0, 1};
  for (int32_t g = 0; g < 5; ++g) EXPECT_EQ(counts->items[g].real, expected[g]) << g;

  // A driver run that completed nothing leaves the first three at 0.
  GC_SetEnabled(false);
  // A disabled run completes no collection, yet the per-generation counts are still reported.
  GC_CollectGenerations(-1);
  Call("gc_get_stats");
  EXPECT_EQ(Member("objects_touched"), 0);
  EXPECT_EQ(Member("objects_collected"), 0);
  EXPECT_EQ(Member("traversal_time"), 0);
  EXPECT_EQ(result_.obj->FindMemberByName("num_objects_in_generation")->arr->items[4].real,
            1);
}

}  // namespace
