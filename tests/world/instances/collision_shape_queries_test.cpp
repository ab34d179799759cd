// The shape and point queries and their _list forms, over sprite facts the
// test installs (a 16 x 16 box sprite and a precise one whose mask is its
// left half): what each finds for each kind of target, the order of the
// lists, the tree agreeing with the exact tests, and the point commands
// that change or destroy what they find.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "object_file_fixture.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/script/target_services.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_table.h"
#include "runner/world/instances/builtins_instance_families.h"
#include "runner/world/instances/collision_queries.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace object_file;
using namespace test_support;

// The only two sprite indices the installed services answer for.
constexpr int32_t kBoxSprite = 0;
constexpr int32_t kHalfSprite = 1;

// Both sprites get the same facts except for one flag, which is set only for the half sprite. Any
// other index is reported as not found.
bool Find(int32_t sprite, InstanceSprite* out) {
  if (sprite != kBoxSprite && sprite != kHalfSprite) return false;
  *out = {1, 0, 0, 0, 0, 15, 15, sprite == kHalfSprite, false};
  return true;
}

// The solid columns of a placed frame (unscaled, unrotated).
int32_t SolidRight(int32_t sprite, const MaskPlacement& at) {
  // The last solid column. For a frame at x 100 it is 107 for the half sprite and 115 for the box.
  return at.x + (sprite == kHalfSprite ? 7 : 15);
}
// The callers have tested the box already: only the columns are left.
bool Point(int32_t s, const MaskPlacement& at, int32_t px, int32_t) {
  // Only px is compared, against the last solid column. The box, and with it the left edge, has
  // already been tested by the caller.
  return px <= SolidRight(s, at);
}
bool Area(int32_t s, const MaskPlacement& at, int32_t left, int32_t, int32_t, int32_t) {
  // An area meets the mask when its left edge is at or before the last solid column. For the half
  // sprite at 100, a left edge of 105 meets it and 110 does not.
  return left <= SolidRight(s, at);
}
bool Overlap(int32_t a, const MaskPlacement& at_a, int32_t b, const MaskPlacement& at_b) {
  // Columns are compared by their solid extents, rows by the full 16 rows of each frame.
  return at_a.x <= SolidRight(b, at_b) && at_b.x <= SolidRight(a, at_a) &&
         at_a.y <= at_b.y + 15 && at_b.y <= at_a.y + 15;
}

// Fixture that loads the objects, rebuilds the object lists, makes the room current and installs
// the fake sprite facts and mask tests. Only the collision-shape and motion builtins are
// registered.
class CollisionShapeQueriesTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    ASSERT_TRUE(Load()) << output.text;
    ObjectLists_Rebuild();
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
    // The same area test fills three slots. The last three always answer false, null, and whether
    // the sprite is 0 or 1.
    g_InstanceSpriteServices = {Find,
                                Point,
                                Area,
                                Area,
                                Area,
                                Overlap,
                                [](int32_t, float*, int32_t*) { return false; },
                                [](int32_t) -> KKObjectBase* { return nullptr; },
                                [](int32_t s) { return s == kBoxSprite || s == kHalfSprite; }};
    Code_Function_Free();
    Function_CollisionShape_Register();
    Function_Motion_Register();
  }

  // The bounding box is recomputed after the sprite is set, so queries see the sprite's box at the
  // instance's place.
  CInstance* Add(int32_t object, int32_t sprite, float x, float y) {
    CInstance* i = room.AddInstanceAtDepth(x, y, 0, object);
    i->SetSpriteIndex(sprite);
    i->ComputeBoundingBox(true);
    return i;
  }

  RValue CallWith(CInstance* self, CInstance* other, const char* name,
                  std::initializer_list<RValue> values) {
    BuiltinArgs args(values);
    return CallRowWith(self, other, name, args);
  }
  double Number(CInstance* self, const char* name, std::initializer_list<RValue> values) {
    RValue result = CallWith(self, self, name, values);
    // -99 stands in for a result that is not a number, a value no query here returns.
    const double v = RValue_Kind(&result) == KIND_NUMBER ? result.real : -99.0;
    RValue_Free(&result);
    return v;
  }

  // A builtin called with numbers only; -99 for a result that is not one.
  static double Reals(CInstance* self, const char* name, const std::vector<double>& values) {
    // One RValue per number. held is never resized after it is filled, so pointers into it stay
    // valid through the call.
    std::vector<RValue> held(values.size());
    std::vector<RValue*> pointers;
    for (size_t k = 0; k < values.size(); ++k) {
      RValue_SetReal(&held[k], values[k]);
      pointers.push_back(&held[k]);
    }
    RValue result;
    RValue_SetUndefined(&result);
    // RowOf gives the builtin's index by name, and self is passed as both self and other.
    VM_CallBuiltin(self, self, result, int32_t(values.size()), test_support::RowOf(name),
                   pointers.data());
    const double v = RValue_Kind(&result) == KIND_NUMBER ? result.real : -99.0;
    RValue_Free(&result);
    return v;
  }

  // The reals of the list's entries, in list order. The handle must name a list.
  std::vector<double> ListOf(int32_t handle) {
    std::vector<double> ids;
    CDS_List* list = DsList_Get(handle);
    for (int32_t k = 0; k < list->Size(); ++k) ids.push_back(list->At(k)->real);
    return ids;
  }

  CRoom room;
};

