// The alarm, step, timeline and asynchronous stages over the object
// fixture: alarm countdown, instances made during a stage passed over,
// timelines stepping forwards, backwards, standing and looping, and
// asynchronous events regardless of a pending room change.
#include "runner/world/instances/event_stages.h"

#include <gtest/gtest.h>

#include <vector>

#include "object_file_fixture.h"
#include "runner/world/instances/timeline_table.h"

namespace {

using namespace object_file;

// The index of the only timeline written in SetUp.
constexpr int32_t kTimeLine = 0;

class EventStagesTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    // Each of the three moments runs R's user-0 handler; the recorded event_number is the moment,
    // which the timeline test reads back.
    datafile::TimeLineRecord line;
    line.name = "tl_three";
    line.moments = {{0, kRUser0}, {10, kRUser0}, {20, kRUser0}};
    // This fixture writes its own image, a header, strings, objects, a timeline and a DAFL chunk
    // holding 0, instead of calling Load, so that it can add the timeline and R's extra handlers.
    datafile::DataFileWriter w;
    w.Gen8(datafile::Header{});
    w.Strg();
    // R handles the asynchronous events 62 and 65 and the other event 59.
    auto objects = Objects();
    for (int32_t number : {59, 62, 65}) On(&*objects[kR], EVENT_OTHER, number, kRUser0);
    w.Objt(objects);
    w.Tmln({line});
    w.Chunk("DAFL").U32(0);
    image = w.Finish();
    ASSERT_TRUE(BothPasses()) << output.text;
    ASSERT_TRUE(PrepareGame()) << output.text;
    ObjectLists_Rebuild();
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
  }

  CInstance* Add(int32_t object_index) { return room.AddInstanceAtDepth(0, 0, 0, object_index); }

  // Who got which events, as (instance, row) pairs, since the last call.
  std::vector<std::pair<CInstance*, int32_t>> Take() {
    std::vector<std::pair<CInstance*, int32_t>> taken;
    for (const Call& c : g_calls) taken.push_back({c.self, c.row});
    g_calls.clear();
    return taken;
  }

  CRoom room;
};

// A global because the hooks are captureless lambdas and cannot capture a local.
CInstance* g_made = nullptr;

// Trace for alarm 11. One starts at 1, counts down to 0 and fires. Zero starts at 0 and goes to -1
// without firing. On the next stage one drops from 0 to -1 silently.
TEST_F(EventStagesTest, AlarmsCountDownAndFireAtZero) {
  CInstance* one = Add(kB1);
  CInstance* zero = Add(kA);
  one->SetAlarm(11, 1);
  zero->SetAlarm(11, 0);
  // No class handles alarm 3: nobody counts it down.
  zero->SetAlarm(3, 5);
  // An alarm handler's new instance is passed over in that stage.
  g_made = nullptr;
  g_hooks[kAAlarm11] = [](CInstance*, CInstance*) {
    g_made = g_CurrentRoom->AddInstanceAtDepth(0, 0, 0, kA);
    g_made->SetAlarm(11, 1);
  };

  // The instance made inside the handler keeps its alarm at 1 through this stage and fires only on
  // the next one.
  Run_AlarmEvents();
  using Events = std::vector<std::pair<CInstance*, int32_t>>;
  EXPECT_EQ(Take(), (Events{{one, kAAlarm11}}));
  EXPECT_EQ(one->GetAlarm(11), 0);
  EXPECT_EQ(zero->GetAlarm(11), -1);
  EXPECT_EQ(zero->GetAlarm(3), 5);
  ASSERT_NE(g_made, nullptr);
  EXPECT_EQ(g_made->GetAlarm(11), 1);

  g_hooks[kAAlarm11] = nullptr;
  CInstance* made = g_made;
  Run_AlarmEvents();
  EXPECT_EQ(Take(), (Events{{made, kAAlarm11}}));
  EXPECT_EQ(one->GetAlarm(11), -1);
  // Every alarm is now -1 or unhandled, so the third stage fires nothing.
  Run_AlarmEvents();
  EXPECT_EQ(Take(), Events{});
}

// Stages 1, 0 and 2 are begin step, step and end step, judging by the rows recorded. The hook
// clears itself so that exactly one instance is made. That instance misses the begin step it was
// made in but gets the step and the end step.
TEST_F(EventStagesTest, AnInstanceMadeInBeginStepGetsOnlyTheLaterSteps) {
  CInstance* b2 = Add(kB2);
  g_made = nullptr;
  g_hooks[kB2BeginStepLater] = [](CInstance*, CInstance*) {
    g_made = g_CurrentRoom->AddInstanceAtDepth(0, 0, 0, kB2);
    g_hooks[kB2BeginStepLater] = nullptr;
  };
  Run_StepEvent(1);
  Run_StepEvent(0);
  Run_StepEvent(2);
  ASSERT_NE(g_made, nullptr);
  using Events = std::vector<std::pair<CInstance*, int32_t>>;
  EXPECT_EQ(Take(), (Events{{b2, kB2BeginStepLater},
                            {b2, kBStep},
                            {g_made, kBStep},
                            {b2, kBEndStep},
                            {g_made, kBEndStep}}));
}

