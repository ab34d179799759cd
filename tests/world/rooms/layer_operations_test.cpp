// Layer and element operations on a room: the order of layers by depth,
// dynamic layers following an instance's depth and merging, the place of
// new elements, removal and destruction, the two logged faults, and the
// look-ups by id and name.
#include "runner/world/rooms/layer_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/object_event.h"
#include "runner/world/rooms/layer_pools.h"
#include "tests/world/rooms/layer_fixture.h"

namespace {

using namespace layer_test;

// Each case rebuilds L1..L4 at depths 0, 10, 10, 20 and moves one of them; order lists indices
// into l, head first. For example, L4 lowered to 10 ends up before L2 and L3, giving L1, L4, L2,
// L3.
TEST_F(LayerTest, LayersKeepDepthOrderAsTheyMove) {
  struct Case {
    const char* what;
    int32_t layer;  // 0..3 for L1..L4
    int32_t depth;
    std::vector<int32_t> order;
  };
  const Case cases[] = {
      {"L4 lowered to 10 goes before its new equals", 3, 10, {0, 3, 1, 2}},
      {"L1 raised to 10 goes after its new equals", 0, 10, {1, 2, 0, 3}},
      {"an unchanged depth moves nothing", 1, 10, {0, 1, 2, 3}},
      {"L3 lowered below all goes to the head", 2, -5, {2, 0, 1, 3}},
      {"L2 raised above all goes to the tail", 1, 30, {0, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's layers, so each case starts from the same four layers.
    LayerManager_RemoveAllLayers(&room);
    CLayer* l[4];
    const int32_t depths[] = {0, 10, 10, 20};
    for (int32_t k = 0; k < 4; ++k) l[k] = LayerManager_CreateLayer(&room, depths[k], "L");
    LayerManager_SetLayerDepth(&room, l[c.layer], c.depth, true);
    Layers expected;
    for (int32_t k : c.order) expected.push_back(l[k]);
    EXPECT_EQ(LayerOrder(room), expected);
    EXPECT_EQ(l[c.layer]->depth, c.depth);
  }

  LayerManager_RemoveAllLayers(&room);
  CLayer* l1 = LayerManager_CreateLayer(&room, 0, "L1");
  CLayer* l2 = LayerManager_CreateLayer(&room, 10, "L2");
  CLayer* l3 = LayerManager_CreateLayer(&room, 10, "L3");
  CLayer* l4 = LayerManager_CreateLayer(&room, 20, "L4");
  // A layer created at a depth that is already taken goes after every layer of that depth, and a
  // null name stays null.
  CLayer* fresh = LayerManager_CreateLayer(&room, 10, nullptr);
  EXPECT_EQ(LayerOrder(room), (Layers{l1, l2, l3, fresh, l4}));
  EXPECT_GT(fresh->id, l4->id) << "ids are never reused";
  EXPECT_FALSE(fresh->dynamic);
  EXPECT_EQ(fresh->name, nullptr);
  EXPECT_EQ(LayerManager_GetLayerById(&room, fresh->id), fresh);
}

// An instance at depth 55.9 goes to a dynamic layer at 55, not to a named
// layer there; its depth changes then move it as the table says.
TEST_F(LayerTest, ADynamicLayerFollowsItsInstanceOrHandsItOn) {
  // depth is where the instance is moved. keeps_its_layer and joins_the_other give the layer the
  // instance should end up on.
  struct Case {
    const char* what;
    float depth;
    bool other_dynamic_there;  // a dynamic layer with an instance waits at that depth
    bool keeps_its_layer;
    bool joins_the_other;
  };
  // The instance starts on a dynamic layer at 55. A move to 70 is 15 away and a move to 50 is 5
  // away, both under 20, so the layer follows. A move to 80 is 25 away, so a new layer is made, or
  // a layer already waiting at 80 is joined.
  const Case cases[] = {
      {"to 70: under 20 away, the layer follows", 70, false, true, false},
      {"to 50: the same downwards", 50, false, true, false},
      {"to 80: too far, a new dynamic layer", 80, false, false, false},
      {"to 80 where one waits: joins it", 80, true, false, true},
      {"to 70 where one waits: the layer merges into it", 70, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayerManager_RemoveAllLayers(&room);
    CLayer* named = LayerManager_CreateLayer(&room, 55, "named");
    // Built directly rather than through Add, so its depth can be set to 55.9 before it joins the
    // room.
    auto* mover = new CInstance(0, 0, Room_NewInstanceId(), 1, true);
    mover->depth = 55.9f;
    room.AddExistingInstance(mover);
    CLayer* own = LayerManager_GetLayerById(&room, mover->layer);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, named);
    EXPECT_TRUE(own->dynamic);
    EXPECT_EQ(own->depth, 55);
    EXPECT_EQ(mover->depth, 55.0f) << "an instance takes its layer's depth";
    EXPECT_NE(mover->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u);
    // Both ids are saved before the move because the own layer may be freed, after which own must
    // not be read.
    const int32_t own_id = own->id;
    const int32_t element_id = ElementOf(&room, mover)->id;

    CLayer* other = nullptr;
    CInstance* resident = nullptr;
    if (c.other_dynamic_there) {
      // Puts a second instance on its own dynamic layer at the target depth before the mover
      // moves, so that layer is already there and occupied.
      resident = Add(int32_t(c.depth));
      other = LayerManager_GetLayerById(&room, resident->layer);
    }
    mover->depth = c.depth;
    LayerManager_ApplyInstanceDepth(&room, mover);
    CLayer* now = LayerManager_GetLayerById(&room, mover->layer);
    ASSERT_NE(now, nullptr);
    // The new layer's depth is the target truncated to an int, here exactly 70, 50 or 80.
    EXPECT_EQ(now->depth, int32_t(c.depth));
    EXPECT_TRUE(now->dynamic);
    EXPECT_EQ(now->id == own_id, c.keeps_its_layer);
    if (!c.keeps_its_layer) {
      EXPECT_EQ(LayerManager_GetLayerById(&room, own_id), nullptr) << "the emptied layer is gone";
    }
    if (c.joins_the_other) {
      EXPECT_EQ(now, other);
      // At 70 the own layer first follows the mover and is then merged into the waiting one. At 80
      // the mover gets a new element on the waiting layer. The two paths leave different element
      // orders.
      if (c.depth == 70) {
        EXPECT_EQ(ElementOf(&room, mover)->id, element_id) << "merging keeps element ids";
        EXPECT_EQ(LayerManager_GetElementById(&room, element_id, nullptr)->layer, now);
        EXPECT_EQ(InstanceIds(now), (std::vector<int32_t>{resident->id, mover->id}))
            << "the merged list follows the other's";
      } else {
        EXPECT_EQ(InstanceIds(now), (std::vector<int32_t>{mover->id, resident->id}))
            << "a new element at the head";
      }
    }
    // Whatever happened, only the named layer at 55 and the one holding the mover remain, so a
    // merged or left-behind layer has been freed.
    EXPECT_EQ(LayerOrder(room).size(), 2u) << "the named layer and the instance's";
  }
}

TEST_F(LayerTest, NewElementsGoAfterTheActiveInstancesAndInstancesFirst) {
  CLayer* layer = LayerManager_CreateLayer(&room, 0, "assets");
  CInstance* a = room.AddInstanceOnLayer(0, 0, layer, 1);
  CInstance* b = room.AddInstanceOnLayer(0, 0, layer, 1);
  CInstance* off = room.AddInstanceOnLayer(0, 0, layer, 1);
  // The deactivation only takes effect in the room when ApplyActivationChanges runs.
  off->SetDeactivated(true);
  room.ApplyActivationChanges();
  // b comes before a because each new active instance element goes to the head; the deactivated
  // one has moved to the tail.
  EXPECT_EQ(InstanceIds(layer), (std::vector<int32_t>{b->id, a->id, off->id}))
      << "a deactivated instance's element goes to the tail";

  CLayerElement* sprite = LayerManager_NewElement(LAYER_ELEMENT_SPRITE);
  const int32_t sprite_id = LayerManager_AddElement(&room, layer, sprite, false);
  EXPECT_EQ(sprite->id, sprite_id);
  Elements order = ElementOrder(layer);
  ASSERT_EQ(order.size(), 4u);
  // A non-instance element goes after the active instance elements and before the deactivated
  // ones.
  EXPECT_EQ(order[2], sprite) << "third, after the two active instances";

  // An instance element whose instance id 555 belongs to no instance in the room; it is still
  // placed first and indexed by that id.
  auto* waiting = static_cast<CLayerInstanceElement*>(LayerManager_NewElement(LAYER_ELEMENT_INSTANCE));
  waiting->instance_id = 555;
  LayerManager_AddElement(&room, layer, waiting, false);
  EXPECT_EQ(layer->elements.head, waiting) << "an instance element goes first";
  EXPECT_EQ(LayerManager_GetInstanceLayerId(&room, 555), layer->id);

  off->SetDeactivated(false);
  room.ApplyActivationChanges();
  // Reactivation moves the element from the tail back to the head, ahead of the waiting element
  // added above.
  EXPECT_EQ(layer->elements.head, ElementOf(&room, off)) << "re-activated: to the head";

  CLayerElement* unplaced = LayerManager_NewElement(LAYER_ELEMENT_TILE);
  // With the last argument false, no layer is made for an empty depth, so the add fails with -1
  // and the element stays with the caller.
  EXPECT_EQ(LayerManager_AddElementAtDepth(&room, 5, unplaced, false, false), -1)
      << "no layer at that depth";
  // It was never added, so the test gives it back to its pool itself.
  LayerManager_FreeElement(unplaced);
  CLayerElement* tile = LayerManager_NewElement(LAYER_ELEMENT_TILE);
  // With the last argument true, the missing depth gets a new dynamic layer at 5, which
  // GetElementById then reports through its out-parameter.
  const int32_t tile_id = LayerManager_AddElementAtDepth(&room, 5, tile, false, true);
  CLayer* made = nullptr;
  EXPECT_EQ(LayerManager_GetElementById(&room, tile_id, &made), tile);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->dynamic);
  EXPECT_EQ(made->depth, 5);
}

TEST_F(LayerTest, AMovedElementKeepsItsIdAndTakesItsInstanceAlong) {
  CLayer* from = LayerManager_CreateLayer(&room, 0, "from");
  CLayer* to = LayerManager_CreateLayer(&room, 5, "to");
  CInstance* resident = room.AddInstanceOnLayer(0, 0, to, 1);
  CInstance* off = room.AddInstanceOnLayer(0, 0, from, 1);
  CInstance* moving = room.AddInstanceOnLayer(0, 0, from, 1);
  off->SetDeactivated(true);
  room.ApplyActivationChanges();
  // ElementOf returns a const pointer, and MoveElement needs a mutable one.
  auto* element = const_cast<CLayerInstanceElement*>(ElementOf(&room, moving));
  const int32_t id = element->id;

  // Moves the instance element from one layer to another; the element keeps its id, and the
  // instance's layer id and on-layer flag follow it.
  LayerManager_MoveElement(&room, element, to);
  EXPECT_EQ(element->id, id);
  EXPECT_EQ(moving->layer, to->id);
  EXPECT_NE(moving->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u);
  // The moved active element goes to the head of its new layer, ahead of the resident that was
  // there first.
  EXPECT_EQ(InstanceIds(to), (std::vector<int32_t>{moving->id, resident->id}));
  CLayer* found = nullptr;
  EXPECT_EQ(LayerManager_GetElementById(&room, id, &found), element);
  EXPECT_EQ(found, to);

  // The deactivated instance's element is moved too; in the new list it lands behind the active
  // ones.
  LayerManager_MoveElement(&room, const_cast<CLayerInstanceElement*>(ElementOf(&room, off)), to);
  EXPECT_EQ(InstanceIds(to), (std::vector<int32_t>{moving->id, resident->id, off->id}))
      << "a deactivated instance's element goes to the tail";
  EXPECT_EQ(InstanceIds(from), std::vector<int32_t>{});
}

// Destroy and Clean-up handlers of obj_one that log their instance.
std::vector<std::pair<int32_t, int32_t>> g_events;  // (event type, instance id)

// A handler with the compiled-code signature that records the Destroy event and its instance, then
// returns result unchanged.
RValue& OnDestroy(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  g_events.push_back({EVENT_DESTROY, self->id});
  return result;
}
RValue& OnCleanUp(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  g_events.push_back({EVENT_CLEANUP, self->id});
  return result;
}
// Row 0 holds the Destroy handler and row 1 the Clean-up handler, in the same order in which the
// loop in SetUp attaches EVENT_DESTROY and then EVENT_CLEANUP with CCode(0) and CCode(1).
const CompiledCodeRow kRows[] = {{"vsl_Object_obj_one_Destroy_0", OnDestroy, nullptr},
                                 {"vsl_Object_obj_one_CleanUp_0", OnCleanUp, nullptr}};

// Gives obj_one Destroy and Clean-up events that run the logging handlers, so tests can see which
// removals fire events.
class LayerRemovalTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    g_GameHeaderFlags.compiled_mode = true;
    CompiledCode_SetTable(kRows, 2);
    CObjectClass* one = Object_FindByIndex(1);
    for (int32_t k = 0; k < 2; ++k) {
      auto* handler = new ObjectEvent();
      handler->owner = 1;
      handler->code = new CCode(k);
      Object_KeepEvent(handler);
      one->AddEvent(k == 0 ? EVENT_DESTROY : EVENT_CLEANUP, 0, handler);
    }
    // g_events is shared by every test, so it is emptied for each one.
    g_events.clear();
  }
  void TearDown() override {
    // Clears the table before the base TearDown, so later tests never reach these handlers.
    CompiledCode_SetTable(nullptr, 0);
    LayerTest::TearDown();
  }
};

