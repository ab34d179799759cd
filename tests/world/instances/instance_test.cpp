/*
 * Checks instance lifetime and bookkeeping: constructor defaults and the values an instance copies
 * from its object class, membership in a class's own lists and its ancestors' all_instances lists,
 * removal from class and deferred lists when an instance is deleted, the id table under single,
 * batched and duplicate-id removals, object-runtime accessors, garbage collection, and what the
 * iterator yields for each kind of target. The fixture sets the bytecode format and builtin
 * variables before each test. After each test it frees every instance and the room, resets
 * collector generation 4 and clears builtins, so each test starts from empty tables.
 */
#include "runner/world/instances/instance.h"

#include <gtest/gtest.h>

#include <vector>

#include "runner/core/foundation/code_variable.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/variable_builtin.h"
#include "runner/core/structs/js_globals.h"
#include "runner/core/structs/js_object.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance_iterator.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/room.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"

namespace {

// Native getter for x that reads the instance's field, so a value assigned to a->x shows through
// JS_Get.
bool GetX(CInstance* o, int32_t, RValue* out) {
  RValue_SetReal(out, o->x);
  return true;
}
// Native getter for room that returns a fixed 3; the object-runtime test expects room not to
// become a member.
bool GetRoom(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, 3);
  return true;
}

class InstanceTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    // Set before Code_Variable_Init so the init runs with format 17 in place.
    g_GameHeaderFlags.bytecode_format = 17;
    Code_Variable_Init(0, 0);
  }
  void TearDown() override {
    // Instances and the room are freed first; generation 4, which the collector test fills with a
    // root, is then reset, and the builtins that tests added are cleared before the base teardown.
    test_support::FreeInstancesAndRoom();
    g_GCGenerations[4].Reset();
    Variable_BuiltIn_Clear();
    CollectedTest::TearDown();
  }

  // Builds an instance at (0, 0) and enters it in the id table; with add_to_class false it still
  // gets its class pointer but stays out of the class lists.
  static CInstance* Registered(int32_t id, int32_t object_index, bool add_to_class = true) {
    auto* instance = new CInstance(0, 0, id, object_index, add_to_class);
    InstanceTable_Insert(instance);
    return instance;
  }

  // Follows next links from head and returns instances in list order, duplicates included, so
  // whole lists can be compared.
  static std::vector<CInstance*> Listed(const ObjectInstanceList& list) {
    std::vector<CInstance*> instances;
    for (const ObjectInstanceNode* n = list.head; n != nullptr; n = n->next) {
      instances.push_back(n->instance);
    }
    return instances;
  }

  // Calls Current, then Advance, until Current returns null, gathering every instance the iterator
  // yields for target with the given self and other.
  static std::vector<CInstance*> Iterate(int32_t target, CInstance* self = nullptr,
                                         CInstance* other = nullptr) {
    std::vector<CInstance*> instances;
    InstanceIterator iterator;
    iterator.Init(target, self, other);
    for (CInstance* i = iterator.Current(); i != nullptr; iterator.Advance(), i = iterator.Current()) {
      instances.push_back(i);
    }
    return instances;
  }
};

TEST_F(InstanceTest, ANewInstanceTakesTheDefaults) {
  // Built only to show that deleting a registered instance also makes its id lookup fail.
  CInstance* a = Registered(100001, -1);
  delete a;  // the table forgets it
  EXPECT_EQ(Instance_FindByID(100001), nullptr);

  // A stack instance kept out of class lists; object_index -1 selects no class.
  CInstance b(10, 20, 100002, -1, false);
  EXPECT_EQ(b.object_kind, OBJECT_KIND_INSTANCE);
  EXPECT_EQ(b.id, 100002);
  EXPECT_EQ(b.object_index, 0) << "-1 is stored as 0";
  EXPECT_EQ(b.object_class, nullptr);
  EXPECT_EQ(b.x, 10);
  EXPECT_EQ(b.y, 20);
  EXPECT_EQ(b.xstart, 10);
  EXPECT_EQ(b.ystart, 20);
  EXPECT_EQ(b.xprevious, 10);
  EXPECT_EQ(b.yprevious, 20);
  EXPECT_EQ(b.gravity_direction, 270);
  EXPECT_EQ(b.gravity, 0);
  EXPECT_EQ(b.speed, 0);
  for (int32_t alarm : b.alarm) EXPECT_EQ(alarm, -1);
  EXPECT_EQ(b.layer, -1);
  EXPECT_EQ(b.mask_index, -1);
  EXPECT_EQ(b.image_blend, 0xFFFFFFu);
  EXPECT_EQ(b.image_xscale, 1);
  EXPECT_EQ(b.image_yscale, 1);
  EXPECT_EQ(b.image_alpha, 1);
  EXPECT_EQ(b.image_speed, 1);
  EXPECT_EQ(b.image_index, 0);
  EXPECT_EQ(b.last_frame_count, -1);
  EXPECT_EQ(b.instance_flags, 0u);
  EXPECT_EQ(b.path_timeline, nullptr);
  EXPECT_GE(b.list_index, 0) << "entered in the collector's object list";

  // Two separate instances must share one prototype object.
  CInstance c(0, 0, 100003, 0, false);
  ASSERT_NE(b.prototype, nullptr);
  EXPECT_EQ(b.prototype, c.prototype);
  EXPECT_STREQ(b.prototype->class_name, "[[Instance]]");
}

