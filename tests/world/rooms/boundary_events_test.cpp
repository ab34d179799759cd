// The boundary stage: the geometry of room and view tests (rotated views
// included) as a table, and the stage over instances that leave the room
// and views.
#include "runner/world/rooms/boundary_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/rooms/view_area.h"
#include "tests/world/instances/object_file_fixture.h"

namespace {

using namespace object_file;

// Only visibility, position, size and angle are set; every other RoomView field keeps its default.
RoomView View(float x, float y, float w, float h, float angle) {
  RoomView v;
  v.visible = true;
  v.xview = x;
  v.yview = y;
  v.wview = w;
  v.hview = h;
  v.angle = angle;
  return v;
}

TEST(ViewAreaTest, BoxesAndPointsAgainstViews) {
  const RoomView plain = View(0, 0, 320, 240, 0);
  // Turned about its centre (50, 50): a diamond whose upper-left edge runs
  // along x + y = 29.3.
  const RoomView turned = View(0, 0, 100, 100, 45);
  struct Case {
    const char* name;
    RoomView view;
    InstanceBox box;
    bool outside, crosses;
  };
  // Edges count as part of the view: a box whose right side is at x = 0 touches the left edge and
  // crosses it rather than lying outside. A box that covers the whole view also crosses.
  const Case cases[] = {
      {"across the right edge", plain, {310, 10, 330, 20}, false, true},
      {"beyond the right edge", plain, {330, 10, 340, 20}, true, false},
      {"inside", plain, {10, 10, 20, 20}, false, false},
      {"touching the left edge", plain, {-5, 10, 0, 20}, false, true},
      {"covering the view", plain, {-10, -10, 400, 300}, false, true},
      {"in the turned view's box, beyond its edge", turned, {-15, -15, -5, -5}, true, false},
      {"across the turned edge", turned, {0, 0, 20, 20}, false, true},
      {"inside the turned view", turned, {45, 45, 55, 55}, false, false},
      {"a negative angle is unrotated", View(0, 0, 100, 100, -30), {-15, -15, -5, -5}, true,
       false},
      {"... so its corner is inside", View(0, 0, 100, 100, -30), {1, 1, 5, 5}, false, false},
  };
  // Each case builds a fresh area from its view, so one case's view never affects the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewArea area = ViewArea_FromView(c.view);
    EXPECT_EQ(ViewArea_BoxOutside(area, c.box), c.outside);
    EXPECT_EQ(ViewArea_BoxCrossesEdge(area, c.box), c.crosses);
  }

  // Turning the 100 x 100 view by 45 degrees widens its axis-aligned bounds to -20..120 in x,
  // while the rotation itself is kept for the finer edge test.
  const ViewArea diamond = ViewArea_FromView(turned);
  EXPECT_EQ(diamond.rotation, 45.0f);
  EXPECT_EQ(diamond.min_x, -20);
  EXPECT_EQ(diamond.max_x, 120);
  EXPECT_FALSE(ViewArea_PointOutside(diamond, 50, 50));
  // (5, 5) lies inside the unturned square but 5 + 5 = 10 is below 29.3, so it falls beyond the
  // diamond's upper-left edge.
  EXPECT_TRUE(ViewArea_PointOutside(diamond, 5, 5));
  // The far corner (320, 240) still counts as inside; half a pixel beyond it is outside.
  EXPECT_FALSE(ViewArea_PointOutside(ViewArea_FromView(plain), 320, 240));
  EXPECT_TRUE(ViewArea_PointOutside(ViewArea_FromView(plain), 320.5f, 240));
  // Halves go to even.
  const ViewArea half = ViewArea_FromView(View(0.5f, 1.5f, 10, 10, 0));
  // 0.5 rounds down to 0 and 1.5 up to 2.
  EXPECT_EQ(half.min_x, 0);
  EXPECT_EQ(half.min_y, 2);

  // Room tests are inclusive at the far corner too: (640, 480) is inside a 640 x 480 room.
  EXPECT_TRUE(Room_PointInside(640, 480, 640, 480));
  EXPECT_FALSE(Room_PointInside(640.5f, 0, 640, 480));
  // Room_BoxInside only asks for overlap, so the box 630..650 passes, while Room_BoxWithin needs
  // the box entirely in the room and fails. A box starting at 641 does not overlap at all.
  EXPECT_TRUE(Room_BoxInside({630, 0, 650, 10}, 640, 480));
  EXPECT_FALSE(Room_BoxWithin({630, 0, 650, 10}, 640, 480));
  EXPECT_FALSE(Room_BoxInside({641, 0, 650, 10}, 640, 480));
}

// R handles Outside Room, Intersect Boundary, Outside View 0 and Intersect
// View Boundary 0, all through one logging row.
class BoundaryStageTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    auto objects = Objects();
    // Events 0, 1, 40 and 50 of R all run the same kRUser0 row, so the recorded event number is
    // the only thing that tells the four apart.
    for (int32_t number : {0, 1, 40, 50}) On(&*objects[kR], EVENT_OTHER, number, kRUser0);
    image = object_file::Image(17, objects);
    ASSERT_TRUE(BothPasses()) << output.text;
    ObjectLists_Rebuild();
    // Stage code and the hooks reach the fixture's room through g_CurrentRoom.
    g_CurrentRoom = &room;
    // Instance ids are counted on from 100000.
    Room_SetLastInstanceId(100000);
  }

  // The events of the calls since the last take.
  std::vector<int32_t> Take() {
    // Clearing g_calls makes each Take return only the calls made since the previous Take.
    std::vector<int32_t> numbers;
    for (const Call& c : g_calls) numbers.push_back(c.event_number);
    g_calls.clear();
    return numbers;
  }

  CRoom room;
};

