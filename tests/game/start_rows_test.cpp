// The start-up object and the pause between rooms: the settings struct, the
// groups asked about step by step, the way on when a group cannot load,
// a second start, and the pause's fifth step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/world/rooms/room_lifecycle.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

using Groups = std::vector<double>;

// The start world with its audio and best-times file stood in.
class StartRowsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"audio_group_load", "audio_group_is_loaded", "audio_group_set_gain",
              "audio_play_sound", "file_exists"});
  }
  bool Start(int32_t first_room) { return GameTest::Start(StartWorld(first_room)); }

  // The groups audio_group_is_loaded was asked about since the last call.
  Groups Asked() {
    Groups groups;
    for (const Call& call : Take("audio_group_is_loaded")) groups.push_back(call.args[0]);
    return groups;
  }
  int32_t Refusals() {
    int32_t n = 0;
    for (size_t at = 0; (at = output.text.find("did not load", at)) != std::string::npos; ++at) ++n;
    return n;
  }
};

TEST_F(StartRowsTest, CreateMakesTheSettingsAndLoadsBothGroups) {
  g_fakes.loaded[1] = g_fakes.loaded[2] = false;
  ASSERT_TRUE(Start(kRoom_init)) << output.text;
  EXPECT_EQ(Difficulty(), "norm");
  std::vector<double> loads;
  for (const Call& call : Take("audio_group_load")) loads.push_back(call.args[0]);
  EXPECT_EQ(loads, (std::vector<double>{1, 2}));
  EXPECT_EQ(Refusals(), 0) << output.text;
}

// Group 2 is asked about only once group 1 is loaded; the first step that
// finds both loaded asks for room 1.
TEST_F(StartRowsTest, GroupsAreAskedInTurnUntilBothAreLoaded) {
  struct Case {
    const char* name;
    bool loaded1, loaded2;
    Groups asked_per_step;
    int32_t room;
  };
  const Case cases[] = {
      {"both loaded", true, true, {1, 2}, kRoom_menu},
      {"group 2 not", true, false, {1, 2}, -1},
      {"group 1 not", false, true, {1}, -1},
      {"neither", false, false, {1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_fakes.loaded[1] = c.loaded1;
    g_fakes.loaded[2] = c.loaded2;
    ASSERT_TRUE(Start(kRoom_init)) << output.text;
    Asked();
    const int32_t steps = c.room < 0 ? 3 : 1;
    for (int32_t i = 0; i < steps; ++i) {
      EXPECT_EQ(Step(), c.room) << "step " << i + 1;
      EXPECT_EQ(Asked(), c.asked_per_step) << "step " << i + 1;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(StartRowsTest, AGroupLoadedLaterLetsTheNextStepGoOn) {
  g_fakes.loaded[2] = false;
  ASSERT_TRUE(Start(kRoom_init)) << output.text;
  EXPECT_EQ(Step(), -1);
  g_fakes.loaded[2] = true;
  EXPECT_EQ(Step(), kRoom_menu);
  EXPECT_EQ(Room(), kRoom_menu);
}

// A group whose load is refused never becomes loaded: the start goes on
// without it, one line for each such group, and never asks about it.
TEST_F(StartRowsTest, ARefusedGroupIsNotWaitedFor) {
  struct Case {
    const char* name;
    bool no_audio;
    bool accepted1, accepted2;
    Groups asked;
    int32_t refusals;
  };
  const Case cases[] = {
      {"no audiogroup2.dat", false, true, false, {1}, 1},
      {"no audiogroup1.dat", false, false, true, {2}, 1},
      {"audio off in the options", false, false, false, {}, 2},
      {"-noaudio", true, true, true, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output.text.clear();
    g_fakes.no_audio = c.no_audio;
    g_fakes.load_accepted[1] = c.accepted1;
    g_fakes.load_accepted[2] = c.accepted2;
    g_fakes.loaded[1] = c.accepted1 && !c.no_audio;
    g_fakes.loaded[2] = c.accepted2 && !c.no_audio;
    ASSERT_TRUE(Start(kRoom_init)) << output.text;
    EXPECT_EQ(Refusals(), c.refusals) << output.text;
    // Creation asks once about each refused group: it may be loaded already.
    Asked();
    EXPECT_EQ(Step(), kRoom_menu);
    EXPECT_EQ(Asked(), c.asked);
    TearDown();
    SetUp();
  }
}

// Entering the start-up room again: the settings start afresh; groups that
// are loaded or still loading refuse a second load without being given up.
TEST_F(StartRowsTest, ASecondStartWaitsOnlyForGroupsStillLoading) {
  ASSERT_TRUE(Start(kRoom_init)) << output.text;
  ASSERT_EQ(Step(), kRoom_menu);
  SetDifficulty("hard");
  g_fakes.load_accepted[1] = g_fakes.load_accepted[2] = false;
  g_fakes.loaded[2] = false;
  Take("");
  SwitchRoom(kRoom_init);
  EXPECT_EQ(Difficulty(), "norm");
  EXPECT_EQ(Take("audio_group_load").size(), 2u);
  EXPECT_EQ(Refusals(), 0) << output.text;
  EXPECT_EQ(Step(), -1);
  g_fakes.loaded[2] = true;
  EXPECT_EQ(Step(), kRoom_menu);
}

TEST_F(StartRowsTest, ThePauseGoesToTheMenuInItsFifthStep) {
  ASSERT_TRUE(Start(kRoom_trans)) << output.text;
  for (int32_t step = 1; step <= 4; ++step) EXPECT_EQ(Step(), -1) << "step " << step;
  EXPECT_EQ(Step(), kRoom_menu);
  EXPECT_EQ(Room(), kRoom_menu);
}

}  // namespace
}  // namespace game_test
