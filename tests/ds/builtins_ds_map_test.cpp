/*
 * Runs the ds_map_* builtins by name through step lists and direct calls, checking results, errors
 * and console text, and looks into maps and lists through their table getters. Tests cover what
 * add, replace and the set forms return, nested list and map handles with their marks, and the
 * refusal of nesting that would reach back to the owner. They also cover keys and values copied
 * into arrays, plus iteration, copy, write and read.
 */
#include <gtest/gtest.h>

#include "runner/core/foundation/array.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "tests/ds/ds_builtin_steps.h"
#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsMapBuiltinsTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    Function_Data_Structures_Register();
    DsPriority_RegisterBuiltins();
    DsGrid_RegisterBuiltins();
  }
};

constexpr const char* kMissing = "Data structure with index does not exist.";

RValue Any() { return Unset(); }

// A counted copy: the call's argument list releases what it is given.
RValue Copy(const RValue& v) {
  RValue copy;
  RValue_CopyConstruct(&copy, &v);
  return copy;
}

TEST_F(DsMapBuiltinsTest, AddSetAndReplaceTellWhatTheyDid) {
  std::vector<Step> steps;
  // Adding "k" returns 1 the first time and 0 once the key exists, keeping the first value 1.
  // Replace returns the reverse: 0 for a new key and 1 for an existing one.
  steps.push_back({"ds_map_create", {}, Real(0)});
  steps.push_back({"ds_map_add", {Real(0), String("k"), Real(1)}, Real(1)});
  steps.push_back({"ds_map_add", {Real(0), String("k"), Real(2)}, Real(0)});
  steps.push_back({"ds_map_find_value", {Real(0), String("k")}, Real(1)});
  steps.push_back({"ds_map_replace", {Real(0), String("r"), Real(1)}, Real(0)});
  steps.push_back({"ds_map_replace", {Real(0), String("r"), Real(2)}, Real(1)});
  steps.push_back({"ds_map_set", {Real(0), String("s"), Real(5)}, Undefined()});
  // set_post returns the old value of "s" (5) but, for the new key "t", the stored 6. set_pre
  // returns the stored value in both cases.
  steps.push_back({"ds_map_set_post", {Real(0), String("s"), Real(6)}, Real(5)});
  steps.push_back({"ds_map_set_post", {Real(0), String("t"), Real(6)}, Real(6)});
  steps.push_back({"ds_map_set_pre", {Real(0), String("s"), Real(7)}, Real(7)});
  steps.push_back({"ds_map_set_pre", {Real(0), String("u"), Real(6)}, Real(6)});
  // Keys k, r, s, t and u make 5 entries.
  steps.push_back({"ds_map_size", {Real(0)}, Real(5)});
  steps.push_back({"ds_map_exists", {Real(0), String("u")}, Real(1)});
  steps.push_back({"ds_map_delete", {Real(0), String("u")}, Undefined()});
  steps.push_back({"ds_map_exists", {Real(0), String("u")}, Real(0)});
  steps.push_back({"ds_map_find_value", {Real(0), String("u")}, Undefined()});
  steps.push_back({"ds_map_empty", {Real(0)}, Real(0)});
  // A bad handle: the result is what was set before the check.
  steps.push_back({"ds_map_add", {Real(3), String("k"), Real(1)}, Real(0), kMissing});
  steps.push_back({"ds_map_replace", {Real(-1), String("k"), Real(1)}, Real(0), kMissing});
  steps.push_back({"ds_map_set_pre", {Real(3), String("k"), Real(9)}, Real(9), kMissing});
  steps.push_back({"ds_map_set_post", {Real(3), String("k"), Real(9)}, Undefined(), kMissing});
  steps.push_back({"ds_map_size", {Real(3)}, Undefined(), kMissing});
  steps.push_back({"ds_map_clear", {Real(0)}, Undefined()});
  steps.push_back({"ds_map_empty", {Real(0)}, Real(1)});
  // Handle -1 reports the error, while destroying the freed slot 0 below is silent.
  steps.push_back({"ds_map_destroy", {Real(-1)}, Undefined(), kMissing});
  steps.push_back({"ds_map_destroy", {Real(0)}, Undefined()});
  steps.push_back({"ds_map_destroy", {Real(0)}, Undefined()});  // a free slot: silent
  // An argument of 64 leaves the hash mask at 63 (64 - 1), which is checked after the steps.
  steps.push_back({"ds_map_create", {Real(64)}, Real(0)});
  steps.push_back({"ds_map_add", {Real(0), Real(1), String("one")}, Real(1)});
  // The real key 1 is found by the int32 key 1, so numeric keys of different kinds match.
  steps.push_back({"ds_map_find_value", {Real(0), Int32(1)}, String("one")});
  RunSteps(steps);
  EXPECT_EQ(DsMap_Get(0)->hash.mask, 63);
}

