/*
 * Tests that a data structure holding struct references keeps those structs alive through garbage
 * collection by way of a proxy object. Each test puts values into a structure, runs Collect, and
 * uses Listed to check whether the structs survived. It then destroys the structures and collects
 * again to see the structs go. A structure gets its proxy only once a reference value enters it,
 * and the proxy records the structure's kind. Emptying the structure detaches the proxy and sets
 * that proxy's kind to -1.
 */
#include "runner/ds/ds_gc_proxy.h"

#include <gtest/gtest.h>

#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_grid.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_nested.h"
#include "runner/ds/ds_priority.h"
#include "runner/ds/ds_queue.h"
#include "runner/ds/ds_stack.h"
#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

class DsGcProxyTest : public DsTest {
 protected:
  // Collects the oldest generation (GC_GENERATION_COUNT - 1). Each call uses a frame number one
  // past the last; frame_ starts at 1000 and is shared by every test of this fixture, so frame
  // numbers only grow over the run.
  static void Collect() { GC_CollectCore(GC_GENERATION_COUNT - 1, ++frame_, true); }
  static inline int32_t frame_ = 1000;
};

// Numbers and strings leave the list without a proxy; the first struct added creates one, tagged
// DS_KIND_LIST.
TEST_F(DsGcProxyTest, OnlyReferencesMakeAProxyAndClearingDropsIt) {
  CDS_List list;
  RValue number = Real(1);
  RValue text = String("t");
  list.Add(&number);
  list.Add(&text);
  EXPECT_EQ(list.proxy, nullptr);
  RValue object = ObjectValue(NewStruct());
  list.Add(&object);
  DS_GCProxy* first = list.proxy;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind, DS_KIND_LIST);
  // The test still reads the old proxy after Clear: the list's pointer is gone and the old proxy's
  // kind is -1. Adding the struct again then makes a fresh proxy.
  list.Clear();
  EXPECT_EQ(list.proxy, nullptr);
  EXPECT_EQ(first->kind, -1);
  list.Add(&object);
  EXPECT_NE(list.proxy, nullptr);
  RValue_Free(&text);

  // Using a struct as a map key, and not only as a value, is enough to give the map a proxy.
  CDS_Map map;
  map.Add(&object, &number);  // a struct as key
  EXPECT_NE(map.proxy, nullptr);
}

TEST_F(DsGcProxyTest, AStructHeldOnlyByAStructureLivesUntilTheStructureGoes) {
  int32_t list = DsList_Create();
  int32_t map = DsMap_Create();
  KKObjectBase* in_list = NewStruct();
  KKObjectBase* in_map = NewStruct();
  RValue a = ObjectValue(in_list);
  RValue b = ObjectValue(in_map);
  RValue key = String("k");
  DsList_Get(list)->Add(&a);
  DsMap_Get(map)->Set(&key, &b);
  RValue_Free(&key);

  // Both collections run while the list and map still exist; the structs stay listed because
  // nothing but those structures refers to them.
  Collect();
  Collect();
  EXPECT_TRUE(Listed(in_list));
  EXPECT_TRUE(Listed(in_map));

  // Destroying through the handle functions is what releases the references; a single collection
  // afterwards drops both structs.
  DsList_DestroyIndex(list);
  DsMap_Destroy(map);
  Collect();
  EXPECT_FALSE(Listed(in_list));
  EXPECT_FALSE(Listed(in_map));
}

// Same check for the other four kinds, built with new rather than through handles, so deleting
// them is what lets their structs be collected.
TEST_F(DsGcProxyTest, GridsQueuesStacksAndPriorityQueuesKeepTheirStructs) {
  KKObjectBase* held[4] = {NewStruct(), NewStruct(), NewStruct(), NewStruct()};
  RValue v[4] = {ObjectValue(held[0]), ObjectValue(held[1]), ObjectValue(held[2]),
                 ObjectValue(held[3])};
  RValue zero = Real(0);
  auto* grid = new CDS_Grid(2, 2);
  auto* queue = new CDS_Queue();
  auto* stack = new CDS_Stack();
  auto* priority = new CDS_Priority();
  grid->RegionOp(DS_GRID_SET, 1, 1, 1, 1, &v[0]);
  queue->Enqueue(&v[1]);
  stack->Push(&v[2]);
  priority->Add(&zero, &v[3]);  // held as a priority
  const struct {
    DS_GCProxy* proxy;
    int32_t kind;
  } made[] = {{grid->proxy, DS_KIND_GRID},
              {queue->proxy, DS_KIND_QUEUE},
              {stack->proxy, DS_KIND_STACK},
              {priority->proxy, DS_KIND_PRIORITY}};
  for (const auto& m : made) {
    ASSERT_NE(m.proxy, nullptr) << m.kind;
    EXPECT_EQ(m.proxy->kind, m.kind);
  }
  Collect();
  Collect();
  for (KKObjectBase* object : held) EXPECT_TRUE(Listed(object));
  delete grid;
  delete queue;
  delete stack;
  delete priority;
  Collect();
  for (KKObjectBase* object : held) EXPECT_FALSE(Listed(object));
}

}  // namespace
