/*
 * Tests the per-kind handle tables behind every data structure and the native entry points built
 * on them. Handles take the lowest free slot, the list table grows by sixteen, and any handle
 * naming no live structure raises one shared error. Also covered are ds_exists and
 * ds_set_precision called as builtins, maps built from pairs, native map edits, destruction of
 * owned nesting, DS_FreeAll, and a debug-only main-thread check. A table's count includes every
 * slot it has ever handed out, while DsTable_LiveCount counts only the occupied ones.
 */
#include "runner/ds/ds_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/value_compare.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_priority.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "tests/ds/ds_test_support.h"
#include "tests/support/builtin_call.h"

namespace {

using namespace test_support;

class DsTableTest : public DsTest {};

// Maps and lists are numbered independently, so the first list is also 0. Map 0's freed slot is
// reused by the next map, and the count stays at 2.
TEST_F(DsTableTest, HandlesTakeTheLowestFreeSlotPerKind) {
  EXPECT_EQ(DsMap_Create(), 0);
  EXPECT_EQ(DsMap_Create(), 1);
  EXPECT_EQ(DsList_Create(), 0);
  DsMap_Destroy(0);
  EXPECT_EQ(DsMap_Get(0), nullptr);
  EXPECT_NE(DsMap_Get(1), nullptr);
  EXPECT_EQ(DsMap_Create(), 0);
  EXPECT_EQ(Maps()->count, 2);
}

// The 17th list outgrows 16 slots, and the table grows to 32. Destroying every list empties the
// slots without lowering the count.
TEST_F(DsTableTest, ListTableGrowsBySixteenAndKeepsItsCount) {
  for (int32_t i = 0; i < 17; ++i) EXPECT_EQ(DsList_Create(), i);
  EXPECT_EQ(Lists()->capacity, 32);
  for (int32_t i = 0; i < 17; ++i) DsList_DestroyIndex(i);
  EXPECT_EQ(Lists()->count, 17);
  EXPECT_EQ(DsTable_LiveCount(Lists()), 0);
}

TEST_F(DsTableTest, HandlesThatNameNothingReportTheHandleError) {
  DsList_Create();
  int32_t destroyed = DsList_Create();
  DsList_DestroyIndex(destroyed);
  DsMap_Create();
  const std::function<void()> calls[] = {
      [] { DsList_Get(-1); },
      [] { DsList_Get(2); },
      [=] { DsList_Get(destroyed); },
      [=] { DsList_Clear(destroyed); },
      [] { DsMap_AddReal(1, "k", 1.0); },
      [] { DsMap_Clear(-1); },
      [] { DsMap_Destroy(1); },
      [] { DsList_DestroyIndex(-1); },
  };
  // Negative handles, handles at or past the count, and freed slots all raise the same message,
  // whether through a get, clear, add or destroy.
  for (const auto& call : calls) {
    EXPECT_EQ(RaisedMessage(call), "Data structure with index does not exist.");
  }
  // A free slot inside the table is passed over by the destroy routines.
  EXPECT_EQ(RaisedMessage([=] { DsList_DestroyIndex(destroyed); }), "");
}

// Registration comes first so the builtins can be called by name. ds_exists returns 0 without
// raising for a free handle, a wrong kind, kind number 7, a negative handle or a string handle.
// ds_set_precision returns undefined and stores 0.5 when given -0.5.
TEST_F(DsTableTest, DsExistsNeverReports) {
  Function_Data_Structures_Register();
  DsPriority_RegisterBuiltins();
  DsGrid_RegisterBuiltins();
  EXPECT_EQ(CallReal("ds_exists", {Real(0), Real(DS_KIND_LIST)}), 0.0);
  DsList_Create();
  EXPECT_EQ(CallReal("ds_exists", {Real(0), Real(DS_KIND_LIST)}), 1.0);
  EXPECT_EQ(CallReal("ds_exists", {Real(0), Real(DS_KIND_MAP)}), 0.0);
  EXPECT_EQ(CallReal("ds_exists", {Real(0), Real(7)}), 0.0);
  EXPECT_EQ(CallReal("ds_exists", {Real(-1), Real(DS_KIND_MAP)}), 0.0);
  EXPECT_EQ(CallReal("ds_exists", {String("x"), Real(DS_KIND_LIST)}), 0.0);
  DsList_DestroyIndex(0);
  EXPECT_EQ(CallReal("ds_exists", {Real(0), Real(DS_KIND_LIST)}), 0.0);

  RValue none = CallRow("ds_set_precision", {Real(-0.5)});
  EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
  EXPECT_EQ(DS_GetPrecision(), 0.5);
}

TEST_F(DsTableTest, PairsKeepTheFirstValueAndTakeTextOverNumber) {
  // The first argument is the pair count, and each pair is passed as key, number, text. A non-null
  // text wins over the number. The repeated key "a" keeps its first value, 1.
  int32_t handle = DsMap_CreateWithPairs(3, "a", 1.0, nullptr, "a", 2.0, nullptr, "b", 3.0, "t");
  CDS_Map* map = DsMap_Get(handle);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Size(), 2);
  RValue a = String("a");
  RValue b = String("b");
  EXPECT_EQ(map->Find(&a)->value.real, 1.0);
  EXPECT_EQ(TextOf(map->Find(&b)->value), "t");
  RValue_Free(&a);
  RValue_Free(&b);
  EXPECT_EQ(DsMap_Get(DsMap_CreateWithPairs(0))->Size(), 0);
}