TEST_F(InstanceTest, TheClassGivesMaskDepthSpriteAndFlags) {
  // Object_LinkParents runs before any instance is made, so adding a child instance also lists it
  // in the parent's all_instances.
  CObjectClass* parent = test_support::AddObject(1, "obj_parent", -1);
  CObjectClass* child = test_support::AddObject(2, "obj_child", 1);
  Object_LinkParents();
  // Set before the instances are created, because the constructor copies mask, depth, sprite and
  // flags from the class; SOLID and PERSISTENT become instance flags, and BBOX_DIRTY is added.
  child->flags = OBJECT_CLASS_SOLID | OBJECT_CLASS_PERSISTENT;
  child->mask_index = 4;
  child->depth = -10;
  child->sprite_index = 2;

  CInstance* a = Registered(100001, 2);
  EXPECT_EQ(a->object_class, child);
  EXPECT_EQ(a->mask_index, 4);
  EXPECT_EQ(a->depth, -10);
  EXPECT_EQ(a->sprite_index, 2);
  EXPECT_EQ(a->instance_flags,
            INSTANCE_FLAG_SOLID | INSTANCE_FLAG_PERSISTENT | INSTANCE_FLAG_BBOX_DIRTY);
  // unlisted has its class but appears in none of the lists checked below, which hold only a.
  CInstance* unlisted = Registered(100002, 2, false);
  EXPECT_EQ(unlisted->object_class, child);
  EXPECT_EQ(Listed(child->instances), std::vector<CInstance*>{a});
  // a appears in the parent's all_instances but not in its instances, which hold only instances of
  // exactly that class.
  EXPECT_EQ(Listed(parent->all_instances), std::vector<CInstance*>{a});
  EXPECT_TRUE(Listed(parent->instances).empty());

  // Moving a to the parent recomputes flags from the parent, which yields VISIBLE in place of
  // SOLID and PERSISTENT, and moves a from child's lists into the parent's own list.
  a->SetObjectIndex(1, true);
  EXPECT_EQ(a->instance_flags, INSTANCE_FLAG_VISIBLE | INSTANCE_FLAG_BBOX_DIRTY);
  EXPECT_TRUE(Listed(child->all_instances).empty());
  EXPECT_EQ(Listed(parent->instances), std::vector<CInstance*>{a});
}

TEST_F(InstanceTest, DestructionLeavesEveryList) {
  CObjectClass* c = test_support::AddObject(1, "obj", -1);
  CInstance* a = Registered(100001, 1);
  CInstance* b = Registered(100002, 1);
  // a sits in both deferred lists and b sits ahead of it in the activation list; a also holds a
  // path_timeline state that its deletion has to deal with.
  DeferredInstanceList_AppendObjectChange(a);
  DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, b);
  DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, a);
  a->path_timeline = new PathTimelineState;
  delete a;
  EXPECT_EQ(Instance_FindByID(100001), nullptr);
  EXPECT_EQ(Instance_FindByID(100002), b);
  EXPECT_EQ(Listed(c->instances), std::vector<CInstance*>{b});
  // Deletion drops only a's entries and leaves b at index 0.
  EXPECT_EQ(g_DeferredInstanceLists.object_changes.count, 0);
  ASSERT_EQ(g_DeferredInstanceLists.activation_changes.count, 1);
  EXPECT_EQ(g_DeferredInstanceLists.activation_changes.items[0], b);
}

