#include "runner/services/extension.h"

#include <gtest/gtest.h>

#include "runner/foundation/rvalue.h"
#include "runner/script/code_function.h"

namespace {

// The extension table lives for the process: ids are read back, not assumed.
TEST(Extension, InstalledTableAnswersTheBuiltinTablesNamesAndCalls) {
  const ExtensionServices saved = g_ExtensionServices;
  // Either step can change what a name finds: answers kept by epoch go.
  const uint32_t before_add = Code_Function_NamesEpoch();
  const int32_t id = Extension_AddFunction("ext_installed_probe");
  ASSERT_GE(id, 0);
  EXPECT_NE(Code_Function_NamesEpoch(), before_add);

  int32_t index = -1;
  EXPECT_FALSE(Code_Function_Find("ext_installed_probe", &index));

  const uint32_t before_install = Code_Function_NamesEpoch();
  Extension_InstallServices();
  EXPECT_NE(Code_Function_NamesEpoch(), before_install);
  ASSERT_TRUE(Code_Function_Find("ext_installed_probe", &index));
  EXPECT_EQ(index, FUNCTION_INDEX_EXTENSION_BASE + id);
  // Names are all the table has: no entry point is bound, so nothing runs.
  RValue result;
  RValue_SetReal(&result, 5);
  EXPECT_FALSE(g_ExtensionServices.call(id, 0, nullptr, &result));
  EXPECT_EQ(result.real, 5);
  g_ExtensionServices = saved;
}

}  // namespace
