// The layer builtins through the builtin table: finding and listing
// layers, made and dynamic layers, depth moves, forced depth, the target
// room, instances on layers and moving elements.
#include "runner/views/screen/builtins_layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_table.h"
#include "tests/views/screen/layer_builtins_fixture.h"

namespace {

using namespace layer_builtins_test;

// A number given as the layer argument is looked up as the name "3". The ASSERT rules out the
// layer's id being 3 by chance, which would let the lookup pass by id.
TEST_F(LayerBuiltinsTest, GetIdIgnoresCaseAndTakesANumberAsItsText) {
  CLayer* back = LayerManager_CreateLayer(&room, 10, "Back");
  CLayer* three = LayerManager_CreateLayer(&room, 20, "3");
  LayerManager_CreateLayer(&room, 30, "other");
  ASSERT_NE(three->id, 3);
  EXPECT_EQ(CallReal("layer_get_id", {Str("bACK")}), back->id);
  EXPECT_EQ(CallReal("layer_get_id", {Num(3)}), three->id);
  EXPECT_EQ(CallReal("layer_get_id", {Str("missing")}), -1);
  // Every other layer argument takes a name or an id.
  EXPECT_EQ(CallReal("layer_exists", {Str("back")}), 1);
  EXPECT_EQ(CallReal("layer_exists", {Num(back->id)}), 1);
  // 9999 is neither an id nor a name, so the answer is 0.
  EXPECT_EQ(CallReal("layer_exists", {Num(9999)}), 0);
}

// A dynamic layer can be found by its id. However, layer_get_all leaves it out, a lookup at its
// depth gives the row {-1}, and its name reads back as empty.
TEST_F(LayerBuiltinsTest, DynamicLayersExistButAreNeitherListedNorFoundAtTheirDepth) {
  CLayer* named = LayerManager_CreateLayer(&room, 5, "named");
  CLayer* dynamic = LayerManager_CreateDynamicLayer(&room, 7);
  EXPECT_EQ(CallReal("layer_exists", {Num(dynamic->id)}), 1);
  EXPECT_EQ(Reals(CallRow("layer_get_all")), (std::vector<double>{double(named->id)}));
  EXPECT_EQ(Reals(CallRow("layer_get_id_at_depth", {Num(7)})), (std::vector<double>{-1}));
  EXPECT_EQ(Reals(CallRow("layer_get_id_at_depth", {Num(5)})),
            (std::vector<double>{double(named->id)}));
  EXPECT_EQ(Text(CallRow("layer_get_name", {Num(dynamic->id)})), "");
}

// layer_create with no name names the layer "_layer_" followed by its id in lowercase hex. Layers
// at the same depth are listed in the order they were made, after the shallower layer "low".
TEST_F(LayerBuiltinsTest, CreatedLayersAreNamedByTheirIdAndListedAfterLowerDepths) {
  CLayer* low = LayerManager_CreateLayer(&room, 10, "low");
  const double a = CallReal("layer_create", {Num(50)});
  const double b = CallReal("layer_create", {Num(50)});
  char expected[32];
  std::snprintf(expected, sizeof expected, "_layer_%x", unsigned(a));
  EXPECT_EQ(Text(CallRow("layer_get_name", {Num(a)})), expected);
  std::snprintf(expected, sizeof expected, "_layer_%x", unsigned(b));
  EXPECT_EQ(Text(CallRow("layer_get_name", {Num(b)})), expected);
  EXPECT_EQ(Reals(CallRow("layer_get_all")), (std::vector<double>{double(low->id), a, b}));
  // An empty name is kept as given.
  const double empty = CallReal("layer_create", {Num(0), Str("")});
  EXPECT_EQ(Text(CallRow("layer_get_name", {Num(empty)})), "");
  EXPECT_EQ(CallReal("layer_get_id", {Str("")}), empty);
}

// Raising a layer to a depth already in use puts it after the layer already there, so order goes
// from a, b, c to b, a, c. Lowering c to 20 then puts it before both layers at that depth. Each
// instance on the moved layer takes the new depth, and one depth change is queued for it.
TEST_F(LayerBuiltinsTest, LayerDepthMovesTheLayerAndItsInstances) {
  CLayer* a = LayerManager_CreateLayer(&room, 10, "a");
  CLayer* b = LayerManager_CreateLayer(&room, 20, "b");
  CLayer* c = LayerManager_CreateLayer(&room, 30, "c");
  CInstance* on_a = room.AddInstanceOnLayer(0, 0, a, 1);
  // The queue is cleared so its count reflects only the layer_depth calls below.
  DeferredInstanceLists_Clear();
  CallRow("layer_depth", {Str("a"), Num(10)});
  EXPECT_EQ(g_DeferredInstanceLists.depth_changes.count, 0) << "same depth: nothing";
  CallRow("layer_depth", {Str("a"), Num(20)});
  EXPECT_EQ(layer_test::LayerOrder(room), (layer_test::Layers{b, a, c})) << "raised: after";
  EXPECT_EQ(on_a->depth, 20.0f);
  EXPECT_EQ(g_DeferredInstanceLists.depth_changes.count, 1);
  CallRow("layer_depth", {Str("c"), Num(20)});
  EXPECT_EQ(layer_test::LayerOrder(room), (layer_test::Layers{c, b, a})) << "lowered: before";
  EXPECT_EQ(CallReal("layer_get_depth", {Str("c")}), 20);
}

// A first argument of 1 turns forcing on. The depth is clamped to ±16000, and a fraction is
// dropped, so 123.7 stores 123. A first argument of 0 turns forcing off.
TEST_F(LayerBuiltinsTest, ForcedDepthIsClamped) {
  const struct {
    double depth, stored;
  } cases[] = {{20000, 16000}, {-20000, -16000}, {123.7, 123}};
  for (const auto& c : cases) {
    CallRow("layer_force_draw_depth", {Num(1), Num(c.depth)});
    EXPECT_EQ(CallReal("layer_get_forced_depth"), c.stored) << c.depth;
    EXPECT_EQ(CallReal("layer_is_draw_depth_forced"), 1);
  }
  CallRow("layer_force_draw_depth", {Num(0), Num(0)});
  EXPECT_EQ(CallReal("layer_is_draw_depth_forced"), 0);
}

// Calling each builtin with one argument too many, or for layer_set_target_room one too few,
// raises the name followed by "() - wrong number of arguments", without quotes.
TEST_F(LayerBuiltinsTest, TheUncheckedFiveCheckTheirCounts) {
  const struct {
    const char* name;
    int32_t extra;
  } cases[] = {{"layer_set_target_room", 0},
               {"layer_get_target_room", 1},
               {"layer_reset_target_room", 1},
               {"layer_is_draw_depth_forced", 1},
               {"layer_get_forced_depth", 1}};
  for (const auto& c : cases) {
    const std::string message = test_support::RaisedMessage([&] {
      if (c.extra == 0) {
        RValue r = CallRow(c.name);
        // Any result is freed in case the call returns instead of raising.
        RValue_Free(&r);
      } else {
        RValue r = CallRow(c.name, {Num(1)});
        RValue_Free(&r);
      }
    });
    EXPECT_EQ(message, std::string(c.name) + "() - wrong number of arguments");
  }
}

// Index 42 names no room, yet it is still stored and read back as 42, while lookups stay on the
// running room.
TEST_F(LayerBuiltinsTest, TargetRoomMissingOrStored) {
  LayerManager_CreateLayer(&room, 0, "running");
  // An index that names no room leaves the builtins on the current room.
  CallRow("layer_set_target_room", {Num(42)});
  EXPECT_EQ(CallReal("layer_get_target_room"), 42);
  EXPECT_EQ(CallReal("layer_exists", {Str("running")}), 1);
  // The stored form of a room is another room than the running copy.
  const int32_t index = Room_Add();
  CallRow("layer_set_target_room", {Num(index)});
  const double made = CallReal("layer_create", {Num(0), Str("stored")});
  EXPECT_EQ(LayerManager_GetLayerByName(&room, "stored"), nullptr);
  EXPECT_EQ(LayerManager_GetLayerById(Room_Get(index), int32_t(made))->name,
            std::string("stored"));
  CallRow("layer_reset_target_room");
  EXPECT_EQ(CallReal("layer_get_target_room"), -1);
  EXPECT_EQ(CallReal("layer_exists", {Str("stored")}), 0);
}

// Adding an instance to a stored room returns -1. Instead, it records an element under the
// instance id, with a null instance and the new layer attached, so the instance can be matched to
// it later.
TEST_F(LayerBuiltinsTest, AddInstanceToAStoredRoomWaitsForItsInstance) {
  const int32_t index = Room_Add();
  CallRow("layer_set_target_room", {Num(index)});
  const double layer = CallReal("layer_create", {Num(0), Str("later")});
  EXPECT_EQ(CallReal("layer_add_instance", {Num(layer), Num(123456)}), -1);
  CRoom* stored = Room_Get(index);
  const auto* element =
      static_cast<const CLayerInstanceElement*>(stored->instance_element_map.Find(123456));
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->instance, nullptr);
  EXPECT_EQ(element->layer->id, int32_t(layer));
}