TEST_F(LayerRemovalTest, DestroyingALayerDestroysItsInstancesWithTheirEvents) {
  CLayer* layer = LayerManager_CreateLayer(&room, 0, "doomed");
  CInstance* a = room.AddInstanceOnLayer(0, 0, layer, 1);
  LayerManager_AddElement(&room, layer, LayerManager_NewElement(LAYER_ELEMENT_SPRITE), false);
  // Kind 0 is the layer pool, as PoolsGrowByDoublingSteps shows. Both counts are read after the
  // sprite is taken, so the expected +1 stands for exactly the destroyed layer and its sprite.
  const int32_t free_layers = LayerManager_PoolFreeCount(0);
  const int32_t free_sprites = LayerManager_PoolFreeCount(LAYER_ELEMENT_SPRITE);

  LayerManager_DestroyLayer(&room, layer->id);
  // Destroying the layer fires Destroy and then Clean-up for its instance.
  EXPECT_EQ(g_events, (std::vector<std::pair<int32_t, int32_t>>{{EVENT_DESTROY, a->id},
                                                                {EVENT_CLEANUP, a->id}}));
  EXPECT_NE(a->instance_flags & INSTANCE_FLAG_DELETED, 0u);
  EXPECT_EQ(a->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u);
  EXPECT_EQ(a->layer, -1);
  EXPECT_EQ(room.layers.count, 0);
  EXPECT_EQ(room.element_map.Count(), 0);
  EXPECT_EQ(room.instance_element_map.Count(), 0);
  EXPECT_EQ(LayerManager_PoolFreeCount(0), free_layers + 1);
  EXPECT_EQ(LayerManager_PoolFreeCount(LAYER_ELEMENT_SPRITE), free_sprites + 1);

  CLayer* kept = LayerManager_CreateLayer(&room, 0, "kept");
  CInstance* b = room.AddInstanceOnLayer(0, 0, kept, 1);
  g_events.clear();
  // Removing only the instance's element fires no events; the instance stays alive and just loses
  // its layer.
  LayerManager_RemoveElement(&room, kept, const_cast<CLayerInstanceElement*>(ElementOf(&room, b)),
                             false);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(b->instance_flags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_ON_LAYER), 0u)
      << "alive and on no layer";
  EXPECT_EQ(b->layer, -1);
  EXPECT_EQ(LayerManager_GetLayerById(&room, kept->id), kept) << "the layer itself stays";
}

