// The whole runner on writer-built games of both runtimes: an instance's
// step reaches the matrix, GPU state and light builtins through the builtin
// table, and the older runtime's game finds only the matrix and flush rows.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "runner/core/foundation/array.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/rvalue_results.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/render/builtins_3d.h"
#include "runner/render/lights.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"

namespace {

using namespace test_support;

// What the step saw, by name.
std::map<std::string, std::vector<double>> g_seen;

// Finds the builtin's row by name and calls it with no self or other. A missing row yields {-999},
// which the older-runtime test checks for. A number result becomes one item and an array result
// its items as reals; any other kind gives an empty vector. The result and the arguments are freed
// afterwards.
std::vector<double> Call(const char* name, std::vector<RValue> args) {
  int32_t row = -1;
  if (!Code_Function_Find(name, &row)) return {-999};
  std::vector<RValue*> pointers;
  for (RValue& a : args) pointers.push_back(&a);
  RValue result;
  RValue_SetUndefined(&result);
  VM_CallBuiltin(nullptr, nullptr, result, int32_t(args.size()), row, pointers.data());
  std::vector<double> items;
  if (RValue_Kind(&result) == KIND_NUMBER) items.push_back(result.real);
  if (RValue_Kind(&result) == KIND_ARRAY && result.arr != nullptr) {
    for (int32_t i = 0; i < result.arr->GetLength(); ++i) {
      items.push_back(RValue_ToReal(result.arr->GetItem(i)));
    }
  }
  RValue_Free(&result);
  for (RValue& a : args) RValue_Free(&a);
  return items;
}

// Wraps m as a script array of reals, the form the matrix builtins take.
RValue Matrix(std::vector<double> m) {
  RValue v;
  RValue_SetUndefined(&v);
  RValue_SetRealArray(&v, int32_t(m.size()), m.data());
  return v;
}

// Runs as obj_lamp's step event: each builtin is called once in this order and its result stored
// in g_seen, then the game is ended so that Run returns.
RValue& OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<double> move = identity;
  // Makes a matrix that differs from identity only in element 12, so its product with identity
  // must come back unchanged.
  move[12] = 4;
  g_seen["matrix_multiply"] = Call("matrix_multiply", {Matrix(move), Matrix(identity)});
  g_seen["draw_flush"] = Call("draw_flush", {});
  Call("matrix_stack_push", {Matrix(move)});
  g_seen["matrix_stack_top"] = Call("matrix_stack_top", {});
  Call("gpu_set_blendmode", {Real(1)});
  g_seen["gpu_get_blendmode"] = Call("gpu_get_blendmode", {});
  // The state read while the blend mode is 1 is passed back to gpu_set_state after the mode is set
  // to 0; the later read expecting 1 shows that the state restored it.
  const std::vector<double> map = Call("gpu_get_state", {});
  Call("gpu_set_blendmode", {Real(0)});
  // The result is empty when it was neither a number nor an array.
  if (!map.empty()) Call("gpu_set_state", {Real(map[0])});
  g_seen["gpu_get_blendmode after the map"] = Call("gpu_get_blendmode", {});
  Call("draw_light_define_direction", {Real(1), Real(0), Real(3), Real(0), Real(0xFF)});
  g_seen["draw_light_get"] = Call("draw_light_get", {Real(1)});
  Call("draw_set_lighting", {Real(1)});
  g_seen["draw_get_lighting"] = Call("draw_get_lighting", {});
  Command_GameEnd();
  return result;
}

// The code name ties OnStep to obj_lamp's step event when the game links its code.
const std::array<CompiledCodeRow, 1> kRows = {
    CompiledCodeRow{"vsl_Object_obj_lamp_Step_0", OnStep, nullptr}};

class Runner3DTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    // g_seen is global, so each test starts with it empty.
    g_seen.clear();
    ResetLightsAndStack();
    // The frame runs only a step stage, which performs the step event of every instance.
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_STEP, [] { Event_PerformAll(EVENT_STEP, 0); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }
  void TearDown() override {
    ResetLightsAndStack();
    WholeRunnerTest::TearDown();
  }

  // Both last for the whole run, past a game's end.
  static void ResetLightsAndStack() {
    MatrixStack_Reset();
    ScriptLights_Reset();
    Light_Reset();
  }

  // Builds a 64 x 48 game with obj_lamp, which has a step event, and one room that places an
  // instance of it. runtime_generation selects which builtin rows the game can find.
  std::string WriteGame(int32_t runtime_generation) {
    datafile::DataFileWriter w;
    datafile::Header header = SmallHeader(64, 48);
    header.runtime_generation = runtime_generation;
    w.Gen8(header);
    w.Strg();
    w.Objt({ObjectOf("obj_lamp", {{EVENT_STEP, 0, 0}})});
    w.Room({SmallRoom("rm_lamp", 64, 48, {Placed(100001)})});
    return WriteGameFile("lamp.win", w.Finish());
  }

};

TEST_F(Runner3DTest, TheNewerRuntimesStepReachesTheMatrixStateAndLightRows) {
  // Run returns 0 once the step ends the game. The product of move and identity equals move, and
  // the pushed matrix is read back unchanged as the stack's top.
  ASSERT_EQ(Run(WriteGame(2)), 0);
  const std::vector<double> moved = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1};
  EXPECT_EQ(moved, g_seen["matrix_multiply"]);
  EXPECT_EQ(std::vector<double>{0}, g_seen["draw_flush"]);
  EXPECT_EQ(moved, g_seen["matrix_stack_top"]);
  EXPECT_EQ(std::vector<double>{1}, g_seen["gpu_get_blendmode"]);
  EXPECT_EQ(std::vector<double>{1}, g_seen["gpu_get_blendmode after the map"]);
  EXPECT_EQ((std::vector<double>{0, 0, 0, -1, 0, 1, 4278190335.0}), g_seen["draw_light_get"]);
  EXPECT_EQ(std::vector<double>{1}, g_seen["draw_get_lighting"]);
}

// On the older runtime the GPU state and light rows are missing, so Call returns its -999 marker
// for them, while matrix_multiply still answers all 16 items.
TEST_F(Runner3DTest, TheOlderRuntimeHasTheMatrixRowsButNoStateRows) {
  ASSERT_EQ(Run(WriteGame(1)), 0);
  EXPECT_EQ(16u, g_seen["matrix_multiply"].size());
  EXPECT_EQ(std::vector<double>{0}, g_seen["draw_flush"]);
  EXPECT_EQ(std::vector<double>{-999}, g_seen["gpu_get_blendmode"]);
  EXPECT_EQ(std::vector<double>{-999}, g_seen["draw_light_get"]);
}

}  // namespace
