// The sound switch: the frame and both groups' gains from the flag at each
// begin step, and the click that flips the flag.
#include <gtest/gtest.h>

#include <vector>

#include "game/vsl.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/world/instances/instance.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

// The start world with its audio and best-times file stood in.
class MuteRowsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"audio_group_load", "audio_group_is_loaded", "audio_group_set_gain",
              "audio_play_sound", "file_exists"});
  }
  bool Start(int32_t first_room) { return GameTest::Start(StartWorld(first_room)); }

  void SetMute(double value) { vsl::Write(vsl::Global(), kVar_mute, vsl::Real(value)); }
  double Mute() {
    ValueGuard v;
    vsl::Read(vsl::Global(), kVar_mute, &v.value);
    return RValue_ToReal(&v.value);
  }
  static std::vector<Call> Gains(double gain) {
    return {{"audio_group_set_gain", {1, gain, 0}}, {"audio_group_set_gain", {2, gain, 0}}};
  }
};

// A number above 0.5 is true.
TEST_F(MuteRowsTest, EachBeginStepShowsTheFlagAndSetsBothGains) {
  ASSERT_TRUE(Start(kRoom_menu)) << output.text;
  const struct {
    double mute;
    float frame;
    double gain;
  } cases[] = {{0, 0, 1}, {1, 1, 0}, {0.4, 0, 1}, {0.6, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mute);
    SetMute(c.mute);
    Take("");
    EXPECT_EQ(Step(), -1);
    EXPECT_EQ(Instance(kMenuMuteId)->image_index, c.frame);
    EXPECT_EQ(Take("audio_group_set_gain"), Gains(c.gain));
  }
}

// The click's sound starts under the old gains; the next begin step
// applies the new flag.
TEST_F(MuteRowsTest, AClickFlipsTheFlagAndClicks) {
  ASSERT_TRUE(Start(kRoom_menu)) << output.text;
  EXPECT_EQ(Mute(), 0);
  for (double expected : {1.0, 0.0}) {
    SCOPED_TRACE(expected);
    Take("");
    Perform(kMenuMuteId, 6, 7);
    EXPECT_EQ(Mute(), expected);
    EXPECT_EQ(g_fakes.calls, (std::vector<Call>{{"audio_play_sound", {5, 1, 0}}}));
    Take("");
    Step();
    EXPECT_EQ(Instance(kMenuMuteId)->image_index, float(expected));
    EXPECT_EQ(Take("audio_group_set_gain"), Gains(1 - expected));
  }
}

}  // namespace
}  // namespace game_test
