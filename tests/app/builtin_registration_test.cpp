// The builtin groups registered at start-up reach the families of the
// layers below the world.
#include "runner/app/builtin_registration.h"

#include <gtest/gtest.h>

#include "runner/script/code_function.h"
#include "tests/ds/ds_rows.h"

namespace {

TEST(BuiltinRegistration, GroupsRegisterTheirFamilies) {
  Code_Function_Free();
  InitVSLFunctions();
  for (const char* name : {"abs", "string_length", "buffer_create", "buffer_decompress",
                           "variable_global_get"}) {
    int32_t row = -1;
    EXPECT_TRUE(Code_Function_Find(name, &row)) << name;
  }
  Code_Function_Free();
}

// The data structures' 136 rows stand together in their order, the secure
// map rows of the layer above among the map rows.
TEST(BuiltinRegistration, TheDataStructureRowsStandInTheirOrder) {
  Code_Function_Free();
  InitVSLFunctions();
  int32_t first = -1;
  ASSERT_TRUE(Code_Function_Find("ds_set_precision", &first));
  int32_t i = first;
  for (const test_support::DsRow& row : test_support::kDsRows) {
    ASSERT_LT(i, g_BuiltinFunctionCount);
    EXPECT_STREQ(g_BuiltinFunctions[i].name, row.name);
    EXPECT_EQ(g_BuiltinFunctions[i].argument_count, row.argument_count) << row.name;
    ++i;
  }
  Code_Function_Free();
}

}  // namespace
