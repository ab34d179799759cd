// Precise collisions against the masks of data-file sprites: the point,
// rectangle, line and ellipse tests of placed, scaled, mirrored and rotated
// instances, multi-frame and shared masks, instance against instance, and
// the collision pass of a room between two sprite instances.
#include <gtest/gtest.h>

#include <vector>

#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/world/instances/collision_events.h"
#include "runner/world/instances/collision_tree.h"
#include "tests/world/instances/object_file_fixture.h"
#include "tools/datafile/sprite_chunk.h"

namespace {

using namespace object_file;

// Sprites, all 8 x 8 with origin (0, 0) and precise unless said otherwise.
enum : int32_t {
  kDiagonal,      // pixels (k, k)
  kHalves,        // two frames: the left half, then the right half
  kShared,        // three frames over one mask: the left half
  kCorners,       // the four corner pixels
  kCornersBox,    // the same mask on a box-kind sprite
  kCheckerEven,   // pixels with i + j even
  kCheckerOdd,    // pixels with i + j odd
  kBar,           // row 4
  kSpriteCount
};

// Mask rows: the most significant bit is the leftmost pixel.
std::vector<uint8_t> Rows(std::initializer_list<uint8_t> rows) { return rows; }

datafile::SpriteRecord Sprite(const char* name, int32_t frames,
                              std::vector<std::vector<uint8_t>> masks, int32_t collision = 1) {
  datafile::SpriteRecord r;
  r.name = name;
  r.width = r.height = 8;
  r.box_right = r.box_bottom = 7;
  r.collision = collision;
  r.frames.assign(size_t(frames), datafile::Label{});
  r.masks = std::move(masks);
  return r;
}

std::vector<std::optional<datafile::SpriteRecord>> Sprites() {
  const auto left = Rows({0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0});
  const auto right = Rows({0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F});
  const auto corners = Rows({0x81, 0, 0, 0, 0, 0, 0, 0x81});
  const auto even = Rows({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
  const auto odd = Rows({0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA});
  return {Sprite("spr_diagonal", 1, {Rows({0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1})}),
          Sprite("spr_halves", 2, {left, right}),
          Sprite("spr_shared", 3, {left}),
          Sprite("spr_corners", 1, {corners}),
          Sprite("spr_corners_box", 1, {corners}, 0),
          Sprite("spr_even", 1, {even}),
          Sprite("spr_odd", 1, {odd}),
          Sprite("spr_bar", 1, {Rows({0, 0, 0, 0, 0xFF, 0, 0, 0})})};
}

// A mover that collides with a still object, and an object of no events.
constexpr int32_t kMover = 0, kStill = 1, kPlain = 2;

std::vector<std::optional<datafile::Object>> Objects() {
  datafile::Object mover = Named("obj_mover");
  mover.sprite = kCheckerEven;
  On(&mover, 4, kStill, kACollidesB);
  datafile::Object still = Named("obj_still");
  still.sprite = kCheckerOdd;
  return {mover, still, Named("obj_plain")};
}

class SpriteCollisionTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    w.Strg();
    datafile::WriteSprt(w, Sprites());
    w.Objt(Objects());
    image = w.Finish();
    ASSERT_TRUE(BothPasses()) << output.text;
    ObjectLists_Rebuild();
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
  }

  CInstance* Add(int32_t sprite, float x, float y, int32_t object = kPlain) {
    CInstance* i = room.AddInstanceAtDepth(x, y, 0, object);
    i->SetSpriteIndex(sprite);
    return i;
  }

  static std::vector<CInstance*> CheckQueue() {
    std::vector<CInstance*> queued;
    for (CInstance* i = CollisionCheckQueue_Head(); i != nullptr; i = CollisionCheckQueue_Next(i)) {
      queued.push_back(i);
    }
    return queued;
  }

  CRoom room;
};

struct Placement {
  float xscale, yscale, angle;
};

TEST_F(SpriteCollisionTest, PointsHitOnlySolidPixelsOfThePlacedMask) {
  struct Case {
    const char* what;
    Placement at;
    float px, py;
    bool hit;
  };
  // The diagonal at (10, 10): mirrored it runs from (9, 10) down to the
  // left; turned a quarter counter-clockwise from (10, 9) up to the right;
  // at scale 2 each pixel covers four.
  const Case cases[] = {
      {"origin pixel", {1, 1, 0}, 10, 10, true},
      {"beside it", {1, 1, 0}, 11, 10, false},
      {"last pixel", {1, 1, 0}, 17.4f, 17.4f, true},
      {"mirrored first", {-1, 1, 0}, 9, 10, true},
      {"mirrored last", {-1, 1, 0}, 2, 17, true},
      {"mirrored, unmirrored pixel", {-1, 1, 0}, 9, 17, false},
      {"upside down", {1, -1, 0}, 10, 9, true},
      {"turned first", {1, 1, 90}, 10, 9, true},
      {"turned last", {1, 1, 90}, 17, 2, true},
      {"turned, off the diagonal", {1, 1, 90}, 12, 5, false},
      {"scaled", {2, 2, 0}, 13, 13, true},
      {"scaled, off the diagonal", {2, 2, 0}, 13, 11, false},
  };
  CInstance* i = Add(kDiagonal, 10, 10);
  for (const Case& c : cases) {
    i->SetImageXScale(c.at.xscale);
    i->SetImageYScale(c.at.yscale);
    i->SetImageAngle(c.at.angle);
    EXPECT_EQ(i->CollisionPoint(c.px, c.py, true), c.hit) << c.what;
    // Without precision the box answers.
    EXPECT_TRUE(i->CollisionPoint(c.px, c.py, false)) << c.what;
  }
}

TEST_F(SpriteCollisionTest, FramesPickTheirMasks) {
  CInstance* halves = Add(kHalves, 0, 0);
  CInstance* shared = Add(kShared, 0, 20);
  struct Case {
    float frame;
    bool left, right;
  };
  // Two masks for two frames: each its own, the index wrapped either way.
  const Case separate[] = {{0, true, false}, {1, false, true}, {2.5f, true, false},
                           {-1, false, true}};
  for (const Case& c : separate) {
    halves->SetImageIndex(c.frame);
    EXPECT_EQ(halves->CollisionPoint(1, 4, true), c.left) << c.frame;
    EXPECT_EQ(halves->CollisionPoint(6, 4, true), c.right) << c.frame;
  }
  // One mask for three frames serves every frame.
  for (float frame : {0.0f, 1.0f, 2.0f}) {
    shared->SetImageIndex(frame);
    EXPECT_TRUE(shared->CollisionPoint(1, 24, true)) << frame;
    EXPECT_FALSE(shared->CollisionPoint(6, 24, true)) << frame;
  }
  EXPECT_TRUE(Sprite_Get(kHalves)->separate_masks);
  EXPECT_FALSE(Sprite_Get(kShared)->separate_masks);
}

TEST_F(SpriteCollisionTest, RectanglesLinesAndEllipsesMeetSolidPixels) {
  CInstance* diagonal = Add(kDiagonal, 0, 0);
  CInstance* corners = Add(kCorners, 20, 0);
  CInstance* box = Add(kCornersBox, 40, 0);
  struct Case {
    const char* what;
    CInstance* instance;
    bool (*test)(CInstance*);
    bool hit;
  };
  const Case cases[] = {
      {"rectangle over the diagonal", diagonal,
       [](CInstance* i) { return i->CollisionRectangle(2, 0, 3, 2, true); }, true},
      {"rectangle beside it", diagonal,
       [](CInstance* i) { return i->CollisionRectangle(4, 0, 7, 3, true); }, false},
      {"line along it", diagonal, [](CInstance* i) { return i->CollisionLine(0, 0, 7, 7, true); },
       true},
      {"line across between its pixels", diagonal,
       [](CInstance* i) { return i->CollisionLine(7, 0, 0, 7, true); }, false},
      {"line beside it", diagonal, [](CInstance* i) { return i->CollisionLine(1, 0, 7, 6, true); },
       false},
      {"steep line crossing it", diagonal,
       [](CInstance* i) { return i->CollisionLine(3, 0, 4, 7, true); }, true},
      {"level line", diagonal, [](CInstance* i) { return i->CollisionLine(0, 5, 7, 5, true); },
       true},
      {"ellipse at the centre", diagonal,
       [](CInstance* i) { return i->CollisionEllipse(0, 0, 6, 6, true); }, true},
      {"ellipse off the diagonal", diagonal,
       [](CInstance* i) { return i->CollisionEllipse(4, 0, 7, 3, true); }, false},
      {"rectangle over the corners", corners,
       [](CInstance* i) { return i->CollisionRectangle(20, 0, 27, 7, true); }, true},
      {"ellipse inside the corners", corners,
       [](CInstance* i) { return i->CollisionEllipse(20, 0, 27, 7, true); }, false},
      // Two pixels wide: the radius 0 keeps the centre column.
      {"ellipse two pixels wide beside the corners", corners,
       [](CInstance* i) { return i->CollisionEllipse(21, 0, 22, 7, true); }, false},
      {"ellipse two pixels wide over the corners", corners,
       [](CInstance* i) { return i->CollisionEllipse(20, 0, 21, 7, true); }, true},
      {"box kind: the box answers", box,
       [](CInstance* i) { return i->CollisionEllipse(40, 0, 47, 7, true); }, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.test(c.instance), c.hit) << c.what;
}

TEST_F(SpriteCollisionTest, InstancesMeetWhereBothMasksAreSolid) {
  CInstance* even = Add(kCheckerEven, 10, 10);
  CInstance* other = Add(kCheckerOdd, 10, 10);
  // Same place: the boxes meet, the masks never do.
  EXPECT_FALSE(even->CollisionInstance(other, true, true));
  EXPECT_TRUE(even->CollisionInstance(other, false, true));
  other->SetPosition(11, 10);
  EXPECT_TRUE(even->CollisionInstance(other, true, true));
  // Mirrored across its 8 columns the odd board lies even on the room.
  other->SetPosition(18, 10);
  other->SetImageXScale(-1);
  EXPECT_TRUE(even->CollisionInstance(other, true, true));
  other->SetSpriteIndex(kCheckerEven);
  EXPECT_FALSE(even->CollisionInstance(other, true, true));

  // The left half turned a quarter covers rows 7..9 of its box (2..9):
  // a bar on row 8 meets it, one on row 3 does not.
  CInstance* turned = Add(kHalves, 30, 10);
  turned->SetImageAngle(90);
  CInstance* bar = Add(kBar, 30, 4);
  EXPECT_TRUE(turned->CollisionInstance(bar, true, true));
  bar->SetPosition(30, -1);
  EXPECT_FALSE(turned->CollisionInstance(bar, true, true));
}

TEST_F(SpriteCollisionTest, TheCollisionPassFiresOnlyWhereTheMasksMeet) {
  CInstance* mover = room.AddInstanceAtDepth(10, 10, 0, kMover);
  CInstance* still = room.AddInstanceAtDepth(10, 10, 0, kStill);
  ASSERT_EQ(mover->sprite_index, kCheckerEven);
  ASSERT_EQ(still->sprite_index, kCheckerOdd);
  HandleCollisionEvents();  // the boxes meet, the boards interleave
  EXPECT_TRUE(g_calls.empty());

  mover->SetPosition(11, 10);
  HandleCollisionEvents();
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].row, kACollidesB);
  EXPECT_EQ(g_calls[0].self, mover);
  EXPECT_EQ(g_calls[0].other, still);
  // One frame of mask: only the partner, queued by the event, is left.
  EXPECT_EQ(CheckQueue(), (std::vector<CInstance*>{still}));

  // A precise mask of more than one frame is checked again every frame.
  mover->SetPosition(30, 30);
  mover->SetMaskIndex(kHalves);
  for (int frame = 0; frame < 2; ++frame) {
    HandleCollisionEvents();
    EXPECT_EQ(CheckQueue(), (std::vector<CInstance*>{mover})) << frame;
  }
}

}  // namespace
