// Bounding boxes from mask sprites and the collision ladder of one
// instance, over sprite facts the test installs: which rung answers, and
// what the mask tests are handed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_file_fixture.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/mask_quad.h"

namespace {

using namespace object_file;

// Sprites: 0 a 16 x 16 box-kind sprite with origin (8, 8); 1 the same,
// precise; 2 the same as a rotated rectangle; 3 precise with two frames;
// 4 without frames.
bool Find(int32_t sprite, InstanceSprite* out) {
  // Indices outside 0..4 report no sprite; the mask index 9 case below relies on that to reach the
  // branch where the box collapses to the position's pixel. Sprites 3 and 4 differ from 1 only in
  // frame count, and the last two fields set the precise and rotated flags by index.
  if (sprite < 0 || sprite > 4) return false;
  *out = {sprite == 3 ? 2 : sprite == 4 ? 0 : 1, 8, 8, 0, 0, 15, 15, sprite == 1 || sprite == 3,
          sprite == 2};
  return true;
}

// Each fake mask test appends one line describing its call, so a case can compare the exact
// sprite, placement and rounded arguments handed over. An empty record proves that no mask test
// was reached.
std::vector<std::string> g_asked;
// Every fake mask test returns this one value. Cases that expect false with a record show the
// answer came from the mask, not from the box.
bool g_answer = false;

// Only the integer x and y of the placement are recorded, which is enough to show how a fractional
// position was rounded.
std::string Placed(const MaskPlacement& at) {
  return std::to_string(at.x) + "," + std::to_string(at.y);
}
bool Point(int32_t s, const MaskPlacement& at, int32_t px, int32_t py) {
  g_asked.push_back("point " + std::to_string(s) + " at " + Placed(at) + ": " +
                    std::to_string(px) + "," + std::to_string(py));
  return g_answer;
}
// Rectangle, ellipse and line share this formatter, so their records differ only in the leading
// word. That word shows which test a shape was turned into, as when a thin ellipse becomes a
// rectangle.
bool Area(const char* what, int32_t s, const MaskPlacement& at, int32_t a, int32_t b, int32_t c,
          int32_t d) {
  g_asked.push_back(std::string(what) + " " + std::to_string(s) + " at " + Placed(at) + ": " +
                    std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
                    std::to_string(d));
  return g_answer;
}
bool Rectangle(int32_t s, const MaskPlacement& at, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Area("rectangle", s, at, l, t, r, b);
}
bool Ellipse(int32_t s, const MaskPlacement& at, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Area("ellipse", s, at, l, t, r, b);
}
bool Line(int32_t s, const MaskPlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return Area("line", s, at, x1, y1, x2, y2);
}
// Records only the two sprite indices, so a case can check which pair reached the mask overlap and
// in which order.
bool Overlap(int32_t a, const MaskPlacement&, int32_t b, const MaskPlacement&) {
  g_asked.push_back("overlap " + std::to_string(a) + " " + std::to_string(b));
  return g_answer;
}

class InstanceCollisionTest : public ObjectFileTest {
 protected:
  // The services table is positional. The first six entries are the fakes above, and the three
  // lambdas answer false or nullptr for every call.
  void SetUp() override {
    ObjectFileTest::SetUp();
    ASSERT_TRUE(Load()) << output.text;
    ObjectLists_Rebuild();
    // The instances are added to this fixture's room, so it must be the current room before any
    // Add.
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
    g_InstanceSpriteServices = {Find,
                                Point,
                                Rectangle,
                                Ellipse,
                                Line,
                                Overlap,
                                [](int32_t, float*, int32_t*) { return false; },
                                [](int32_t) -> KKObjectBase* { return nullptr; },
                                [](int32_t) { return false; }};
    // The record and the answer are file-scope and survive between tests, so both are reset here.
    g_asked.clear();
    g_answer = false;
  }

  // The box is computed at once, so each case starts from a current box rather than a dirty one.
  CInstance* Add(int32_t sprite, float x, float y) {
    CInstance* i = room.AddInstanceAtDepth(x, y, 0, kR);
    i->SetSpriteIndex(sprite);
    i->ComputeBoundingBox(true);
    return i;
  }

