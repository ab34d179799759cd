// Paths: interpolation (straight, smooth, closed), lengths, position
// look-up, editing, transforms, and the path table's slots and capacity.
#include "runner/world/instances/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/world/instances/path_table.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

// Defaulted equality lets whole vectors of points be compared with EXPECT_EQ; the floats are
// compared exactly, so expected values must be exactly representable, as the .5 and .125 steps
// below are.
struct XY {
  float x, y;
  bool operator==(const XY&) const = default;
};

// Lets gtest print a mismatched point as (x, y) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const XY& p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

// Copies the path's interpolated points, read by index up to GetInterpolatedCount, into XY values
// so a whole interpolation can be checked in one comparison.
std::vector<XY> Interpolated(const CPath& path) {
  std::vector<XY> points;
  for (int32_t i = 0; i < path.GetInterpolatedCount(); ++i) {
    points.push_back({path.GetInterpolatedPoints()[i].x, path.GetInterpolatedPoints()[i].y});
  }
  return points;
}

// Kind, closed flag and precision are set before any point is added; every point gets speed 100.
void Build(CPath* path, int32_t kind, bool closed, int32_t precision, const std::vector<XY>& at) {
  path->SetKind(kind);
  path->SetClosed(closed);
  path->SetPrecision(precision);
  for (const XY& p : at) path->AddPoint(p.x, p.y, 100.0f);
}

