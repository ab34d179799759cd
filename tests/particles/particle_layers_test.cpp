// Particle systems on the layers of the layer mode: the element a system
// makes, depth changes applied at the deferred step, part_system_clear,
// and systems carried to the next room by their layer's name or depth.
#include <gtest/gtest.h>

#include <cstring>

#include "runner/particles/particle_layers.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particles_install.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/pending_instances.h"
#include "tests/world/rooms/layer_fixture.h"

namespace {

class ParticleLayersTest : public layer_test::LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    Particles_InstallServices();
  }
  void TearDown() override {
    Particles_Reset();
    if (g_CurrentRoom == &next) {
      LayerManager_RemoveAllLayers(&next);
      g_CurrentRoom = &room;
    }
    LayerTest::TearDown();
  }

  // The layer holding the system's element in the current room.
  const CLayer* LayerOf(int32_t system) {
    return LayerManager_GetLayerById(g_CurrentRoom, ParticleSystem_GetLayer(system));
  }
  const CLayerParticleSystemElement* ElementOf(int32_t system) {
    CLayerElement* e = LayerManager_GetElementById(
        g_CurrentRoom, ParticleSystem_Get(system)->element_id, nullptr);
    return e != nullptr && e->kind == LAYER_ELEMENT_PARTICLE_SYSTEM
               ? static_cast<const CLayerParticleSystemElement*>(e)
               : nullptr;
  }
  void ChangeRoom() {
    ParticleSystem_OnRoomEnd();
    g_CurrentRoom = &next;
    ParticleSystem_AttachPendingLayers();
  }

  CRoom next;
};

TEST_F(ParticleLayersTest, ASystemWithoutALayerSitsOnADynamicLayerAtDepthZero) {
  const int32_t system = ParticleSystem_Create(-1, true);
  const CLayer* layer = LayerOf(system);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->dynamic);
  EXPECT_EQ(layer->depth, 0);
  ASSERT_NE(ElementOf(system), nullptr);
  EXPECT_EQ(ElementOf(system)->system_id, system);
}

TEST_F(ParticleLayersTest, ASystemOnALayerTakesItsDepthAndAMissingLayerMakesNone) {
  CLayer* effects = LayerManager_CreateLayer(&room, 300, "Effects");
  const int32_t system = ParticleSystem_Create(effects->id, false);
  EXPECT_EQ(LayerOf(system), effects);
  EXPECT_EQ(ParticleSystem_Get(system)->depth, 300.0f);
  EXPECT_TRUE(ParticleSystem_Get(system)->destroy_at_room_end);
  EXPECT_EQ(ParticleSystem_Create(effects->id + 100, false), -1);
  EXPECT_EQ(ParticleSystem_Count(), 1);
}

// The element moves only when the deferred changes are applied.
TEST_F(ParticleLayersTest, ADepthChangeWaitsForTheDeferredStep) {
  const int32_t system = ParticleSystem_Create(-1, true);
  const CLayer* before = LayerOf(system);
  ParticleSystem_SetDepth(system, 50);
  ParticleSystem_SetDepth(system, 60);
  EXPECT_EQ(LayerOf(system), before);
  ProcessPendingInstances();
  const CLayer* after = LayerOf(system);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_TRUE(after->dynamic);
  EXPECT_EQ(after->depth, 60);
  EXPECT_EQ(ElementOf(system)->system_id, system);
}

TEST_F(ParticleLayersTest, ClearMovesOffALayerOfAnotherDepthOnly) {
  CLayer* zero = LayerManager_CreateLayer(&room, 0, "Zero");
  CLayer* deep = LayerManager_CreateLayer(&room, 40, "Deep");
  const int32_t on_zero = ParticleSystem_Create(zero->id, true);
  const int32_t on_deep = ParticleSystem_Create(deep->id, true);
  ParticleSystem_Reset(on_zero, true);
  ParticleSystem_Reset(on_deep, true);
  EXPECT_EQ(LayerOf(on_zero), zero);
  const CLayer* moved = LayerOf(on_deep);
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(moved->dynamic);
  EXPECT_EQ(moved->depth, 0);
}

TEST_F(ParticleLayersTest, SetLayerMovesTheElementAndTakesTheDepth) {
  CLayer* top = LayerManager_CreateLayer(&room, -200, "Top");
  const int32_t system = ParticleSystem_Create(-1, true);
  ParticleSystem_SetLayer(system, top->id);
  EXPECT_EQ(LayerOf(system), top);
  EXPECT_EQ(ParticleSystem_Get(system)->depth, -200.0f);
  EXPECT_EQ(ParticleSystem_GetLayer(system + 9), -1);
}

// At the room's end the elements go; the next room gets them back on its
// layer of the same name (case ignored), on a new layer of that name at
// the system's depth, or for a dynamic layer at the depth. A system that is
// not persistent is gone.
TEST_F(ParticleLayersTest, SystemsFollowTheirLayerNamesIntoTheNextRoom) {
  CLayer* fx = LayerManager_CreateLayer(&room, 10, "FX");
  CLayer* sky = LayerManager_CreateLayer(&room, 70, "Sky");
  const int32_t on_fx = ParticleSystem_Create(fx->id, true);
  const int32_t on_sky = ParticleSystem_Create(sky->id, true);
  const int32_t dynamic = ParticleSystem_Create(-1, true);
  ParticleSystem_SetDepth(dynamic, 25);
  ProcessPendingInstances();
  const int32_t transient = ParticleSystem_Create(fx->id, false);

  CLayer* next_fx = LayerManager_CreateLayer(&next, 500, "fx");
  ChangeRoom();
  EXPECT_FALSE(ParticleSystem_Exists(transient));
  EXPECT_EQ(LayerOf(on_fx), next_fx);
  const CLayer* made = LayerOf(on_sky);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->name, "Sky");
  EXPECT_EQ(made->depth, 70);
  EXPECT_FALSE(made->dynamic);
  const CLayer* by_depth = LayerOf(dynamic);
  ASSERT_NE(by_depth, nullptr);
  EXPECT_TRUE(by_depth->dynamic);
  EXPECT_EQ(by_depth->depth, 25);
  for (int32_t s : {on_fx, on_sky, dynamic}) EXPECT_EQ(ElementOf(s)->system_id, s);
}

}  // namespace
