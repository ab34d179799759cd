// Event dispatch over the object fixture: handlers found through
// inheritance run with the owning class as event_object, the gate of a
// pending room change, the nesting bound, the walk over the room, and the
// uncaught-exception guard.
#include "runner/world/instances/event_dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "object_file_fixture.h"
#include "runner/core/structs/js_exception.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/instances/object_table.h"

namespace {

using namespace object_file;

// Each test starts from the loaded object fixture with this room current, because Event_Gate
// refuses everything when no room is current. Setting the last id to 100000 makes the first added
// instance 100001, the id the first test looks up.
class DispatchTest : public ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    ASSERT_TRUE(Load()) << output.text;
    g_CurrentRoom = &room;
    Room_SetLastInstanceId(100000);
  }

  // Depth defaults to 0; the room walk test passes -1, 0 and 1.
  CInstance* Add(int32_t object_index, int32_t depth = 0) {
    return room.AddInstanceAtDepth(0, 0, depth, object_index);
  }

  CRoom room;
};

// B1 defines neither event itself: pre-create is found on B and create on A, and each call records
// that ancestor as event_object. Once dispatch returns, the event context is back to none.
TEST_F(DispatchTest, RoomInstancesRunThePreCreateAndCreateOfTheirClasses) {
  CInstance* i = Add(kB1);
  Event_Perform(i, i, EVENT_PRE_CREATE, 0);
  Event_Perform(i, i, EVENT_CREATE, 0);
  EXPECT_EQ(g_calls, (std::vector<Call>{{kBPreCreate, i, i, kB, EVENT_PRE_CREATE, 0},
                                        {kACreate, i, i, kA, EVENT_CREATE, 0}}));
  EXPECT_EQ(g_CurrentEventContext.object_index, -1);
  EXPECT_EQ(g_CurrentEventContext.event_type, EVENT_CONTEXT_NONE);

  // The room's instance is what ids, targets and the per-event lists name.
  EXPECT_EQ(Instance_FindByID(100001), i);
  EXPECT_EQ(Instance_FindFirst(nullptr, nullptr, kA), i);
  EXPECT_EQ(Instance_FindFirst(nullptr, nullptr, TARGET_ALL), i);
  // This fixture's SetUp does not rebuild the per-event lists, so the test rebuilds them before
  // reading them. B1 is listed under create through its ancestor's handler.
  ObjectLists_Rebuild();
  const EventObjectList& creates = g_EventObjectLists[EVENT_CREATE][0];
  EXPECT_NE(std::find(creates.objects, creates.objects + creates.count, kB1),
            creates.objects + creates.count);
}

// PerformEvent returns 1 when the given class, or an ancestor, has a handler and it ran, and 0
// otherwise.
TEST_F(DispatchTest, PerformEventRunsOnlyWhatAClassHandles) {
  CInstance* i = Add(kR);
  EXPECT_EQ(PerformEvent(i, i, kR, EVENT_OTHER, 10), 1);
  EXPECT_EQ(PerformEvent(i, i, kR, EVENT_STEP, 0), 0);
  EXPECT_EQ(PerformEvent(i, i, kHole, EVENT_OTHER, 10), 0);
  // A given class runs on any self.
  EXPECT_EQ(PerformEvent(i, nullptr, kB2, EVENT_STEP, 1), 1);
  // A null self runs nothing: the only recorded calls come from the two PerformEvent calls that
  // returned 1.
  Event_Perform(nullptr, i, EVENT_OTHER, 10);
  EXPECT_EQ(g_calls, (std::vector<Call>{{kRUser0, i, i, kR, EVENT_OTHER, 10},
                                        {kB2BeginStepLater, i, nullptr, kB2, EVENT_STEP, 1}}));
}

