// The instance's class binding after creation: object changes that wait for
// the deferred step, copies, detaching, and the setters that mark the
// bounding box.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_iterator.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"

namespace {

using namespace test_support;

using Instances = std::vector<CInstance*>;

// Walks the object's instance list from its head, in list order.
Instances Listed(const ObjectInstanceList& list) {
  Instances out;
  for (const ObjectInstanceNode* n = list.head; n != nullptr; n = n->next) out.push_back(n->instance);
  return out;
}

// Walks the room's active list through room_next, which is the depth order the relink must
// restore.
Instances RoomOrder(const CRoom& room) {
  Instances out;
  for (CInstance* i = room.active.head; i != nullptr; i = i->room_next) out.push_back(i);
  return out;
}

// Class 1 (depth -3, solid) and class 2 (depth 8, persistent, sprite 4).
class InstanceStateTest : public CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_GameHeaderFlags.bytecode_format = 17;
    Code_Variable_Init(0, 0);
    one = AddObject(1, "obj_one");
    one->depth = -3;
    one->flags |= OBJECT_CLASS_SOLID;
    two = AddObject(2, "obj_two");
    two->depth = 8;
    // The flags are assigned, not combined, so object 2 is persistent but not solid.
    two->flags = OBJECT_CLASS_PERSISTENT;
    two->sprite_index = 4;
    Object_LinkParents();
  }
  void TearDown() override {
    FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    g_GameHeaderFlags = GameHeaderFlags{};
    CollectedTest::TearDown();
  }

  // The table insert makes the id findable. It is also what deletes these instances in
  // FreeInstancesAndRoom.
  static CInstance* New(int32_t id, int32_t object_index, bool link = true) {
    auto* instance = new CInstance(0, 0, id, object_index, link);
    InstanceTable_Insert(instance);
    return instance;
  }

  CObjectClass* one = nullptr;
  CObjectClass* two = nullptr;
};

TEST_F(InstanceStateTest, AnObjectChangeWaitsForTheDeferredStep) {
  for (bool newer : {false, true}) {
    SCOPED_TRACE(newer);
    g_GameHeaderFlags.newer_runtime = newer;
    CRoom room;
    g_CurrentRoom = &room;
    CInstance* other = New(100001, 1);
    CInstance* changed = New(100002, 1);
    for (CInstance* i : {other, changed}) InstanceDepthList_Insert(&room.active, i);
    // other is moved to depth 5 and reinserted, so it now sits after changed at -3.
    other->depth = 5;  // between the two classes' depths
    InstanceList_Unlink(&room.active, other);
    InstanceDepthList_Insert(&room.active, other);

    changed->ChangeObject(2);
    // The second call does not list the instance twice in the pending changes.
    changed->ChangeObject(2);
    EXPECT_EQ(changed->object_index, 2);
    EXPECT_EQ(changed->object_class, two);
    EXPECT_EQ(changed->old_class, one);
    EXPECT_EQ(changed->instance_flags & (INSTANCE_FLAG_SOLID | INSTANCE_FLAG_PERSISTENT),
              INSTANCE_FLAG_PERSISTENT);
    EXPECT_NE(changed->instance_flags & INSTANCE_FLAG_OBJECT_CHANGE_PENDING, 0u);
    EXPECT_EQ(changed->sprite_index, 4);
    EXPECT_EQ(g_DeferredInstanceLists.object_changes.count, 1) << "listed once";
    // The older runtime takes the new class's depth 8 and queues a depth change. The newer one
    // keeps -3.
    EXPECT_EQ(changed->depth, newer ? -3 : 8);
    EXPECT_EQ(g_DeferredInstanceLists.depth_changes.count, newer ? 0 : 1);
    EXPECT_EQ(Listed(one->instances), (Instances{other, changed})) << "still in the old lists";
    EXPECT_EQ(Instance_FindFirst(nullptr, nullptr, 2), changed) << "found through the pending list";

    changed->RelinkToObject();
    EXPECT_EQ(Listed(one->instances), Instances{other});
    EXPECT_EQ(Listed(two->instances), Instances{changed});
    EXPECT_EQ(changed->old_class, nullptr);
    // The older runtime's depth 8 puts changed after other at 5. The newer runtime's -3 keeps
    // changed in front.
    EXPECT_EQ(RoomOrder(room), newer ? (Instances{changed, other}) : (Instances{other, changed}));
    EXPECT_EQ(room.active.count, 2);
    g_CurrentRoom = nullptr;
    DeferredInstanceLists_Clear();
    room.active = RoomInstanceList{};  // the instance table deletes them
    Instance_FreeAll();
  }
}

