// The whole runner on a writer-built game with a physics room: a ball of
// the room's objects falls under the world's gravity, stepped by the frame
// step's motion slot, until its contact with the floor raises its
// collision event, which ends the game.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/physics/physics_contacts.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace {

using namespace test_support;

int32_t g_steps = 0;
int32_t g_hits = 0;
int32_t g_hit_step = -1;
float g_hit_y = 0.0f;
int32_t g_hit_points = 0;
int32_t g_other_object = -1;

enum Row : int32_t { kCollision, kStep, kRowCount };

RValue& OnCollision(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
  if (g_hits++ == 0) {
    g_hit_step = g_steps;
    g_hit_y = self->y;
    g_hit_points = PhysicsContact_GetPointCount(self);
    g_other_object = other->object_index;
    Command_GameEnd();
  }
  return result;
}

// A bound on the run should the ball never land.
RValue& OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  if (++g_steps == 300) Command_GameEnd();
  return result;
}

const std::array<CompiledCodeRow, kRowCount> kRows = {
    CompiledCodeRow{"vsl_Object_obj_ball_Collision_1", OnCollision, nullptr},
    CompiledCodeRow{"vsl_Object_obj_ball_Step_0", OnStep, nullptr}};

class RunnerPhysicsTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_steps = g_hits = 0;
    g_hit_step = g_other_object = -1;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_STEP, [] { Event_PerformAll(EVENT_STEP, 0); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
  }

  // A ball (circle of radius 8 pixels) at (80, 20) over a static floor
  // whose top is at y 100; one metre is ten pixels, gravity 10.
  std::string WriteGame() {
    datafile::PackerImage dot{8, 8, std::vector<uint8_t>(8 * 8 * 4, 0xFF)};
    datafile::DataFileWriter w;
    w.Gen8(SmallHeader(160, 120, 100002));
    const std::vector<datafile::Label> entries = WritePage(w, {dot});
    datafile::WriteSprt(w, {BoxSprite("spr_dot", 8, entries[0])});
    datafile::Object ball = PhysicsObject("obj_ball", 0, 0, {{0, 0}, {8, 0}}, 1.0f);
    ball.events[EVENT_COLLISION].push_back({1, kCollision});
    ball.events[EVENT_STEP].push_back({0, kStep});
    datafile::Object floor =
        PhysicsObject("obj_floor", 0, 1, {{-80, -10}, {80, -10}, {80, 10}, {-80, 10}}, 0.0f);
    w.Objt({ball, floor});
    datafile::RoomRecord room;
    room.name = "rm_fall";
    room.width = 160;
    room.height = 120;
    room.physics = true;
    room.gravity_y = 10.0f;
    room.pixels_to_metres = 0.1f;
    room.instances = {Placed(100001, 0, 80, 20), Placed(100002, 1, 80, 110)};
    w.Room({room});
    return WriteGameFile("physics.win", w.Finish());
  }
};

// From 20 to resting at 92 is 7.2 metres: about 1.2 s under gravity 10, so
// the ball lands within the first hundred frames, on the floor.
TEST_F(RunnerPhysicsTest, ABallFallsOntoTheFloorAndCollides) {
  const std::string game = WriteGame();
  ASSERT_EQ(Run(game), 0);
  ASSERT_EQ(g_hits, 1) << "the game ended at the first collision";
  EXPECT_EQ(g_other_object, 1);
  EXPECT_GT(g_hit_step, 30);
  EXPECT_LT(g_hit_step, 100);
  EXPECT_NEAR(g_hit_y, 92.0f, 2.0f);
  EXPECT_GE(g_hit_points, 1);
}

}  // namespace