TEST_F(LayerRemovalTest, TheLastInstanceLeavingADynamicLayerTakesItAlong) {
  CLayer* named = LayerManager_CreateLayer(&room, 0, "named");
  CInstance* on_named = room.AddInstanceOnLayer(0, 0, named, 1);
  CInstance* on_dynamic = Add(7);
  const int32_t dynamic_id = on_dynamic->layer;
  ASSERT_TRUE(LayerManager_GetLayerById(&room, dynamic_id)->dynamic);

  // The first call empties a named layer, which stays. The second empties a dynamic layer, which
  // is freed along with it.
  LayerManager_RemoveInstance(&room, on_named);
  LayerManager_RemoveInstance(&room, on_dynamic);
  EXPECT_EQ(LayerManager_GetLayerById(&room, named->id), named);
  EXPECT_EQ(named->elements.count, 0);
  EXPECT_EQ(LayerManager_GetLayerById(&room, dynamic_id), nullptr);
  EXPECT_EQ(LayerOrder(room), Layers{named});
  EXPECT_TRUE(g_events.empty()) << "taking an instance off a layer destroys nothing";

  // Removing by element id through the cache empties the cache.
  CInstance* again = room.AddInstanceOnLayer(0, 0, named, 1);
  const int32_t element_id = ElementOf(&room, again)->id;
  ASSERT_NE(LayerManager_GetElementById(&room, element_id, nullptr), nullptr);
  // The look-up above cached the element in last_element; removal must clear that cache, or it
  // would keep pointing at a freed element.
  ASSERT_NE(room.last_element, nullptr);
  LayerManager_RemoveElementById(&room, element_id, true, false);
  EXPECT_EQ(room.last_element, nullptr);
  EXPECT_EQ(LayerManager_GetElementById(&room, element_id, nullptr), nullptr);
  EXPECT_EQ(LayerManager_GetLayerById(&room, named->id), named) << "a named layer stays";
}