// An instance in the lists of several classes, twice in some: each removal
// takes the first node of that class's lists alone, and an instance that
// goes leaves the nodes no removal took.
TEST_F(InstanceTest, EachRemovalTakesOnlyItsClassNodesOfAnInstanceListedInSeveral) {
  using List = std::vector<CInstance*>;
  CObjectClass* parent = test_support::AddObject(1, "parent", -1);
  CObjectClass* child = test_support::AddObject(2, "child", 1);
  Object_LinkParents();
  CObjectClass* other = test_support::AddObject(3, "other", -1);
  CInstance* a = Registered(100001, 2);
  CInstance* b = Registered(100002, 2);
  // Extra adds put a into other's lists once and into child's lists a second time, giving a, b, a.
  other->AddInstance(a);
  child->AddInstance(a);
  EXPECT_EQ(Listed(child->instances), (List{a, b, a}));
  EXPECT_EQ(Listed(parent->all_instances), (List{a, b, a}));
  EXPECT_EQ(Listed(other->all_instances), List{a});

  // Removal from other leaves child's and parent's lists untouched, because each class removes
  // only nodes from its own lists.
  other->RemoveInstance(a);
  EXPECT_TRUE(Listed(other->instances).empty());
  EXPECT_TRUE(Listed(other->all_instances).empty());
  EXPECT_EQ(Listed(child->all_instances), (List{a, b, a}));
  // parent drops only the first a from its all_instances, while child's lists keep both nodes.
  parent->RemoveInstance(a);
  EXPECT_EQ(Listed(parent->all_instances), (List{b, a}));
  EXPECT_EQ(Listed(child->instances), (List{a, b, a}));
  EXPECT_EQ(Listed(child->all_instances), (List{a, b, a}));
  // child drops the first a from both of its lists and from parent's all_instances, which leaves
  // parent with only b.
  child->RemoveInstance(a);
  EXPECT_EQ(Listed(child->instances), (List{b, a}));
  EXPECT_EQ(Listed(child->all_instances), (List{b, a}));
  EXPECT_EQ(Listed(parent->all_instances), List{b});

  // Deleting a takes its remaining nodes from every list that still holds them.
  delete a;
  EXPECT_EQ(Listed(child->instances), List{b});
  EXPECT_EQ(Listed(child->all_instances), List{b});
  EXPECT_EQ(Listed(parent->all_instances), List{b});
}

// A class whose lists are emptied leaves its instances in the ancestors'
// lists; such an instance, listed again, leaves all of them in turn, and
// freed, leaves those it is still in.
TEST_F(InstanceTest, AnInstanceOfAnEmptiedClassStaysInItsAncestorsListsUntilItGoes) {
  using List = std::vector<CInstance*>;
  CObjectClass* parent = test_support::AddObject(1, "parent", -1);
  CObjectClass* child = test_support::AddObject(2, "child", 1);
  Object_LinkParents();
  CInstance* a = Registered(100001, 2);
  CInstance* b = Registered(100002, 2);
  // Clearing unlinks a and b from child and sets listed_class to null, but parent's all_instances
  // keeps both.
  child->ClearInstanceLists();
  EXPECT_EQ(a->listed_class, nullptr);
  EXPECT_TRUE(Listed(child->all_instances).empty());
  EXPECT_EQ(Listed(parent->all_instances), (List{a, b}));

  // The re-add appends a fresh node after the stale ones in parent's list.
  child->AddInstance(a);
  EXPECT_EQ(Listed(parent->all_instances), (List{a, b, a}));
  child->RemoveInstance(a);
  EXPECT_TRUE(Listed(child->instances).empty());
  EXPECT_EQ(Listed(parent->all_instances), (List{b, a}));
  parent->RemoveInstance(a);
  EXPECT_EQ(Listed(parent->all_instances), List{b});

  // Deleting b removes its leftover node from parent's list even though child no longer lists it.
  delete b;
  EXPECT_TRUE(Listed(parent->all_instances).empty());
  // a is in no list by now, so neither the clear nor its deletion has anything to unlink.
  parent->ClearInstanceLists();
  delete a;
}