TEST_F(DsMapBuiltinsTest, NestedHandlesAreMarkedAndNeverHandedOutMarked) {
  const int32_t list = DsList_Create();
  std::vector<Step> steps;
  steps.push_back({"ds_map_create", {}, Real(0)});
  steps.push_back({"ds_map_create", {}, Real(1)});
  // add demands a plain real; replace takes what converts and keeps the kind.
  steps.push_back({"ds_map_add_list", {Real(0), String("l"), Int64(list)}, Real(0),
                   "Invalid list index for value"});
  // A real that names no list is refused with the same message.
  steps.push_back({"ds_map_add_list", {Real(0), String("l"), Real(5)}, Real(0),
                   "Invalid list index for value"});
  // replace_list accepts the int64 handle and keeps its kind, so find_value returns it as int64.
  // It returns 0 because "l" was new.
  steps.push_back({"ds_map_replace_list", {Real(0), String("l"), Int64(list)}, Real(0)});
  steps.push_back({"ds_map_is_list", {Real(0), String("l")}, Bool(true)});
  steps.push_back({"ds_map_find_value", {Real(0), String("l")}, Int64(list)});
  // Nesting map 1 under "m" returns 1, and a second add of that key returns 0; handle 7 names no
  // map.
  steps.push_back({"ds_map_add_map", {Real(0), String("m"), Real(1)}, Real(1)});
  steps.push_back({"ds_map_add_map", {Real(0), String("m"), Real(1)}, Real(0)});
  steps.push_back({"ds_map_add_map", {Real(0), String("x"), Real(7)}, Real(0),
                   "Invalid map index for value"});
  // The nested handle reads back as a plain real 1, unmarked.
  steps.push_back({"ds_map_find_value", {Real(0), String("m")}, Real(1)});
  steps.push_back({"ds_map_is_map", {Real(0), String("m")}, Bool(true)});
  steps.push_back({"ds_map_is_list", {Real(0), String("m")}, Bool(false)});
  // A missing key gives undefined from both mark queries.
  steps.push_back({"ds_map_is_map", {Real(0), String("none")}, Undefined()});
  steps.push_back({"ds_map_is_list", {Real(0), String("none")}, Undefined()});
  // Map 0 cannot be placed inside itself by replace, and handle 9 names no map.
  steps.push_back({"ds_map_replace_map", {Real(0), String("m"), Real(0)}, Real(0),
                   "Unable to use same map for replace"});
  steps.push_back({"ds_map_replace_map", {Real(0), String("m"), Real(9)}, Real(0),
                   "Invalid map index for value"});
  // Map 1 is empty, so find_first gives undefined.
  steps.push_back({"ds_map_find_first", {Real(1)}, Undefined()});
  RunSteps(steps);
}

// Owners must form a tree: nesting that would reach the map itself is
// refused with result 0 and no message, directly or through children.
TEST_F(DsMapBuiltinsTest, NestingThatReachesItselfIsRefused) {
  const int32_t outer = DsMap_Create();
  const int32_t inner = DsMap_Create();
  const int32_t list = DsList_Create();
  std::vector<Step> steps;
  // Outer under itself is refused, while inner under outer and the list under inner succeed.
  steps.push_back({"ds_map_add_map", {Real(outer), String("self"), Real(outer)}, Real(0)});
  steps.push_back({"ds_map_add_map", {Real(outer), String("in"), Real(inner)}, Real(1)});
  steps.push_back({"ds_map_add_list", {Real(inner), String("l"), Real(list)}, Real(1)});
  // Outer would reach itself through inner, so both add and replace under inner are refused, as is
  // inner under itself. Inner keeps only "l".
  steps.push_back({"ds_map_add_map", {Real(inner), String("up"), Real(outer)}, Real(0)});
  steps.push_back({"ds_map_replace_map", {Real(inner), String("up"), Real(outer)}, Real(0)});
  steps.push_back({"ds_map_add_map", {Real(inner), String("side"), Real(inner)}, Real(0)});
  steps.push_back({"ds_map_size", {Real(inner)}, Real(1)});
  RunSteps(steps);
  // A list that holds the outer map cannot go under it either.
  RValue marked;
  RValue_SetReal(&marked, double(outer));
  const int32_t other = DsList_Create();
  // The list entry is a real handle with the map mark set by hand, so the nesting check follows it
  // to outer.
  DsList_Get(other)->Add(&marked);
  DsList_Get(other)->At(0)->kind |= DS_MARK_MAP;
  std::vector<Step> more;
  more.push_back({"ds_map_add_list", {Real(outer), String("back"), Real(other)}, Real(0)});
  // Destroying outer also destroys inner, which is nested under it, while the refused list stays
  // alive with its one entry.
  more.push_back({"ds_map_destroy", {Real(outer)}, Undefined()});
  RunSteps(more);
  EXPECT_EQ(DsMap_Get(inner), nullptr);
  EXPECT_EQ(DsList_Get(other)->Size(), 1);
}

