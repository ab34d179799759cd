// The main menu's hover test and releases in the menu room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/core/foundation/value_compare.h"
#include "runner/core/script/builtins_array.h"
#include "runner/world/instances/frame_state.h"
#include "runner/world/instances/geometry.h"
#include "runner/world/instances/instance_table.h"
#include "tests/game/game_fixture.h"

namespace game_test {
namespace {

class MenuTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"sprite_get_width", "sprite_get_height", "instance_place", "audio_play_sound"});
    ASSERT_TRUE(Start(ScreensWorld(kRoom_menu, false))) << output.text;
    menu = Instance_FindByID(kScreensMenuId);
    ASSERT_NE(menu, nullptr);
  }

  // The button the menu hovers after a Begin Step with the mouse at (x, y):
  // its index in `button`, or -1.
  int32_t HoverAt(double x, double y) {
    g_fakes.mouse_x = x;
    g_fakes.mouse_y = y;
    Run(vsl_Object_obj_menu_Step_1, menu);
    ValueGuard hovering, buttons;
    vsl::Read(vsl::Obj(menu), kVar_hovering, &hovering.value);
    vsl::Read(vsl::Obj(menu), kVar_button, &buttons.value);
    for (int32_t k = 0; k < 2; ++k) {
      ValueGuard button;
      Array_GetChecked(button.value, &buttons.value, k, false);
      if (RValue_Compare(&hovering.value, &button.value, g_MathEpsilon, false) == 0) return k;
    }
    EXPECT_TRUE(vsl::IsUndefined(hovering.value));
    return -1;
  }

  // button[1] becomes a new button struct centred at (x, y).
  void MoveButtonOne(double x, double y) {
    ValueGuard made;
    RValue constructor = vsl::Real(g_function_records[kFn_script_init_menu_button].index);
    RValue cx = vsl::Real(x), cy = vsl::Real(y), spr = vsl::Real(1);
    vsl::Call(kFn_NewVSLObject, menu, menu, made.value, {&constructor, &cx, &cy, &spr});
    RValue* slot = vsl::Obj(menu)->GetMemberSlotForWrite(kVar_button);
    RValue_Copy(RValue_GetWritableElement(slot, 1), &made.value);
  }

  CInstance* menu = nullptr;
};

// Button 0 stands at (242, 153) in a 66 x 38 hexagon: corners at x 208
// and 275 (height 152), top edge 229..254 at y 134, bottom edge at y 171.
// (The two top corners fall inside: the single-precision weights of the
// second triangle sum to just under 1 there.)
TEST_F(MenuTest, TheHexagonHoldsItsCentreAndSpokesButNotItsRim) {
  const struct {
    const char* what;
    double x, y;
    int32_t hovered;
  } kCases[] = {
      {"centre", 242, 153, 0},
      {"spoke to the left corner", 225, 152.5, 0},
      {"spoke to the top right corner", 248, 143.5, 0},
      {"top edge", 242, 134, -1},
      {"upper right edge", 264.5, 143, -1},
      {"left corner", 208, 152, -1},
      {"right corner", 275, 152, -1},
      {"bottom edge, button 1's top edge", 242, 171, -1},
      {"inside near the bottom", 242, 170, 0},
      {"button 1's centre", 242, 190, 1},
      {"nowhere", 20, 20, -1},
  };
  for (const auto& c : kCases) EXPECT_EQ(HoverAt(c.x, c.y), c.hovered) << c.what;
}