// A kept room's instance leaves its class's lists but keeps its class; the
// collector may free it after every class is gone, in either state.
TEST_F(InstanceTest, AnInstanceOutlivingItsClassIsFreedWithoutIt) {
  test_support::AddObject(1, "obj", -1);
  test_support::AddObject(2, "child", 1);
  // These instances never enter the id table; only class lists are involved.
  auto* kept = new CInstance(0, 0, 100001, 2, true);
  auto* listed = new CInstance(0, 0, 100002, 2, true);
  CObjectClass* own = kept->object_class;
  // object_class is restored after the removal, so kept points at a class that no longer lists it.
  own->RemoveInstance(kept);
  kept->object_class = own;
  // listed moves to class 1 and stays in that class's lists.
  listed->ChangeObject(1);
  // Every class is freed while both instances still exist, and the deletes that follow must not
  // reach into those classes.
  Object_Free();
  delete kept;
  delete listed;
  EXPECT_EQ(Object_FindByIndex(1), nullptr);
}

TEST_F(InstanceTest, TheIdTable) {
  CInstance* a = Registered(100001, 0);
  // Lookup has to compare full ids, since 100001 and 100513 share a bucket.
  CInstance* far = Registered(100001 + 512, 0);  // same bucket
  EXPECT_EQ(Instance_FindByID(100001), a);
  EXPECT_EQ(Instance_FindByID(100513), far);
  EXPECT_EQ(Instance_FindByID(100002), nullptr);
  // Negative and never-registered ids return null.
  EXPECT_EQ(Instance_FindByID(-100001), nullptr);
  // After Instance_FreeAll, no id resolves.
  Instance_FreeAll();
  EXPECT_EQ(Instance_FindByID(100001), nullptr);
  Registered(100001, 0);  // the table works again after being emptied
  EXPECT_NE(Instance_FindByID(100001), nullptr);
}

TEST_F(InstanceTest, AnOldInstanceLeavingTheIdMapLeavesTheNewerOneOfItsId) {
  // A room entered again makes its instances under the ids of the last
  // visit while the old ones still wait for the collector.
  CInstance* old = Registered(100001, 0);
  // old leaves the table before fresh takes its id, so deleting old later must not remove fresh's
  // entry.
  old->RemoveFromIDMap();
  CInstance* fresh = Registered(100001, 0);
  delete old;
  EXPECT_EQ(Instance_FindByID(100001), fresh);
  fresh->RemoveFromIDMap();
  EXPECT_EQ(Instance_FindByID(100001), nullptr);
  delete fresh;
}

// Many removals, one by one or held as a room holds them, with ids held
// twice (a room entered again while its old instances wait): each id then
// names its remaining instance, and ids freed come back.
TEST_F(InstanceTest, TheIdTableNamesWhatIsLeftAfterManyRemovals) {
  // Each case removes ids either one call at a time or between BeginRemovals and EndRemovals, and
  // keeps the top kept ids of the range.
  struct Case {
    bool held;
    int32_t kept;  // ids from the top of the range that stay
  };
  // The cases are unbatched with 40 kept, batched with 40 kept, and batched with none kept, which
  // empties the table.
  for (const Case& c : {Case{false, 40}, Case{true, 40}, Case{true, 0}}) {
    SCOPED_TRACE(testing::Message() << "held " << c.held << ", kept " << c.kept);
    // The range is 3000 ids from 100001; the first 100 are registered twice, so two instances
    // share each of those ids.
    constexpr int32_t kFirst = 100001, kCount = 3000, kTwice = 100;
    std::vector<CInstance*> first, second;
    for (int32_t k = 0; k < kCount; ++k) first.push_back(Registered(kFirst + k, 0));
    for (int32_t k = 0; k < kTwice; ++k) second.push_back(Registered(kFirst + k, 0));
    // In the held cases, the lookups inside the loop still have to see the remaining twin at once.
    if (c.held) InstanceTable_BeginRemovals();
    // The older of a pair goes for the low half, the newer for the high.
    for (int32_t k = 0; k < kCount - c.kept; ++k) {
      const auto at = size_t(k);
      // Between the two removals of a pair, the id must resolve to whichever twin is left.
      if (k < kTwice / 2) {
        first[at]->RemoveFromIDMap();
        ASSERT_EQ(Instance_FindByID(kFirst + k), second[at]);
        second[at]->RemoveFromIDMap();
      } else if (k < kTwice) {
        second[at]->RemoveFromIDMap();
        ASSERT_EQ(Instance_FindByID(kFirst + k), first[at]);
        first[at]->RemoveFromIDMap();
      } else {
        first[at]->RemoveFromIDMap();
      }
    }
    if (c.held) InstanceTable_EndRemovals();
    for (int32_t k = 0; k < kCount; ++k) {
      // With kept at 40, only ids 102961 to 103000 stay, each mapped to its first instance, and
      // every lower id resolves to null.
      CInstance* expected = k >= kCount - c.kept ? first[size_t(k)] : nullptr;
      ASSERT_EQ(Instance_FindByID(kFirst + k), expected) << kFirst + k;
    }
    // A removed id can be registered again and found.
    CInstance* again = Registered(kFirst + 7, 0);
    EXPECT_EQ(Instance_FindByID(kFirst + 7), again);
    again->RemoveFromIDMap();
    delete again;
    // Every instance of the case is deleted here, so the table is empty for the next case.
    for (CInstance* i : first) delete i;
    for (CInstance* i : second) delete i;
  }
}

