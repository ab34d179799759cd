// The builtin groups registered at start-up reach the families of the
// layers below the world.
#include "runner/app/builtin_registration.h"

#include <gtest/gtest.h>

#include "runner/script/code_function.h"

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

}  // namespace
