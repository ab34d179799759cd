// Pinch and rotate: the start rules over two touch histories, and the
// events of each recogniser from scripted two-finger timelines.
#include "runner/input/devices/gesture_two_finger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "runner/core/foundation/error_report.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/input/devices/gesture_events.h"
#include "runner/input/devices/input_state.h"
#include "runner/render/display.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/object_event.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"

namespace {

using namespace test_support;

// One recorded handler call: the event number from g_CurrentEventContext, the object index of the
// instance that ran it, and every key of the event_data map with its value read as a real.
struct Delivered {
  int32_t number;
  int32_t object;
  std::map<std::string, double> values;
};

// Filled by Record in delivery order; each test clears it before the step whose events it checks.
std::vector<Delivered> g_delivered;
// The clock FakeNow hands the gesture code; Step writes it after the touches are in and just
// before Gesture_Update.
int64_t g_now = 0;

// Every gesture handler runs this, since kRows makes it the only compiled function; it leaves
// result untouched.
RValue& Record(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  Delivered d{g_CurrentEventContext.event_number, self->object_index, {}};
  // A handle with no live map leaves values empty, so a delivery is still recorded.
  if (const CDS_Map* map = DsMap_Get(g_EventData)) {
    for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
      // Keys go through TextOf so the tests can look values up by name, as in values["touch1"].
      d.values[TextOf(*key)] = map->Find(key)->value.real;
    }
  }
  g_delivered.push_back(d);
  return result;
}

// 41 pixels square, centred on the instance.
bool FindSprite(int32_t sprite, InstanceSprite* out) {
  // Only sprite 0 is known; an instance with any other index reports no sprite.
  if (sprite != 0) return false;
  *out = {1, 20, 20, 0, 0, 40, 40, false, false};
  return true;
}

// The one row CompiledCode_SetTable receives in SetUp, binding the name "vsl_Record" to Record.
const CompiledCodeRow kRows[] = {{"vsl_Record", Record, nullptr}};

// Gesture time comes from g_now, so each Step decides exactly when its samples are taken.
int64_t FakeNow() { return g_now; }
// 96 dots per inch on both axes, so 96 pixels make one inch in every inch-based distance.
void Dpi96(float* x, float* y) { *x = *y = 96; }

// One step at 60 per second in microseconds, the clock's unit: 0.16 s is 160000.
constexpr int64_t kStep = 16667;
constexpr double kPi = std::numbers::pi;

// A touch position in pixels.
struct Point {
  int32_t x, y;
};

class TwoFingerTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    // Gestures need the newer-runtime flag: gestures_test shows that with it cleared nothing is
    // posted or recorded.
    g_GameHeaderFlags.compiled_mode = true;
    g_GameHeaderFlags.newer_runtime = true;
    CompiledCode_SetTable(kRows, 1);
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    // Room and back buffer are both 640 by 480, so one pixel position holds for room, window and
    // GUI alike.
    room.width = 640;
    room.height = 480;
    g_CurrentRoom = &room;
    // g_D3DDisplay is global, so its back-buffer size is saved here and put back in TearDown.
    saved_width = g_D3DDisplay.back_buffer_width;
    saved_height = g_D3DDisplay.back_buffer_height;
    g_D3DDisplay.back_buffer_width = 640;
    g_D3DDisplay.back_buffer_height = 480;
    // Objects 0, 1 and 2; Handlers puts events on 1 and 2 only.
    for (int32_t i = 0; i < 3; ++i) Object_AddInternal();
    g_InstanceSpriteServices.find = FindSprite;
    g_GestureServices = {FakeNow, Dpi96};
    g_delivered.clear();
    // One input commit before any touch is reported.
    IO_StartStep();
  }
  void TearDown() override {
    g_D3DDisplay.back_buffer_width = saved_width;
    g_D3DDisplay.back_buffer_height = saved_height;
    g_pObjectContainer = nullptr;
    // Recognisers and posted gesture events are reset before the instances and room are freed.
    Gestures_Reset();
    GestureEvents_Reset();
    FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    CompiledCode_SetTable(nullptr, 0);
    CollectedTest::TearDown();
  }

  // Object 1 takes the instance events at (x, y), object 2 the global ones.
  void Handlers(const std::vector<int32_t>& numbers, int32_t x, int32_t y) {
    // For each number, object 1 gets it as an instance event and object 2 gets number + 64 as the
    // global twin: Handlers({6}, 150, 100) adds 6 to object 1 and 70 to object 2.
    for (int32_t index : {1, 2}) {
      CObjectClass* object = Object_FindByIndex(index);
      for (int32_t number : numbers) {
        auto* handler = new ObjectEvent();
        handler->owner = index;
        handler->code = new CCode(0);
        // The handler goes to Object_KeepEvent; nothing here frees it.
        Object_KeepEvent(handler);
        object->AddEvent(EVENT_GESTURE, index == 1 ? number : number + 64, handler);
      }
    }
    // Rebuilt after all AddEvent calls, so the lists hold the new handlers before any instance is
    // placed.
    ObjectLists_Rebuild();
    // With the sprite centred, object 1's box runs from (x - 20, y - 20) to (x + 20, y + 20); at
    // (150, 100) it holds the midpoint of fingers at (100, 100) and (200, 100).
    room.AddInstanceAtDepth(float(x), float(y), 0, 1)->SetSpriteIndex(0);
    // At (600, 460) object 2 is away from every finger used here, so it only sees global events.
    room.AddInstanceAtDepth(600, 460, 0, 2)->SetSpriteIndex(0);
  }

  // Devices 1 and 2 at a and b (down), or lifted.
  void Step(int64_t t, Point a, Point b, bool a_down = true, bool b_down = true) {
    // The commit comes first, then both devices report, so a lifted finger still sends its
    // position with down false.
    IO_StartStep();
    IO_OnTouch(1, a_down, a.x, a.y);
    IO_OnTouch(2, b_down, b.x, b.y);
    g_now = t;
    Gesture_Update();
  }

  // Instance-event numbers delivered to object 1.
  static std::vector<int32_t> Numbers() {
    // Only object 1's deliveries, in order, so the global twins sent to object 2 are left out.
    std::vector<int32_t> out;
    for (const Delivered& d : g_delivered) {
      if (d.object == 1) out.push_back(d.number);
    }
    return out;
  }

  int32_t CountOf(int32_t kind) const {
    int32_t n = 0;
    // Walks the live recogniser list and counts those of one kind.
    for (SLinkedListNode* node = g_Gestures.head; node != nullptr; node = node->next) {
      n += static_cast<CGesture*>(node->item)->kind == kind ? 1 : 0;
    }
    return n;
  }

  CRoom room;
  int32_t saved_width = 0;
  int32_t saved_height = 0;
};

TEST_F(TwoFingerTest, PinchTimelines) {
  // In these timelines 6 comes at the start, 8 on a spreading step, 7 on a closing step and 9 on a
  // lift.
  Handlers({6, 7, 8, 9}, 150, 100);
  struct Row {
    Point a, b;
    bool b_down;
    std::vector<int32_t> expected;
  };
  const struct {
    const char* name;
    std::vector<Row> rows;
  } timelines[] = {
      {"spread, spread more, close, hold, lift",
       {{{100, 100}, {200, 100}, true, {}},
        {{80, 100}, {220, 100}, true, {}},
        {{60, 100}, {240, 100}, true, {6}},
        {{40, 100}, {260, 100}, true, {8}},
        {{50, 100}, {250, 100}, true, {7}},
        {{50, 100}, {250, 100}, true, {}},
        {{50, 100}, {250, 100}, false, {9}}}},
      {"one finger still, the other moves straight towards it",
       {{{100, 100}, {200, 100}, true, {}},
        {{100, 100}, {180, 100}, true, {}},
        {{100, 100}, {170, 100}, true, {6}},
        {{100, 100}, {170, 100}, false, {9}}}},
      {"both move the same way: no pinch",
       {{{100, 100}, {200, 100}, true, {}},
        {{120, 100}, {220, 100}, true, {}},
        {{140, 100}, {240, 100}, true, {}},
        {{140, 100}, {240, 100}, false, {}}}},
  };
  // The clock runs on across timelines rather than restarting.
  int64_t t = 0;
  for (const auto& timeline : timelines) {
    for (size_t i = 0; i < timeline.rows.size(); ++i) {
      const Row& row = timeline.rows[i];
      g_delivered.clear();
      // Finger a stays down throughout; only b lifts, which ends the pinch with 9.
      Step(t, row.a, row.b, true, row.b_down);
      t += kStep;
      EXPECT_EQ(Numbers(), row.expected) << timeline.name << ", step " << i;
      if (!row.expected.empty()) {
        // Each instance event has its global twin, to object 2.
        ASSERT_EQ(g_delivered.size(), 2u);
        // The instance event comes first and its global twin second: 8 is followed by 72.
        EXPECT_EQ(g_delivered[1].number, row.expected[0] + 64);
      }
    }
    // Past the double-tap time: the still finger's tap ends too.
    Step(t, {0, 0}, {0, 0}, false, false);
    Step(t + kStep, {0, 0}, {0, 0}, false, false);
    Step(t + 300000, {0, 0}, {0, 0}, false, false);
    // t moves past the last empty step before the next timeline begins.
    t += 400000;
    // No recogniser may survive into the next timeline.
    EXPECT_EQ(g_Gestures.count, 0) << timeline.name;
  }
}

