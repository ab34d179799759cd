// The playing object's Draw through the recording device: every sprite it
// draws read back from the quads (which frame of which sprite from the
// texture coordinates, where from the corner and the origin, with which
// alpha), per state of the board and the HUD.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gpu/recording/gpu_recording_device.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/display.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"
#include "tests/game/game_fixture.h"
#include "tests/render/render_test_support.h"

namespace game_test {
namespace {

// The device is initialised at this size and the view set in SetUp covers the same rectangle, so
// the quads' vertex positions read back can be compared directly with room positions such as CellX
// and CellY.
constexpr int32_t kRoomWidth = 484, kRoomHeight = 300;
// The HUD's digits are spaced by this width. After the colon the run shifts 3 and then 6 left: for
// 7:05 the digits sit at 263 and 279, the colon at 292 (263 + 32 - 3), and the seconds at 305 and
// 321.
constexpr double kDigitWidth = 16;

// One quad as read back. The sprite and frame come from the quad's texture coordinates, and x and
// y are its top-left corner plus the sprite's origin, so they equal the position the sprite was
// drawn at. The defaulted == compares the doubles exactly, which holds because every expected
// position is a whole number.
struct Drawn {
  int32_t sprite, frame;
  double x, y;
  bool dimmed;  // drawn at alpha 0.5
  bool operator==(const Drawn&) const = default;
};

// Lets gtest print a Drawn in failure messages, for example {16/1 at 50,90 dimmed}.
std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << "{" << d.sprite << "/" << d.frame << " at " << d.x << "," << d.y
             << (d.dimmed ? " dimmed" : "") << "}";
}

class DrawTest : public GameTest {
 protected:
  // The wrapper must be in place before GR_D3D_Init, so that the device the headless factory makes
  // is wrapped by the recording device and recording_ is set. An ASSERT failing here ends SetUp,
  // and gtest then skips the test body.
  void SetUp() override {
    GameTest::SetUp();
    StandIns({"randomize", "sprite_get_width", "sprite_get_height", "draw_set_halign",
              "draw_set_valign"});
    StandInRows({kRow_obj_init_Create_0});
    render_test::Wrapper() = [this](IGpuDevice* inner) {
      recording_ = new GpuRecordingDevice(inner);
      return recording_;
    };
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
    ASSERT_TRUE(GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kRoomWidth, kRoomHeight, 0));
    ASSERT_NE(nullptr, g_D3DDisplay.device) << "no OpenGL 3.3 device through EGL";
    // Start builds the board world's image and fills page and page_frames, which Quad matches
    // texture coordinates against.
    ASSERT_TRUE(Start(BoardWorld(true)) && Game() != nullptr) << output.text;
    // The view is set to the room, and whatever start-up batched is flushed and then dropped, so
    // the first Draw records only its own quads.
    GR_D3D_SetViewProjection(0, 0, float(kRoomWidth), float(kRoomHeight), 0);
    GR_D3D_InvalidateViewBounds();
    GR_D3D_FlushVerts();
    recording_->ClearDraws();
  }

  // The sprites and textures made at start go first, then the game, then the render back end that
  // SetUp's wrapper and factory installed.
  void TearDown() override {
    Sprite_Free();
    GR_Texture_FreeAll();
    GameTest::TearDown();
    render_test::ResetBackEnd();
  }

  // One Draw of the playing object, read back quad by quad.
  std::vector<Drawn> Draw() {
    // The flush pushes the batched vertices to the device, so the Draw row's quads are all
    // recorded before reading.
    Run(vsl_Object_obj_game_Draw_0);
    GR_D3D_FlushVerts();
    std::vector<Drawn> out;
    for (const GpuDrawRecord& draw : recording_->Draws()) {
      EXPECT_EQ(int32_t(sizeof(Vertex24)), draw.stride);
      const size_t n = draw.vertices.size() / sizeof(Vertex24);
      const auto* v = reinterpret_cast<const Vertex24*>(draw.vertices.data());
      // Every six vertices make one quad (two triangles). A trailing group of fewer than six is
      // skipped rather than read past the end.
      for (size_t q = 0; q + 6 <= n; q += 6) out.push_back(Quad(v + q));
    }
    // Clearing keeps each call to Draw to the quads of its own frame.
    recording_->ClearDraws();
    return out;
  }

