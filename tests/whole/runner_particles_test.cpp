// Particles in the whole runner: a game of two rooms whose logger calls the
// particle builtins through the started runner's builtin table. The frame
// step's particle stage ages the particles, the room change carries a
// persistent system to the next room's layer of the same name (case
// ignored) and destroys the one that was not persistent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/data/link_record.h"
#include "runner/particles/particle_system.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/whole_runner_test.h"
#include "tests/world/rooms/room_game_fixture.h"

namespace {

using namespace room_game;
using test_support::CallReal;

RValue R(double x) {
  RValue v;
  RValue_SetReal(&v, x);
  return v;
}
RValue S(const char* text) {
  RValue v;
  RValue_InitString(&v, text);
  return v;
}
void Call(const char* name, std::initializer_list<RValue> values) {
  RValue result = test_support::CallRow(name, values);
  RValue_Free(&result);
}

struct Seen {
  double kept = -1, transient = -1, type = -1;
  int32_t first_frames = 0, second_frames = 0;
  int32_t age_at_change = -1, age_in_second = -1;
  double count_in_second = -1;
  bool transient_exists_after = true;
  bool on_named_layer = false;
  double effect_particles = -1;
} g_seen;

void OnBeginStep(CInstance* self) {
  Seen& s = g_seen;
  if (self->id == kFirstLogger && ++s.first_frames == 1) {
    s.kept = CallReal("part_system_create_layer", {S("FX"), R(1)});
    s.transient = CallReal("part_system_create_layer", {S("fx")});
    s.type = CallReal("part_type_create");
    Call("part_type_life", {R(s.type), R(1000), R(1000)});
    Call("part_particles_create", {R(s.kept), R(5), R(5), R(s.type), R(3)});
  } else if (self->id == kFirstLogger && s.first_frames == 3) {
    if (ParticleSystem_ParticleCount(int32_t(s.kept)) > 0) {
      s.age_at_change = ParticleSystem_Get(int32_t(s.kept))->particles[0]->age;
    }
    Command_RoomGoto(kSecond, 0);
  }
  if (self->id == kSecondLogger && ++s.second_frames == 2) {
    if (ParticleSystem_ParticleCount(int32_t(s.kept)) > 0) {
      s.age_in_second = ParticleSystem_Get(int32_t(s.kept))->particles[0]->age;
    }
    s.count_in_second = CallReal("part_particles_count", {R(s.kept)});
    s.transient_exists_after = CallReal("part_system_exists", {R(s.transient)}) != 0;
    const CLayer* fx = LayerManager_GetLayerByName(g_CurrentRoom, "fx");
    s.on_named_layer =
        fx != nullptr && CallReal("part_system_get_layer", {R(s.kept)}) == double(fx->id);
    Call("effect_create_above", {R(0), R(20), R(20), R(1), R(0xFFFFFF)});
    // The effects' two systems take the free slot 1 and a new slot 2.
    s.effect_particles = CallReal("part_particles_count", {R(0)}) +
                         CallReal("part_particles_count", {R(1)}) +
                         CallReal("part_particles_count", {R(2)});
    Command_GameEnd();
  }
}

class RunnerParticlesTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    g_calls.clear();
    for (auto& hook : g_hooks) hook = nullptr;
    g_hooks[kBeginStep] = OnBeginStep;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(Link);
  }

  std::string WriteGame() {
    std::vector<std::optional<datafile::RoomRecord>> rooms = Rooms();
    datafile::RoomLayerRecord fx;
    fx.name = "FX";
    fx.id = 1;
    fx.depth = 10;
    rooms[0]->version = 2;
    rooms[1]->version = 2;
    rooms[0]->layers = {fx};
    fx.name = "fx";
    fx.id = 2;
    fx.depth = 20;
    rooms[1]->layers = {fx};
    return WriteGameFile("particles.win", Image(rooms));
  }
};

}  // namespace

TEST_F(RunnerParticlesTest, SystemsUpdateEachFrameAndFollowTheirLayerIntoTheNextRoom) {
  const std::string game = WriteGame();
  ASSERT_EQ(Run(game), 0);
  const Seen& s = g_seen;
  EXPECT_EQ(s.kept, 0.0);
  EXPECT_EQ(s.transient, 1.0);
  // Made in the first frame's Begin Step, updated by that frame and the
  // next one before the third frame's Begin Step.
  EXPECT_EQ(s.age_at_change, 2);
  // The change ends the third frame after Begin Step; the second room's
  // first frame updates once before its second Begin Step.
  EXPECT_EQ(s.age_in_second, 3);
  EXPECT_EQ(s.count_in_second, 3.0);
  EXPECT_FALSE(s.transient_exists_after);
  EXPECT_TRUE(s.on_named_layer);
  // The effect's 21 particles in the above system; the kept system's 3.
  EXPECT_EQ(s.effect_particles, 24.0);
}
