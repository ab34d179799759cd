// What the screens draw, read back from the headless device: every frame of
// the fixture's sprites is a 2 x 2 square of its own colour with origin
// (0, 0), so each square on the back buffer names the sprite, the frame and
// the place of one draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <tuple>
#include <vector>

#include "game/assets/inventory.h"
#include "runner/core/script/compiled_link.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/views/screen/draw_event.h"
#include "runner/views/screen/draw_room.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_commands.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "tests/game/game_fixture.h"
#include "tests/render/render_test_support.h"

namespace game_test {
namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kBlack = 0xFF000000;

struct Drawn {
  int32_t sprite, frame, x, y;
  bool operator==(const Drawn&) const = default;
  bool operator<(const Drawn& o) const {
    return std::tie(y, x, sprite, frame) < std::tie(o.y, o.x, o.sprite, o.frame);
  }
};

std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << "sprite " << d.sprite << " frame " << d.frame << " at (" << d.x << ", " << d.y
             << ")";
}

class ScreensDrawTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"sprite_get_width", "sprite_get_height"});
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
    ASSERT_TRUE(GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, 0));
    ASSERT_NE(nullptr, g_D3DDisplay.device) << "no OpenGL 3.3 device through EGL";
  }
  void TearDown() override {
    Sprite_Free();
    GR_Texture_FreeAll();
    render_test::ResetBackEnd();
    GameTest::TearDown();
  }

  bool Start(int32_t room) { return GameTest::Start(ScreensWorld(room, true)); }

  // The squares one run of the row draws, in reading order.
  std::vector<Drawn> Draws(CompiledScriptFunction row, CInstance* self) {
    EXPECT_TRUE(GR_D3D_BeginFrame());
    // The whole target: a runner run earlier in this process may have left
    // the hooks that fit the viewport to its own room.
    GR_D3D_SetViewport(0, 0, kWidth, kHeight);
    GR_D3D_SetViewProjection(0, 0, float(kWidth), float(kHeight), 0);
    GR_D3D_InvalidateViewBounds();
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    Run(row, self);
    EXPECT_TRUE(GR_D3D_PresentFrame(true));
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    EXPECT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer,
                                                       {0, 0, kWidth, kHeight}, pixels.data()));
    auto at = [&](int32_t x, int32_t y) {
      return x < 0 || y < 0 ? kBlack : pixels[size_t(y) * kWidth + size_t(x)];
    };
    std::vector<Drawn> drawn;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint32_t c = at(x, y);
        if (c == kBlack || at(x - 1, y) == c || at(x, y - 1) == c) continue;
        drawn.push_back(Named(c, x, y));
      }
    }
    std::sort(drawn.begin(), drawn.end());
    return drawn;
  }

  static Drawn Named(uint32_t colour, int32_t x, int32_t y) {
    static const std::vector<assets::SpriteAsset> kSprites = assets::Inventory_Game().sprites;
    for (const assets::SpriteAsset& s : kSprites) {
      for (int32_t f = 0; f < s.frames; ++f) {
        if (Colour(s.index, f) == colour) return {s.index, f, x, y};
      }
    }
    return {-1, -1, x, y};
  }

  static std::vector<Drawn> Sorted(std::vector<Drawn> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  void SetBest(const char* difficulty, double hours, double minutes, double seconds) {
    ValueGuard bests, time;
    vsl::Read(vsl::Global(), kVar_highscore, &bests.value);
    CInstance* global = JS_AsSelf(vsl::Global());
    vsl::StructGet(global, global, bests.value, difficulty, &time.value);
    vsl::StructSet(global, global, time.value, "hours", vsl::Real(hours));
    vsl::StructSet(global, global, time.value, "minutes", vsl::Real(minutes));
    vsl::StructSet(global, global, time.value, "seconds", vsl::Real(seconds));
  }
};

// The best time's digits: minutes at 375 and 391, the colon at 404, the
// seconds at 417 and 433 (digits 16 wide), all at y 255.
std::vector<Drawn> Clock(int32_t m1, int32_t m2, int32_t s1, int32_t s2) {
  return {{0, m1, 375, 255}, {0, m2, 391, 255}, {10, 0, 404, 255}, {0, s1, 417, 255},
          {0, s2, 433, 255}};
}