// The table reads as follows. With no pending change everything runs. With room 3 pending, a plain
// instance is stopped unless the room is persistent, while a persistent instance still runs. At
// game end even a persistent instance runs only create, destroy, other and pre-create, and a
// persistent room does not help. Type numbers 15 and -1 are refused. Cleanup runs despite a
// pending change but not while an error is pending.
TEST_F(DispatchTest, TheGateOfAPendingRoomChange) {
  CInstance* plain = Add(kA);
  CInstance* kept = Add(kB);
  ASSERT_NE(kept->instance_flags & INSTANCE_FLAG_PERSISTENT, 0u);
  struct Case {
    int32_t pending;
    const CInstance* self;
    bool room_persistent;
    bool error_pending;
    int32_t type;
    bool runs;
  };
  const Case cases[] = {
      {ROOM_CHANGE_NONE, plain, false, false, EVENT_STEP, true},
      {ROOM_CHANGE_NONE, plain, false, false, EVENT_DRAW, true},
      {3, plain, false, false, EVENT_STEP, false},
      {3, plain, false, false, EVENT_ALARM, false},
      {3, kept, false, false, EVENT_ALARM, true},
      {3, plain, true, false, EVENT_ALARM, true},
      {ROOM_CHANGE_END_GAME, kept, false, false, EVENT_CREATE, true},
      {ROOM_CHANGE_END_GAME, kept, false, false, EVENT_DESTROY, true},
      {ROOM_CHANGE_END_GAME, kept, false, false, EVENT_OTHER, true},
      {ROOM_CHANGE_END_GAME, kept, false, false, EVENT_PRE_CREATE, true},
      {ROOM_CHANGE_END_GAME, kept, false, false, EVENT_STEP, false},
      {ROOM_CHANGE_END_GAME, kept, false, false, EVENT_COLLISION, false},
      {ROOM_CHANGE_END_GAME, kept, true, false, EVENT_DRAW, false},
      {ROOM_CHANGE_END_GAME, kept, true, false, 15, false},
      {ROOM_CHANGE_END_GAME, kept, true, false, -1, false},
      {3, plain, false, false, EVENT_CLEANUP, true},
      {ROOM_CHANGE_NONE, kept, true, true, EVENT_CLEANUP, false},
      {ROOM_CHANGE_NONE, nullptr, false, false, EVENT_STEP, true},
  };
  for (const Case& c : cases) {
    // These three globals make up the whole gate state that the table varies.
    PendingRoom = c.pending;
    room.persistent = c.room_persistent;
    g_ErrorPending = c.error_pending;
    EXPECT_EQ(Event_Gate(c.self, c.type), c.runs)
        << "pending " << c.pending << ", self " << c.self << ", room persistent "
        << c.room_persistent << ", error " << c.error_pending << ", type " << c.type;
  }
  // Cleared so the dispatch calls below are gated only by PendingRoom.
  g_ErrorPending = false;
  room.persistent = false;

  // Through the dispatch calls: B inherits A's alarm 11.
  PendingRoom = 3;
  // The plain instance is stopped, and so is Event_PerformObject naming its class directly; only
  // the persistent B reaches A's alarm 11.
  Event_Perform(plain, plain, EVENT_ALARM, 11);
  Event_Perform(kept, kept, EVENT_ALARM, 11);
  Event_PerformObject(plain, plain, kA, EVENT_ALARM, 11);
  EXPECT_EQ(g_calls, (std::vector<Call>{{kAAlarm11, kept, kept, kA, EVENT_ALARM, 11}}));
  g_CurrentRoom = nullptr;
  PendingRoom = ROOM_CHANGE_NONE;
  EXPECT_FALSE(Event_Gate(kept, EVENT_STEP)) << "nothing runs without a room";
  g_CurrentRoom = &room;
}

// The hook re-enters the same handler from inside itself, so every run nests one level deeper.
TEST_F(DispatchTest, ThirtyTwoNestedDispatchesRunAndTheNextReports) {
  CInstance* r = Add(kR);
  // Static because the hook is a captureless lambda stored as a function pointer, which cannot
  // capture a local.
  static int32_t runs;
  runs = 0;
  g_hooks[kRUser0] = [](CInstance* self, CInstance* other) {
    ++runs;
    Event_PerformObject(self, other, kR, EVENT_OTHER, 10);
  };
  std::string long_message;
  // The inner catch reads longMessage from the raised value and rethrows, so RaisedMessage still
  // sees the exception and returns its message.
  const std::string message = test_support::RaisedMessage([&] {
    try {
      Event_PerformObject(r, r, kR, EVENT_OTHER, 10);
    } catch (KKVSLException& e) {
      if (RValue* m = e.value.obj->FindMemberByName("longMessage")) {
        long_message = test_support::TextOf(*m);
      }
      throw;
    }
  });
  EXPECT_EQ(message,
            "PerformEvent recursion depth failure - check for infinite loops, check objects for "
            "parenting");
  // Exactly EVENT_MAX_DEPTH handlers ran; the dispatch one level deeper raised instead of running.
  EXPECT_EQ(runs, EVENT_MAX_DEPTH);
  EXPECT_NE(long_message.find("for object obj_R"), std::string::npos) << long_message;

  // The depth and the current-event values are back.
  EXPECT_EQ(g_CurrentEventContext.event_type, EVENT_CONTEXT_NONE);
  // With the hook cleared, a single call runs once, which shows the nesting depth was unwound
  // after the exception.
  g_hooks[kRUser0] = nullptr;
  g_calls.clear();
  Event_PerformObject(r, r, kR, EVENT_OTHER, 10);
  EXPECT_EQ(g_calls.size(), 1u);
}

