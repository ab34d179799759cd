// The in-game menu in a 640 x 480 playing room: the manager's layout, its
// buttons' actions, closing and opening again, and the buttons' pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

class InGameMenuTest : public GameTest {
 protected:
  // Starts the playing room before each test; if the start fails, the test stops there and prints
  // the captured output text.
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"sprite_get_height"});
    ASSERT_TRUE(Start(ScreensWorld(kRoom_game, false))) << output.text;
  }
  void TearDown() override {
    // Clears any room change a test left queued, such as the 0 that a Reset click sets, before the
    // base teardown runs.
    PendingRoom = ROOM_CHANGE_NONE;
    GameTest::TearDown();
  }

  // Reads the instance's variable with that id and returns it as text. Number below reads the same
  // way but returns a real.
  std::string Own(CInstance* self, int32_t id) {
    ValueGuard v;
    vsl::Read(vsl::Obj(self), id, &v.value);
    return Text(v.value);
  }
  double Number(CInstance* self, int32_t id) {
    ValueGuard v;
    vsl::Read(vsl::Obj(self), id, &v.value);
    return RValue_ToReal(&v.value);
  }
  // The button labelled so, or null.
  CInstance* Button(const char* label) {
    // Scans the live buttons in order, so if two buttons share a label, the earlier one is
    // returned.
    for (CInstance* b : Live(kObject_ingame_menu_button)) {
      if (Own(b, kVar_label) == label) return b;
    }
    return nullptr;
  }
  void ExpectClosed() {
    // The menu counts as closed only when the buttons, the difficulty arrows and the manager
    // itself are all gone.
    EXPECT_TRUE(Live(kObject_ingame_menu_button).empty());
    EXPECT_TRUE(Live(kObject_difficulty).empty());
    EXPECT_TRUE(Live(kObject_ingame_menu_mgr).empty());
  }
};

TEST_F(InGameMenuTest, TheManagerLaysOutItsControlsAroundItself) {
  // Creating the manager by itself spawns the two arrows and two buttons, and the checks below
  // place them relative to the manager at (320, 160).
  CInstance* manager = Create(kObject_ingame_menu_mgr);
  ASSERT_NE(manager, nullptr);
  EXPECT_FLOAT_EQ(manager->x, 320);
  EXPECT_FLOAT_EQ(manager->y, 160);
  EXPECT_EQ(Own(manager, kVar_diff_temp), "norm");
  // r is the row step: 1.3 * 38 = 49.4. Reset therefore sits at 160 + 49.4 + 50 = 259.4 and Back
  // at 160 + 98.8 + 50 = 308.8.
  const double r = 1.3 * 38;
  const std::vector<CInstance*> arrows = Live(kObject_difficulty);
  ASSERT_EQ(arrows.size(), 2u);
  // The left arrow sits 44 to the left, mirrored by an xscale of -1, with is_add 0. The right
  // arrow sits 45 to the right with is_add 1.
  EXPECT_FLOAT_EQ(arrows[0]->x, 320 - 44);
  EXPECT_FLOAT_EQ(arrows[0]->y, 160 + 50);
  EXPECT_EQ(Number(arrows[0], kVar_is_add), 0);
  EXPECT_FLOAT_EQ(arrows[0]->image_xscale, -1);
  EXPECT_FLOAT_EQ(arrows[1]->x, 320 + 45);
  EXPECT_FLOAT_EQ(arrows[1]->y, 160 + 50);
  EXPECT_EQ(Number(arrows[1], kVar_is_add), 1);
  EXPECT_FLOAT_EQ(arrows[1]->image_xscale, 1);
  const std::vector<CInstance*> buttons = Live(kObject_ingame_menu_button);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(Own(buttons[0], kVar_label), "Reset");
  EXPECT_FLOAT_EQ(buttons[0]->x, 320);
  EXPECT_FLOAT_EQ(buttons[0]->y, float(160 + r + 50));
  EXPECT_FLOAT_EQ(buttons[0]->image_index, 8);
  EXPECT_EQ(Own(buttons[1], kVar_label), "Back");
  EXPECT_FLOAT_EQ(buttons[1]->x, 320);
  EXPECT_FLOAT_EQ(buttons[1]->y, float(160 + 2 * r + 50));
  EXPECT_FLOAT_EQ(buttons[1]->image_index, 14);
}

TEST_F(InGameMenuTest, ResetCommitsThePendingChoiceBackDropsIt) {
  // Each button is clicked after the pending choice is set to hard. Reset stores that choice and
  // queues room 0. Back keeps the stored norm and queues no room change. Each prints its own line.
  const struct {
    const char* label;
    std::string difficulty, line;
    int32_t pending;
  } kCases[] = {
      {"Reset", "hard", "cliked reset button", 0},
      {"Back", "norm", "cliked back button", ROOM_CHANGE_NONE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Each case starts with no pending room and empty output, because the previous case's click
    // changed both.
    PendingRoom = ROOM_CHANGE_NONE;
    output.text.clear();
    CInstance* manager = Create(kObject_ingame_menu_mgr);
    ASSERT_NE(manager, nullptr);
    SetText(manager, kVar_diff_temp, "hard");
    CInstance* button = Button(c.label);
    ASSERT_NE(button, nullptr);
    Run(vsl_Object_obj_ingame_menu_button_Mouse_7, button);
    EXPECT_EQ(Difficulty(), c.difficulty);
    EXPECT_EQ(output.text, c.line + "\n");
    EXPECT_EQ(PendingRoom, c.pending);
    ExpectClosed();
    // The click handler runs again on the destroyed button, and the difficulty must stay as the
    // first click left it.
    Run(vsl_Object_obj_ingame_menu_button_Mouse_7, button);  // already gone: nothing
    EXPECT_EQ(Difficulty(), c.difficulty);
    // Writes norm back into the global settings map's difficulty, so the next case again starts
    // from a stored norm.
    ValueGuard settings;
    vsl::Read(vsl::Global(), kVar_map, &settings.value);
    vsl::Text norm("norm");
    vsl::StructSet(JS_AsSelf(vsl::Global()), JS_AsSelf(vsl::Global()), settings.value, "difficulty", norm.value);
  }
}

TEST_F(InGameMenuTest, ClosingDropsTheChoiceAndOpeningAgainShowsTheStoredOne) {
  // The second round shows that the easy choice set and dropped in the first round was never
  // stored, because the new manager reads norm again.
  for (int32_t toggle = 0; toggle < 2; ++toggle) {
    CInstance* manager = Create(kObject_ingame_menu_mgr);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Own(manager, kVar_diff_temp), "norm");
    SetText(manager, kVar_diff_temp, "easy");
    // Destroying the manager closes the whole menu and drops the pending choice.
    VSL_instance_destroy(manager, manager, 0, nullptr);
    ExpectClosed();
    EXPECT_EQ(Difficulty(), "norm");
  }
}

TEST_F(InGameMenuTest, AButtonWithoutAManagerDestroysItself) {
  // A button created with no manager present is already gone when Create returns.
  Create(kObject_ingame_menu_button);
  EXPECT_TRUE(Live(kObject_ingame_menu_button).empty());
}

}  // namespace
}  // namespace game_test