// The console is recorded so the tests can compare the exact error messages written.
TEST_F(LayerTest, FaultsAreLoggedAndLeaveEveryListIntact) {
  test_support::RecordingConsole console(DebugOutputConsole);
  CLayer* l1 = LayerManager_CreateLayer(&room, 0, "one");
  CLayer* l2 = LayerManager_CreateLayer(&room, 1, "two");
  CInstance* a = room.AddInstanceOnLayer(0, 0, l1, 1);
  CInstance* b = room.AddInstanceOnLayer(0, 0, l1, 1);
  const Elements before = ElementOrder(l1);
  const int32_t elements = room.element_map.Count();

  // A second object with a's id but of object 2; adding it must be refused because an element for
  // that id already exists.
  auto* twin = new CInstance(0, 0, a->id, 2, true);
  LayerManager_AddInstanceToLayer(&room, l2, twin);
  EXPECT_EQ(console.text,
            "Attempting to add instance " + std::to_string(a->id) + " multiple times to a layer\n");
  EXPECT_EQ(twin->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u);
  EXPECT_EQ(twin->layer, -1);
  // It was never placed, so the test deletes it itself.
  delete twin;

  console.text.clear();
  // b's element is on l1, so removing it from l2 only logs a message and changes no list, map or
  // flag.
  LayerManager_RemoveInstanceElement(&room, l2, b);
  EXPECT_EQ(console.text, "Layer system integrity compromised, instance " + std::to_string(b->id) +
                              " not on layer " + std::to_string(l2->id) + "\n");
  EXPECT_EQ(ElementOrder(l1), before);
  EXPECT_EQ(ElementOrder(l2), Elements{});
  EXPECT_EQ(room.element_map.Count(), elements);
  EXPECT_EQ(ElementOf(&room, a)->instance, a);
  EXPECT_EQ(b->layer, l1->id);
  EXPECT_NE(b->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u);

  console.text.clear();
  // Adding an instance that is already on a layer is skipped without a message.
  LayerManager_AddInstance(&room, a);
  EXPECT_EQ(console.text, "") << "an instance already on a layer is left alone";
  EXPECT_EQ(ElementOrder(l1), before);
}

