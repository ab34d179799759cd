// The end-of-game screen in a playing room: the outcome sound four steps
// after it appears and the restart five steps after the last release,
// stepped through the runner's alarm stage.
#include <gtest/gtest.h>

#include <vector>

#include "runner/world/instances/event_stages.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance_commands.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

class EndgameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"audio_play_sound"});
    ASSERT_TRUE(Start(ScreensWorld(kRoom_game, false))) << output.text;
    PendingRoom = ROOM_CHANGE_NONE;
  }
  void TearDown() override {
    PendingRoom = ROOM_CHANGE_NONE;
    GameTest::TearDown();
  }

  // The screen as the playing object leaves it: created, then its flags set.
  CInstance* Screen(double victory, double high_score) {
    CInstance* screen = Create(kObject_endgame);
    if (screen == nullptr) return nullptr;
    vsl::Write(vsl::Obj(screen), kVar_victory, vsl::Real(victory));
    vsl::Write(vsl::Obj(screen), kVar_high_score, vsl::Real(high_score));
    return screen;
  }

  struct Seen {
    int32_t sound_step = 0, sound = -1, restart_step = 0;
  };
  // Steps the alarms; the releases come after the alarm stage of their steps.
  Seen Steps(CInstance* screen, const std::vector<int32_t>& releases,
             const std::vector<CompiledScriptFunction>& kinds, int32_t steps) {
    Seen seen;
    for (int32_t step = 1; step <= steps; ++step) {
      Run_AlarmEvents();
      if (!Sounds().empty() && seen.sound_step == 0) {
        seen.sound_step = step;
        seen.sound = Sounds()[0];
      }
      if (PendingRoom != ROOM_CHANGE_NONE && seen.restart_step == 0) {
        EXPECT_EQ(PendingRoom, 0);  // the playing room again
        seen.restart_step = step;
      }
      for (size_t k = 0; k < releases.size(); ++k) {
        if (releases[k] == step) Run(kinds[k % kinds.size()], screen);
      }
    }
    EXPECT_LE(Sounds().size(), 1u);
    return seen;
  }
};

TEST_F(EndgameTest, TheOutcomeSoundPlaysFourStepsAfterTheScreenAppears) {
  const struct {
    double victory, high_score;
    int32_t sound;
  } kCases[] = {{0, 0, 2}, {1, 0, 6}, {1, 1, 0}, {0, 1, 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.victory << ", " << c.high_score);
    g_fakes.calls.clear();
    CInstance* screen = Screen(c.victory, c.high_score);
    ASSERT_NE(screen, nullptr);
    const Seen seen = Steps(screen, {}, {}, 8);
    EXPECT_EQ(seen.sound_step, 4);
    EXPECT_EQ(seen.sound, c.sound);
    EXPECT_EQ(seen.restart_step, 0);  // nothing released: the screen stays
    VSL_instance_destroy(screen, screen, 0, nullptr);
  }
}

TEST_F(EndgameTest, TheRoomRestartsFiveStepsAfterTheLastRelease) {
  const std::vector<CompiledScriptFunction> kKinds = {
      vsl_Object_obj_endgame_Mouse_56, vsl_Object_obj_endgame_Mouse_57,
      vsl_Object_obj_endgame_Mouse_58, vsl_Object_obj_endgame_KeyRelease_1};
  const struct {
    std::vector<int32_t> releases;
    int32_t restart_step;
  } kCases[] = {
      {{6}, 11},
      {{2}, 7},           // before the sound, which still comes at step 4
      {{6, 8, 12}, 17},   // each release puts the restart off
      {{1, 2, 3, 4}, 9},  // every kind of release
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "first release at " << c.releases[0]);
    g_fakes.calls.clear();
    PendingRoom = ROOM_CHANGE_NONE;
    CInstance* screen = Screen(0, 0);
    ASSERT_NE(screen, nullptr);
    const Seen seen = Steps(screen, c.releases, kKinds, 20);
    EXPECT_EQ(seen.sound_step, 4);
    EXPECT_EQ(seen.restart_step, c.restart_step);
    VSL_instance_destroy(screen, screen, 0, nullptr);
  }
}

}  // namespace
}  // namespace game_test
