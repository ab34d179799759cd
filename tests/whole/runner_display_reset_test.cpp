// The whole runner on a game that asks for a display reset, or whose device
// is lost at a present: the reset the next tick performs, like the device
// made again, frees every surface, so the script sees its surface gone,
// and the frame pass makes the application surface again.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/gpu/recording/gpu_fault_device.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/views/screen/surface.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/render/render_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"

namespace {

using namespace test_support;

int32_t g_frame = 0;
double g_surface = -1;
// Set: frame 2 loses the device at its present instead of asking for a
// reset.
GpuFaultDevice* g_fault = nullptr;
// Per frame from the first: surface_exists of the script's surface and of
// the application surface, at Begin Step.
std::vector<double> g_script_surface;
std::vector<double> g_app_surface;

enum Row : int32_t { kCreate, kBeginStep, kRowCount };

RValue& OnCreate(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  g_surface = CallReal("surface_create", {R(8), R(8)});
  return result;
}

// Frame 2 asks for the reset; frame 4 ends the game.
RValue& OnBeginStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_frame;
  g_script_surface.push_back(CallReal("surface_exists", {R(g_surface)}));
  g_app_surface.push_back(CallReal("surface_exists", {R(g_ApplicationSurface)}));
  if (g_frame == 2 && g_fault != nullptr) {
    g_fault->InjectFailure("Present", GPU_ERROR_DEVICE_REMOVED, 0);
  } else if (g_frame == 2) {
    RValue reset = CallRow("display_reset", {R(0), R(0)});
    RValue_Free(&reset);
  }
  if (g_frame == 4) Command_GameEnd();
  return result;
}

const std::array<CompiledCodeRow, kRowCount> kRows = {
    CompiledCodeRow{"vsl_Object_obj_reset_Create_0", OnCreate, nullptr},
    CompiledCodeRow{"vsl_Object_obj_reset_Step_1", OnBeginStep, nullptr}};

class RunnerDisplayResetTest : public WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_frame = 0;
    g_surface = -1;
    g_script_surface.clear();
    g_app_surface.clear();
    g_fault = nullptr;
    LinkRecord_SetLinkFunction(LinkRows<kRows>);
  }
  void TearDown() override {
    GR_D3D_SetDeviceFactory(nullptr);
    render_test::Wrapper() = nullptr;
    g_fault = nullptr;
    WholeRunnerTest::TearDown();
  }

  // Every device the runner makes is headless; the first can be made to
  // fail.
  static void FaultyDevices() {
    render_test::Wrapper() = [](IGpuDevice* inner) -> IGpuDevice* {
      auto* device = new GpuFaultDevice(inner);
      if (g_fault == nullptr) g_fault = device;
      return device;
    };
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
  }

  std::string WriteGame() {
    datafile::DataFileWriter w;
    w.Gen8(SmallHeader(32, 32));
    w.Strg();
    w.Objt({ObjectOf("obj_reset", {{EVENT_CREATE, 0, kCreate}, {EVENT_STEP, 1, kBeginStep}})});
    w.Room({SmallRoom("rm_reset", 32, 32, {Placed(100001)})});
    return WriteGameFile("reset.win", w.Finish());
  }
};

TEST_F(RunnerDisplayResetTest, TheResetFreesEverySurface) {
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_GE(g_surface, 0);
  EXPECT_EQ(g_script_surface, (std::vector<double>{1, 1, 0, 0}));
  // Made by the first draw pass, freed with the others by the reset and
  // made again by the draw pass of the frame that saw it gone.
  EXPECT_EQ(g_app_surface, (std::vector<double>{0, 1, 0, 1}));
}

TEST_F(RunnerDisplayResetTest, ADeviceMadeAgainFreesEverySurface) {
  FaultyDevices();
  ASSERT_EQ(Run(WriteGame()), 0);
  ASSERT_NE(g_fault, nullptr);
  EXPECT_GE(g_surface, 0);
  EXPECT_EQ(g_script_surface, (std::vector<double>{1, 1, 0, 0}));
  EXPECT_EQ(g_app_surface, (std::vector<double>{0, 1, 0, 1}));
}

}  // namespace