TEST_F(LayerTest, LookUpsByIdAndName) {
  CLayer* upper = LayerManager_CreateLayer(&room, 100, "Background");
  CLayer* lower = LayerManager_CreateLayer(&room, 0, "background");
  // A dynamic layer at -10 sits at the head of the list, ahead of both named layers.
  LayerManager_CreateDynamicLayer(&room, -10);
  // Names match regardless of case. Both layers match, and the search walks the list from the
  // head, so the depth-0 layer wins over the one at 100.
  EXPECT_EQ(LayerManager_GetLayerByName(&room, "BACKGROUND"), lower) << "lowest depth first";
  EXPECT_EQ(LayerManager_GetLayerByName(&room, "backgroun"), nullptr);
  EXPECT_EQ(LayerManager_GetLayerByName(&room, nullptr), nullptr);
  EXPECT_EQ(LayerManager_GetLayerByName(nullptr, "background"), nullptr);
  EXPECT_EQ(LayerManager_GetLayerById(&room, upper->id), upper);
  EXPECT_EQ(LayerManager_GetLayerById(&room, 9999), nullptr);

  auto* named = static_cast<CLayerSpriteElement*>(LayerManager_NewElement(LAYER_ELEMENT_SPRITE));
  // Element names also match regardless of case, but only on the layer that is searched.
  named->name = "Spr_Flag";
  const int32_t first = LayerManager_AddElement(&room, upper, named, false);
  const int32_t second =
      LayerManager_AddElement(&room, lower, LayerManager_NewElement(LAYER_ELEMENT_SPRITE), false);
  EXPECT_EQ(LayerManager_FindElementByName(upper, "spr_flag"), named);
  EXPECT_EQ(LayerManager_FindElementByName(lower, "spr_flag"), nullptr);

  CLayer* found = nullptr;
  EXPECT_EQ(LayerManager_GetElementById(&room, first, &found), named);
  EXPECT_EQ(found, upper);
  // GetElementById keeps its last hit in room.last_element; a miss leaves the cache as it was.
  EXPECT_EQ(room.last_element, named) << "a hit is cached";
  EXPECT_EQ(LayerManager_GetElementById(&room, 12345, nullptr), nullptr);
  EXPECT_EQ(room.last_element, named) << "a miss leaves the cache";
  LayerManager_GetElementById(&room, second, nullptr);
  EXPECT_NE(room.last_element, named) << "another hit replaces it";
  EXPECT_EQ(LayerManager_GetInstanceLayerId(&room, 424242), -1);
}

// The pools start with 32 layers, 256 instance elements and 1024 tiles, and kind -1 counts the
// layer pool. An empty pool grows by its current size: the 33rd take adds 32, leaving 31 free, and
// the 65th adds 64, leaving 63, for 128 in all.
TEST_F(LayerTest, PoolsGrowByDoublingSteps) {
  EXPECT_EQ(LayerManager_PoolFreeCount(0), 32);
  EXPECT_EQ(LayerManager_PoolFreeCount(LAYER_ELEMENT_INSTANCE), 256);
  EXPECT_EQ(LayerManager_PoolFreeCount(LAYER_ELEMENT_TILE), 1024);
  EXPECT_EQ(LayerManager_PoolFreeCount(-1), 32);
  std::vector<CLayer*> taken;
  for (int32_t k = 0; k < 32; ++k) taken.push_back(LayerManager_NewLayer());
  EXPECT_EQ(LayerManager_PoolFreeCount(0), 0);
  taken.push_back(LayerManager_NewLayer());
  EXPECT_EQ(LayerManager_PoolFreeCount(0), 31) << "the 33rd brought 32 more";
  for (int32_t k = 0; k < 31; ++k) taken.push_back(LayerManager_NewLayer());
  taken.push_back(LayerManager_NewLayer());
  EXPECT_EQ(LayerManager_PoolFreeCount(0), 63) << "the 65th brought 64 more";
  for (CLayer* layer : taken) {
    // Layers come out of the pool with id -1 and visible set, and that holds after growth too.
    EXPECT_EQ(layer->id, -1);
    EXPECT_TRUE(layer->visible);
    LayerManager_FreeLayer(layer);
  }
  EXPECT_EQ(LayerManager_PoolFreeCount(0), 128);

  auto* sprite = static_cast<CLayerSpriteElement*>(LayerManager_NewElement(LAYER_ELEMENT_SPRITE));
  // The fields are changed before the element is given back, to show that taking it again resets
  // alpha to 1 and id to -1.
  sprite->alpha = 0.5f;
  sprite->id = 3;
  LayerManager_FreeElement(sprite);
  auto* again = static_cast<CLayerSpriteElement*>(LayerManager_NewElement(LAYER_ELEMENT_SPRITE));
  EXPECT_EQ(again, sprite) << "given back at the head";
  EXPECT_EQ(again->alpha, 1.0f);
  EXPECT_EQ(again->id, -1);
  LayerManager_FreeElement(again);
}