TEST_F(InstanceStateTest, RelinkingAnInstanceOutsideTheRoomLeavesTheRoomAlone) {
  CRoom room;
  g_CurrentRoom = &room;
  CInstance* i = New(100001, 1);
  i->ChangeObject(2);
  // The instance was never in the room's list, so relinking moves it between the class lists only.
  i->RelinkToObject();
  EXPECT_EQ(Listed(two->instances), Instances{i});
  EXPECT_EQ(room.active.head, nullptr);
  EXPECT_EQ(room.active.count, 0);
  g_CurrentRoom = nullptr;
}

TEST_F(InstanceStateTest, DetachingDuringAnObjectChangeLeavesTheOldClassToo) {
  CInstance* i = New(100001, 1);
  i->ChangeObject(2);
  // Deleting it during the pending change removes it from the old class's lists and from the
  // pending change list.
  delete i;
  EXPECT_EQ(one->instances.count, 0);
  EXPECT_EQ(one->all_instances.count, 0);
  EXPECT_EQ(g_DeferredInstanceLists.object_changes.count, 0);
}

TEST_F(InstanceStateTest, ACopyTakesTheStateButNotTheListsItIsIn) {
  CInstance* source = New(100001, 2);
  source->x = 7;
  source->vspeed = 2;
  source->image_xscale = 3;
  source->alarm[4] = 9;
  source->layer = 6;
  source->instance_flags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST | INSTANCE_FLAG_DEACTIVATED;
  // The path position 1.5 is out of range. The copy holds it clamped to 1.
  source->path_timeline = new PathTimelineState;
  source->path_timeline->path_position = 1.5f;
  source->path_timeline->timeline_position = 12;
  const int32_t score = Code_Variable_FindOrAdd("score");
  RValue_SetString(source->GetOrCreateSlot(score), "high");

  for (bool link : {true, false}) {
    SCOPED_TRACE(link);
    CInstance* copy = New(100002, 1);
    const size_t listed_before = Listed(two->instances).size();
    copy->CopyFrom(source, link);
    // CopyFrom takes the id as well, so the copy's own id is restored at the end of each pass.
    EXPECT_EQ(copy->id, 100001);
    EXPECT_EQ(copy->x, 7);
    EXPECT_EQ(copy->vspeed, 2);
    EXPECT_EQ(copy->image_xscale, 3);
    EXPECT_EQ(copy->alarm[4], 9);
    EXPECT_EQ(copy->layer, 6);
    EXPECT_EQ(copy->object_class, two);
    EXPECT_EQ(copy->last_frame_count, -1);
    EXPECT_TRUE(Listed(one->instances).empty());
    // The link argument decides whether the copy joins the new class's instance list. It is never
    // added to the old class's list.
    EXPECT_EQ(Listed(two->instances).size(), listed_before + (link ? 1 : 0));
    EXPECT_NE(copy->instance_flags & INSTANCE_FLAG_DEACTIVATED, 0u);
    EXPECT_EQ(copy->instance_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST, 0u)
        << "the copy is in no room list";
    ASSERT_NE(copy->path_timeline, nullptr);
    EXPECT_EQ(copy->path_timeline->path_position, 1.0f);
    EXPECT_EQ(copy->path_timeline->timeline_position, 12);
    // The members are copies: the copy's change stays its own.
    RValue* member = copy->FindSlot(score);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(TextOf(*member), "high");
    RValue_SetString(member, "low");
    EXPECT_EQ(TextOf(*source->FindSlot(score)), "high");
    copy->id = 100002;  // its own id again, for the id map
  }
  // Copying an instance's members from itself leaves the value in place.
  source->CopyMembersFrom(source);
  EXPECT_EQ(TextOf(*source->FindSlot(score)), "high");
}

