#include "runner/services/extension.h"

#include <gtest/gtest.h>

#include <string>

#include "runner/foundation/rvalue.h"
#include "runner/script/code_function.h"

namespace {

// The extension table lives for the process: ids are read back, not
// assumed, and each run of the test adds a name of its own.
TEST(Extension, InstalledTableAnswersTheBuiltinTablesNamesAndCalls) {
  static int32_t run = 0;
  const std::string name = "ext_installed_probe_" + std::to_string(++run);
  const ExtensionServices saved = g_ExtensionServices;
  // Either step can change what a name finds: answers kept by epoch go.
  const uint32_t before_add = Code_Function_NamesEpoch();
  const int32_t id = Extension_AddFunction(name.c_str());
  ASSERT_GE(id, 0);
  EXPECT_NE(Code_Function_NamesEpoch(), before_add);

  int32_t index = -1;
  EXPECT_FALSE(Code_Function_Find(name.c_str(), &index));

  const uint32_t before_install = Code_Function_NamesEpoch();
  Extension_InstallServices();
  EXPECT_NE(Code_Function_NamesEpoch(), before_install);
  ASSERT_TRUE(Code_Function_Find(name.c_str(), &index));
  EXPECT_EQ(index, FUNCTION_INDEX_EXTENSION_BASE + id);
  // Names are all the table has: no entry point is bound, so nothing runs.
  RValue result;
  RValue_SetReal(&result, 5);
  EXPECT_FALSE(g_ExtensionServices.call(id, 0, nullptr, &result));
  EXPECT_EQ(result.real, 5);
  g_ExtensionServices = saved;
}

}  // namespace