// Instance elements given back while a run is open wait, reset, and join
// their pool when the outermost run closes, to be taken again lowest address
// first however they were given back (shuffled, or in a few runs each in
// address order); other kinds go back at once.
TEST_F(LayerTest, InstanceElementsGivenBackInARunAreTakenAgainInAddressOrder) {
  // 600 is more than the 256 instance elements the pool starts with, so it has to grow during the
  // take.
  constexpr int32_t kCount = 600;  // more than the first fill of the pool
  for (const bool shuffled : {true, false}) {
    SCOPED_TRACE(shuffled ? "shuffled" : "three runs in order");
    std::vector<CLayerInstanceElement*> taken;
    for (int32_t k = 0; k < kCount; ++k) {
      taken.push_back(
          static_cast<CLayerInstanceElement*>(LayerManager_NewElement(LAYER_ELEMENT_INSTANCE)));
      taken.back()->instance_id = k;
    }
    // Sorting by address makes taken the order the pool should hand them out in after the run.
    std::sort(taken.begin(), taken.end(), std::less<>());
    std::vector<CLayerInstanceElement*> given;
    if (shuffled) {
      given = taken;
      std::shuffle(given.begin(), given.end(), std::mt19937(5));
    } else {
      for (int32_t run = 0; run < 3; ++run) {
        // Three passes over indices 0, 3, 6, ... then 1, 4, ... then 2, 5, ..., so each pass gives
        // back a run in ascending address order.
        for (int32_t k = run; k < kCount; k += 3) given.push_back(taken[size_t(k)]);
      }
    }
    const int32_t free_instances = LayerManager_PoolFreeCount(LAYER_ELEMENT_INSTANCE);
    const int32_t free_sprites = LayerManager_PoolFreeCount(LAYER_ELEMENT_SPRITE);
    CLayerElement* sprite = LayerManager_NewElement(LAYER_ELEMENT_SPRITE);

    // Two nested runs: closing the inner one releases nothing, and only the outer close does.
    LayerManager_OpenElementRun();
    LayerManager_OpenElementRun();
    for (CLayerInstanceElement* e : given) LayerManager_FreeElement(e);
    LayerManager_FreeElement(sprite);
    // free_sprites was read before the sprite was taken, so this equality shows the sprite went
    // back at once, even inside a run.
    EXPECT_EQ(LayerManager_PoolFreeCount(LAYER_ELEMENT_SPRITE), free_sprites);
    LayerManager_CloseElementRun();
    EXPECT_EQ(LayerManager_PoolFreeCount(LAYER_ELEMENT_INSTANCE), free_instances);
    LayerManager_CloseElementRun();
    // After the outer close, all 600 instance elements are back in the pool.
    EXPECT_EQ(LayerManager_PoolFreeCount(LAYER_ELEMENT_INSTANCE), free_instances + kCount);

    // They come out lowest address first, whatever order they were given back in, each with
    // instance_id reset to -1.
    for (CLayerInstanceElement* e : taken) {
      auto* again =
          static_cast<CLayerInstanceElement*>(LayerManager_NewElement(LAYER_ELEMENT_INSTANCE));
      ASSERT_EQ(again, e);
      EXPECT_EQ(again->instance_id, -1);
    }
    // Gives them back outside any run, so the second round starts with them in the pool.
    for (CLayerInstanceElement* e : taken) LayerManager_FreeElement(e);
  }
}