TEST_F(InstanceTest, TheObjectRuntimeGivesNativeAccessorsForNonLegacyRows) {
  Variable_BuiltIn_Add("x", GetX, nullptr, true);
  Variable_BuiltIn_Add("room", GetRoom, nullptr, true);
  // With object_runtime set, the instance gets a member map whose builtin entries are accessor
  // properties.
  g_GameHeaderFlags.object_runtime = true;
  CInstance* a = Registered(100001, 0);
  a->x = 12;
  RValue* x = a->FindMemberByName("x");
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(JS_IsAccessor(x));
  // The accessor's flags are exactly JS_PROPERTY_ENUMERABLE and nothing more.
  EXPECT_EQ(x->flags, uint32_t(JS_PROPERTY_ENUMERABLE));
  // room is a registered builtin, yet it is not made a member.
  EXPECT_FALSE(a->HasMember("room"));
  RValue out;
  RValue_SetUndefined(&out);
  // JS_Get goes through the accessor to GetX, which returns a's x of 12.
  JS_Get(a, &out, "x");
  EXPECT_EQ(RValue_ToReal(&out), 12);
  RValue_Free(&out);

  g_GameHeaderFlags.object_runtime = false;
  // Without object_runtime, no member map is built.
  EXPECT_EQ(Registered(100002, 0)->member_map, nullptr);
}

TEST_F(InstanceTest, TheCollectorFreesUnreachableInstancesAndMarksSequences) {
  CObjectClass* c = test_support::AddObject(1, "obj", -1);
  // Registered but never rooted, so the collection frees it and its id stops resolving.
  Registered(100001, 1);  // nothing reaches it
  CInstance* kept = Registered(100002, 1);
  KKObjectBase* sequence = test_support::NewStruct();
  kept->sequence_instance = sequence;
  // kept is the only root of generation 4, so collecting that generation keeps kept and, through
  // it, its sequence struct.
  g_GCGenerations[4].AddRoot(kept, true);
  GC_CollectCore(4, 0, true);
  EXPECT_EQ(Instance_FindByID(100001), nullptr);
  EXPECT_EQ(Listed(c->instances), std::vector<CInstance*>{kept});
  EXPECT_GE(sequence->list_index, 0) << "still listed: the instance marked it";
}

