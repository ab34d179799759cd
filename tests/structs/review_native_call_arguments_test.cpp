// A native function object called with fewer arguments than its "length"
// (through call, apply or a method value): the builtin reads the arguments
// its row declares and must find them, undefined, instead of reading past
// what the caller passed.
#include "runner/foundation/builtin_args.h"
#include "runner/structs/js_function.h"
#include "structs_test_support.h"

namespace {

using namespace structs_test;

class NativeCallArgumentsTest : public StructsTest {};

uint32_t g_second_kind = KIND_UNSET;

// Reads its two declared arguments whatever the count, as builtins do.
void ReadsTwo(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  g_second_kind = RValue_Kind(&args[1]);
  RValue_SetReal(&result, argc);
}

TEST_F(NativeCallArgumentsTest, ShortListsArePaddedToTheLength) {
  CScriptRef* function = JS_NewNativeFunction(ReadsTwo, 2, false);
  struct Case {
    const char* name;
    int32_t argc;
    bool null_array;
  } cases[] = {{"no array", 0, true}, {"one of two", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RValue first = Real(7);
    g_second_kind = KIND_UNSET;
    RValue result = Undefined();
    EXPECT_EQ(JS_CallFunction(nullptr, nullptr, &result, function, c.argc,
                              c.null_array ? nullptr : &first),
              0);
    EXPECT_EQ(g_second_kind, uint32_t(KIND_UNDEFINED));
    // The builtin still sees the count it was given.
    EXPECT_EQ(result.real, c.argc);
  }

  // Function.prototype.call without arguments passes no array at all.
  RValue result = Undefined();
  g_second_kind = KIND_UNSET;
  JS_Function_Call(result, JS_AsSelf(function), nullptr, 0, nullptr);
  EXPECT_EQ(g_second_kind, uint32_t(KIND_UNDEFINED));
}

}  // namespace