// Over a grid across both faces, the hover is the later button whose
// hexagon fan holds the point: the six triangles from its centre, each
// corner read from its summits by name.
TEST_F(MenuTest, TheHoverIsTheLaterButtonWhoseFanHoldsThePoint) {
  struct Face {
    float x, y;
    float corners[6][4];
  };
  std::vector<Face> faces;
  ValueGuard buttons;
  vsl::Read(vsl::Obj(menu), kVar_button, &buttons.value);
  for (int32_t k = 0; k < 2; ++k) {
    ValueGuard button, x, y, summits;
    Array_GetChecked(button.value, &buttons.value, k, false);
    vsl::StructGet(menu, menu, button.value, kNamed_x, &x.value);
    vsl::StructGet(menu, menu, button.value, kNamed_y, &y.value);
    vsl::StructGet(menu, menu, button.value, kVar_summits, &summits.value);
    auto read = [&](vsl::Member member) {
      ValueGuard v;
      vsl::StructGet(menu, menu, summits.value, member, &v.value);
      return float(RValue_ToReal(&v.value));
    };
    const float l = read(kVar_x_left), cl = read(kVar_x_center_left);
    const float cr = read(kVar_x_center_right), r = read(kVar_x_right);
    const float t = read(kVar_y_top), c = read(kVar_y_center), b = read(kVar_y_bottom);
    faces.push_back({float(RValue_ToReal(&x.value)), float(RValue_ToReal(&y.value)),
                     {{cl, t, l, c}, {cl, t, cr, t}, {cr, t, r, c},
                      {l, c, cl, b}, {cl, b, cr, b}, {cr, b, r, c}}});
  }
  int32_t hovers[2] = {};
  for (double py = 128; py <= 200; py += 1.5) {
    for (double px = 200; px <= 285; px += 1.5) {
      int32_t expected = -1;
      for (int32_t k = 0; k < 2; ++k) {
        for (const auto& e : faces[size_t(k)].corners) {
          if (Geometry_PointInTriangle(float(px), float(py), faces[size_t(k)].x,
                                       faces[size_t(k)].y, e[0], e[1], e[2], e[3])) {
            expected = k;
          }
        }
      }
      if (expected >= 0) ++hovers[expected];
      ASSERT_EQ(HoverAt(px, py), expected) << px << "," << py;
    }
  }
  // The grid reaches into both faces.
  EXPECT_GT(hovers[0], 100);
  EXPECT_GT(hovers[1], 100);
}

TEST_F(MenuTest, WhereTwoHexagonsOverlapTheLaterButtonWins) {
  MoveButtonOne(242, 160);
  EXPECT_EQ(HoverAt(242, 156), 1);
  EXPECT_EQ(HoverAt(242, 139), 0);  // above button 1's top edge
}

TEST_F(MenuTest, AReleasePlaysItsSoundThenFiresTheHoveredButton) {
  const struct {
    const char* what;
    double x, y;
    bool on_bee;
    std::vector<int32_t> sounds;
    std::string line;
    int32_t pending;
  } kCases[] = {
      {"play", 242, 153, false, {5}, "play", 0},
      {"quit", 242, 190, false, {5}, "Quit", ROOM_CHANGE_END_GAME},
      {"a bee over play", 242, 153, true, {4}, "", ROOM_CHANGE_NONE},
      {"a bee over nothing", 20, 20, true, {4}, "", ROOM_CHANGE_NONE},
      {"nothing", 20, 20, false, {}, "", ROOM_CHANGE_NONE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    g_fakes.calls.clear();
    g_fakes.place_answer = c.on_bee ? 100050 : -4;
    output.text.clear();
    PendingRoom = ROOM_CHANGE_NONE;
    HoverAt(c.x, c.y);
    Run(vsl_Object_obj_menu_Mouse_56, menu);
    EXPECT_EQ(Sounds(), c.sounds);
    const std::vector<Call> asked = {{"instance_place", {c.x, c.y, double(kObject_menu_bee)}}};
    EXPECT_EQ(Calls("instance_place"), asked);
    EXPECT_EQ(output.text, c.line.empty() ? "" : c.line + "\n");
    EXPECT_EQ(PendingRoom, c.pending);
  }
  PendingRoom = ROOM_CHANGE_NONE;
}

}  // namespace
}  // namespace game_test
