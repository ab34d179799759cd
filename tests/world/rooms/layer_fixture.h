// A room of the test's own in the layer mode, with two object classes, and
// helpers that read a room's layer and element lists in both directions.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/foundation/gc_container.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/layer_pools.h"
#include "runner/world/rooms/room.h"
#include "tests/support/collected_test.h"
#include "tests/support/instance_test_support.h"

namespace layer_test {

using Layers = std::vector<const CLayer*>;
using Elements = std::vector<const CLayerElement*>;

// Walks the layer list from head by next and from tail by previous, expects both walks to give the
// same order and the stored count to match, and returns the head-first order; a broken link in
// either direction fails the calling test without stopping it.
inline Layers LayerOrder(const CRoom& room) {
  Layers out, back;
  for (const CLayer* l = room.layers.head; l != nullptr; l = l->next) out.push_back(l);
  for (const CLayer* l = room.layers.tail; l != nullptr; l = l->previous) back.insert(back.begin(), l);
  EXPECT_EQ(back, out);
  EXPECT_EQ(room.layers.count, int32_t(out.size()));
  return out;
}

// The same two-way walk for one layer's element list, which also expects each element's layer
// pointer to name this layer, so an element left pointing at an old layer after a move shows up
// here.
inline Elements ElementOrder(const CLayer* layer) {
  Elements out, back;
  for (const CLayerElement* e = layer->elements.head; e != nullptr; e = e->next) out.push_back(e);
  for (const CLayerElement* e = layer->elements.tail; e != nullptr; e = e->previous) {
    back.insert(back.begin(), e);
  }
  EXPECT_EQ(back, out);
  EXPECT_EQ(layer->elements.count, int32_t(out.size()));
  for (const CLayerElement* e : out) EXPECT_EQ(e->layer, layer);
  return out;
}

// The instance ids of a layer's instance elements, head first.
inline std::vector<int32_t> InstanceIds(const CLayer* layer) {
  std::vector<int32_t> ids;
  // Goes through ElementOrder, so every id list read in the tests also checks the list's links and
  // count.
  for (const CLayerElement* e : ElementOrder(layer)) {
    if (e->kind == LAYER_ELEMENT_INSTANCE) {
      ids.push_back(static_cast<const CLayerInstanceElement*>(e)->instance_id);
    }
  }
  return ids;
}

// Looks the element up by instance id in the room's instance-element map; the tests expect null
// for an instance that has no element there.
inline const CLayerInstanceElement* ElementOf(CRoom* room, const CInstance* instance) {
  return static_cast<const CLayerInstanceElement*>(room->instance_element_map.Find(instance->id));
}

// Each test gets a fresh room with objects 1 and 2 registered and the layer pools set up, and that
// room is made the current room.
class LayerTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    test_support::AddObject(1, "obj_one");
    test_support::AddObject(2, "obj_two");
    Object_LinkParents();
    g_pObjectContainer = new GCObjectContainer();
    Room_SetLastInstanceId(100000);
    g_GameHeaderFlags.newer_runtime = true;
    LayerManager_InitPools();
    // Runner code that reads g_CurrentRoom now acts on this fixture's room.
    g_CurrentRoom = &room;
  }
  void TearDown() override {
    g_pObjectContainer = nullptr;  // the collector frees it
    test_support::FreeInstancesAndRoom();
    g_InstancePrototype = nullptr;
    // Resets every header flag, so compiled_mode or newer_runtime set by one test does not carry
    // into the next.
    g_GameHeaderFlags = GameHeaderFlags{};
    CollectedTest::TearDown();
  }

  // Goes through the depth path, which the tests show puts the instance on a dynamic layer at that
  // depth.
  CInstance* Add(int32_t depth, int32_t object_index = 1) {
    return room.AddInstanceAtDepth(0, 0, depth, object_index);
  }

  CRoom room;
};

}  // namespace layer_test
