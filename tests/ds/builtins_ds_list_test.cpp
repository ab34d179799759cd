/*
 * Runs the ds_list_* builtins by name through step lists with expected results and any error or
 * console text, after registering the data-structure rows. One test walks a single list through
 * adds, indexed sets, finds, deletes, inserts, marks, clearing and destroying. The other covers
 * sort, copy, shuffle and reading written text back.
 */
#include <gtest/gtest.h>

#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_table.h"
#include "tests/ds/ds_builtin_steps.h"
#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsListBuiltinsTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    Function_Data_Structures_Register();
    DsPriority_RegisterBuiltins();
    DsGrid_RegisterBuiltins();
  }
};

constexpr const char* kMissing = "Data structure with index does not exist.";

TEST_F(DsListBuiltinsTest, ItemsGoInAndComeOutUnmarked) {
  std::vector<Step> steps;
  steps.push_back({"ds_list_create", {}, Real(0)});
  steps.push_back({"ds_list_add", {Real(0), Real(1), String("a"), Real(2)}, Undefined()});
  // With the handle alone and no values, add reports the missing-structure error.
  steps.push_back({"ds_list_add", {Real(0)}, Undefined(), kMissing});
  steps.push_back({"ds_list_size", {Real(0)}, Real(3)});
  steps.push_back({"ds_list_find_value", {Real(0), Real(1)}, String("a")});
  // Index 3 is past the three items, so the read gives undefined.
  steps.push_back({"ds_list_find_value", {Real(0), Real(3)}, Undefined()});
  // A negative index on set prints a console warning naming the list, while set_post and set_pre
  // raise an error instead.
  steps.push_back({"ds_list_set", {Real(0), Real(-1), Real(9)}, Undefined(), "",
                   "LIST 0 index is negative (-1)\n"});
  steps.push_back({"ds_list_set_post", {Real(0), Real(-1), Real(9)}, Undefined(),
                   "DS_LIST index is negative (-1)\n"});
  steps.push_back({"ds_list_set_pre", {Real(0), Real(-2), Real(9)}, Undefined(),
                   "DS_LIST index is negative (-2)\n"});
  // set_post returns the old 1 and set_pre the new 7, which leaves 7 at index 0.
  steps.push_back({"ds_list_set_post", {Real(0), Real(0), Real(8)}, Real(1)});
  steps.push_back({"ds_list_set_pre", {Real(0), Real(0), Real(7)}, Real(7)});
  // 1 << 24 = 16777216 is refused as too large, and the size stays 3.
  steps.push_back({"ds_list_set_pre", {Real(0), Real(1 << 24), Real(7)}, Undefined(),
                   "DS_LIST index is too large (16777216)\n"});
  steps.push_back({"ds_list_size", {Real(0)}, Real(3)});
  // Setting index 4 on a 3-item list grows it to 5, filling index 3. The next add makes 6 items
  // with 2 at indices 2 and 5, and find_index gives the first of them, 2.
  steps.push_back({"ds_list_set", {Real(0), Real(4), Real(5)}, Undefined()});
  steps.push_back({"ds_list_size", {Real(0)}, Real(5)});
  steps.push_back({"ds_list_add", {Real(0), Real(2)}, Undefined()});
  steps.push_back({"ds_list_find_index", {Real(0), Real(2)}, Real(2)});
  steps.push_back({"ds_list_find_index", {Real(0), String("b")}, Real(-1)});
  // Indices -1 and 6 are outside the 6 items, so both deletes leave the list alone.
  steps.push_back({"ds_list_delete", {Real(0), Real(-1)}, Undefined()});
  steps.push_back({"ds_list_delete", {Real(0), Real(6)}, Undefined()});
  steps.push_back({"ds_list_size", {Real(0)}, Real(6)});
  // Deleting index 0 shifts "a" down to it. The insert then puts 3 in front, and the replace
  // overwrites "a" at index 1.
  steps.push_back({"ds_list_delete", {Real(0), Real(0)}, Undefined()});
  steps.push_back({"ds_list_find_value", {Real(0), Real(0)}, String("a")});
  steps.push_back({"ds_list_insert", {Real(0), Real(0), Real(3)}, Undefined()});
  steps.push_back({"ds_list_replace", {Real(0), Real(1), String("b")}, Undefined()});
  steps.push_back({"ds_list_find_value", {Real(0), Real(1)}, String("b")});
  steps.push_back({"ds_list_empty", {Real(0)}, Real(0)});
  // Marks: the payload stays, a map mark joins a list mark.
  steps.push_back({"ds_list_mark_as_map", {Real(0), Real(9)}, Real(-1)});
  steps.push_back({"ds_list_mark_as_list", {Real(0), Real(0)}, Real(3)});
  steps.push_back({"ds_list_mark_as_map", {Real(0), Real(0)}, Real(3)});
  steps.push_back({"ds_list_is_list", {Real(0), Real(0)}, Bool(true)});
  steps.push_back({"ds_list_is_map", {Real(0), Real(0)}, Bool(true)});
  steps.push_back({"ds_list_is_map", {Real(0), Real(1)}, Bool(false)});
  steps.push_back({"ds_list_is_map", {Real(0), Real(-1)}, Undefined()});
  // The marked entry still reads back as the plain 3.
  steps.push_back({"ds_list_find_value", {Real(0), Real(0)}, Real(3)});
  // With a handle naming no list, the mark gives -1 and size gives 0, both with the error.
  steps.push_back({"ds_list_mark_as_list", {Real(5), Real(0)}, Real(-1), kMissing});
  steps.push_back({"ds_list_size", {Real(5)}, Real(0), kMissing});
  steps.push_back({"ds_list_clear", {Real(0)}, Undefined()});
  steps.push_back({"ds_list_empty", {Real(0)}, Real(1)});
  steps.push_back({"ds_list_destroy", {Real(0)}, Undefined()});
  // Destroying the freed slot 0 again is silent, but handle 1 was never created and reports the
  // error.
  steps.push_back({"ds_list_destroy", {Real(0)}, Undefined()});
  steps.push_back({"ds_list_destroy", {Real(1)}, Undefined(), kMissing});
  RunSteps(steps);
}