TEST_F(TwoFingerTest, PinchMapValues) {
  // The pinch starts at step 2 with the fingers 180 apart; step 3 spreads them to 220, both scales
  // read 220/180, and the midpoint is (40 + 260) / 2 = 150.
  Handlers({6, 8, 9}, 150, 100);
  Step(0, {100, 100}, {200, 100});
  Step(kStep, {80, 100}, {220, 100});
  Step(2 * kStep, {60, 100}, {240, 100});
  g_delivered.clear();
  Step(3 * kStep, {40, 100}, {260, 100});
  ASSERT_EQ(Numbers(), std::vector<int32_t>{8});
  std::map<std::string, double> v = g_delivered[0].values;
  EXPECT_EQ(v.size(), 23u);
  EXPECT_EQ(v["touch1"], 1);
  EXPECT_EQ(v["touch2"], 2);
  EXPECT_EQ(v["rawposX1"], 40);
  EXPECT_EQ(v["rawposX2"], 260);
  EXPECT_EQ(v["rawmidpointX"], 150);
  EXPECT_EQ(v["midpointY"], 100);
  EXPECT_FLOAT_EQ(float(v["relativescale"]), 220.0f / 180.0f);
  EXPECT_FLOAT_EQ(float(v["absolutescale"]), 220.0f / 180.0f);
  g_delivered.clear();
  // With b lifted and the distance unchanged at 220, event 9 reports both scales as 1.
  Step(4 * kStep, {40, 100}, {260, 100}, true, false);
  ASSERT_EQ(Numbers(), std::vector<int32_t>{9});
  EXPECT_EQ(g_delivered[0].values["relativescale"], 1);
  EXPECT_EQ(g_delivered[0].values["absolutescale"], 1);
}

// Two fingers turning about (300, 240) by 3 degrees a step, from 330
// degrees across 0: angles grow by small positive steps throughout.
TEST_F(TwoFingerTest, RotationAcrossTheFullTurn) {
  // Events 10 to 12 on an instance at the pivot, whose box (280, 220)..(320, 260) holds the
  // midpoint of every pair.
  Handlers({10, 11, 12}, 300, 240);
  // Fingers 100 pixels either side of (300, 240) on a line turned by the angle: at 330 degrees a
  // is (350, 153) and b is (250, 327).
  auto at = [](double degrees) {
    const double r = degrees * kPi / 180;
    const Point a{int32_t(std::lround(300 - 100 * std::sin(r))),
                  int32_t(std::lround(240 - 100 * std::cos(r)))};
    const Point b{int32_t(std::lround(300 + 100 * std::sin(r))),
                  int32_t(std::lround(240 + 100 * std::cos(r)))};
    return std::make_pair(a, b);
  };
  int64_t t = 0;
  int32_t first_start_step = -1;
  std::vector<Delivered> all;
  // 30 steps cover 330 to 417 degrees, passing 360 at step 10.
  for (int32_t step = 0; step < 30; ++step) {
    const auto [a, b] = at(330 + 3 * step);
    g_delivered.clear();
    Step(t, a, b);
    t += kStep;
    for (const Delivered& d : g_delivered) {
      if (d.object != 1) continue;
      // Notes the step of the first start and keeps every object 1 delivery from then on, in
      // order.
      if (d.number == 10 && first_start_step < 0) first_start_step = step;
      all.push_back(d);
    }
  }
  // Turning from the first step: no start until both histories span 0.16 s.
  EXPECT_EQ(first_start_step, 11);
  ASSERT_GE(all.size(), 10u);
  EXPECT_EQ(all[0].number, 10);
  // The start reports zero angles and the pivot at x 300.
  EXPECT_EQ(all[0].values["relativeangle"], 0);
  EXPECT_EQ(all[0].values["absoluteangle"], 0);
  EXPECT_EQ(all[0].values["rawpivotX"], 300);
  double previous_absolute = 0;
  // Each later delivery is 11, near 3 degrees a step; absoluteangle must keep rising through the
  // crossing of 360, with no jump back.
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_EQ(all[i].number, 11);
    EXPECT_GT(all[i].values["relativeangle"], 1.5) << i;
    EXPECT_LT(all[i].values["relativeangle"], 4.5) << i;
    EXPECT_GT(all[i].values["absoluteangle"], previous_absolute);
    previous_absolute = all[i].values["absoluteangle"];
  }
  g_delivered.clear();
  // a lifts while b stays down: 12, with relativeangle 0 and absoluteangle equal to the last 11's.
  Step(t, {0, 0}, {0, 0}, false, true);
  ASSERT_EQ(Numbers(), std::vector<int32_t>{12});
  EXPECT_EQ(g_delivered[0].values["relativeangle"], 0);
  EXPECT_FLOAT_EQ(float(g_delivered[0].values["absoluteangle"]), float(previous_absolute));
}

