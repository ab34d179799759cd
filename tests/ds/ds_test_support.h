// Fixture of the data-structure tests: a root container, as a loaded game
// has, so that proxies are permanent roots; freed objects are collected at
// the end of each test.
#pragma once

#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/ds/ds_table.h"
#include "tests/support/collected_test.h"

namespace test_support {

class DsTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    GC_SetNewObjectGeneration(GC_GENERATION_COUNT - 1);
    g_pObjectContainer = new GCObjectContainer();
    GC_SetNewObjectGeneration(0);
    g_GCGenerations[GC_GENERATION_COUNT - 1].AddToSet(g_pObjectContainer);
  }
  void TearDown() override {
    Runtime_ResetForTests();
    g_GCGenerations[GC_GENERATION_COUNT - 1].RemoveFromSet(g_pObjectContainer);
    g_pObjectContainer = nullptr;  // the collector frees it
    CollectedTest::TearDown();
  }

  static const DsTable* Maps() { return DsTable_Of(DS_KIND_MAP); }
  static const DsTable* Lists() { return DsTable_Of(DS_KIND_LIST); }
};

}  // namespace test_support