TEST_F(DsListBuiltinsTest, SortCopyWriteAndRead) {
  const int32_t list = DsList_Create();
  const int32_t copy = DsList_Create();
  std::vector<Step> steps;
  steps.push_back({"ds_list_add", {Real(list), Real(2), Real(3), Real(1)}, Undefined()});
  // A false flag sorts descending (3 first), and a true one sorts ascending (1 first).
  steps.push_back({"ds_list_sort", {Real(list), Bool(false)}, Undefined()});
  steps.push_back({"ds_list_find_value", {Real(list), Real(0)}, Real(3)});
  steps.push_back({"ds_list_sort", {Real(list), Real(1)}, Undefined()});
  steps.push_back({"ds_list_find_value", {Real(list), Real(0)}, Real(1)});
  steps.push_back({"ds_list_copy", {Real(copy), Real(list)}, Undefined()});
  steps.push_back({"ds_list_size", {Real(copy)}, Real(3)});
  steps.push_back({"ds_list_copy", {Real(copy), Real(7)}, Undefined(), kMissing});
  steps.push_back({"ds_list_shuffle", {Real(copy)}, Undefined()});
  steps.push_back({"ds_list_size", {Real(copy)}, Real(3)});
  RunSteps(steps);
  RValue text = CallRow("ds_list_write", {Real(list)});
  ASSERT_EQ(RValue_Kind(&text), KIND_STRING);
  RValue copied;
  // Each pass, with third argument -1, 0 or 1, reads a fresh copy of the text into the 3-item copy
  // list and leaves 3 items. Reading therefore replaces the contents rather than appending.
  for (int32_t third : {-1, 0, 1}) {
    RValue_CopyConstruct(&copied, &text);
    RValue none = CallRow("ds_list_read", {Real(copy), copied, Real(third)});
    EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
    EXPECT_EQ(CallReal("ds_list_size", {Real(copy)}), 3.0) << third;
  }
  RValue_Free(&text);
}

}  // namespace