TEST_F(TwoFingerTest, AnglesFromTheYAxisWrapIntoAHalfTurn) {
  const float pi = std::numbers::pi_v<float>;
  // Angles run from +y towards +x: (0, 1) is 0, (1, 0) a quarter turn, (-1, 0) three quarters.
  EXPECT_FLOAT_EQ(Gesture_VectorAngle(0, 1), 0);
  EXPECT_FLOAT_EQ(Gesture_VectorAngle(1, 0), pi / 2);
  EXPECT_FLOAT_EQ(Gesture_VectorAngle(0, -1), pi);
  EXPECT_FLOAT_EQ(Gesture_VectorAngle(-1, 0), 3 * pi / 2);
  // Each vector is about 0.05 radian off +y, below near 2 pi and above near 0; their raw
  // difference is about -6.18, which wraps to about 0.1.
  const float below = Gesture_VectorAngle(-0.05f, 1);
  const float above = Gesture_VectorAngle(0.05f, 1);
  EXPECT_GT(below, 6.2f);
  EXPECT_NEAR(Gesture_WrapAngle(above - below), 0.1f, 0.001f);
  EXPECT_NEAR(Gesture_WrapAngle(below - above), -0.1f, 0.001f);
  // Exactly pi stays pi rather than becoming minus pi.
  EXPECT_FLOAT_EQ(Gesture_WrapAngle(pi), pi);
}

// Touch records made by hand: a spreading pair A, B and a third touch C.
TEST_F(TwoFingerTest, PairRules) {
  // Each record has samples at 0 and kStep with first set to the earlier; A goes from x 100 to 60
  // and B from 200 to 240, spreading from 100 to 180 apart, while C stays still.
  auto record = [](int32_t device, int32_t id, Point from, Point to) {
    auto* r = new TouchRecord{};
    r->device = device;
    r->touch_id = id;
    TouchRecord_AddSample(r, 0, from.x, from.y);
    r->first = *TouchRecord_NewestSample(r);
    TouchRecord_AddSample(r, kStep, to.x, to.y);
    g_TouchRecords.Append(r);
  };
  record(1, 0, {100, 100}, {60, 100});
  record(2, 1, {200, 100}, {240, 100});
  record(3, 2, {400, 400}, {400, 400});
  // Puts a recogniser of the given kind in place, already started on touch ids a and b; CountOf
  // sees it, so in the first case a count of 1 is this pinch alone.
  auto running = [](auto* gesture, int32_t a, int32_t b) {
    gesture->first_touch = a;
    gesture->second_touch = b;
    gesture->Start(0);
  };
  running(new CGesturePinch, 0, 1);
  // The start rules run at kStep over the three records.
  Gesture_StartPinches(kStep);
  EXPECT_EQ(CountOf(GESTURE_RECOGNISER_PINCH), 1) << "a pinch on the pair stops another";
  Gestures_Reset();

  // The same three records are made again after the reset.
  record(1, 0, {100, 100}, {60, 100});
  record(2, 1, {200, 100}, {240, 100});
  record(3, 2, {400, 400}, {400, 400});
  running(new CGestureRotate, 0, 1);
  Gesture_StartPinches(kStep);
  EXPECT_EQ(CountOf(GESTURE_RECOGNISER_PINCH), 1) << "a rotation on the pair allows a pinch";
  Gestures_Reset();

  record(1, 0, {100, 100}, {60, 100});
  record(2, 1, {200, 100}, {240, 100});
  // Straight below A: the pair A, C points along no line.
  record(3, 2, {60, 400}, {60, 400});
  // With touch ids 0 and 2 held by the rotation only B is free, and every pair shares a held
  // touch, so no pinch starts.
  running(new CGestureRotate, 0, 2);
  Gesture_StartPinches(kStep);
  EXPECT_EQ(CountOf(GESTURE_RECOGNISER_PINCH), 0) << "one touch taken: skipped";
}

}  // namespace
