// The instance commands and builtins: creating on layers, destroying with
// and without events, finding, counting, picking, (de)activation and the
// snapshots, copying; and the typed entries of compiled code.
#include "runner/world/instances/instance_commands.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/core/foundation/runtime_error.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/target_services.h"
#include "runner/world/instances/collision_tree.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_snapshots.h"
#include "runner/world/instances/object_event.h"
#include "runner/world/rooms/builtins_instance.h"
#include "runner/world/rooms/instance_create.h"
#include "runner/world/rooms/pending_instances.h"
#include "runner/world/rooms/variables_game.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using namespace test_support;

using Instances = std::vector<CInstance*>;
using Event = std::pair<int32_t, int32_t>;  // instance id, event type

// Each event handler that runs appends the instance id and event type, so the tests can compare
// the exact order and count of events.
std::vector<Event> g_events;

// One function per event type. Both the other instance and the arguments are ignored, and the
// result is handed back untouched.
template <int32_t kType>
RValue& Record(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  g_events.push_back({self->id, kType});
  return result;
}

// The handlers built in SetUp use CCode(k) for k 0..2, in the same order as these rows and as
// kEventTypes.
const CompiledCodeRow kRows[] = {
    {"vsl_Object_obj_a_Create_0", Record<EVENT_CREATE>, nullptr},
    {"vsl_Object_obj_a_Destroy_0", Record<EVENT_DESTROY>, nullptr},
    {"vsl_Object_obj_a_CleanUp_0", Record<EVENT_CLEANUP>, nullptr},
};
constexpr int32_t kEventTypes[] = {EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP};

// Object 1 (obj_a, with Create, Destroy and Clean-up) and its child 2;
// object 3 apart. The room has the layer "Instances_top" (id from the
// room) at depth 100.
class InstanceCommandsTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    // The compiled mode is switched on so the handlers run the row functions above.
    g_GameHeaderFlags.compiled_mode = true;
    CompiledCode_SetTable(kRows, 3);
    a = AddObject(1, "obj_a");
    AddObject(2, "obj_child", 1);
    AddObject(3, "obj_apart");
    for (int32_t k = 0; k < 3; ++k) {
      auto* handler = new ObjectEvent();
      handler->owner = 1;
      handler->code = new CCode(k);
      // The handler is kept by the object module. The fixture itself never deletes it.
      Object_KeepEvent(handler);
      a->AddEvent(kEventTypes[k], 0, handler);
    }
    // Parents are linked before the child copies the parent's events. Without the inherit step,
    // object 2 instances would record nothing, and the Destroy and change cases depend on it.
    Object_LinkParents();
    Object_FindByIndex(2)->InheritParentEvents();
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    g_CurrentRoom = &room;
    layer = LayerManager_CreateLayer(&room, 100, "Instances_top");
    // Functions are cleared, then the instance builtins are registered, so Call can find them by
    // name.
    Code_Function_Free();
    Function_Instance_Register();
    g_events.clear();
  }
  // The globals set in SetUp are reset so the next test starts from the defaults.
  void TearDown() override {
    Code_Function_Free();
    g_pObjectContainer = nullptr;
    FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    g_ErrorPending = false;
    g_GameHeaderFlags = GameHeaderFlags{};
    CompiledCode_SetTable(nullptr, 0);
    CollectedTest::TearDown();
  }

  CInstance* Add(int32_t object, float x = 0, float y = 0) {
    return room.AddInstanceAtDepth(x, y, 0, object);
  }
  // A result that is not a number becomes -99, so it fails any numeric expectation instead of
  // passing by accident.
  double Call(CInstance* self, const char* name, std::initializer_list<RValue> values) {
    BuiltinArgs args(values);
    RValue result = CallRowWith(self, self, name, args);
    const double v = RValue_Kind(&result) == KIND_NUMBER ? result.real : -99.0;
    RValue_Free(&result);
    return v;
  }

  CObjectClass* a = nullptr;
  CLayer* layer = nullptr;
  CRoom room;
};