TEST_F(DsMapBuiltinsTest, KeysAndValuesGoIntoArrays) {
  const int32_t map = DsMap_Create();
  RValue key = String("a");
  RValue one = Real(1);
  DsMap_Get(map)->Add(&key, &one);
  RValue_Free(&key);
  key = String("b");
  DsMap_Get(map)->Add(&key, &one);
  RValue_Free(&key);
  RefDynamicArrayOfRValue* items = Array_New();
  RValue array = ArrayValue(items);
  // The array starts with three 1s at indices 0..2.
  for (int32_t i = 0; i < 3; ++i) RValue_SetIndexed(&array, &one, nullptr, i);
  {
    BuiltinArgs args{Real(map), array};
    // keys_to_array appends to the given array, so its 3 entries plus 2 keys make length 5, with
    // the keys at 3 and 4.
    RValue result = CallRowWith(nullptr, nullptr, "ds_map_keys_to_array", args);
    ASSERT_EQ(RValue_Kind(&result), KIND_ARRAY);
    EXPECT_EQ(result.arr->length, 5);
    // Appended in iteration order, which follows the hash.
    const std::string keys = TextOf(result.arr->items[3]) + TextOf(result.arr->items[4]);
    EXPECT_TRUE(keys == "ab" || keys == "ba") << keys;
    RValue_Free(&result);
  }
  // Without an array, values_to_array returns a new one holding the 2 values.
  RValue values = CallRow("ds_map_values_to_array", {Real(map)});
  ASSERT_EQ(RValue_Kind(&values), KIND_ARRAY);
  EXPECT_EQ(values.arr->length, 2);
  RValue_Free(&values);
  const int32_t empty = DsMap_Create();
  std::vector<Step> steps;
  // An empty map gives undefined, and a number where the array goes warns on the console. A call
  // with no handle at all reports the error.
  steps.push_back({"ds_map_keys_to_array", {Real(empty)}, Undefined()});
  steps.push_back({"ds_map_keys_to_array", {Real(empty), Real(3)}, Undefined(),
                   "expected array got number\n"});
  steps.push_back({"ds_map_values_to_array", {}, Undefined(), kMissing});
  RunSteps(steps);
}

TEST_F(DsMapBuiltinsTest, IterationWriteAndReadGoThroughTheRows) {
  const int32_t map = DsMap_Create();
  std::vector<Step> steps;
  steps.push_back({"ds_map_add", {Real(map), String("a"), Real(1)}, Real(1)});
  steps.push_back({"ds_map_add", {Real(map), String("b"), String("two")}, Real(1)});
  steps.push_back({"ds_map_find_first", {Real(map)}, Any()});
  // "nothing" is not a key, so there is no next key.
  steps.push_back({"ds_map_find_next", {Real(map), String("nothing")}, Undefined()});
  RunSteps(steps);
  RValue first = CallRow("ds_map_find_first", {Real(map)});
  RValue last = CallRow("ds_map_find_last", {Real(map)});
  // With two keys, the next of the first is the last, and the previous of the last is the first.
  RValue next = CallRow("ds_map_find_next", {Real(map), Copy(first)});
  RValue previous = CallRow("ds_map_find_previous", {Real(map), Copy(last)});
  EXPECT_EQ(TextOf(next), TextOf(last));
  EXPECT_EQ(TextOf(previous), TextOf(first));
  EXPECT_NE(TextOf(first), TextOf(last));
  RValue text = CallRow("ds_map_write", {Real(map)});
  ASSERT_EQ(RValue_Kind(&text), KIND_STRING);
  const int32_t copy = DsMap_Create();
  // Copying into a fresh map gives it both entries.
  RValue copied = CallRow("ds_map_copy", {Real(copy), Real(map)});
  EXPECT_EQ(CallReal("ds_map_size", {Real(copy)}), 2.0);
  const int32_t read = DsMap_Create();
  // Reading the text into a fresh map and writing it again gives the same text.
  RValue none = CallRow("ds_map_read", {Real(read), Copy(text), Real(1)});
  EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
  RValue again = CallRow("ds_map_write", {Real(read)});
  EXPECT_EQ(TextOf(again), TextOf(text));
  for (RValue* v : {&first, &last, &next, &previous, &text, &copied, &again}) RValue_Free(v);
  std::vector<Step> bad;
  bad.push_back({"ds_map_copy", {Real(map), Real(9)}, Undefined(), kMissing});
  // "zz" is refused with the version message, and the map that held the read entries ends with
  // size 0.
  bad.push_back({"ds_map_read", {Real(read), String("zz")}, Undefined(), "",
                 "Data structure text refused: version 0, expected 401 to 403\n"});
  bad.push_back({"ds_map_size", {Real(read)}, Real(0)});
  RunSteps(bad);
}

}  // namespace
