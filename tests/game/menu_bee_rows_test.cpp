// The menu bee: its flight along path 0, a press that stops it and starts
// the hit animation from its first frame, repeated presses, and which
// animation ends remove it.
#include <gtest/gtest.h>

#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

constexpr int32_t kLeftPressed = 4;

// The start world with its audio and best-times file stood in.
class MenuBeeRowsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"audio_group_load", "audio_group_is_loaded", "audio_group_set_gain",
              "audio_play_sound", "file_exists"});
  }
  bool Start(int32_t first_room) { return GameTest::Start(StartWorld(first_room)); }

  bool BeeLives() { return VSL_instance_exists(nullptr, nullptr, kBeeId) != 0; }
  CInstance* Bee() { return Instance(kBeeId); }
  void AnimationEnds() { Perform(kBeeId, 7, 7); }
};

TEST_F(MenuBeeRowsTest, AnUntouchedBeeFliesItsPathThroughItsAnimationEnds) {
  ASSERT_TRUE(Start(kRoom_menu)) << output.text;
  EXPECT_EQ(Bee()->x, kPathStartX);
  EXPECT_EQ(Bee()->y, kPathStartY);
  for (int32_t lap = 0; lap < 3; ++lap) {
    for (int32_t step = 0; step < kMaskFlightFrames; ++step) Step();
    AnimationEnds();
    ASSERT_TRUE(BeeLives()) << "lap " << lap;
  }
  EXPECT_EQ(Bee()->sprite_index, kSprite_bee_flying);
  EXPECT_NE(Bee()->x, kPathStartX);
}

// Pressed on a later flight frame, the hit animation still starts at 0; the
// bee stays put and is gone at the end of the hit animation.
TEST_F(MenuBeeRowsTest, APressStopsTheBeeAndItsAnimationEndRemovesIt) {
  ASSERT_TRUE(Start(kRoom_menu)) << output.text;
  // The fixture's sprites play 30 frames a second at 60 steps a second.
  for (int32_t step = 0; step < 4; ++step) Step();
  ASSERT_EQ(Bee()->image_index, 2.0f);
  Perform(kBeeId, 6, kLeftPressed);
  EXPECT_EQ(Bee()->sprite_index, kSprite_bee_hit);
  EXPECT_EQ(Bee()->image_index, 0.0f);
  const float x = Bee()->x, y = Bee()->y;
  for (int32_t step = 1; step < kMaskHitFrames; ++step) Step();
  EXPECT_EQ(Bee()->x, x);
  EXPECT_EQ(Bee()->y, y);
  ASSERT_TRUE(BeeLives());
  AnimationEnds();
  EXPECT_FALSE(BeeLives());
}

TEST_F(MenuBeeRowsTest, ASecondPressRestartsTheHitAnimation) {
  ASSERT_TRUE(Start(kRoom_menu)) << output.text;
  Perform(kBeeId, 6, kLeftPressed);
  // The fixture's sprites play 30 frames a second at 60 steps a second.
  for (int32_t step = 0; step < 4; ++step) Step();
  ASSERT_EQ(Bee()->image_index, 2.0f);
  Perform(kBeeId, 6, kLeftPressed);
  EXPECT_EQ(Bee()->sprite_index, kSprite_bee_hit);
  EXPECT_EQ(Bee()->image_index, 0.0f);
  AnimationEnds();
  EXPECT_FALSE(BeeLives());
}

}  // namespace
}  // namespace game_test