// The value is matched as an object index, including a parent (obj_child's parent is 1), or as an
// instance id. A miss gives -1, not 0.
TEST_F(LayerBuiltinsTest, HasInstanceAnswersOneOrLeavesMinusOne) {
  test_support::AddObject(3, "obj_child", 1);
  // Parents are linked so that object 1 is recognised as the parent of object 3.
  Object_LinkParents();
  CLayer* a = LayerManager_CreateLayer(&room, 0, "a");
  CLayer* b = LayerManager_CreateLayer(&room, 1, "b");
  CInstance* child = room.AddInstanceOnLayer(0, 0, a, 3);
  CInstance* other = room.AddInstanceOnLayer(0, 0, b, 2);
  const struct {
    const char* layer;
    double value, expected;
  } cases[] = {
      {"a", 3, 1},           {"a", 1, 1} /* parent */, {"a", 2, -1},
      {"a", double(child->id), 1}, {"a", double(other->id), -1}, {"b", double(other->id), 1},
      {"a", 999999, -1} /* no such instance */,
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallReal("layer_has_instance", {Str(c.layer), Num(c.value)}), c.expected)
        << c.layer << " " << c.value;
  }
}

TEST_F(LayerBuiltinsTest, DeactivateLayerStopsAtTheFirstDeactivatedInstance) {
  CLayer* a = LayerManager_CreateLayer(&room, 0, "a");
  CLayer* b = LayerManager_CreateLayer(&room, 1, "b");
  CInstance* x = room.AddInstanceOnLayer(0, 0, a, 1);
  CInstance* y = room.AddInstanceOnLayer(0, 0, a, 1);
  CInstance* z = room.AddInstanceOnLayer(0, 0, a, 1);
  CInstance* elsewhere = room.AddInstanceOnLayer(0, 0, b, 1);
  LayerManager_AddElement(&room, a, LayerManager_NewElement(LAYER_ELEMENT_SPRITE), true);
  DeferredInstanceList& changes = g_DeferredInstanceLists.activation_changes;
  // The count is reset so only the changes queued below are counted.
  changes.count = 0;
  EXPECT_EQ(CallReal("instance_deactivate_layer", {Str("a")}), 0);
  EXPECT_TRUE(x->IsDeactivated() && y->IsDeactivated() && z->IsDeactivated());
  EXPECT_FALSE(elsewhere->IsDeactivated());
  EXPECT_EQ(changes.count, 3);
  // The second call queues nothing, because it stops as soon as it meets an instance that is
  // already deactivated.
  CallRow("instance_deactivate_layer", {Str("a")});
  EXPECT_EQ(changes.count, 3) << "the first instance met is deactivated";
  EXPECT_EQ(CallReal("instance_activate_layer", {Str("a")}), 0);
  EXPECT_FALSE(x->IsDeactivated() || y->IsDeactivated() || z->IsDeactivated());
  EXPECT_EQ(changes.count, 6);
}