TEST_F(InstanceCommandsTest, CreatingOnALayerByNameOrIdRunsCreateOrReportsTheMissingLayer) {
  // With this flag set, the created instance is registered in the collision tree, which the queue
  // head check below relies on.
  a->flags |= OBJECT_CLASS_IN_COLLISIONS;
  // The name differs from "Instances_top" only in case and still finds the layer.
  const double id = Call(nullptr, "instance_create_layer",
                         {Real(5), Real(6), String("instances_TOP"), Real(1)});
  CInstance* made = Instance_FindByID(int32_t(id));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->layer, layer->id);
  EXPECT_EQ(made->x, 5.0f);
  EXPECT_NE(made->instance_flags & INSTANCE_FLAG_CREATE_DONE, 0u);
  EXPECT_EQ(g_events, (std::vector<Event>{{made->id, EVENT_CREATE}}));
  EXPECT_EQ(CollisionCheckQueue_Head(), made) << "registered with the collision tree";

  // The layer given by id creates an object 3 instance. That instance takes the next id after the
  // first.
  EXPECT_EQ(Call(nullptr, "instance_create_layer", {Real(0), Real(0), Real(layer->id), Real(3)}),
            double(made->id + 1));

  EXPECT_EQ(RaisedMessage([&] {
              Call(nullptr, "instance_create_layer",
                   {Real(0), Real(0), String("Instances_low"), Real(1)});
            }),
            "instance_create_layer :: specified layer \"Instances_low\" does not exist");
  // A missing layer id does not raise. It writes to the debug console and returns -4, while a
  // missing layer name raises.
  RecordingConsole debug(DebugOutputConsole);
  EXPECT_EQ(Call(nullptr, "instance_create_layer", {Real(0), Real(0), Real(999), Real(1)}), -4.0);
  EXPECT_EQ(debug.text, "Specified layer does not exist");
  EXPECT_EQ(RaisedMessage([&] {
              Call(nullptr, "instance_create_depth", {Real(0), Real(0), Real(0), Real(42)});
            }),
            "Creating instance for non-existing object: 42");
}

// self, of object 1, and quiet, of child object 2, both have the inherited Destroy and Clean-up
// handlers.
TEST_F(InstanceCommandsTest, DestroyRunsItsEventsOnceOrOnlyCleanUp) {
  CInstance* self = Add(1);
  CInstance* quiet = Add(2);
  const int32_t destroyed = g_InstancesDestroyedSincePurge;
  Call(self, "instance_destroy", {});
  // The second destroy call and the direct Destroy add no events. Destroy runs once per instance.
  Call(self, "instance_destroy", {});
  self->Destroy();
  // Passing false runs only Clean-up, and the destroying flag is never set.
  Call(nullptr, "instance_destroy", {Real(quiet->id), Bool(false)});
  EXPECT_EQ(g_events, (std::vector<Event>{{self->id, EVENT_DESTROY},
                                          {self->id, EVENT_CLEANUP},
                                          {quiet->id, EVENT_CLEANUP}}));
  EXPECT_NE(self->instance_flags & INSTANCE_FLAG_DELETED, 0u);
  EXPECT_NE(quiet->instance_flags & INSTANCE_FLAG_DELETED, 0u);
  EXPECT_EQ(quiet->instance_flags & INSTANCE_FLAG_DESTROYING, 0u);
  // The counter rises by one per instance, not per call, so the three calls on self add only one.
  EXPECT_EQ(g_InstancesDestroyedSincePurge, destroyed + 2);
  EXPECT_EQ(VSL_instance_exists(self, self, TARGET_SELF), 0);
  EXPECT_EQ(Call(nullptr, "instance_exists", {Real(1)}), 0.0);
}

