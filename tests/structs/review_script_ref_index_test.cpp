// @@script_ref@@ with a number no script id can be: nothing is made, and
// the number is never taken apart by an arithmetic that overflows.
#include <climits>

#include "language_test_support.h"
#include "runner/structs/js_builtins.h"

namespace {

using namespace language_test;

class ScriptRefIndexTest : public LanguageTest {};

TEST_F(ScriptRefIndexTest, NumbersThatNameNoScriptGiveNothing) {
  for (int32_t id : {INT32_MIN, -1, 0, 99999, 100000, INT32_MAX}) {
    SCOPED_TRACE(id);
    RValue argument = Int32(id);
    RValue result = Undefined();
    F_JS_ScriptRef(result, nullptr, nullptr, 1, &argument);
    EXPECT_EQ(RValue_Kind(&result), uint32_t(KIND_UNDEFINED));
  }
}

}  // namespace