// An instance's id, or -4 for none, the value the queries give when they find nothing.
double Id(const CInstance* i) { return i != nullptr ? double(i->id) : -4.0; }

TEST_F(CollisionShapeQueriesTest, EachShapeFindsByTargetPrecisionAndNotMe) {
  CInstance* box = Add(kR, kBoxSprite, 0, 0);         // solid 0..15
  CInstance* half = Add(kC, kHalfSprite, 100, 0);     // box 100..115, solid 100..107
  CInstance* other = Add(kB1, kBoxSprite, 200, 0);    // solid 200..215
  struct Case {
    const char* name;
    std::vector<double> args;
    const CInstance* found;
  };
  const double all = TARGET_ALL;
  const double half_id = half->id;
  // Arguments run shape, target, precise, not-me. Trace: (110, 5) lies in half's box (100..115)
  // but past its last solid column, 107, so it misses when precise and hits when not. The
  // rectangle 16..99.9 falls between box's 15 and half's 100.
  const Case cases[] = {
      {"collision_point", {5, 5, kR, 0, 0}, box},
      {"collision_point", {5, 5, TARGET_SELF, 0, 0}, nullptr},  // -1 names no object here
      {"collision_point", {5, 5, kR, 0, 1}, nullptr},           // not me: box is self
      {"collision_point", {5, 5, all, 0, 1}, nullptr},
      {"collision_point", {110, 5, all, 1, 0}, nullptr},  // off the mask
      {"collision_point", {110, 5, all, 0, 0}, half},
      {"collision_point", {110, 5, kA, 0, 0}, half},  // C derives from A
      {"collision_point", {110, 5, half_id, 1, 0}, nullptr},
      {"collision_point", {110, 5, kB1, 0, 0}, nullptr},
      {"collision_rectangle", {130, 20, 110, 10, all, 1, 0}, nullptr},
      {"collision_rectangle", {130, 20, 110, 10, all, 0, 0}, half},
      {"collision_rectangle", {120, 20, 105, 10, half_id, 1, 0}, half},
      {"collision_rectangle", {120, 20, 105, 10, kA, 1, 0}, half},
      {"collision_rectangle", {16, 0, 99.9, 15, all, 0, 0}, nullptr},
      {"collision_rectangle", {-5, -5, 0, 0, kR, 0, 1}, nullptr},
      {"collision_circle", {108, 8, 3, all, 1, 0}, half},
      {"collision_circle", {120, 8, 3, all, 0, 0}, nullptr},
      {"collision_ellipse", {196, 0, 202, 30, all, 1, 0}, other},
      {"collision_line", {0, 16, 300, 16, all, 0, 0}, nullptr},  // just under every box
      {"collision_line", {300, 15, 0, 15, kB1, 0, 0}, other},
      {"collision_line", {300, 15, 0, 15, kR, 0, 1}, nullptr},
      {"collision_line", {110, 0, 110, 20, all, 1, 0}, nullptr},
      {"collision_line", {110, 0, 110, 20, half_id, 0, 0}, half},
      {"instance_position", {5, 5, kR}, box},
      {"instance_position", {-0.5, 5, kR}, nullptr},
      {"instance_position", {110, 5, all}, nullptr},  // always precise
      {"instance_position", {104, 5, all}, half},
  };
  for (const Case& c : cases) {
    // box is self for every call, so not-me excludes it, as in the third case.
    EXPECT_EQ(Reals(box, c.name, c.args), Id(c.found)) << c.name << " " << c.args[0] << ","
                                                        << c.args[1];
  }
}