// The hook lambda captures nothing, so it reports the instance it makes through this global.
CInstance* g_made = nullptr;

TEST_F(BoundaryStageTest, OutsideRoomOncePerExitIntersectEveryFrame) {
  CInstance* i = room.AddInstanceAtDepth(600, 100, 0, kR);
  std::vector<std::vector<int32_t>> frames;
  // At 620 and 640 the instance is in the room, because the right edge is inclusive. At 640.5 it
  // leaves the room and gets Outside Room (0) and Intersect Boundary (1). At 700 it is still out,
  // so it gets only 1. At 300 it is back inside and gets nothing. At 650 it leaves again and gets
  // 0 and 1 again.
  for (float x : {620.0f, 640.0f, 640.5f, 700.0f, 300.0f, 650.0f}) {
    i->SetPosition(x, 100);
    Run_OtherEvents();
    frames.push_back(Take());
  }
  EXPECT_EQ(frames, (std::vector<std::vector<int32_t>>{{}, {}, {0, 1}, {1}, {}, {0, 1}}));
}

TEST_F(BoundaryStageTest, AnInstanceMadeOutsideTheRoomIsFirstTestedInTheNextSubStage) {
  CInstance* first = room.AddInstanceAtDepth(-10, 0, 0, kR);
  g_made = nullptr;
  // The same row handles both events, so the hook runs on first's Outside Room; the null check
  // makes it build only one new instance.
  g_hooks[kRUser0] = [](CInstance*, CInstance*) {
    if (g_made == nullptr) g_made = g_CurrentRoom->AddInstanceAtDepth(-20, 0, 0, kR);
  };
  Run_OtherEvents();
  ASSERT_NE(g_made, nullptr);
  std::vector<std::pair<CInstance*, int32_t>> events;
  for (const Call& c : g_calls) events.push_back({c.self, c.event_number});
  // The instance made during the Outside Room pass is not reached by that pass. It first gets the
  // Intersect Boundary pass that follows.
  EXPECT_EQ(events, (std::vector<std::pair<CInstance*, int32_t>>{
                        {first, 0}, {first, 1}, {g_made, 1}}));
}

TEST_F(BoundaryStageTest, OutsideViewForVisibleViewsOfARoomWithViews) {
  // The older mode: views give their areas themselves, not cameras.
  g_GameHeaderFlags.newer_runtime = false;
  room.views[0] = View(0, 0, 320, 240, 0);
  // At (330, 10) the instance is inside the room but beyond view 0's right edge at 320, so only
  // view events can fire.
  CInstance* i = room.AddInstanceAtDepth(330, 10, 0, kR);
  struct Case {
    const char* name;
    bool enabled, visible;
    float angle, x, y;
    std::vector<int32_t> events;
  };
  const Case cases[] = {
      {"beyond the view", true, true, 0, 330, 10, {40}},
      {"inside", true, true, 0, 160, 120, {}},
      {"views off", false, true, 0, 330, 10, {}},
      {"view hidden", true, false, 0, 330, 10, {}},
      // Points never intersect a view's boundary.
      {"on the edge", true, true, 0, 320, 10, {}},
      {"at a turned view's centre", true, true, 45, 160, 120, {}},
      {"in a turned view's corner", true, true, 30, 2, 2, {40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets all three view switches, so nothing carries over from the case before.
    room.views_enabled = c.enabled;
    room.views[0].visible = c.visible;
    room.views[0].angle = c.angle;
    i->SetPosition(c.x, c.y);
    Run_OtherEvents();
    EXPECT_EQ(Take(), c.events);
  }
}

// Sprite 3: 16 x 16 with origin (8, 8).
bool FindSprite(int32_t sprite, InstanceSprite* out) {
  // Any other index reports no sprite, and sprite -1 and mask -1 leave the instance tested as a
  // point.
  if (sprite != 3) return false;
  *out = {1, 8, 8, 0, 0, 15, 15, false, false};
  return true;
}

TEST_F(BoundaryStageTest, AnInstanceWithASpriteOrMaskIsTestedByItsBox) {
  g_InstanceSpriteServices.find = FindSprite;
  g_GameHeaderFlags.newer_runtime = false;
  room.views_enabled = true;
  room.views[0] = View(0, 0, 320, 240, 0);
  CInstance* i = room.AddInstanceAtDepth(0, 0, 0, kR);
  struct Case {
    const char* name;
    int32_t sprite, mask;
    float x;
    std::vector<int32_t> events;
  };
  // The box 16 pixels wide about x: at 315 it crosses the view's right
  // edge, at 635 the room's.
  const Case cases[] = {
      {"point inside the view", -1, -1, 315, {}},
      {"sprite across the view's edge", 3, -1, 315, {50}},
      {"mask across the view's edge", -1, 3, 315, {50}},
      {"sprite across the room's edge", 3, -1, 635, {1, 40}},
      {"point by the room's edge", -1, -1, 635, {40}},
      {"sprite touching the room from outside", 3, -1, 648, {1, 40}},
      {"sprite outside the room", 3, -1, 650, {0, 1, 40}},
  };
  // The box spans x - 8 to x + 7. At 315 that is 307..322, which crosses the view's edge at 320
  // (event 50). At 635 it is 627..642, which crosses the room's edge at 640 (event 1) and lies
  // outside the view (event 40). At 648 it is 640..655, which only touches the room, so the event
  // is 1 and not 0. At 650 it is 642..657, which is wholly outside, so the events are 0, 1 and 40.
  // The mask case gives the same box as the sprite case, so a mask alone is enough.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    i->SetSpriteIndex(c.sprite);
    i->SetMaskIndex(c.mask);
    i->SetPosition(c.x, 100);
    Run_OtherEvents();
    EXPECT_EQ(Take(), c.events);
  }
}

}  // namespace