// What a run gave back is taken before what the pool held, after whatever is
// given back later: alone, or in a later run. The pool's count holds them
// all throughout.
TEST_F(LayerTest, ElementsGivenBackAfterARunAreTakenBeforeItsRest) {
  auto take = [] {
    return static_cast<CLayerInstanceElement*>(LayerManager_NewElement(LAYER_ELEMENT_INSTANCE));
  };
  std::vector<CLayerInstanceElement*> first, second;
  for (int32_t k = 0; k < 300; ++k) first.push_back(take());
  for (int32_t k = 0; k < 40; ++k) second.push_back(take());
  CLayerInstanceElement* alone = take();
  CLayerInstanceElement* held = take();
  // held goes back alone before any run, so it sits at the pool head and should come out last of
  // all.
  LayerManager_FreeElement(held);
  std::sort(first.begin(), first.end(), std::less<>());
  std::sort(second.begin(), second.end(), std::less<>());
  const int32_t free_before = LayerManager_PoolFreeCount(LAYER_ELEMENT_INSTANCE);

  LayerManager_OpenElementRun();
  // Given back highest address first, inside the run.
  for (auto e = first.rbegin(); e != first.rend(); ++e) LayerManager_FreeElement(*e);
  LayerManager_CloseElementRun();
  // After the close, the run's lowest addresses come out first.
  EXPECT_EQ(take(), first[0]);
  EXPECT_EQ(take(), first[1]);
  // A value set before the free, to show that elements given back alone are reset too.
  alone->instance_id = 7;
  LayerManager_FreeElement(alone);
  // first[1] is given back last, so it comes out before alone.
  LayerManager_FreeElement(first[1]);
  LayerManager_OpenElementRun();
  for (CLayerInstanceElement* e : second) LayerManager_FreeElement(e);
  LayerManager_CloseElementRun();
  // Checks the count: 300 given back, 2 taken, then alone, first[1] and the 40 of the second run
  // given back, so the net change is +340.
  EXPECT_EQ(LayerManager_PoolFreeCount(LAYER_ELEMENT_INSTANCE),
            free_before + int32_t(first.size() + second.size()));

  // Expected take order: the later run's 40 first, then the two single frees newest first, then
  // what is left of the first run, then held.
  std::vector<CLayerInstanceElement*> expected = second;
  expected.insert(expected.end(), {first[1], alone});
  expected.insert(expected.end(), first.begin() + 2, first.end());
  expected.push_back(held);
  for (CLayerInstanceElement* e : expected) {
    CLayerInstanceElement* again = take();
    ASSERT_EQ(again, e);
    EXPECT_EQ(again->instance_id, -1);
    EXPECT_EQ(again->next, nullptr);
    EXPECT_EQ(again->previous, nullptr);
  }
  // 341 taken against 340 added, so one fewer free than before.
  EXPECT_EQ(LayerManager_PoolFreeCount(LAYER_ELEMENT_INSTANCE), free_before - 1);
  for (CLayerInstanceElement* e : expected) LayerManager_FreeElement(e);
  // first[0] was still held, so it is given back here.
  LayerManager_FreeElement(first[0]);
}

}  // namespace

// Taking every layer down, with the elements' states released first (as
// room end does) or still held: every element goes back to its pool, none
// is found by its id any more, and no instance is left on a layer.
TEST_F(LayerTest, RemovingAllLayersEmptiesTheIndexEitherWay) {
  for (const bool released : {true, false}) {
    SCOPED_TRACE(released ? "released first" : "still held");
    const int32_t free_before = LayerManager_PoolFreeCount(LAYER_ELEMENT_INSTANCE);
    CLayer* layer = LayerManager_CreateLayer(&room, 0, "Instances");
    std::vector<CInstance*> instances;
    std::vector<int32_t> element_ids;
    for (int32_t k = 0; k < 300; ++k) {
      CInstance* i = room.AddInstanceOnLayer(0, 0, layer, 1);
      instances.push_back(i);
      element_ids.push_back(layer->elements.tail->id);
    }
    const int32_t sprite = LayerManager_AddElement(
        &room, layer, LayerManager_NewElement(LAYER_ELEMENT_SPRITE), false);
    // In the first round the elements' states are released as at room end before the layers are
    // removed; in the second they are still held.
    if (released) LayerManager_EndRoomLayers(&room);

    LayerManager_RemoveAllLayers(&room);
    EXPECT_EQ(room.layers.count, 0);
    EXPECT_EQ(room.element_map.Count(), 0);
    EXPECT_EQ(room.instance_element_map.Count(), 0);
    EXPECT_EQ(LayerManager_GetElementById(&room, sprite, nullptr), nullptr);
    for (int32_t id : element_ids) ASSERT_EQ(LayerManager_GetElementById(&room, id, nullptr), nullptr);
    for (CInstance* i : instances) {
      ASSERT_EQ(i->instance_flags & INSTANCE_FLAG_ON_LAYER, 0u);
      ASSERT_EQ(i->layer, -1);
    }
    // The first round grows the pool; the second finds it large enough.
    if (released) {
      EXPECT_GE(LayerManager_PoolFreeCount(LAYER_ELEMENT_INSTANCE), 300);
    } else {
      EXPECT_EQ(LayerManager_PoolFreeCount(LAYER_ELEMENT_INSTANCE), free_before);
    }
    // Frees this round's instances, so the next round starts without them.
    room.DestroyActiveInstances();
  }
}