  // The smallest x, y, u and v over the six vertices give the quad's top-left corner on screen and
  // its frame's top-left on the page. For example, u = 0.25 on a 1024-wide page rounds to pixel
  // 256. The pixel position is matched against the page entries; the last match wins, and with no
  // match sprite and frame stay -1.
  Drawn Quad(const Vertex24* v) {
    float x = v[0].x, y = v[0].y, u = v[0].u, w = v[0].v;
    for (int32_t k = 1; k < 6; ++k) {
      x = std::min(x, v[k].x);
      y = std::min(y, v[k].y);
      u = std::min(u, v[k].u);
      w = std::min(w, v[k].v);
    }
    const auto px = int32_t(std::lround(u * page.width));
    const auto py = int32_t(std::lround(w * page.height));
    // Alpha is the colour's top byte. The 0xC0 cut-off lies between the roughly 0x80 of alpha 0.5
    // and the 0xFF of full alpha.
    Drawn d{-1, -1, x, y, (v[0].colour >> 24) < 0xC0};
    for (size_t k = 0; k < page.entries.size(); ++k) {
      if (page.entries[k].x != px || page.entries[k].y != py) continue;
      d.sprite = page_frames[k].first;
      d.frame = page_frames[k].second;
    }
    // Adding the origin of the matched sprite turns the corner back into the drawing position; a
    // sprite of -1 gets no origin added.
    for (const BoardSprite& s : kBoardSprites) {
      if (s.index != d.sprite) continue;
      d.x += s.x_origin;
      d.y += s.y_origin;
    }
    return d;
  }

  void Set(int32_t id, double value) { vsl::Write(vsl::Obj(Game()), id, vsl::Real(value)); }

  // Sets hours, minutes and seconds on the struct held in global time, which the HUD's clock
  // reads.
  void SetTime(double h, double m, double s) {
    ValueGuard time;
    vsl::Read(vsl::Global(), kVar_time, &time.value);
    SetMember(time.value, "hours", h);
    SetMember(time.value, "minutes", m);
    SetMember(time.value, "seconds", s);
  }

  // The cell's state, as the letters of the rules tests: . B F X U H u.
  void Put(int32_t i, int32_t j, char state, int32_t count = 0) {
    // B is mined, F flagged, X mined and flagged, U uncovered, H mined and uncovered, u flagged
    // and uncovered, and . none of these. The count is written as mined_neighbors.
    ValueGuard cell;
    cell.value = Cell(i, j);
    SetMember(cell.value, "mined", state == 'B' || state == 'X' || state == 'H');
    SetMember(cell.value, "flagged", state == 'F' || state == 'X' || state == 'u');
    SetMember(cell.value, "uncovered", state == 'U' || state == 'H' || state == 'u');
    SetMember(cell.value, "mined_neighbors", count);
  }

  void Hover(int32_t i, int32_t j) {
    ValueGuard cell;
    cell.value = Cell(i, j);
    vsl::Write(vsl::Obj(Game()), kVar_hovering, cell.value);
  }

  // A board with nothing uncovered, flagged or mined.
  void Clear() {
    // These are the ten columns and five rows whose 50 cells the column-by-column test expects.
    for (int32_t i = 0; i < 10; ++i) {
      for (int32_t j = 0; j < 5; ++j) Put(i, j, '.');
    }
  }

  GpuRecordingDevice* recording_ = nullptr;
};

// The cell's centre on the 66 x 38 hexagon.
double CellX(int32_t i) { return 50 + i * 44; }
// Odd columns sit 19 higher. CellX(1) = 94 and CellY(1, 0) = 71, and cell (5, 1) is at 270, 109.
double CellY(int32_t i, int32_t j) { return 90 + j * 38 - (i % 2 == 1 ? 19 : 0); }