// InsertReal returns whether it added, and a bad handle gives false instead of raising. TryAddReal
// returns true for an existing key but leaves its value at 1, and it returns false for a null key
// or a negative handle. AddList raises because no list 0 exists.
TEST_F(DsTableTest, NativeMapEditsAddOnlyNewKeys) {
  int32_t handle = DsMap_Create();
  EXPECT_TRUE(DsMap_InsertReal(handle, "k", 1.0));
  EXPECT_FALSE(DsMap_InsertReal(handle, "k", 2.0));
  EXPECT_FALSE(DsMap_InsertString(handle + 1, "k", "x"));
  EXPECT_TRUE(DsMap_TryAddReal(handle, "k", 3.0));
  EXPECT_FALSE(DsMap_TryAddReal(handle, nullptr, 3.0));
  EXPECT_FALSE(DsMap_TryAddReal(-1, "k", 3.0));
  DsMap_AddInt64(handle, "big", int64_t(1) << 40);
  RValue k = String("k");
  RValue big = String("big");
  EXPECT_EQ(DsMap_Get(handle)->Find(&k)->value.real, 1.0);
  EXPECT_EQ(RValue_Kind(&DsMap_Get(handle)->Find(&big)->value), KIND_INT64);
  RValue_Free(&k);
  RValue_Free(&big);
  EXPECT_EQ(RaisedMessage([=] { DsMap_AddList(handle, "l", 0); }), "Invalid list index for value");
}

// The adds mark each handle as owned, so destroying map reaches list and, through list, inner.
TEST_F(DsTableTest, OwnedStructuresGoWithTheirContainer) {
  int32_t map = DsMap_Create();
  int32_t list = DsList_Create();
  int32_t inner = DsMap_Create();
  DsMap_AddList(map, "list", list);
  DsList_AddMap(list, inner);
  EXPECT_EQ(DsList_Get(list)->At(0)->kind, KIND_NUMBER | DS_MARK_MAP);
  DsMap_Destroy(map);
  EXPECT_EQ(DsTable_LiveCount(Maps()), 0);
  EXPECT_EQ(DsTable_LiveCount(Lists()), 0);
}

TEST_F(DsTableTest, GameEndInvalidatesEveryHandleOfEveryKind) {
  DsMap_Create();
  DsMap_Create();
  DsList_Create();
  // Values that refer to collectable objects give each structure its
  // collector proxy, which has to leave the collector with it.
  RValue array = ArrayValue(Array_New());
  RValue text = String("t");
  const int32_t grid = DsGrid_Create(2, 3);
  static_cast<CDS_Grid*>(DsTable_Of(DS_KIND_GRID)->slots[grid])
      ->SetChecked(grid, DS_GRID_SET, 1, 2, &array);
  const int32_t stack = DsStack_Create();
  static_cast<CDS_Stack*>(DsTable_Of(DS_KIND_STACK)->slots[stack])->Push(&array);
  DsTable* queues = DsTable_Of(DS_KIND_QUEUE);
  auto* queue = new CDS_Queue();
  const int32_t queue_handle = DsTable_AllocIndex(queues);
  queues->slots[queue_handle] = queue;
  queue->Enqueue(&array);
  DsTable* priorities = DsTable_Of(DS_KIND_PRIORITY);
  auto* priority = new CDS_Priority();
  const int32_t priority_handle = DsTable_AllocIndex(priorities);
  priorities->slots[priority_handle] = priority;
  priority->Add(&text, &array);
  RValue_Free(&array);
  RValue_Free(&text);
  // Set to 1 so the check after DS_FreeAll can show it reset to -1.
  g_AsyncLoad = 1;

  // No table of any kind keeps a live structure, the map count stays at 2, and new handles of each
  // kind start again from 0.
  DS_FreeAll();
  for (int32_t kind = DS_KIND_MAP; kind <= DS_KIND_PRIORITY; ++kind) {
    EXPECT_EQ(DsTable_LiveCount(DsTable_Of(kind)), 0) << kind;
  }
  EXPECT_EQ(Maps()->count, 2);
  EXPECT_EQ(g_AsyncLoad, -1);
  EXPECT_EQ(DsMap_Create(), 0);
  EXPECT_EQ(DsList_Create(), 0);
  EXPECT_EQ(DsGrid_Create(1, 1), 0);
  EXPECT_EQ(DsStack_Create(), 0);
}

}  // namespace

#ifndef NDEBUG
// The list, grid and stack entry points belong to the main thread; debug
// builds stop a call from another.
TEST(DsEntryDeathTest, ListsGridsAndStacksStayOnTheMainThread) {
  // The threadsafe style re-executes the test binary for the death check rather than forking a
  // process that has live threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The same call made on the test's own thread must pass.
  DsEntry_CheckMainThread();
  EXPECT_DEATH(
      {
        std::thread other([] { DsEntry_CheckMainThread(); });
        other.join();
      },
      "main thread only");
}
#endif