// The target layer must be an id. The name "b" raises an error and leaves the element where it
// was, while the same layer's id written as a digit string works.
TEST_F(LayerBuiltinsTest, ElementMoveTakesItsTargetByIdOnly) {
  test_support::RecordingConsole console(DebugOutputConsole);
  CLayer* a = LayerManager_CreateLayer(&room, 0, "a");
  CLayer* b = LayerManager_CreateLayer(&room, 1, "b");
  CLayerElement* sprite = LayerManager_NewElement(LAYER_ELEMENT_SPRITE);
  const int32_t id = LayerManager_AddElement(&room, a, sprite, true);
  EXPECT_NE(test_support::RaisedMessage([&] { CallRow("layer_element_move", {Num(id), Str("b")}); }),
            "");
  EXPECT_EQ(sprite->layer, a);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", b->id);
  CallRow("layer_element_move", {Num(id), Str(digits)});
  EXPECT_EQ(sprite->layer, b);
  EXPECT_EQ(CallReal("layer_get_element_layer", {Num(id)}), b->id);
  EXPECT_EQ(CallReal("layer_get_element_type", {Num(id)}), LAYER_ELEMENT_SPRITE);
  console.text.clear();
  // A missing target and a missing element are each printed to the console, in the order of the
  // calls.
  CallRow("layer_element_move", {Num(id), Num(9999)});
  CallRow("layer_element_move", {Num(9999), Num(b->id)});
  EXPECT_EQ(console.text,
            "layer_element_move() - can't find target layer\n"
            "layer_element_move() - can't find specified element\n");
  // With no current room, the move prints its own message. The room is restored afterwards so the
  // rest of the test and teardown still see it.
  g_CurrentRoom = nullptr;
  CallRow("layer_element_move", {Num(id), Num(b->id)});
  EXPECT_EQ(console.text.substr(console.text.rfind("layer_element_move")),
            "layer_element_move() - room is invalid\n");
  g_CurrentRoom = &room;
}

// Both instances are removed, but the sprite element added between them stays as the layer's only
// element.
TEST_F(LayerBuiltinsTest, DestroyInstancesLeavesOtherElements) {
  CLayer* a = LayerManager_CreateLayer(&room, 0, "a");
  room.AddInstanceOnLayer(0, 0, a, 1);
  const int32_t sprite =
      LayerManager_AddElement(&room, a, LayerManager_NewElement(LAYER_ELEMENT_SPRITE), true);
  room.AddInstanceOnLayer(0, 0, a, 1);
  CallRow("layer_destroy_instances", {Str("a")});
  EXPECT_EQ(Reals(CallRow("layer_get_all_elements", {Str("a")})),
            (std::vector<double>{double(sprite)}));
}

}  // namespace