std::vector<Drawn> Hud(const std::vector<Drawn>& all) {
  std::vector<Drawn> out;
  for (const Drawn& d : all) {
    // The HUD is drawn at y 9 and 19, while the board's highest centre is 71 (odd columns, row 0),
    // so 40 separates the two.
    if (d.y < 40) out.push_back(d);
  }
  return out;
}

std::vector<Drawn> At(const std::vector<Drawn>& all, int32_t i, int32_t j) {
  std::vector<Drawn> out;
  for (const Drawn& d : all) {
    if (d.y >= 40 && d.x == CellX(i) && d.y == CellY(i, j)) out.push_back(d);
  }
  return out;
}

// One life sprite is drawn per life, 20 apart from 110; zero lives draws none. The clock shows
// minutes and seconds only, so 1:02:03 shows 02:03. The bee counter is two digits from 420.
TEST_F(DrawTest, TheHudShowsLivesClockAndCounter) {
  const double w = kDigitWidth;
  const struct Case {
    const char* name;
    double lives, hours, minutes, seconds, bees;
    std::vector<Drawn> hud;
  } kCases[] = {
      {"three lives, 7:05, 15 bees", 3, 0, 7, 5, 15,
       {{1, 0, 110, 9, false}, {1, 0, 130, 9, false}, {1, 0, 150, 9, false},
        {0, 0, 263, 19, false}, {0, 7, 263 + w, 19, false}, {10, 0, 263 + 2 * w - 3, 19, false},
        {0, 0, 263 + 3 * w - 6, 19, false}, {0, 5, 263 + 4 * w - 6, 19, false},
        {0, 1, 420, 19, false}, {0, 5, 420 + w, 19, false}}},
      {"no life, an hour and more shows 02:03, no bee left", 0, 1, 2, 3, 0,
       {{0, 0, 263, 19, false}, {0, 2, 263 + w, 19, false}, {10, 0, 263 + 2 * w - 3, 19, false},
        {0, 0, 263 + 3 * w - 6, 19, false}, {0, 3, 263 + 4 * w - 6, 19, false},
        {0, 0, 420, 19, false}, {0, 0, 420 + w, 19, false}}},
  };
  for (const Case& c : kCases) {
    Set(kVar_lives_left, c.lives);
    Set(kVar_bees_left, c.bees);
    SetTime(c.hours, c.minutes, c.seconds);
    EXPECT_EQ(Hud(Draw()), c.hud) << c.name;
  }
}

// On the board, sprite 16 frame 0 is a covered face, frame 1 uncovered, frame 3 the outline;
// sprite 9 is the flag, sprite 0 the count digit, and sprite 3 the bee. Within a cell the order
// matters.
TEST_F(DrawTest, EachCellDrawsItsFaceFlagCountAndBee) {
  const struct Case {
    const char* name;
    char state;
    int32_t count;
    std::vector<std::pair<int32_t, int32_t>> sprites;  // sprite, frame in order
  } kCases[] = {
      {"covered", '.', 2, {{16, 0}}},
      {"covered bee", 'B', 0, {{16, 0}}},
      {"covered and flagged", 'F', 1, {{16, 0}, {9, 0}}},
      {"uncovered, no bee around: digit 0", 'U', 0, {{16, 1}, {0, 0}}},
      {"uncovered count", 'U', 4, {{16, 1}, {0, 4}}},
      {"uncovered keeps its flag unseen", 'u', 3, {{16, 1}, {0, 3}}},
      {"uncovered bee: its count, then the bee", 'H', 2, {{16, 1}, {0, 2}, {3, 0}}},
  };
  for (const Case& c : kCases) {
    // Each case rewrites the same cell, and At keeps only that cell's quads, so earlier cases do
    // not leak into later ones.
    Put(3, 2, c.state, c.count);
    std::vector<Drawn> expected;
    for (const auto& [sprite, frame] : c.sprites) {
      expected.push_back({sprite, frame, CellX(3), CellY(3, 2), false});
    }
    EXPECT_EQ(At(Draw(), 3, 2), expected) << c.name;
  }
}