// Traces, with the moments at 0, 10 and 20. Forwards with loop, 22 stages: 0, 10 and 20 run, then
// the position wraps and 0 runs again, ending at 1. A fast step from 8 with speed 5 covers 10 and
// ends at 13. Backwards from 20 runs 20, 10 and 0, wraps and ends at 19. Standing at 15 with
// previous 0 runs the moments 0 and 10 lying between, and speed 0 leaves it at 15.
TEST_F(EventStagesTest, TimelinesRunTheMomentsTheirStepsPass) {
  struct Case {
    const char* name;
    float position, speed, previous;
    bool loop;
    int32_t stages;
    std::vector<int32_t> moments;
    float position_after;
  };
  const Case cases[] = {
      {"forwards, looping", 0, 1, 0, true, 22, {0, 10, 20, 0}, 1},
      {"forwards without loop runs past the end", 0, 1, 0, false, 22, {0, 10, 20}, 22},
      {"a fast step", 8, 5, 0, false, 1, {10}, 13},
      {"backwards, looping", 20, -1, 0, true, 22, {20, 10, 0, 20}, 19},
      {"standing, moved over by script", 15, 0, 0, false, 2, {0, 10}, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstance* i = Add(kR);
    i->SetTimelineIndex(kTimeLine);
    i->SetTimelinePosition(c.position);
    i->SetTimelineSpeed(c.speed);
    i->SetTimelinePreviousPosition(c.previous);
    i->instance_flags |= INSTANCE_FLAG_TIMELINE_RUNNING;
    if (c.loop) i->instance_flags |= INSTANCE_FLAG_TIMELINE_LOOP;
    g_calls.clear();
    for (int32_t k = 0; k < c.stages; ++k) Run_TimeLines();
    std::vector<int32_t> moments;
    for (const Call& call : g_calls) moments.push_back(call.event_number);
    EXPECT_EQ(moments, c.moments);
    EXPECT_EQ(i->path_timeline->timeline_position, c.position_after);
    // Each case adds a new instance to the same room; clearing the flag stops this one from being
    // stepped by later cases.
    i->instance_flags &= ~INSTANCE_FLAG_TIMELINE_RUNNING;
  }
}

// The moment at 10 sets the position to 50; the stage keeps that value instead of advancing it,
// and records 10 as previous.
TEST_F(EventStagesTest, AMomentThatMovesThePositionKeepsIt) {
  CInstance* i = Add(kR);
  i->SetTimelineIndex(kTimeLine);
  i->SetTimelinePosition(10);
  i->instance_flags |= INSTANCE_FLAG_TIMELINE_RUNNING;
  g_hooks[kRUser0] = [](CInstance* self, CInstance*) { self->SetTimelinePosition(50); };
  Run_TimeLines();
  EXPECT_EQ(i->path_timeline->timeline_position, 50.0f);
  EXPECT_EQ(i->path_timeline->timeline_position_previous, 10.0f);
  // Stopped timelines and instances without one are passed over.
  i->instance_flags &= ~INSTANCE_FLAG_TIMELINE_RUNNING;
  // Running but with no timeline set, this instance is passed over, so the call count stays at 1.
  Add(kR)->instance_flags |= INSTANCE_FLAG_TIMELINE_RUNNING;
  Run_TimeLines();
  EXPECT_EQ(i->path_timeline->timeline_position, 50.0f);
  EXPECT_EQ(g_calls.size(), 1u);
}

// Number 62 reaches both instances even though the first handler sets PendingRoom.
TEST_F(EventStagesTest, AsynchronousEventsIgnoreARoomChange) {
  CInstance* first = Add(kR);
  CInstance* second = Add(kR);
  // The first handler asks for another room; the second instance still
  // gets its event.
  g_hooks[kRUser0] = [](CInstance*, CInstance*) { PendingRoom = 1; };
  Run_AsyncEvents(62);
  // Reset so the pending room does not carry into the range check below.
  PendingRoom = ROOM_CHANGE_NONE;
  using Events = std::vector<std::pair<CInstance*, int32_t>>;
  EXPECT_EQ(Take(), (Events{{first, kRUser0}, {second, kRUser0}}));
  // Only 60..75, and not 65, are asynchronous events.
  for (int32_t number : {59, 65, 76}) Run_AsyncEvents(number);
  EXPECT_EQ(Take(), Events{});
}

}  // namespace