TEST_F(InstanceStateTest, SettersMarkTheBoxOnlyWhenTheValueChanges) {
  CInstance* i = New(100001, -1);
  struct Case {
    const char* what;
    void (*set)(CInstance* i, float v);
    float same, other;
  };
  // A repeated value leaves the flag clear, a new value sets it. The NaN angle is set while the
  // angle is 90, which is a change, so it is marked.
  const Case cases[] = {
      {"x scale", [](CInstance* i, float v) { i->SetImageXScale(v); }, 1, 2},
      {"y scale", [](CInstance* i, float v) { i->SetImageYScale(v); }, 1, 0.5f},
      {"angle", [](CInstance* i, float v) { i->SetImageAngle(v); }, 0, 90},
      {"angle NaN", [](CInstance* i, float v) { i->SetImageAngle(v); }, std::nanf(""), 0},
      {"position", [](CInstance* i, float v) { i->SetPosition(v, 0); }, 0, 4},
      {"mask", [](CInstance* i, float v) { i->SetMaskIndex(int32_t(v)); }, -1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    i->instance_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    c.set(i, c.same);
    EXPECT_EQ(i->instance_flags & INSTANCE_FLAG_BBOX_DIRTY,
              std::isnan(c.same) ? INSTANCE_FLAG_BBOX_DIRTY : 0u);
    i->instance_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    c.set(i, c.other);
    EXPECT_NE(i->instance_flags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
  }
  EXPECT_EQ(i->x, 4);
  EXPECT_EQ(i->mask_index, 3);
}

TEST_F(InstanceStateTest, TheSimpleDrawFlagFollowsScalesAngleBlendAndAlpha) {
  CInstance* i = New(100001, -1);
  i->UpdateSimpleDrawFlag();
  EXPECT_NE(i->instance_flags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
  // The scale setter updates the flag by itself. The alpha and blend fields below need an explicit
  // update.
  i->SetImageXScale(2);
  EXPECT_EQ(i->instance_flags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
  i->SetImageXScale(1);
  EXPECT_NE(i->instance_flags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
  i->image_alpha = 0.5f;
  i->UpdateSimpleDrawFlag();
  EXPECT_EQ(i->instance_flags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
  i->image_alpha = 1;
  i->image_blend = 0xFF;
  i->UpdateSimpleDrawFlag();
  EXPECT_EQ(i->instance_flags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
}

TEST_F(InstanceStateTest, ANewSpriteWithoutFramesStartsTheImageAgain) {
  CInstance* i = New(100001, -1);
  struct Case {
    float image_index;
    int32_t sprite;
    float after;
  };
  // No sprite exists yet, so every sprite has 0 frames.
  const Case cases[] = {{5.7f, 3, 0}, {0.5f, 8, 0}, {-1.5f, 9, -1.5f}, {2, 9, 2}};
  for (const Case& c : cases) {
    i->image_index = c.image_index;
    i->last_frame_count = 30;
    i->instance_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    const bool changes = c.sprite != i->sprite_index;
    i->SetSpriteIndex(c.sprite);
    EXPECT_EQ(i->image_index, c.after) << c.image_index;
    EXPECT_EQ(i->sprite_index, c.sprite);
    EXPECT_EQ(i->last_frame_count, changes ? -1 : 30);
    EXPECT_EQ((i->instance_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0, changes);
  }
}

TEST_F(InstanceStateTest, AlarmsAndDeactivation) {
  CInstance* i = New(100001, 1);
  // Only indices 0..11 are stored. Any other index is ignored on set and reads as -1.
  for (int32_t index : {-1, 12, 100}) {
    i->SetAlarm(index, 5);
    EXPECT_EQ(i->GetAlarm(index), -1) << index;
  }
  i->SetAlarm(11, 5);
  EXPECT_EQ(i->GetAlarm(11), 5);
  EXPECT_EQ(i->alarm[11], 5);

  i->SetDeactivated(true);
  EXPECT_TRUE(i->IsDeactivated());
  EXPECT_EQ(Listed(one->instances), Instances{i}) << "the lists change at the deferred step";
  i->SetDeactivated(false);
  EXPECT_TRUE(i->IsActive());
}

}  // namespace
