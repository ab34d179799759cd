#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "runner/core/foundation/array.h"
#include "runner/core/script/code_function.h"
#include "runner/ds/builtins_ds.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_table.h"
#include "tests/ds/ds_builtin_steps.h"
#include "tests/ds/ds_rows.h"
#include "tests/ds/ds_test_support.h"

namespace {

using namespace test_support;

void F_StandIn(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// The secure rows live a layer above; stand-ins show where they land.
void SecureStandIns() {
  for (const DsRow& row : kDsRows) {
    if (std::strstr(row.name, "ds_map_secure_") == row.name) {
      Code_Function_Register(row.name, F_StandIn, row.argument_count, true);
    }
  }
}

bool IsStandIn(const char* name) { return std::strstr(name, "ds_map_secure_") == name; }

class DsRowsTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    Code_Function_Free();
    Function_Data_Structures_Register();
    SecureStandIns();
    DsPriority_RegisterBuiltins();
    DsGrid_RegisterBuiltins();
  }
  void TearDown() override {
    Function_Data_Structures_RegisterAccessors(true);
    DsTest::TearDown();
  }
};

TEST_F(DsRowsTest, TheRowsComeInTheirOrderWithTheirCounts) {
  constexpr int32_t kCount = int32_t(sizeof(kDsRows) / sizeof(kDsRows[0]));
  ASSERT_EQ(kCount, 136);
  ASSERT_EQ(g_BuiltinFunctionCount, kCount);
  for (int32_t i = 0; i < kCount; ++i) {
    EXPECT_STREQ(g_BuiltinFunctions[i].name, kDsRows[i].name) << i;
    EXPECT_EQ(g_BuiltinFunctions[i].argument_count, kDsRows[i].argument_count)
        << kDsRows[i].name;
  }
}

// ds_exists for each kind before a structure exists, while it does and
// after its destroy row; kind 7 and handle -1 never exist.
TEST_F(DsRowsTest, ExistsFollowsEveryKind) {
  struct Kind {
    int32_t kind;
    const char* create;
    const char* destroy;
  };
  const Kind kinds[] = {
      {DS_KIND_MAP, "ds_map_create", "ds_map_destroy"},
      {DS_KIND_LIST, "ds_list_create", "ds_list_destroy"},
      {DS_KIND_STACK, "ds_stack_create", "ds_stack_destroy"},
      {DS_KIND_QUEUE, "ds_queue_create", "ds_queue_destroy"},
      {DS_KIND_GRID, "ds_grid_create", "ds_grid_destroy"},
      {DS_KIND_PRIORITY, "ds_priority_create", "ds_priority_destroy"},
  };
  for (const Kind& k : kinds) {
    EXPECT_EQ(CallReal("ds_exists", {Real(0), Real(k.kind)}), 0.0) << k.create;
    const double handle = k.kind == DS_KIND_GRID ? CallReal(k.create, {Real(1), Real(1)})
                                                 : CallReal(k.create);
    EXPECT_EQ(handle, 0.0) << k.create;
    EXPECT_EQ(CallReal("ds_exists", {Real(0), Real(k.kind)}), 1.0) << k.create;
    EXPECT_EQ(CallReal("ds_exists", {Real(-1), Real(k.kind)}), 0.0) << k.create;
    RValue none = CallRow(k.destroy, {Real(0)});
    EXPECT_EQ(RValue_Kind(&none), KIND_UNDEFINED);
    EXPECT_EQ(CallReal("ds_exists", {Real(0), Real(k.kind)}), 0.0) << k.destroy;
  }
  EXPECT_EQ(CallReal("ds_exists", {Real(0), Real(7)}), 0.0);
}

// Handle 0 names a structure of every kind before each call, so that the
// calls get past the handle check and reach the other arguments.
void MakeOneOfEach() {
  for (int32_t kind = DS_KIND_MAP; kind <= DS_KIND_PRIORITY; ++kind) {
    const DsTable* table = DsTable_Of(kind);
    if (DsTable_IsValid(table, 0)) continue;
    const char* create[] = {"", "ds_map_create", "ds_list_create", "ds_stack_create",
                            "ds_queue_create", "ds_grid_create", "ds_priority_create"};
    RValue made = kind == DS_KIND_GRID ? CallRow(create[kind], {Real(3), Real(2)})
                                       : CallRow(create[kind]);
    RValue_Free(&made);
  }
}

// Errors a wrong argument may raise: the getters' (naming the builtin),
// the handle error, and the family's own refusals.
bool ExpectedError(const std::string& error, const char* name) {
  if (error.empty() || error.find(name) == 0) return true;
  for (const char* known :
       {"Data structure with index does not exist.", "DS_LIST index is", "Invalid list index",
        "Invalid map index", "Unable to use same map", "expected array got",
        "Illegal key type for ds_map"}) {
    if (error.find(known) == 0) return true;
  }
  return false;
}

// Every row with arguments of the wrong kinds, too few and too many, and
// with wild numbers, in checking and in release mode: only the expected
// errors, never a crash (the sanitizers watch the memory).
TEST_F(DsRowsTest, WrongArgumentsGiveOnlyErrors) {
  const auto fill = [](int32_t n, auto make) {
    std::vector<RValue> args;
    for (int32_t i = 0; i < n; ++i) args.push_back(make(i));
    return args;
  };
  for (bool checks : {true, false}) {
    Function_Data_Structures_RegisterAccessors(checks);
    for (const DsRow& row : kDsRows) {
      if (IsStandIn(row.name)) continue;
      const int32_t n = row.argument_count < 0 ? 3 : row.argument_count;
      std::vector<std::vector<RValue>> cases;
      cases.push_back({});
      cases.push_back(fill(n, [](int32_t) { return String("x"); }));
      cases.push_back(fill(n, [](int32_t) { return Undefined(); }));
      cases.push_back(fill(n, [](int32_t) { return ArrayValue(Array_New()); }));
      cases.push_back(fill(n, [](int32_t i) { return i == 0 ? Real(0) : String("x"); }));
      cases.push_back(fill(n, [](int32_t i) { return i == 0 ? Real(0) : Real(std::nan("")); }));
      cases.push_back(fill(n, [](int32_t i) { return i == 0 ? Real(0) : Real(2e9); }));
      cases.push_back(fill(n, [](int32_t i) { return i == 0 ? Real(0) : Real(-2e9); }));
      cases.push_back(fill(n, [](int32_t i) { return i == 0 ? Real(0) : Int64(int64_t(1) << 40); }));
      cases.push_back(fill(n + 2, [](int32_t) { return Real(-1); }));
      for (std::vector<RValue>& args : cases) {
        MakeOneOfEach();
        Outcome outcome = CallStep(row.name, args);
        EXPECT_TRUE(ExpectedError(outcome.error, row.name))
            << row.name << " (" << args.size() << " arguments): " << outcome.error;
        RValue_Free(&outcome.result);
        for (RValue& value : args) RValue_Free(&value);
      }
    }
  }
}

}  // namespace