  CRoom room;
};

TEST_F(InstanceCollisionTest, BoxesFromTheMaskSpritePlacedScaledAndRotated) {
  struct Case {
    float xscale, yscale, angle;
    int32_t left, top, right, bottom;
  };
  // Sprite 0 at (100, 50), origin (8, 8), box 0..15: left = 100 + (0 - 8) = 92 and right = 100 +
  // (16 - 8) - 1 = 107. For xscale 2 and yscale -0.5, x spans 84..116, lowered to 115. y goes 54
  // and 46, which swap to 46..54, lowered to 53.
  const Case cases[] = {
      {1, 1, 0, 92, 42, 107, 57},
      {-1, 1, 0, 92, 42, 107, 57},   // the bounds swap before the right one is lowered
      {2, -0.5f, 0, 84, 46, 115, 53},
      {1, 1, 90, 92, 42, 107, 57},
      {1, 1, 45, 89, 39, 110, 60},
      {2, 1, 90, 92, 34, 107, 65},   // the angle turns the long side upright
  };
  CInstance* i = Add(0, 100, 50);
  for (const Case& c : cases) {
    i->SetImageXScale(c.xscale);
    i->SetImageYScale(c.yscale);
    i->SetImageAngle(c.angle);
    i->ComputeBoundingBox(true);
    // The four bounds are compared as one vector, so a mismatch prints all of them together with
    // the scales and angle.
    EXPECT_EQ((std::vector<int32_t>{i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom}),
              (std::vector<int32_t>{c.left, c.top, c.right, c.bottom}))
        << c.xscale << " " << c.yscale << " " << c.angle;
  }
  // The precise-box flag follows the mask sprite; a mask of its own wins
  // over the sprite.
  EXPECT_EQ(i->instance_flags & INSTANCE_FLAG_PRECISE_BOX, 0u);
  // Sprite 1 is the precise variant, so giving it as the mask sets the flag even though the drawn
  // sprite stays 0.
  i->SetMaskIndex(1);
  i->ComputeBoundingBox(true);
  EXPECT_NE(i->instance_flags & INSTANCE_FLAG_PRECISE_BOX, 0u);
  i->SetMaskIndex(9);  // names no sprite: the box is the pixel at the position
  i->ComputeBoundingBox(true);
  EXPECT_EQ((std::vector<int32_t>{i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom}),
            (std::vector<int32_t>{100, 50, 100, 50}));
}

// None of these instances has moved since Add, so each box is current. The rotated one is the
// exception: its angle change is what lets its quad, rather than its box, decide.
TEST_F(InstanceCollisionTest, EachRungOfTheLadderAndWhatTheMaskTestsAreHanded) {
  CInstance* box = Add(0, 100, 50);
  // Instances 0 to 2 occupy the same box, 92..107 by 42..57, so the cases differ only in which
  // rung answers.
  CInstance* precise = Add(1, 100.5f, 50.5f);  // placed at the nearest even pixel: 100, 50
  CInstance* rotated = Add(2, 100, 50);
  CInstance* empty = Add(4, 100, 50);
  rotated->SetImageAngle(45);

  // asked holds the one record expected from the fakes, or nullptr when the answer must come
  // before any mask test.
  struct Case {
    const char* what;
    CInstance* instance;
    bool (*test)(CInstance*, bool precise);
    bool precise;
    bool expected;
    const char* asked;
  };
  // The box cases never reach a mask. 107.9 still lies in pixel 107, but 108 is past it. The
  // rectangle (0, 0)..(92, 42) touches only the box's corner pixel and still counts. For the
  // precise rectangle, (110.6, 60)..(95, 40.4) is ordered and rounded to 95,40,111,60 before it is
  // handed over. The ellipse from 70,20 to 93,43 reaches the box only through its bounding corner,
  // so it is refused before the mask. The line from 80,30 to 120,40 stays at y 33..37 across the
  // box, above its top of 42.
  const Case cases[] = {
      {"right edge", box, [](CInstance* i, bool p) { return i->CollisionPoint(107, 50, p); },
       true, true, nullptr},
      {"within the right pixel", box,
       [](CInstance* i, bool p) { return i->CollisionPoint(107.9f, 50, p); }, true, true,
       nullptr},
      {"past the right pixel", box,
       [](CInstance* i, bool p) { return i->CollisionPoint(108, 50, p); }, true, false, nullptr},
      {"box kind asked precisely", box,
       [](CInstance* i, bool p) { return i->CollisionRectangle(0, 0, 92, 42, p); }, true, true,
       nullptr},
      {"no frames", empty, [](CInstance* i, bool p) { return i->CollisionPoint(100, 50, p); },
       false, false, nullptr},
      {"precise point", precise,
       [](CInstance* i, bool p) { return i->CollisionPoint(100.5f, 51.5f, p); }, true, false,
       "point 1 at 100,50: 100,52"},
      {"precise point, not asked", precise,
       [](CInstance* i, bool p) { return i->CollisionPoint(100, 50, p); }, false, true, nullptr},
      {"precise rectangle", precise,
       [](CInstance* i, bool p) { return i->CollisionRectangle(110.6f, 60, 95, 40.4f, p); }, true,
       false, "rectangle 1 at 100,50: 95,40,111,60"},
      {"precise ellipse", precise,
       [](CInstance* i, bool p) { return i->CollisionEllipse(90, 40, 100, 50, p); }, true, false,
       "ellipse 1 at 100,50: 90,40,100,50"},
      {"a thin ellipse is a rectangle", precise,
       [](CInstance* i, bool p) { return i->CollisionEllipse(99.8f, 40, 100.2f, 50, p); }, true,
       false, "rectangle 1 at 100,50: 100,40,100,50"},
      {"box off the ellipse's corner", precise,
       [](CInstance* i, bool p) { return i->CollisionEllipse(70, 20, 93, 43, p); }, true, false,
       nullptr},
      {"box within the ellipse's corner", precise,
       [](CInstance* i, bool p) { return i->CollisionEllipse(80, 30, 100, 50, p); }, true, false,
       "ellipse 1 at 100,50: 80,30,100,50"},
      // Clipped to the box's columns 92..108 on the slope (y2 - y1 + 1) /
      // (x2 - x1 + 1), and ordered left to right.
      {"line clipped", precise,
       [](CInstance* i, bool p) { return i->CollisionLine(119, 69, 81, 31, p); }, true, false,
       "line 1 at 100,50: 92,42,108,58"},
      {"line passing above", precise,
       [](CInstance* i, bool p) { return i->CollisionLine(80, 30, 120, 40, p); }, true, false,
       nullptr},
      {"rotated centre", rotated,
       [](CInstance* i, bool p) { return i->CollisionPoint(100, 50, p); }, true, true, nullptr},
      {"rotated box corner", rotated,
       [](CInstance* i, bool p) { return i->CollisionPoint(90, 40, p); }, true, false, nullptr},
      {"rotated rectangle off the corner", rotated,
       [](CInstance* i, bool p) { return i->CollisionRectangle(85, 35, 91, 41, p); }, true, false,
       nullptr},
      {"rotated rectangle on the side", rotated,
       [](CInstance* i, bool p) { return i->CollisionRectangle(85, 45, 91, 55, p); }, true, true,
       nullptr},
      {"rotated line past the corner", rotated,
       [](CInstance* i, bool p) { return i->CollisionLine(85, 44, 95, 34, p); }, true, false,
       nullptr},
      {"rotated line through", rotated,
       [](CInstance* i, bool p) { return i->CollisionLine(85, 50, 115, 50, p); }, true, true,
       nullptr},
      {"rotated ellipse off the corner", rotated,
       [](CInstance* i, bool p) { return i->CollisionEllipse(86, 36, 92, 42, p); }, true, false,
       nullptr},
  };
  // The record is cleared per case, so each expectation sees only the calls of its own query.
  for (const Case& c : cases) {
    g_asked.clear();
    EXPECT_EQ(c.test(c.instance, c.precise), c.expected) << c.what;
    EXPECT_EQ(g_asked, c.asked == nullptr ? std::vector<std::string>{}
                                          : std::vector<std::string>{c.asked})
        << c.what;
  }
  // The instance is marked deleted rather than destroyed. Even a non-precise point inside its box
  // then answers false.
  precise->instance_flags |= INSTANCE_FLAG_DELETED;
  EXPECT_FALSE(precise->CollisionPoint(100, 50, false));
}

TEST_F(InstanceCollisionTest, InstanceAgainstInstance) {
  CInstance* a = Add(0, 100, 50);
  // a spans 92..107 by 42..57. b, at (115, 65) with the same sprite, spans 107..122 by 57..72.
  CInstance* b = Add(0, 115, 65);  // the boxes share the pixel (107, 57)
  EXPECT_TRUE(a->CollisionInstance(b, true, false));  // box kinds: the boxes decide
  b->SetPosition(116, 65);
  EXPECT_TRUE(a->CollisionInstance(b, true, false));  // the old box until refreshed
  // With the last argument true the box is recomputed from x 116, so its left becomes 108, one
  // past a's right of 107.
  EXPECT_FALSE(a->CollisionInstance(b, true, true));
  // An instance never collides with itself, even when its box is refreshed.
  EXPECT_FALSE(a->CollisionInstance(a, false, true));

  // A precise sprite on either side hands the pair to the masks.
  b->SetPosition(110, 60);
  // With sprite 1 on b, one precise side is enough to hand the pair to Overlap. The record shows
  // a's sprite 0 first and b's sprite 1 second.
  b->SetSpriteIndex(1);
  g_answer = true;
  EXPECT_TRUE(a->CollisionInstance(b, true, true));
  EXPECT_EQ(g_asked, (std::vector<std::string>{"overlap 0 1"}));
  g_asked.clear();
  // With the second argument false the masks are skipped. The boxes, a at 92..107 and b at
  // 102..117, overlap, so the answer is true with nothing recorded.
  EXPECT_TRUE(a->CollisionInstance(b, false, true));
  EXPECT_TRUE(g_asked.empty());

  // Rotated rectangles meet only when their quads do: two diamonds whose
  // boxes touch at a corner are apart.
  a->SetSpriteIndex(2);
  b->SetSpriteIndex(2);
  a->SetImageAngle(45);
  b->SetImageAngle(45);
  // At (121, 71) the diamonds' bounding boxes still meet at a corner, but their quads do not, so
  // they stay apart.
  b->SetPosition(121, 71);
  EXPECT_FALSE(a->CollisionInstance(b, false, true));
  // At (111, 50) the diamonds sit side by side and their quads overlap.
  b->SetPosition(111, 50);
  EXPECT_TRUE(a->CollisionInstance(b, false, true));
}

TEST_F(InstanceCollisionTest, MaskQuadCornersAndSeparatingAxes) {
  CInstance* i = Add(2, 100, 50);
  i->SetImageAngle(90);
  i->SetImageXScale(2);
  const MaskQuad quad = i->GetMaskQuad();
  // Local (-16, -8) .. (16, 8) turned a quarter counter-clockwise, about
  // the position less half a pixel.
  const double expected[4][2] = {{91.5, 65.5}, {91.5, 33.5}, {107.5, 33.5}, {107.5, 65.5}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(quad.corners[k].x, expected[k][0], 1e-4) << k;
    EXPECT_NEAR(quad.corners[k].y, expected[k][1], 1e-4) << k;
  }
  const MaskQuad square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  const MaskQuad touching{{{10, 0}, {20, 0}, {20, 10}, {10, 10}}};
  const MaskQuad diamond{{{15, 5}, {20, 10}, {15, 15}, {10, 10}}};
  EXPECT_FALSE(square.OverlapsQuad(touching));  // touching counts as apart
  // The diamond's left corner (10, 10) meets the square's corner exactly. Only touching there, the
  // two shapes count as apart.
  EXPECT_FALSE(square.OverlapsQuad(diamond));
  EXPECT_TRUE(square.OverlapsQuad({{{9, 9}, {12, 9}, {12, 12}, {9, 12}}}));
  EXPECT_TRUE(square.ContainsPoint(5, 5));
  EXPECT_FALSE(square.ContainsPoint(10, 5));  // on the edge
  // (11, 6) lies inside the diamond's bounding box but outside its slanted edge.
  EXPECT_FALSE(diamond.ContainsPoint(11, 6));
  EXPECT_TRUE(square.OverlapsSegment(-5, 5, 15, 5));
  // The segment runs along the square's bottom edge at y 10, so it only touches and is apart.
  EXPECT_FALSE(square.OverlapsSegment(-5, 10, 15, 10));
  EXPECT_FALSE(diamond.OverlapsSegment(10, 6, 14, 2));  // off the corner on its own normal
  EXPECT_TRUE(diamond.OverlapsSegment(15, 10, 15, 10));  // one point inside: no own axis
  EXPECT_FALSE(diamond.OverlapsSegment(15, 15, 15, 15));  // a corner touches
  // An ellipse twice as wide as high, beside the square.
  EXPECT_TRUE(square.OverlapsEllipse(15, 5, 6, 3));
  EXPECT_FALSE(square.OverlapsEllipse(16, 5, 6, 3));
}

}  // namespace
