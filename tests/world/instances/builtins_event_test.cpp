// The event and alarm builtins over the object fixture.
#include "runner/world/instances/builtins_event.h"

#include <gtest/gtest.h>

#include "object_file_fixture.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "tests/support/builtin_call.h"

namespace {

using namespace object_file;
using test_support::BuiltinArgs;
using test_support::CallRowWith;
using test_support::Real;

// Fixture that loads the object file and makes its room current. Only the event and alarm builtins
// are registered, so each named call reaches one of those two families.
class EventBuiltinsTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    // Nothing below works without the loaded objects; when loading fails, the loader's output text
    // is printed to show why.
    ASSERT_TRUE(Load()) << output.text;
    // The room is made current before the last instance id is set, so the ids of the instances
    // added in each test come from this room's counter.
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
    // The function table is cleared before registering, so rows left by an earlier test are not
    // present.
    Code_Function_Free();
    Function_Event_Register();
    Function_Alarm_Register();
  }
  void TearDown() override {
    // The table is freed again, so the next SetUp starts from an empty one.
    Code_Function_Free();
    ObjectFileTest::TearDown();
  }

  // Places an instance of the object at (0, 0), depth 0, in the fixture's room.
  CInstance* Add(int32_t object_index) { return room.AddInstanceAtDepth(0, 0, 0, object_index); }

  // Calls the builtin with the instance as both self and other. Returns its number, or -999 when
  // the result is some other kind, which no expected value here equals. The result is freed before
  // returning.
  static double Invoke(CInstance* self, const char* name, std::initializer_list<RValue> values) {
    BuiltinArgs args(values);
    RValue result = CallRowWith(self, self, name, args);
    const double x = RValue_Kind(&result) == KIND_NUMBER ? result.real : -999;
    RValue_Free(&result);
    return x;
  }

  CRoom room;
};

TEST_F(EventBuiltinsTest, EventInheritedRunsTheParentsHandlerOfTheRunningEvent) {
  // B's step handler calls event_inherited through the builtin, passing on its own self and other.
  g_hooks[kBStep] = [](CInstance* self, CInstance* other) {
    BuiltinArgs none({});
    RValue r = CallRowWith(self, other, "event_inherited", none);
    RValue_Free(&r);
  };
  // The running class is A, which has no parent: nothing more runs.
  g_hooks[kAStep] = [](CInstance* self, CInstance* other) { Event_PerformInherited(self, other); };
  CInstance* b1 = Add(kB1);
  // Trace: B1's step runs kBStep as class B. Its event_inherited runs the parent A's step, and A's
  // hook then asks for A's parent, of which there is none.
  Event_Perform(b1, b1, EVENT_STEP, 0);
  EXPECT_EQ(g_calls, (std::vector<Call>{{kBStep, b1, b1, kB, EVENT_STEP, 0},
                                        {kAStep, b1, b1, kA, EVENT_STEP, 0}}));
  // Once the outermost perform returns, the context's object index is back at -1.
  EXPECT_EQ(g_CurrentEventContext.object_index, -1);
}

TEST_F(EventBuiltinsTest, EventInheritedOutsideAnEventDoesNothing) {
  CInstance* b1 = Add(kB1);
  // Neither the builtin nor the direct call records a handler when no event is running.
  Invoke(b1, "event_inherited", {});
  Event_PerformInherited(b1, b1);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(EventBuiltinsTest, UserEventsAreOtherEventsFromTen) {
  CInstance* r = Add(kR);
  // event_user(n) runs other event 10 + n. So 0 gives event 10, and 15 would give event 25.
  Invoke(r, "event_user", {Real(0)});
  Invoke(r, "event_user", {Real(15)});  // R has no other event 25
  // The direct call passes a null other, and it is recorded as null.
  Event_PerformUser(r, nullptr, 0);
  EXPECT_EQ(g_calls, (std::vector<Call>{{kRUser0, r, r, kR, EVENT_OTHER, 10},
                                        {kRUser0, r, nullptr, kR, EVENT_OTHER, 10}}));
}

TEST_F(EventBuiltinsTest, EventPerformAndPerformObject) {
  CInstance* r = Add(kR);
  CInstance* b1 = Add(kB1);
  // event_perform runs subevent 2 of B1's own step, which is recorded with the kBEndStep hook and
  // class B.
  Invoke(b1, "event_perform", {Real(EVENT_STEP), Real(2)});
  // event_perform_object runs A's step handler with R as self and other, and the class is recorded
  // as A.
  Invoke(r, "event_perform_object", {Real(kA), Real(EVENT_STEP), Real(0)});
  EXPECT_EQ(g_calls, (std::vector<Call>{{kBEndStep, b1, b1, kB, EVENT_STEP, 2},
                                        {kAStep, r, r, kA, EVENT_STEP, 0}}));
}

TEST_F(EventBuiltinsTest, AlarmsOutsideTwelveReadMinusOneAndAreNotSet) {
  CInstance* r = Add(kR);
  // The fraction is dropped: 7.9 is stored as 7.
  Invoke(r, "alarm_set", {Real(3), Real(7.9)});
  EXPECT_EQ(r->GetAlarm(3), 7);
  EXPECT_EQ(Invoke(r, "alarm_get", {Real(3)}), 7);
  // Index 12 is outside the alarms, so the set is ignored and the read gives -1, as a read of
  // index -1 does.
  Invoke(r, "alarm_set", {Real(12), Real(5)});
  EXPECT_EQ(Invoke(r, "alarm_get", {Real(12)}), -1);
  EXPECT_EQ(Invoke(r, "alarm_get", {Real(-1)}), -1);
}

}  // namespace