TEST(PathTest, Interpolation) {
  const std::vector<XY> corner = {{0, 0}, {100, 0}, {100, 100}};
  const std::vector<XY> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  struct Case {
    const char* name;
    int32_t kind;
    bool closed;
    int32_t precision;
    std::vector<XY> control;
    std::vector<XY> interpolated;
    float length;
  };
  // Worked lengths: the straight closed corner adds the closing diagonal sqrt(100² + 100²) =
  // 141.42136 to 200; smooth depth 1 puts (87.5, 12.5) between the ends, and each arm is
  // sqrt(87.5² + 12.5²) = 88.38835; the smooth closed square has four sides of 87.5 - 12.5 = 75,
  // so 300.
  const Case cases[] = {
      {"straight open", 0, false, 4, corner, corner, 200},
      {"straight closed repeats the first", 0, true, 4, corner,
       {{0, 0}, {100, 0}, {100, 100}, {0, 0}}, 200 + 141.42136f},
      {"smooth open of two points", 1, false, 8, {{0, 0}, {50, 0}}, {{0, 0}, {50, 0}}, 50},
      {"smooth open, depth 1", 1, false, 1, corner, {{0, 0}, {87.5f, 12.5f}, {100, 100}},
       88.38835f + 88.38835f},
      {"smooth open, depth 2", 1, false, 2, corner,
       {{0, 0}, {71.875f, 3.125f}, {87.5f, 12.5f}, {96.875f, 28.125f}, {100, 100}}, 0},
      {"smooth closed", 1, true, 1, square,
       {{87.5f, 12.5f}, {87.5f, 87.5f}, {12.5f, 87.5f}, {12.5f, 12.5f}, {87.5f, 12.5f}}, 300},
      {"short arms stay whole", 1, false, 8, {{0, 0}, {2, 0}, {2, 2}},
       {{0, 0}, {1.75f, 0.25f}, {2, 2}}, 0},
      {"smooth closed, depth 0, has no points", 1, true, 0, square, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPath path;
    Build(&path, c.kind, c.closed, c.precision, c.control);
    EXPECT_EQ(Interpolated(path), c.interpolated);
    // A length of 0 in a case means its length is not checked.
    if (c.length != 0) {
      EXPECT_NEAR(path.GetLength(), c.length, 1e-3);
    }
  }
}

// A new path is closed, so two points 10 apart interpolate to three points (back to the start) and
// measure 10 + 10 = 20; AddPoint returns the new point's index.
TEST(PathTest, ANewPathIsClosedAndSettersClamp) {
  CPath path;
  path.AddPoint(0, 0, 100);
  EXPECT_EQ(path.AddPoint(10, 0, 100), 1);
  EXPECT_TRUE(path.GetClosed());
  EXPECT_EQ(path.GetInterpolatedCount(), 3);
  EXPECT_EQ(path.GetLength(), 20.0f);
  // Precision is held to 0..8: 12 reads back as 8 and -3 as 0.
  path.SetPrecision(12);
  EXPECT_EQ(path.GetPrecision(), 8);
  path.SetPrecision(-3);
  EXPECT_EQ(path.GetPrecision(), 0);
  // SetKind turns a kind outside the known ones, such as 2 or -1, into straight.
  for (int32_t kind : {2, -1}) {
    path.SetKind(kind);
    EXPECT_EQ(path.GetKind(), PATH_KIND_STRAIGHT);
  }
}

TEST(PathTest, PositionBySpeedAndFraction) {
  CPath path;
  path.SetClosed(false);
  path.AddPoint(0, 0, 100);
  path.AddPoint(100, 0, 200);
  path.AddPoint(100, 50, 0);
  struct Case {
    float t;
    float x, y, speed;
  };
  const Case cases[] = {{-1, 0, 0, 100},   {0, 0, 0, 100},     {0.25f, 37.5f, 0, 137.5f},
                        {0.5f, 75, 0, 175}, {0.8f, 100, 20, 120}, {1, 100, 50, 0},
                        {7, 100, 50, 0}};
  for (const Case& c : cases) {
    float x, y, speed;
    path.GetPosition(c.t, &x, &y, &speed);
    EXPECT_FLOAT_EQ(x, c.x) << c.t;
    EXPECT_FLOAT_EQ(y, c.y) << c.t;
    EXPECT_FLOAT_EQ(speed, c.speed) << c.t;
  }
  EXPECT_FLOAT_EQ(path.GetX(0.8f), 100);
  EXPECT_FLOAT_EQ(path.GetY(0.8f), 20);
  EXPECT_FLOAT_EQ(path.GetSpeed(0.8f), 120);

  // With no points the position is (0, 0) at speed 100.
  CPath empty;
  float x, y, speed;
  empty.GetPosition(0.5f, &x, &y, &speed);
  EXPECT_EQ((std::vector<float>{x, y, speed}), (std::vector<float>{0, 0, 100}));
  // A path of one place: its point, whatever t.
  empty.AddPoint(4, 5, 60);
  empty.GetPosition(0.5f, &x, &y, &speed);
  EXPECT_EQ((std::vector<float>{x, y, speed}), (std::vector<float>{4, 5, 60}));
}

TEST(PathTest, EditingKeepsTheInterpolationInStep) {
  CPath path;
  path.SetClosed(false);
  path.AddPoint(0, 0, 100);
  path.AddPoint(10, 0, 100);
  // Index 1 puts the new point between the two; an index past the count adds nothing.
  path.InsertPoint(1, 5, 5, 100);
  path.InsertPoint(7, 1, 1, 100);  // beyond the end: nothing
  EXPECT_EQ(Interpolated(path), (std::vector<XY>{{0, 0}, {5, 5}, {10, 0}}));
  // Moving the middle point onto the line makes the path straight, 10 long.
  path.SetPoint(1, 5, 0, 100);
  EXPECT_FLOAT_EQ(path.GetLength(), 10);
  // Deleting index 0 removes (0, 0); index 5 is out of range and removes nothing.
  path.DeletePoint(0);
  path.DeletePoint(5);
  EXPECT_EQ(Interpolated(path), (std::vector<XY>{{5, 0}, {10, 0}}));
  // An out-of-range index reads back a point whose speed is 1.
  EXPECT_EQ(path.GetPoint(9).speed, 1.0f);

  // Appending past the capacity and then adding points keeps every point
  // in one block that holds them.
  CPath more;
  // 2 points plus 6 appended plus 6 added gives 14; Append(nullptr) adds none; index 7 is the last
  // appended point, x = 5.
  for (int32_t i = 0; i < 6; ++i) more.AddPoint(float(i), 1, 100);
  path.Append(&more);
  path.Append(nullptr);
  for (int32_t i = 0; i < 6; ++i) path.AddPoint(float(i), 2, 100);
  ASSERT_EQ(path.GetPointCount(), 14);
  EXPECT_EQ(path.GetPoint(7).x, 5.0f);
  EXPECT_EQ(path.GetPoint(13).y, 2.0f);

  CPath copy;
  // Assign copies the points and the closed flag, and the copy interpolates the same.
  copy.Assign(&path);
  EXPECT_EQ(copy.GetPointCount(), 14);
  EXPECT_FALSE(copy.GetClosed());
  EXPECT_EQ(Interpolated(copy), Interpolated(path));
  copy.Clear();
  EXPECT_EQ(copy.GetPointCount(), 0);
  EXPECT_EQ(copy.GetLength(), 0.0f);
}

TEST(PathTest, AppendingPointsAtOnceMatchesAddingThemOneByOne) {
  const std::vector<XY> at = {{0, 0}, {40, 0}, {40, 30}, {0, 30}, {10, 10}};
  for (const int32_t kind : {PATH_KIND_STRAIGHT, PATH_KIND_SMOOTH}) {
    for (const bool closed : {false, true}) {
      SCOPED_TRACE(std::to_string(kind) + (closed ? " closed" : " open"));
      CPath one_by_one, at_once;
      Build(&one_by_one, kind, closed, 3, {{7, 7}});
      Build(&at_once, kind, closed, 3, {{7, 7}});
      for (const XY& p : at) one_by_one.AddPoint(p.x, p.y, 50.0f);
      std::vector<PathPoint> points;
      for (const XY& p : at) points.push_back({p.x, p.y, 50.0f});
      at_once.AppendPoints(points.data(), int32_t(points.size()));
      at_once.AppendPoints(nullptr, 0);
      ASSERT_EQ(at_once.GetPointCount(), 6);
      EXPECT_EQ(at_once.GetPoint(5).speed, 50.0f);
      EXPECT_EQ(Interpolated(at_once), Interpolated(one_by_one));
      EXPECT_FLOAT_EQ(at_once.GetLength(), one_by_one.GetLength());
    }
  }
}

// The centre is the middle of the bounding box, (5, 10), not the mean of the points. Scale (2,
// 0.5) maps x to 5 + 2(x - 5) and y to 10 + 0.5(y - 10), so (0, 0) becomes (-5, 5); Rotate(90)
// takes the offset (-5, -10) of (0, 0) to (-10, 5), giving (-5, 15).
TEST(PathTest, TransformsAboutTheCentre) {
  auto make = [](CPath* path) {
    path->SetClosed(false);
    path->AddPoint(0, 0, 100);
    path->AddPoint(10, 0, 100);
    path->AddPoint(10, 20, 100);
  };
  struct Case {
    const char* name;
    void (*change)(CPath*);
    std::vector<XY> points;
  };
  const Case cases[] = {
      {"shift", [](CPath* p) { p->Shift(1, -1); }, {{1, -1}, {11, -1}, {11, 19}}},
      {"scale", [](CPath* p) { p->Scale(2, 0.5f); }, {{-5, 5}, {15, 5}, {15, 15}}},
      {"rotate", [](CPath* p) { p->Rotate(90); }, {{-5, 15}, {-5, 5}, {15, 5}}},
      {"mirror", [](CPath* p) { p->Mirror(); }, {{10, 0}, {0, 0}, {0, 20}}},
      {"flip", [](CPath* p) { p->Flip(); }, {{0, 20}, {10, 20}, {10, 0}}},
      {"reverse", [](CPath* p) { p->Reverse(); }, {{10, 20}, {10, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPath path;
    make(&path);
    c.change(&path);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(path.GetPoint(i).x, c.points[i].x, 1e-4) << i;
      EXPECT_NEAR(path.GetPoint(i).y, c.points[i].y, 1e-4) << i;
    }
    // The interpolation follows the changed points.
    EXPECT_NEAR(path.GetInterpolatedPoints()[2].y, c.points[2].y, 1e-4);
  }
  float cx, cy;
  CPath none;
  none.GetCentre(&cx, &cy);
  EXPECT_EQ(cx, 0.0f);
  EXPECT_EQ(cy, 0.0f);
}

using PathTableTest = test_support::CollectedTest;

// Slots start with capacity 11, grow to 16 when slot 11 is added, and read 13 after the duplicate
// lands in slot 12. New paths are named "__newpath" plus their index. A deleted slot stays counted
// (Count 13) but not loaded (CountLoaded 12); Find matches names exactly, case included.
TEST_F(PathTableTest, SlotsNamesAndCapacity) {
  EXPECT_EQ(Path_Add(), 0);
  EXPECT_EQ(Path_Capacity(), 11);
  for (int32_t i = 1; i < 11; ++i) Path_Add();
  EXPECT_EQ(Path_Capacity(), 11);
  EXPECT_EQ(Path_Add(), 11);
  EXPECT_EQ(Path_Capacity(), 16);
  EXPECT_STREQ(Path_GetName(11), "__newpath11");

  Path_Get(2)->AddPoint(3, 4, 100);
  const int32_t copy = Path_Duplicate(2);
  EXPECT_EQ(copy, 12);
  EXPECT_EQ(Path_Capacity(), 13);
  EXPECT_EQ(Path_Get(copy)->GetPoint(0).x, 3.0f);
  EXPECT_EQ(Path_Duplicate(40), -1);

  EXPECT_TRUE(Path_Delete(2));
  EXPECT_FALSE(Path_Delete(2));
  EXPECT_FALSE(Path_Exists(2));
  EXPECT_STREQ(Path_GetName(2), "<undefined>");
  EXPECT_EQ(Path_Count(), 13);
  EXPECT_EQ(Path_CountLoaded(), 12);
  EXPECT_EQ(Path_Find("__newpath2"), -1);
  EXPECT_EQ(Path_Find("__newpath12"), 12);
  EXPECT_EQ(Path_Find("__NEWPATH12"), -1);

  // Assigning into an empty slot makes a path there, named as before.
  EXPECT_TRUE(Path_Assign(2, 12));
  EXPECT_EQ(Path_Get(2)->GetPoint(0).y, 4.0f);
  // Slot 13 is past the count, so it fails as a target and as a source.
  EXPECT_FALSE(Path_Assign(13, 12));
  EXPECT_FALSE(Path_Assign(0, 13));
  EXPECT_EQ(test_support::RaisedMessage([] { Path_Assign(3, 3); }),
            "ERROR: Can not assign a path to itself!");

  // FreeAll drops every slot and the capacity, so Get(0) returns null.
  Path_FreeAll();
  EXPECT_EQ(Path_Count(), 0);
  EXPECT_EQ(Path_Capacity(), 0);
  EXPECT_EQ(Path_Get(0), nullptr);
}

}  // namespace