// gone is destroyed and asleep is deactivated, so neither is found or counted as nearest. Object 1
// as target also matches the child object 2 instances, in list order first, second, far.
TEST_F(InstanceCommandsTest, FindSkipsWhatIsNotLiveAndNearestKeepsListOrderOnTies) {
  CInstance* gone = Add(1, 10, 0);
  CInstance* asleep = Add(2, 10, 0);
  CInstance* first = Add(1, 0, 10);
  CInstance* second = Add(2, 10, 0);
  CInstance* far = Add(2, 100, 100);
  gone->Destroy();
  asleep->SetDeactivated(true);
  struct Case {
    int32_t target, n;
    CInstance* found;
  } cases[] = {{1, 0, first}, {1, 1, second}, {1, 2, far}, {1, 3, nullptr},
               {1, -1, nullptr}, {2, 0, second}, {TARGET_ALL, 0, first}, {77, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " " << c.n);
    EXPECT_EQ(Instance_Find(nullptr, nullptr, c.target, c.n), c.found);
  }
  // first at (0, 10) and second at (10, 0) are both 10 away from the origin. The earlier one in
  // the list wins.
  EXPECT_EQ(Command_InstanceNearest(0, 0, 1), first) << "first of two at distance 10";
  // From (10, 0) second is at distance 0. gone and asleep sit there too but are skipped.
  EXPECT_EQ(Command_InstanceNearest(10, 0, TARGET_ALL), second);
  EXPECT_EQ(Command_InstanceFurthest(0, 0, 1), far);
  EXPECT_EQ(Command_InstanceNearest(0, 0, first->id), nullptr);
  // Object 3 has no instances, so the builtin answers -4.
  EXPECT_EQ(Call(nullptr, "instance_nearest", {Real(0), Real(0), Real(3)}), -4.0);
}

TEST_F(InstanceCommandsTest, NumberCountsSameStepActivationsAndObjectChanges) {
  CInstance* one = Add(1);
  CInstance* apart = Add(3);
  CInstance* asleep = Add(1);
  // The deactivation takes effect in the lists at ProcessPendingInstances. After that, only one is
  // counted.
  Instance_DeactivateTarget(nullptr, nullptr, asleep->id);
  ProcessPendingInstances();
  EXPECT_EQ(Command_InstanceNumber(1), 1);

  Instance_ActivateTarget(nullptr, nullptr, asleep->id);
  // The reactivation and the change both count at once, before the pending step, so object 1 has 3
  // and object 3 has 0.
  Command_InstanceChange(apart, 1, false);
  EXPECT_EQ(Command_InstanceNumber(1), 3) << "re-activated and changed this step";
  EXPECT_EQ(Command_InstanceNumber(3), 0);
  ProcessPendingInstances();
  EXPECT_EQ(Command_InstanceNumber(1), 3);
  EXPECT_EQ(Command_InstanceNumber(TARGET_ALL), 3);
  EXPECT_EQ(Call(one, "instance_number", {Real(TARGET_SELF)}), 1.0);
  EXPECT_EQ(Command_InstanceNumber(55), 0);

  // instance_id_get needs the game variables. Index 0 is one and index 3 is past the three
  // instances, giving -4.
  Variable_BuiltIn_RegisterGame();
  EXPECT_EQ(Call(nullptr, "instance_id_get", {Real(0)}), double(one->id));
  EXPECT_EQ(Call(nullptr, "instance_id_get", {Real(3)}), -4.0);
  Variable_BuiltIn_Clear();
}