TEST_F(CollisionShapeQueriesTest, ListFormsAppendTheirHitsInOrderAndCountThem) {
  // The instances are added far, near, middle, so the active list's order differs from their order
  // by distance.
  CInstance* far = Add(kR, kBoxSprite, 60, 0);
  CInstance* near = Add(kR, kBoxSprite, 0, 0);
  CInstance* middle = Add(kR, kBoxSprite, 30, 0);
  CInstance* beside = Add(kR, kBoxSprite, 0, 100);
  const int32_t handle = DsList_Create();
  RValue kept;
  RValue_SetReal(&kept, -1);
  // The -1 already in the list shows that hits are appended after the existing entries.
  DsList_Get(handle)->Add(&kept);
  const double h = handle;
  // A walk keeps list order; unordered tree hits come in any order.
  EXPECT_EQ(Reals(nullptr, "collision_point_list", {5, 5, TARGET_ALL, 0, 0, h, 0}), 1.0);
  // Ordered from the line's first end at x 80: far (60), then middle (30), then near (0).
  EXPECT_EQ(Reals(nullptr, "collision_line_list", {80, 5, 0, 5, kR, 0, 0, h, 1}), 3.0);
  // The rectangle's centre, (37.5, 10), lies inside middle's box (30..45), so middle comes first.
  EXPECT_EQ(Reals(nullptr, "collision_rectangle_list", {0, 0, 75, 20, TARGET_ALL, 0, 0, h, 1}),
            3.0);
  EXPECT_EQ(Reals(nullptr, "collision_circle_list", {0, 0, 200, TARGET_ALL, 0, 0, h, 1}), 4.0);
  EXPECT_EQ(Reals(nullptr, "collision_ellipse_list", {0, 0, 5, 5, kR, 0, 0, h, 0}), 1.0);
  EXPECT_EQ(Reals(nullptr, "instance_position_list", {40, 5, TARGET_ALL, h, 0}), 1.0);
  // A point that hits nothing adds nothing and counts 0.
  EXPECT_EQ(Reals(nullptr, "collision_point_list", {500, 5, TARGET_ALL, 0, 0, h, 0}), 0.0);
  const double f = far->id, n = near->id, m = middle->id, b = beside->id;
  EXPECT_EQ(ListOf(handle), (std::vector<double>{-1, n,        // point
                                                 f, m, n,      // line, from its first end
                                                 m, f, n,      // rectangle, from its centre
                                                 n, m, f, b,   // circle, from its centre
                                                 n,            // ellipse
                                                 m}));         // position
  // Unordered, a walk gives the active list's order.
  EXPECT_EQ(Reals(nullptr, "collision_circle_list", {0, 0, 200, TARGET_ALL, 0, 0, h, 0}), 4.0);
  std::vector<double> walked;
  for (const CInstance* i = room.active.head; i != nullptr; i = i->room_next) {
    walked.push_back(i->id);
  }
  const std::vector<double> ids = ListOf(handle);
  EXPECT_EQ(std::vector<double>(ids.end() - 4, ids.end()), walked);

  // A handle that names no list raises instead of adding.
  EXPECT_EQ(RaisedMessage([&] {
              Reals(nullptr, "collision_rectangle_list",
                    {0, 0, 75, 20, TARGET_ALL, 0, 0, h + 7, 1});
            }),
            "Data structure with index does not exist.");
}