TEST_F(InstanceTest, TheIteratorWalksWhatATargetNames) {
  test_support::AddObject(1, "obj_parent", -1);
  test_support::AddObject(2, "obj_child", 1);
  test_support::AddObject(3, "obj_other", -1);
  Object_LinkParents();
  CInstance* p = Registered(100001, 1);
  CInstance* c = Registered(100002, 2);
  CInstance* o = Registered(100003, 3);
  CInstance* changed = Registered(100004, 3);
  // object_index is changed directly while the class lists still file the instance under 3; the
  // object-change list records it.
  changed->object_index = 1;  // changed during the step, still in the old lists
  DeferredInstanceList_AppendObjectChange(changed);
  // o and c are also put in the activation list, so the iterator yields them from there as well.
  DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, o);
  DeferredInstanceList_Append(&g_DeferredInstanceLists.activation_changes, c);
  KKObjectBase* global = test_support::NewStruct();
  g_JSGlobalObject = global;

  using List = std::vector<CInstance*>;
  // SELF and OTHER yield the given self or other, and nothing when that is null.
  EXPECT_EQ(Iterate(TARGET_SELF, p, o), List{p});
  EXPECT_EQ(Iterate(TARGET_OTHER, p, o), List{o});
  EXPECT_EQ(Iterate(TARGET_SELF), List{});
  EXPECT_EQ(Iterate(TARGET_ALL), List{}) << "no room";
  CRoom room;
  // o is inserted first, and TARGET_ALL below yields o then p from the room's active list.
  InstanceDepthList_Insert(&room.active, o);
  InstanceDepthList_Insert(&room.active, p);
  g_CurrentRoom = &room;
  EXPECT_EQ(Iterate(TARGET_ALL), (List{o, p}));
  // GLOBAL yields the global struct cast to an instance pointer.
  EXPECT_EQ(Iterate(TARGET_GLOBAL), List{reinterpret_cast<CInstance*>(global)});
  // A registered instance id yields that instance; an unregistered id yields nothing.
  EXPECT_EQ(Iterate(100002), List{c});
  EXPECT_EQ(Iterate(100099), List{});
  // Object 1 yields p and child c from its all_instances, then changed from the object-change
  // list, since its object_index is now 1.
  EXPECT_EQ(Iterate(1), (List{p, c, changed})) << "descendants, then exact object changes";
  // c comes out twice, once from each list; the iterator does not drop duplicates.
  EXPECT_EQ(Iterate(2), (List{c, c})) << "the class list, then the activation list";
  // o from class 3's list, then changed, still filed under 3, then o again from the activation
  // list.
  EXPECT_EQ(Iterate(3), (List{o, changed, o}));
  EXPECT_EQ(Iterate(TARGET_NOONE), List{});
  // An object index with no class yields nothing.
  EXPECT_EQ(Iterate(77), List{});
  // Gives p for object 1, the first instance of the iteration above, and null for a missing class.
  EXPECT_EQ(Instance_FindFirst(nullptr, nullptr, 1), p);
  EXPECT_EQ(Instance_FindFirst(nullptr, nullptr, 77), nullptr);
}

}  // namespace

// A class list that grew long and shrank again keeps its order and finds
// each instance, also one listed twice, as it gains instances and empties.
TEST_F(InstanceTest, AClassListThatGrewLongShrinksAndGrowsInOrder) {
  CObjectClass* c = test_support::AddObject(1, "obj", -1);
  std::vector<CInstance*> made;
  // Only k with k % 100 == 7 is kept, that is 7, 107 up to 507, six in all; the other 594 are
  // removed.
  for (int32_t k = 0; k < 600; ++k) made.push_back(Registered(100001 + k, 1));
  std::vector<CInstance*> kept;
  for (int32_t k = 0; k < 600; ++k) {
    if (k % 100 == 7) {
      kept.push_back(made[size_t(k)]);
    } else {
      c->RemoveInstance(made[size_t(k)]);
    }
  }
  EXPECT_EQ(Listed(c->instances), kept);
  // made[0], removed earlier, is appended again, and kept[2], instance 207, gets a second node at
  // the end.
  c->AddInstance(made[0]);
  c->AddInstance(kept[2]);
  kept.push_back(made[0]);
  kept.push_back(kept[2]);
  EXPECT_EQ(Listed(c->instances), kept);
  // The earlier node of instance 207 goes, so the copy at the end keeps its place.
  c->RemoveInstance(kept[2]);
  kept.erase(kept.begin() + 2);
  EXPECT_EQ(Listed(c->instances), kept) << "the first node of an instance listed twice goes first";
  // Removes from the back until the list is empty, checking the order after each step.
  while (!kept.empty()) {
    c->RemoveInstance(kept.back());
    kept.pop_back();
    EXPECT_EQ(Listed(c->instances), kept);
  }
  EXPECT_EQ(c->instances.count, 0);
  // An emptied list accepts a new instance.
  c->AddInstance(made[5]);
  EXPECT_EQ(Listed(c->instances), std::vector<CInstance*>{made[5]});
  // Deleting made also unlinks made[5], bringing the count back to 0.
  for (CInstance* i : made) delete i;
  EXPECT_EQ(c->instances.count, 0);
}