// The walk reaches first, kept and late in that order and skips the deleted and the deactivated
// instance. Late's class reaches A's handler, which is recorded as kA.
TEST_F(DispatchTest, PerformAllWalksTheRoomAndHonoursARoomChangeOnTheWay) {
  CInstance* first = Add(kA, -1);
  CInstance* kept = Add(kB, 0);
  CInstance* late = Add(kC, 1);
  CInstance* gone = Add(kA, 0);
  gone->instance_flags |= INSTANCE_FLAG_DELETED;
  CInstance* off = Add(kA, 0);
  off->SetDeactivated(true);

  Event_PerformAll(EVENT_OTHER, 4);
  EXPECT_EQ(g_calls, (std::vector<Call>{{kARoomStart, first, first, kA, EVENT_OTHER, 4},
                                        {kARoomStart, kept, kept, kA, EVENT_OTHER, 4},
                                        {kARoomStart, late, late, kA, EVENT_OTHER, 4}}));

  // The first instance asks for another room: only the persistent one is
  // still reached.
  g_calls.clear();
  // The first handler asks for room 2 partway through the walk; after that only the persistent
  // kept is reached.
  g_hooks[kARoomStart] = [](CInstance*, CInstance*) { PendingRoom = 2; };
  Event_PerformAll(EVENT_OTHER, 4);
  EXPECT_EQ(g_calls, (std::vector<Call>{{kARoomStart, first, first, kA, EVENT_OTHER, 4},
                                        {kARoomStart, kept, kept, kA, EVENT_OTHER, 4}}));

  // Pending from the start: nobody, persistent or not.
  g_calls.clear();
  // PendingRoom is still 2 from the hook, and this walk runs nothing at all, not even for kept.
  Event_PerformAll(EVENT_OTHER, 4);
  EXPECT_TRUE(g_calls.empty());
}

// A room of more instances than there are classes: its walk still reaches
// handlers that only an ancestor defines, and finds out at once that no
// class handles an event.
TEST_F(DispatchTest, PerformAllOverMoreInstancesThanClasses) {
  // Instances alternate between B3 and R, and only the B3 ones expect a call, reached through A's
  // handler.
  std::vector<Call> expected;
  for (int32_t k = 0; k < 3 * kSlots; ++k) {
    CInstance* i = Add(k % 2 == 0 ? kB3 : kR);
    if (k % 2 == 0) expected.push_back({kARoomStart, i, i, kA, EVENT_OTHER, 4});
  }
  // The assertion guarantees the precondition under which Event_MayRun actually looks at the
  // classes.
  ASSERT_GT(room.active.count, Object_Count());
  // No class handles other event 5, so a walk over this many instances is refused up front.
  EXPECT_TRUE(Event_MayRun(EVENT_OTHER, 4, room.active.count));
  EXPECT_FALSE(Event_MayRun(EVENT_OTHER, 5, room.active.count));
  // A walk over fewer instances than classes does not look.
  EXPECT_TRUE(Event_MayRun(EVENT_OTHER, 5, 1));

  Event_PerformAll(EVENT_OTHER, 4);
  EXPECT_EQ(g_calls, expected);
  g_calls.clear();
  Event_PerformAll(EVENT_OTHER, 5);
  EXPECT_TRUE(g_calls.empty());
}

// Carries the code passed to the process-exit hook out as an exception.
struct ExitCalled {
  int32_t code;
};

// Stands in for g_VMExitProcess so the uncaught-error path returns control to the test instead of
// ending the process.
[[noreturn]] void ThrowingExit(int32_t code) { throw ExitCalled{code}; }

TEST_F(DispatchTest, AnExceptionEscapingEventPerformIsUncaught) {
  CInstance* i = Add(kA);
  g_hooks[kACreate] = [](CInstance*, CInstance*) { VM_ReportError("boom"); };
  void (*saved_exit)(int32_t) = g_VMExitProcess;
  g_VMExitProcess = ThrowingExit;
  int32_t code = 0;
  try {
    Event_Perform(i, i, EVENT_CREATE, 0);
  } catch (const ExitCalled& exit) {
    code = exit.code;
  }
  // Both globals are restored before checking, so the remaining tests see the normal exit hook and
  // return code.
  g_VMExitProcess = saved_exit;
  g_GameReturnCode = 0;
  // The guard exits with code 1, reports the object and the message, and still resets the event
  // context.
  EXPECT_EQ(code, 1);
  EXPECT_NE(output.text.find("for object obj_A"), std::string::npos) << output.text;
  EXPECT_NE(output.text.find("boom"), std::string::npos);
  EXPECT_EQ(g_CurrentEventContext.event_type, EVENT_CONTEXT_NONE);
}

}  // namespace