TEST_F(DrawTest, TheBoardIsDrawnColumnByColumnWithTheOutlineLast) {
  Clear();
  Hover(4, 1);
  const std::vector<Drawn> all = Draw();
  // The ten quads skipped are the HUD at its start: 3 lives, the clock's 4 digits and colon, and
  // the counter's 2 digits. Clear leaves no flags or digits on the board, so what remains is 50
  // faces and the outline.
  std::vector<Drawn> board(all.begin() + 10, all.end());  // after 3 lives and 7 digits
  ASSERT_EQ(board.size(), 51u);
  for (int32_t i = 0; i < 10; ++i) {
    for (int32_t j = 0; j < 5; ++j) {
      // The index i * 5 + j expects every row of a column before the next column.
      EXPECT_EQ(board[size_t(i * 5 + j)], (Drawn{16, 0, CellX(i), CellY(i, j), false}));
    }
  }
  EXPECT_EQ(board.back(), (Drawn{16, 3, CellX(4), CellY(4, 1), false}));
}

TEST_F(DrawTest, TheOutlineIsDrawnOnlyOverACoveredUnflaggedCell) {
  const struct Case {
    const char* name;
    char state;
    bool hover, outline;
  } kCases[] = {
      {"nothing hovered", '.', false, false},
      {"covered", '.', true, true},
      {"covered bee", 'B', true, true},
      {"flagged", 'F', true, false},
      {"uncovered", 'U', true, false},
  };
  for (const Case& c : kCases) {
    Clear();
    Put(6, 3, c.state, 1);
    // Hovering is reset each case, so the "nothing hovered" case does not keep the previous case's
    // hovered cell.
    vsl::Write(vsl::Obj(Game()), kVar_hovering, vsl::Undefined());
    if (c.hover) Hover(6, 3);
    const std::vector<Drawn> all = Draw();
    const Drawn outline{16, 3, CellX(6), CellY(6, 3), false};
    // Only the last quad is checked, since the outline is drawn after the whole board.
    EXPECT_EQ(all.back() == outline, c.outline) << c.name << ": " << all.back();
  }
}

TEST_F(DrawTest, AfterTheEndEveryCellIsUncoveredAndDimmedForGood) {
  Clear();
  // X at (0, 0) is mined and flagged with count 1. Once the game is over it shows the uncovered
  // face, the digit 1 and the bee, but no flag.
  Put(0, 0, 'X', 1);
  Put(1, 0, 'F', 1);
  Put(2, 2, 'H', 0);
  Hover(5, 1);
  Set(kVar_lives_left, 2);
  Set(kVar_game_over, 1);
  // Two frames in a row check that the game-over look holds from one Draw to the next.
  for (int32_t frame = 0; frame < 2; ++frame) {
    const std::vector<Drawn> all = Draw();
    for (const Drawn& d : Hud(all)) EXPECT_FALSE(d.dimmed) << d;
    EXPECT_EQ(At(all, 0, 0), (std::vector<Drawn>{{16, 1, 50, 90, true}, {0, 1, 50, 90, true},
                                                 {3, 0, 50, 90, true}}))
        << frame;
    EXPECT_EQ(At(all, 1, 0), (std::vector<Drawn>{{16, 1, 94, 71, true}, {0, 1, 94, 71, true}}));
    EXPECT_EQ(At(all, 5, 1), (std::vector<Drawn>{{16, 1, 270, 109, true}, {0, 0, 270, 109, true}}))
        << "no outline once every cell is uncovered";
  }
  Set(kVar_game_over, 0);  // the cells stay uncovered, now undimmed
  const std::vector<Drawn> after = Draw();
  EXPECT_EQ(At(after, 9, 4), (std::vector<Drawn>{{16, 1, 446, 223, false}, {0, 0, 446, 223, false}}));
  // The Draw leaves the drawing alpha back at 1, so the dimming does not carry over to whatever is
  // drawn next.
  EXPECT_EQ(Draw_GetAlpha(), 1.0f);
}

}  // namespace
}  // namespace game_test
