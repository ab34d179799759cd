// The general builtins where they meet instances: methods bound to an
// instance, instanceof of an instance, and the instance count of the
// room in the resource counts.
#include <gtest/gtest.h>

#include <string>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/builtins_math.h"
#include "runner/core/script/builtins_misc.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/script_table.h"
#include "runner/core/structs/js_globals.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/room.h"
#include "tests/core/script/script_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using test_support::CallRow;
using test_support::Real;

// Compiled body for the script row. It returns its result untouched.
RValue& ScriptFoo(CInstance*, CInstance*, RValue& result, int32_t, RValue**) { return result; }

// Fixture that sets bytecode format 17 with a code chunk, initialises the variables and registers
// only the math and debug builtins. TearDown frees scripts, instances and the room, then resets
// the prototype, header flags and builtin variables, so no test sees another test's state.
class InstanceBuiltinsTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_GameHeaderFlags.bytecode_format = 17;
    g_GameHeaderFlags.has_code_chunk = true;
    Code_Variable_Init(0, 0);
    Code_Function_Free();
    Function_Math_Register();
    Function_Debug_Register();
  }
  void TearDown() override {
    // The function table is freed first, before the scripts and instances are released.
    Code_Function_Free();
    script_test::FreeScriptsQuietly();
    test_support::FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    g_GameHeaderFlags = GameHeaderFlags{};
    Variable_BuiltIn_Clear();
    CollectedTest::TearDown();
  }
  // Creates an instance with the given id and inserts it into the instance table, where a lookup
  // by id can find it.
  static CInstance* Registered(int32_t id) {
    auto* instance = new CInstance(0, 0, id, -1, false);
    InstanceTable_Insert(instance);
    return instance;
  }
};

TEST_F(InstanceBuiltinsTest, MethodsBindInstancesByIdAndGiveTheIdBack) {
  script_test::ImageBuilder b;
  // One script named vsl_Script_foo. Its compiled entry is pointed at a row whose function is
  // ScriptFoo, so method has a script to bind.
  uint32_t chunk = b.ScriptChunk({{"vsl_Script_foo", 0}});
  CompiledCodeRow row = {"vsl_Script_foo", ScriptFoo, nullptr};
  script_test::ExactImage image(b);
  ASSERT_TRUE(Script_Load(image.Image(), chunk, 8));
  // The entry is set after loading, on the first script of the table.
  Script_Get(0)->compiled_entry = &row;

  CInstance* instance = Registered(100007);
  // method(100007, 100000) binds the registered instance by its id, and the result is an object.
  RValue method = CallRow("method", {Real(100007), Real(100000)});
  ASSERT_EQ(RValue_Kind(&method), KIND_OBJECT);
  RValue copy;
  RValue_CopyConstruct(&copy, &method);
  // method_get_self gives back the bound instance as its id, a number, not as an object.
  RValue self = CallRow("method_get_self", {copy});
  EXPECT_EQ(RValue_Kind(&self), KIND_NUMBER);
  EXPECT_EQ(self.real, 100007);

  // instanceof, given the instance's self object, names it "instance".
  RValue kind = CallRow("instanceof", {test_support::ObjectValue(JS_SelfObject(instance))});
  EXPECT_EQ(test_support::TextOf(kind), "instance");
  RValue_Free(&kind);
  // An id with no registered instance raises this message instead of making a method.
  EXPECT_EQ(test_support::RaisedMessage([] { CallRow("method", {Real(100008), Real(100000)}); }),
            "Unable to find instance for id 100008");
}

TEST_F(InstanceBuiltinsTest, ResourceCountsNameTheInstancesOfTheRoom) {
  CRoom room;
  // Only the count of the active list is set. The ResourceCounts report takes its instance line
  // from the current room's active count.
  room.active.count = 3;
  g_CurrentRoom = &room;
  test_support::RecordingConsole debug_output(DebugOutputConsole);
  // The debug event writes the counts to the debug console. The instance line sits between the MP
  // Grids and Sprites lines.
  CallRow("debug_event", {test_support::String("ResourceCounts")});
  EXPECT_NE(debug_output.text.find("MP Grids: 0\nInstances: 3\nSprites: 0\n"), std::string::npos)
      << debug_output.text;
}

}  // namespace