TEST_F(ScreensDrawTest, TheMenuDrawsItsButtonsBadgeAndBestTime) {
  const struct {
    const char* what;
    const char* difficulty;
    double mouse_x, mouse_y;
    double hours, minutes, seconds;
    std::vector<Drawn> expected;
  } kCases[] = {
      {"nothing hovered, the default best", "norm", 20, 20, 0, 59, 59,
       {{17, 0, 242, 153}, {17, 1, 242, 190}, {17, 3, 173, 256}}},
      {"play hovered on easy", "easy", 242, 153, 1, 2, 3,
       {{15, 0, 242, 151}, {17, 1, 242, 190}, {17, 2, 173, 256}}},
      {"quit hovered on hard", "hard", 242, 190, 0, 10, 7,
       {{17, 0, 242, 153}, {15, 1, 242, 188}, {17, 4, 173, 256}}},
  };
  ASSERT_TRUE(Start(kRoom_menu)) << output.text;
  CInstance* menu = Instance_FindByID(kScreensMenuId);
  ASSERT_NE(menu, nullptr);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ValueGuard settings;
    vsl::Read(vsl::Global(), kVar_map, &settings.value);
    vsl::Text chosen(c.difficulty);
    vsl::StructSet(menu, menu, settings.value, "difficulty", chosen.value);
    // The other difficulties hold another time: only the chosen entry's
    // minutes and seconds may show.
    for (const char* d : {"easy", "norm", "hard"}) SetBest(d, 0, 33, 44);
    SetBest(c.difficulty, c.hours, c.minutes, c.seconds);
    g_fakes.mouse_x = c.mouse_x;
    g_fakes.mouse_y = c.mouse_y;
    Run(vsl_Object_obj_menu_Step_1, menu);
    std::vector<Drawn> expected = c.expected;
    const auto m = int32_t(c.minutes), s = int32_t(c.seconds);
    for (const Drawn& d : Clock(m / 10, m % 10, s / 10, s % 10)) expected.push_back(d);
    EXPECT_EQ(Draws(vsl_Object_obj_menu_Draw_0, menu), Sorted(expected));
  }
}

TEST_F(ScreensDrawTest, TheEndScreenDrawsItsOutcomeAtTheRoomsCentre) {
  const struct {
    double victory, high_score;
    const char* difficulty;
    std::vector<Drawn> expected;
  } kCases[] = {
      {0, 0, "norm", {{22, 0, 320, 240}}},
      {0, 1, "norm", {{22, 0, 320, 240}}},
      {1, 0, "norm", {{22, 1, 320, 240}}},
      {1, 1, "easy", {{22, 1, 320, 180}, {18, 0, 320, 240}, {18, 1, 320, 340}}},
      {1, 1, "norm", {{22, 1, 320, 180}, {18, 0, 320, 240}, {18, 2, 320, 340}}},
      {1, 1, "hard", {{22, 1, 320, 180}, {18, 0, 320, 240}, {18, 3, 320, 340}}},
  };
  ASSERT_TRUE(Start(kRoom_game)) << output.text;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.victory << ", " << c.high_score << ", " << c.difficulty);
    ValueGuard settings;
    vsl::Read(vsl::Global(), kVar_map, &settings.value);
    CInstance* global = JS_AsSelf(vsl::Global());
    vsl::Text chosen(c.difficulty);
    vsl::StructSet(global, global, settings.value, "difficulty", chosen.value);
    CInstance* screen = Create(kObject_endgame);
    ASSERT_NE(screen, nullptr);
    vsl::Write(vsl::Obj(screen), kVar_victory, vsl::Real(c.victory));
    vsl::Write(vsl::Obj(screen), kVar_high_score, vsl::Real(c.high_score));
    EXPECT_EQ(Draws(vsl_Object_obj_endgame_Draw_0, screen), Sorted(c.expected));
    VSL_instance_destroy(screen, screen, 0, nullptr);
  }
}

TEST_F(ScreensDrawTest, TheManagerDrawsItselfAndThePendingDifficulty) {
  ASSERT_TRUE(Start(kRoom_game)) << output.text;
  CInstance* manager = Create(kObject_ingame_menu_mgr);
  ASSERT_NE(manager, nullptr);
  manager->sprite_index = 8;  // the game's panel
  for (const auto& [pending, frame] : {std::pair{"easy", 2}, {"norm", 3}, {"hard", 4}}) {
    SetText(manager, kVar_diff_temp, pending);
    EXPECT_EQ(Draws(vsl_Object_obj_ingame_menu_mgr_Draw_0, manager),
              Sorted({{8, 0, 320, 160}, {17, frame, 320, 210}}))
        << pending;
  }
}

// The sprite change keeps a frame the new sprite has.
TEST_F(ScreensDrawTest, TheMouseOverAButtonLightsItWithItsFrameKept) {
  ASSERT_TRUE(Start(kRoom_game)) << output.text;
  ASSERT_NE(Create(kObject_ingame_menu_mgr), nullptr);
  const std::vector<CInstance*> buttons = Live(kObject_ingame_menu_button);
  ASSERT_EQ(buttons.size(), 2u);
  CInstance* back = buttons[1];
  Run(vsl_Object_obj_ingame_menu_button_Mouse_10, back);
  EXPECT_EQ(back->sprite_index, 15);
  EXPECT_FLOAT_EQ(back->image_index, 14);
  Run(vsl_Object_obj_ingame_menu_button_Mouse_11, back);
  EXPECT_EQ(back->sprite_index, 17);
  EXPECT_FLOAT_EQ(back->image_index, 14);
}

RValue& Nothing(CInstance*, CInstance*, RValue& result, int32_t, RValue**) { return result; }