TEST_F(CollisionShapeQueriesTest, PositionMeetingGivesABooleanAndTestsWholePixelsInTheTree) {
  CInstance* box = Add(kR, kBoxSprite, 0, 0);
  CInstance* half = Add(kC, kHalfSprite, 100, 0);
  struct Case {
    std::vector<double> args;
    CInstance* self;
    CInstance* other;
    bool meets;
  };
  const Case cases[] = {
      {{-0.5, 5, kR}, box, box, true},  // through the tree: pixel 0
      {{-0.5, 5, double(box->id)}, box, box, false},  // walked: the point itself
      {{5, 5, TARGET_SELF}, box, half, true},
      {{5, 5, TARGET_OTHER}, box, half, false},
      {{104, 5, TARGET_OTHER}, box, half, true},
      {{110, 5, TARGET_ALL}, box, half, false},  // off the mask
      {{5, 5, TARGET_NOONE}, box, half, false},
      {{5, 5, TARGET_SELF}, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    std::vector<RValue> held;
    for (double a : c.args) held.push_back(Real(a));
    BuiltinArgs args({held[0], held[1], held[2]});
    RValue result = CallRowWith(c.self, c.other, "position_meeting", args);
    // The result is a boolean, not a number.
    EXPECT_EQ(RValue_Kind(&result), KIND_BOOL) << c.args[0] << "," << c.args[2];
    EXPECT_EQ(result.real != 0.0, c.meets) << c.args[0] << "," << c.args[2];
  }
  EXPECT_EQ(Reals(nullptr, "position_empty", {110, 5}), 1.0);
  EXPECT_EQ(Reals(nullptr, "position_empty", {104, 5}), 0.0);
  // With no current room, position_empty gives 1 and a rectangle covering everything finds nothing
  // (-4). The room is then restored for TearDown.
  g_CurrentRoom = nullptr;
  EXPECT_EQ(Reals(nullptr, "position_empty", {104, 5}), 1.0);
  EXPECT_EQ(Reals(nullptr, "collision_rectangle", {0, 0, 200, 200, TARGET_ALL, 0, 0}), -4.0);
  g_CurrentRoom = &room;
}

// Rectangles and segments through the tree find exactly what every
// instance's own test finds, whatever the instances' places, scales and
// masks, the target and the (also negative and fractional) rectangles.
TEST_F(CollisionShapeQueriesTest, TreeSearchesAgreeWithTheExactTests) {
  // A fixed seed makes every run place the same instances and queries.
  std::mt19937 random(7);
  auto uniform = [&](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  const int32_t objects[] = {kR, kC, kB1};
  for (int32_t k = 0; k < 300; ++k) {
    // Three hundred instances: objects cycle through R, C and B1, and sprites alternate. Negative
    // y scales mirror the boxes.
    CInstance* i = Add(objects[k % 3], k % 2 == 0 ? kBoxSprite : kHalfSprite,
                       uniform(-200, 400), uniform(-200, 400));
    i->SetImageXScale(uniform(0.25f, 3));
    i->SetImageYScale(uniform(-3, 3));
    i->ComputeBoundingBox(true);
  }
  const int32_t targets[] = {TARGET_ALL, kA, kR};
  // Targets cycle over all, A and R. Even q is precise, and q % 4 of 2 or 3 is a segment.
  for (int32_t q = 0; q < 300; ++q) {
    const int32_t target = targets[q % 3];
    const bool precise = q % 2 == 0;
    const bool line = q % 4 >= 2;
    float x1 = uniform(-250, 450), y1 = uniform(-250, 450);
    float x2 = x1 + uniform(-120, 120), y2 = y1 + uniform(-120, 120);
    // Segments are searched from whole-pixel endpoints.
    if (line) {
      x1 = std::round(x1), y1 = std::round(y1), x2 = std::round(x2), y2 = std::round(y2);
    }
    // q % 8 == 6 is always a segment, so this makes horizontal lines.
    if (q % 8 == 6) y2 = y1;  // horizontal
    InstanceHits hits;
    if (line) {
      Command_CollisionLine(nullptr, x1, y1, x2, y2, target, precise, false, &hits);
    } else {
      Command_CollisionRectangle(nullptr, x1, y1, x2, y2, target, precise, false, &hits);
    }
    std::set<CInstance*> expected;
    // The expected set comes from walking the active list with each instance's own exact test,
    // filtered by target.
    for (CInstance* i = room.active.head; i != nullptr; i = i->room_next) {
      if (!CollisionQuery_MatchesTarget(i, target)) continue;
      const bool meets = line ? i->CollisionLine(x1, y1, x2, y2, precise)
                              : i->CollisionRectangle(x1, y1, x2, y2, precise);
      if (meets) expected.insert(i);
    }
    EXPECT_EQ(std::set<CInstance*>(hits.begin(), hits.end()), expected)
        << (line ? "line " : "rectangle ") << x1 << "," << y1 << " " << x2 << "," << y2
        << " target " << target;
    // The sizes are compared too, because the set comparison alone would hide an instance reported
    // twice.
    EXPECT_EQ(hits.size(), expected.size());
  }
}

TEST_F(CollisionShapeQueriesTest, PointCommandsChangeOrDestroyWhatHoldsThePoint) {
  CInstance* a = Add(kR, kBoxSprite, 0, 0);
  CInstance* b = Add(kR, kBoxSprite, 4, 4);
  CInstance* apart = Add(kR, kBoxSprite, 50, 0);
  CInstance* half = Add(kC, kHalfSprite, 100, 0);
  // Changing into an object that does not exist raises, and a keeps its object.
  EXPECT_EQ(RaisedMessage([&] { Reals(nullptr, "position_change", {5, 5, 99, 0}); }),
            "Asking to change into non-existing object: 99");
  EXPECT_EQ(a->object_index, kR);
  // Both a (0..15) and b (4..19) hold (5, 5), so both change. apart (50..65) does not.
  Reals(nullptr, "position_change", {5, 5, kB1, 0});
  EXPECT_EQ(a->object_index, kB1);
  EXPECT_EQ(b->object_index, kB1);
  EXPECT_EQ(apart->object_index, kR);

  // The recorded calls are cleared, so only handlers run by the destroy are counted.
  g_calls.clear();
  Reals(nullptr, "position_destroy", {110, 5});  // off the mask
  EXPECT_EQ(half->instance_flags & INSTANCE_FLAG_DELETED, 0u);
  Reals(nullptr, "position_destroy", {104, 5});
  // (104, 5) lies on half's solid columns (100..107), so it is destroyed and its one Clean-up
  // handler runs.
  EXPECT_NE(half->instance_flags & INSTANCE_FLAG_DELETED, 0u);
  // C's Clean-up is inherited from A.
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].row, kACleanUp);
  EXPECT_EQ(g_calls[0].self, half);
  EXPECT_EQ(apart->instance_flags & INSTANCE_FLAG_DELETED, 0u);
}

}  // namespace