// A purge of a room past the size from which it fetches ahead, of few,
// some, half or all but one of the instances of one layer, with a dynamic layer
// emptied on the way or kept: the kept instances' elements are found by
// instance and element id and keep their order on their layers, the purged
// ones' are found no more, and elements made afterwards, among them under
// a purged id, are found too.
TEST_F(LayerTest, ALargePurgeForgetsExactlyThePurgedInstancesElements) {
  struct Case {
    const char* name;
    int32_t size;
    // purged front instances are spread evenly. empty_dynamic also purges every back instance,
    // emptying their layer.
    int32_t purged;       // of the instances at depth 0, spread evenly
    bool empty_dynamic;  // the instances at depth 5, on their own layer, go too
  };
  const Case kCases[] = {
      {"a few of a small room", 60, 20, true},
      {"half of a large room", 5000, 2500, false},
      {"half and a whole layer", 5000, 2500, true},
      {"a tenth", 5000, 450, false},
      {"all of the layer but one", 5000, 4499, false},
      {"three", 5000, 3, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<CInstance*> front, back;
    for (int32_t k = 0; k < c.size; ++k) {
      // Every tenth instance goes to depth 5 as object 2. At size 60 that gives 54 front and 6
      // back; at 5000 it gives 4500 and 500.
      if (k % 10 == 9) {
        back.push_back(Add(5, 2));
      } else {
        front.push_back(Add(0, 1));
      }
    }
    ASSERT_GE(int32_t(front.size()), c.purged);
    CLayer* front_layer = LayerManager_GetLayerById(&room, front[0]->layer);
    const int32_t back_layer_id = back[0]->layer;
    std::vector<CInstance*> kept, gone;
    // Every (size / purged)-th front instance goes, from the second on.
    const double step = double(front.size()) / double(c.purged);
    std::vector<bool> going(front.size(), false);
    // For 54 front instances and 20 purged, step is 2.7, so the indices are 1, 3, 6, 9, 11 and so
    // on, wrapping modulo the size.
    for (int32_t k = 0; k < c.purged; ++k) going[size_t(1 + k * step) % front.size()] = true;
    for (size_t k = 0; k < front.size(); ++k) (going[k] ? gone : kept).push_back(front[k]);
    if (c.empty_dynamic) {
      gone.insert(gone.end(), back.begin(), back.end());
    } else {
      kept.insert(kept.end(), back.begin(), back.end());
    }
    // Fails if two purge indices landed on the same instance.
    ASSERT_EQ(int32_t(gone.size()), c.purged + (c.empty_dynamic ? int32_t(back.size()) : 0));
    // Each layer's order before, less the purged ones.
    std::vector<int32_t> gone_ids;
    for (const CInstance* i : gone) gone_ids.push_back(i->id);
    std::sort(gone_ids.begin(), gone_ids.end());
    const auto kept_of = [&](const CLayer* layer) {
      std::vector<int32_t> ids;
      for (int32_t id : InstanceIds(layer)) {
        if (!std::binary_search(gone_ids.begin(), gone_ids.end(), id)) ids.push_back(id);
      }
      return ids;
    };
    // Read before the purge, so the expected order is each layer's order beforehand with the
    // purged ids dropped.
    const std::vector<int32_t> front_kept_ids = kept_of(front_layer);
    const std::vector<int32_t> back_kept_ids =
        kept_of(LayerManager_GetLayerById(&room, back_layer_id));
    std::vector<const CLayerInstanceElement*> kept_elements;
    for (const CInstance* i : kept) kept_elements.push_back(ElementOf(&room, i));
    std::vector<int32_t> gone_element_ids;
    for (const CInstance* i : gone) gone_element_ids.push_back(ElementOf(&room, i)->id);
    // Marks the instances deleted and sets the destroyed count directly, without running any
    // destroy path, so the purge alone removes their elements.
    for (CInstance* i : gone) i->instance_flags |= INSTANCE_FLAG_DELETED;
    g_InstancesDestroyedSincePurge = int32_t(gone.size());

    room.PurgeDeletedInstances();
    EXPECT_EQ(room.instance_element_map.Count(), int32_t(kept.size()));
    EXPECT_EQ(InstanceIds(front_layer), front_kept_ids);
    CLayer* back_layer = LayerManager_GetLayerById(&room, back_layer_id);
    if (c.empty_dynamic) {
      EXPECT_EQ(back_layer, nullptr);
    } else {
      ASSERT_NE(back_layer, nullptr);
      EXPECT_EQ(InstanceIds(back_layer), back_kept_ids);
    }
    for (size_t k = 0; k < kept.size(); ++k) {
      ASSERT_EQ(ElementOf(&room, kept[k]), kept_elements[k]) << kept[k]->id;
      ASSERT_EQ(kept_elements[k]->instance, kept[k]);
      ASSERT_EQ(LayerManager_GetElementById(&room, kept_elements[k]->id, nullptr), kept_elements[k]);
    }
    for (size_t k = 0; k < gone.size(); ++k) {
      ASSERT_EQ(ElementOf(&room, gone[k]), nullptr) << gone[k]->id;
      ASSERT_EQ(LayerManager_GetElementById(&room, gone_element_ids[k], nullptr), nullptr);
    }
    // Made again under a purged id, and anew.
    auto* again = new CInstance(0, 0, gone[0]->id, 1, true);
    room.AddExistingInstance(again);
    CInstance* fresh = Add(0, 1);
    for (CInstance* i : {again, fresh}) {
      const CLayerInstanceElement* e = ElementOf(&room, i);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->instance, i);
      EXPECT_EQ(LayerManager_GetElementById(&room, e->id, nullptr), e);
    }
    EXPECT_EQ(room.instance_element_map.Count(), int32_t(kept.size()) + 2);
    room.DestroyActiveInstances();
    // Destroying every active instance empties the instance-element map, so the next case starts
    // with none.
    EXPECT_EQ(room.instance_element_map.Count(), 0);
  }
}