// The game's own data file with only the in-game menu's objects acting: the
// other objects' events and the rooms' creation codes do nothing.
class PackMenuTest : public ScreensDrawTest {
 protected:
  void SetUp() override {
    ScreensDrawTest::SetUp();
    for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
      const std::string name = kGameCodeRowNames[row];
      const bool object = name.rfind("vsl_Object_", 0) == 0;
      const bool menu = name.find("obj_ingame_menu_") != std::string::npos;
      if ((object && !menu) || name.rfind("vsl_RoomCC_", 0) == 0) StandInRow(row, Nothing);
    }
  }

  bool StartPack() {
    World pack;
    pack.data_file = GAME_PACK_DIR "/data.win";
    pack.settings = "norm";
    return GameTest::Start(pack);
  }

  // The room's layers drawn once, deepest first, room pixels one to one.
  std::vector<uint32_t> DrawLayers() {
    EXPECT_TRUE(GR_D3D_BeginFrame());
    GR_D3D_SetViewProjection(0, 0, float(kWidth), float(kHeight), 0);
    GR_D3D_InvalidateViewBounds();
    GR_D3D_Clear(kBlack, 1.0f, 0, 7);
    const std::string raised =
        test_support::RaisedMessage([] { View_DrawRoomLayers({0, 0, kWidth, kHeight}); });
    EXPECT_EQ(raised, "");
    EXPECT_TRUE(GR_D3D_PresentFrame(true));
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    EXPECT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer,
                                                       {0, 0, kWidth, kHeight}, pixels.data()));
    return pixels;
  }
};

// Pixels of the box within 40 of the colour (R, G, B) in each channel sum.
int32_t Near(const std::vector<uint32_t>& pixels, int32_t left, int32_t top, int32_t right,
             int32_t bottom, int32_t r, int32_t g, int32_t b) {
  int32_t count = 0;
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      const uint32_t c = pixels[size_t(y) * kWidth + size_t(x)];
      const int32_t d = std::abs(int32_t(c & 0xFF) - r) + std::abs(int32_t(c >> 8 & 0xFF) - g) +
                        std::abs(int32_t(c >> 16 & 0xFF) - b);
      count += d < 40;
    }
  }
  return count;
}

// The manager's controls are created after it, so their elements stand
// before its own in the layer and are drawn first: the panel's cut-outs
// let the "Reset" button, face and label, show through.
TEST_F(PackMenuTest, TheResetLabelShowsThroughThePanel) {
  ASSERT_TRUE(StartPack()) << output.text;
  EXPECT_EQ(test_support::RaisedMessage([] { SwitchRoom(0); }), "");
  ASSERT_EQ(g_CurrentRoomIndex, 0);
  CInstance* manager = Create(kObject_ingame_menu_mgr);
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->sprite_index, 8);
  const std::vector<CInstance*> buttons = Live(kObject_ingame_menu_button);
  ASSERT_EQ(buttons.size(), 2u);
  const auto cx = int32_t(buttons[0]->x), cy = int32_t(buttons[0]->y);
  EXPECT_EQ(cx, 242);
  EXPECT_EQ(cy, 199);
  const std::vector<uint32_t> pixels = DrawLayers();
  // Around the label's centre: the button's brown face and the label's wax
  // ink; the panel alone would be wax with no face at all.
  const int32_t face = Near(pixels, cx - 20, cy - 6, cx + 20, cy + 7, 140, 89, 43);
  const int32_t ink = Near(pixels, cx - 20, cy - 6, cx + 20, cy + 7, 255, 242, 199);
  EXPECT_GT(face, 40);
  EXPECT_GT(ink, 20);
}

// Whatever lies under the panel stays hidden where the panel is: its
// cut-outs show the controls and nothing beside them. Drawn over the
// room's backdrop and again over black, the panel's inside is the same.
TEST_F(PackMenuTest, NothingUnderThePanelShowsBesideItsControls) {
  ASSERT_TRUE(StartPack()) << output.text;
  EXPECT_EQ(test_support::RaisedMessage([] { SwitchRoom(0); }), "");
  CInstance* manager = Create(kObject_ingame_menu_mgr);
  ASSERT_NE(manager, nullptr);
  CLayer* backdrop = LayerManager_GetLayerByName(g_CurrentRoom, "Backdrop");
  ASSERT_NE(backdrop, nullptr);
  const std::vector<uint32_t> over_backdrop = DrawLayers();
  backdrop->visible = false;
  const std::vector<uint32_t> over_black = DrawLayers();
  // The panel's box less its rounded rim.
  const int32_t left = int32_t(manager->x) - 100 + 10, top = int32_t(manager->y) - 20 + 10;
  int32_t differing = 0;
  std::string first;
  for (int32_t y = top; y < top + 180; ++y) {
    for (int32_t x = left; x < left + 180; ++x) {
      const size_t at = size_t(y) * kWidth + size_t(x);
      if (over_backdrop[at] == over_black[at]) continue;
      if (differing++ == 0) first = std::to_string(x) + "," + std::to_string(y);
    }
  }
  EXPECT_EQ(differing, 0) << "first at " << first;
}

}  // namespace
}  // namespace game_test
