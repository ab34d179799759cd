// The difficulty arrows in the menu room and the playing room, a click on a
// bee, an arrow elsewhere, the highlight, and the in-game menu button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/vsl.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/instance_iterator.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

constexpr int32_t kLeftReleased = 7, kMouseEnter = 10, kMouseLeave = 11;
const Call kClick{"audio_play_sound", {5, 1, 0}};

struct StepCase {
  const char* from;
  bool up;
  const char* to;
};
// Both ends hold; a value outside the three stays as it is.
const StepCase kSteps[] = {
    {"easy", true, "norm"},  {"norm", true, "hard"},  {"hard", true, "hard"},
    {"easy", false, "easy"}, {"norm", false, "easy"}, {"hard", false, "norm"},
    {"Hard", true, "Hard"},  {"", false, ""},
};

// The start world with its audio and best-times file stood in.
class MenuControlRowsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"audio_group_load", "audio_group_is_loaded", "audio_group_set_gain",
              "audio_play_sound", "file_exists"});
  }
  bool Start(int32_t first_room) { return GameTest::Start(StartWorld(first_room)); }

  double Own(int32_t id, int32_t member) {
    ValueGuard v;
    vsl::Read(vsl::Obj(Instance(id)), member, &v.value);
    return RValue_ToReal(&v.value);
  }
  CInstance* Menu() { return Instance_FindFirst(nullptr, nullptr, kObject_ingame_menu_mgr); }
  std::string Pending(CInstance* menu) {
    ValueGuard v;
    vsl::Read(vsl::Obj(menu), kVar_diff_temp, &v.value);
    return RValue_Kind(&v.value) == KIND_STRING ? v.value.str->text : "<none>";
  }
  bool MenuOpen() { return VSL_instance_exists(nullptr, nullptr, kObject_ingame_menu_mgr) != 0; }
};

TEST_F(MenuControlRowsTest, MenuArrowsStepTheSettingsAndClick) {
  ASSERT_TRUE(Start(kRoom_menu)) << output.text;
  EXPECT_EQ(Own(kUpArrowId, kVar_is_add), 1);
  EXPECT_EQ(Own(kDownArrowId, kVar_is_add), 0);
  g_fakes.mouse_x = 300;
  g_fakes.mouse_y = 120;
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE(std::string(c.from) + (c.up ? " up" : " down"));
    SetDifficulty(c.from);
    Take("");
    Perform(c.up ? kUpArrowId : kDownArrowId, 6, kLeftReleased);
    EXPECT_EQ(Difficulty(), c.to);
    EXPECT_EQ(Take("audio_play_sound"), std::vector<Call>{kClick});
  }
}

TEST_F(MenuControlRowsTest, ThreeUpClicksFromEasy) {
  ASSERT_TRUE(Start(kRoom_menu)) << output.text;
  SetDifficulty("easy");
  std::vector<std::string> seen;
  for (int32_t i = 0; i < 3; ++i) {
    Perform(kUpArrowId, 6, kLeftReleased);
    seen.push_back(Difficulty());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"norm", "hard", "hard"}));
}

// In the playing room the arrows step the open in-game menu's pending
// choice and leave the settings alone.
TEST_F(MenuControlRowsTest, PlayRoomArrowsStepTheMenusChoice) {
  ASSERT_TRUE(Start(kRoom_game)) << output.text;
  SetDifficulty("norm");
  Perform(kConfigId, 6, kLeftReleased);
  CInstance* menu = Menu();
  ASSERT_NE(menu, nullptr);
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE(std::string(c.from) + (c.up ? " up" : " down"));
    vsl::Text from(c.from);
    vsl::Write(vsl::Obj(menu), kVar_diff_temp, from.value);
    vsl::Write(vsl::Obj(Instance(kPlayArrowId)), kVar_is_add, vsl::Real(c.up ? 1 : 0));
    Take("");
    Perform(kPlayArrowId, 6, kLeftReleased);
    EXPECT_EQ(Pending(menu), c.to);
    EXPECT_EQ(Difficulty(), "norm");
    EXPECT_EQ(Take("audio_play_sound"), std::vector<Call>{kClick});
  }
}

TEST_F(MenuControlRowsTest, PlayRoomArrowWithoutAMenuStillClicks) {
  ASSERT_TRUE(Start(kRoom_game)) << output.text;
  SetDifficulty("norm");
  Perform(kPlayArrowId, 6, kLeftReleased);
  EXPECT_EQ(Difficulty(), "norm");
  EXPECT_EQ(Take("audio_play_sound"), std::vector<Call>{kClick});
}

// A release where the arrow, moved to the pointer, would overlap a bee is
// the bee's: no change, no sound. Off the bee the arrow acts.
TEST_F(MenuControlRowsTest, AClickOnABeeIsIgnored) {
  ASSERT_TRUE(Start(kRoom_menu)) << output.text;
  CInstance* bee = Instance(kBeeId);
  ASSERT_NE(bee, nullptr);
  struct Case {
    double dx, dy;
    const char* after;
    size_t clicks;
  };
  const Case cases[] = {{0, 0, "norm", 0}, {10, -10, "norm", 0}, {40, 0, "hard", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    SetDifficulty("norm");
    g_fakes.mouse_x = bee->x + c.dx;
    g_fakes.mouse_y = bee->y + c.dy;
    Take("");
    Perform(kUpArrowId, 6, kLeftReleased);
    EXPECT_EQ(Difficulty(), c.after);
    EXPECT_EQ(Take("audio_play_sound").size(), c.clicks);
  }
}

TEST_F(MenuControlRowsTest, AnArrowInTheTransitionRoomIsSilent) {
  ASSERT_TRUE(Start(kRoom_trans)) << output.text;
  SetDifficulty("norm");
  for (double up : {0, 1}) {
    vsl::Write(vsl::Obj(Instance(kPauseArrowId)), kVar_is_add, vsl::Real(up));
    Take("");
    Perform(kPauseArrowId, 6, kLeftReleased);
    EXPECT_EQ(Difficulty(), "norm");
    EXPECT_TRUE(Take("audio_play_sound").empty());
  }
}

TEST_F(MenuControlRowsTest, TheHighlightFollowsThePointer) {
  ASSERT_TRUE(Start(kRoom_menu)) << output.text;
  Perform(kUpArrowId, 6, kMouseEnter);
  EXPECT_EQ(Instance(kUpArrowId)->image_index, 1.0f);
  Perform(kUpArrowId, 6, kMouseLeave);
  EXPECT_EQ(Instance(kUpArrowId)->image_index, 0.0f);
}

// Each release logs "menu" and flips the in-game menu; the button's frame
// follows at the end of the step.
TEST_F(MenuControlRowsTest, TheMenuButtonOpensAndClosesTheMenu) {
  ASSERT_TRUE(Start(kRoom_game)) << output.text;
  for (bool open : {true, false}) {
    SCOPED_TRACE(open ? "open" : "close");
    Perform(kConfigId, 6, kLeftReleased);
    EXPECT_EQ(MenuOpen(), open);
    EXPECT_EQ(Step(), -1);
    EXPECT_EQ(Instance(kConfigId)->image_index, open ? 1.0f : 0.0f);
  }
  const std::string log = output.text + debug_output.text;
  size_t lines = 0;
  for (size_t at = 0; (at = log.find("menu\n", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 2u) << log;
}

}  // namespace
}  // namespace game_test