TEST_F(InstanceCommandsTest, DeactivationByRegionCountsTouchingEdgesAsInside) {
  CInstance* self = Add(3, 0, 0);
  CInstance* edge = Add(1, 20, 20);
  CInstance* beyond = Add(1, 21, 5);
  // The region spans 10..20 on both axes. edge at (20, 20) lies on the corner and counts as
  // inside, while beyond at x 21 is outside.
  Call(self, "instance_deactivate_region",
       {Real(10), Real(10), Real(10), Real(10), Bool(true), Bool(true)});
  EXPECT_TRUE(edge->IsDeactivated());
  EXPECT_FALSE(beyond->IsDeactivated());
  EXPECT_FALSE(self->IsDeactivated());

  // The argument true leaves the caller active, so self stays active and only the others are
  // deactivated.
  Call(self, "instance_deactivate_all", {Bool(true)});
  EXPECT_FALSE(self->IsDeactivated()) << "not me";
  EXPECT_TRUE(beyond->IsDeactivated());
  ProcessPendingInstances();
  EXPECT_EQ(room.active.count, 1);
  // Without a sprite the position decides: (21, 5) lies right of 20.
  Call(self, "instance_activate_region", {Real(10), Real(0), Real(10), Real(20), Bool(true)});
  EXPECT_FALSE(edge->IsDeactivated());
  EXPECT_TRUE(beyond->IsDeactivated());
  Call(self, "instance_activate_object", {Real(1)});
  EXPECT_FALSE(beyond->IsDeactivated());
  ProcessPendingInstances();
  // After the pending step, self, edge and beyond are all active again.
  EXPECT_EQ(room.active.count, 3);
}

TEST_F(InstanceCommandsTest, SnapshotsNeverHoldPurgedInstances) {
  CInstance* stays = Add(1);
  CInstance* goes = Add(1);
  Instance_DeactivateAll(nullptr, false);
  ProcessPendingInstances();
  ASSERT_EQ(Instance_GetDeactivatedSnapshot(nullptr).count, 2);
  // Marked deleted as the sequence player may: only the purge tells.
  goes->instance_flags |= INSTANCE_FLAG_DELETED;
  // The count is raised to 1 before purging, matching the one instance marked deleted.
  g_InstancesDestroyedSincePurge = 1;
  room.PurgeDeletedInstances();
  const InstanceSnapshot snapshot = Instance_GetDeactivatedSnapshot(nullptr);
  ASSERT_EQ(snapshot.count, 1);
  EXPECT_EQ(snapshot.items[0], stays);
}

TEST_F(InstanceCommandsTest, CopyTakesANewIdAndTheLayerWithoutCreate) {
  // Creating on the layer ran Create, so the record is cleared before the copies.
  CInstance* source = Instance_CreateLayerByName(1, 7, 8, "Instances_top");
  g_events.clear();
  source->SetAlarm(2, 9);
  // With false the copy runs no Create. It takes the next id, the source's layer and alarm 2, and
  // the source keeps its own id in the lookup.
  const double id = Call(source, "instance_copy", {Bool(false)});
  CInstance* copy = Instance_FindByID(int32_t(id));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->id, source->id + 1);
  EXPECT_EQ(copy->layer, layer->id);
  EXPECT_EQ(copy->GetAlarm(2), 9);
  EXPECT_EQ(Instance_FindByID(source->id), source);
  EXPECT_TRUE(g_events.empty());
  Call(source, "instance_copy", {Bool(true)});
  EXPECT_EQ(g_events.size(), 1u);
}

TEST_F(InstanceCommandsTest, ChangeRunsDestroyThenCreateAndRefusesMissingObjects) {
  CInstance* i = Add(1);
  // Changing into object 2 with true runs Destroy and Clean-up of the old object, then Create of
  // the new one. Object 2 inherits all three, so all are recorded under the same id.
  Call(i, "instance_change", {Real(2), Bool(true)});
  EXPECT_EQ(g_events, (std::vector<Event>{{i->id, EVENT_DESTROY},
                                          {i->id, EVENT_CLEANUP},
                                          {i->id, EVENT_CREATE}}));
  EXPECT_EQ(i->object_index, 2);
  EXPECT_EQ(RaisedMessage([&] { Call(i, "instance_change", {Real(9), Bool(false)}); }),
            "Asking to change into non-existing object: 9");
}

}  // namespace
