// The per-frame layer update: layers move by their speeds, backgrounds and
// sprites advance per frame or per second and wrap once by their frames,
// tilemaps run their tile clock. Nothing moves outside the layer mode.
#include <gtest/gtest.h>

#include "layer_fixture.h"
#include "runner/base/frame_timer.h"
#include "runner/base/memory_manager.h"
#include "runner/world/instances/instance_sprite_services.h"
#include "runner/world/instances/skeleton_services.h"
#include "runner/world/rooms/layer_services.h"

namespace {

using namespace layer_test;

// Sprite 3 has four frames; tileset 5 shows a frame every 100 ms, four
// frames a tile.
bool FourFrames(int32_t sprite, InstanceSprite* out) {
  if (sprite != 3) return false;
  *out = {4, 0, 0, 0, 0, 15, 15, false, false};
  return true;
}
bool Tileset(int32_t tileset, int64_t* frame_time, int32_t* frames) {
  if (tileset != 5) return false;
  *frame_time = 100000;
  *frames = 4;
  return true;
}

class LayerUpdateTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    g_InstanceSpriteServices.find = FourFrames;
    g_LayerServices.tileset_animation = Tileset;
    rate = FrameTimer_GetFPS(&g_FrameTimer);
    FrameTimer_SetFPS(&g_FrameTimer, 20.0);
    layer = LayerManager_CreateLayer(&room, 0, "front");
  }
  void TearDown() override {
    FrameTimer_SetFPS(&g_FrameTimer, rate);
    InstanceSpriteServices_Reset();
    LayerServices_Reset();
    LayerTest::TearDown();
  }

  LayerBackgroundData* AddBackground(float index, float speed, int32_t speed_type) {
    auto* e = static_cast<CLayerBackgroundElement*>(LayerManager_NewElement(LAYER_ELEMENT_BACKGROUND));
    e->data = static_cast<LayerBackgroundData*>(MM_Alloc(sizeof(LayerBackgroundData)));
    *e->data = LayerBackgroundData{};
    e->data->sprite_index = 3;
    e->data->image_index = index;
    e->data->image_speed = speed;
    e->data->image_speed_type = speed_type;
    LayerManager_AddElement(&room, layer, e, true);
    return e->data;
  }
  CLayerSpriteElement* AddSprite(int32_t sprite, float index, float speed, int32_t speed_type) {
    auto* e = static_cast<CLayerSpriteElement*>(LayerManager_NewElement(LAYER_ELEMENT_SPRITE));
    e->sprite_index = sprite;
    e->image_index = index;
    e->image_speed = speed;
    e->image_speed_type = speed_type;
    LayerManager_AddElement(&room, layer, e, true);
    return e;
  }
  CLayerTilemapElement* AddTilemap(int32_t tileset, float frame) {
    auto* e = static_cast<CLayerTilemapElement*>(LayerManager_NewElement(LAYER_ELEMENT_TILEMAP));
    e->tileset_index = tileset;
    e->frame = frame;
    LayerManager_AddElement(&room, layer, e, true);
    return e;
  }

  double rate = 0.0;
  CLayer* layer = nullptr;
};

TEST_F(LayerUpdateTest, LayersMoveAndTheirElementsAnimate) {
  layer->hspeed = 1.5f;
  layer->vspeed = -2.0f;
  struct Case {
    float index, speed;
    int32_t speed_type;
    float after;
  };
  const Case images[] = {
      {0.0f, 1.0f, 1, 1.0f},    // a frame a game frame
      {0.0f, 10.0f, 0, 0.5f},   // ten frames a second at 20 steps a second
      {3.5f, 1.0f, 1, 0.5f},    // past the last frame: wrapped once
      {0.0f, -1.0f, 1, 3.0f},   // below the first
      {9.0f, 1.0f, 1, 6.0f},    // far past: wrapped once only
  };
  std::vector<LayerBackgroundData*> backgrounds;
  std::vector<CLayerSpriteElement*> sprites;
  for (const Case& c : images) {
    backgrounds.push_back(AddBackground(c.index, c.speed, c.speed_type));
    sprites.push_back(AddSprite(3, c.index, c.speed, c.speed_type));
  }
  CLayerSpriteElement* unknown = AddSprite(8, 0.5f, 1.0f, 1);
  CLayerTilemapElement* tiles = AddTilemap(5, 3.75f);
  CLayerTilemapElement* still = AddTilemap(6, 3.0f);

  room.UpdateLayers();
  EXPECT_EQ(layer->x_offset, 1.5f);
  EXPECT_EQ(layer->y_offset, -2.0f);
  for (size_t k = 0; k < std::size(images); ++k) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(backgrounds[k]->image_index, images[k].after);
    EXPECT_FLOAT_EQ(sprites[k]->image_index, images[k].after);
  }
  EXPECT_EQ(unknown->image_index, 1.5f) << "no sprite: no frames to wrap by";
  EXPECT_FLOAT_EQ(tiles->frame, 0.25f) << "3.75 + 10 frames a second / 20, modulo 4";
  EXPECT_EQ(still->frame, 3.0f) << "no tileset";

  g_GameHeaderFlags.newer_runtime = false;
  room.UpdateLayers();
  EXPECT_EQ(layer->x_offset, 1.5f) << "only the layer mode updates layers";
  EXPECT_FLOAT_EQ(sprites[0]->image_index, 1.0f);
}

// A skeletal sprite wraps by its first animation's frames, not by its
// record's frame count.
TEST_F(LayerUpdateTest, ASkeletalSpriteWrapsByItsAnimationsFrames) {
  const InstanceSkeletonServices saved = g_InstanceSkeletonServices;
  g_InstanceSkeletonServices.sprite_frame_count = [](int32_t sprite, float* count) {
    if (sprite != 3) return false;
    *count = 45.0f;
    return true;
  };
  LayerBackgroundData* background = AddBackground(44.5f, 1.0f, 1);
  CLayerSpriteElement* sprite = AddSprite(3, 3.5f, 1.0f, 1);
  room.UpdateLayers();
  g_InstanceSkeletonServices = saved;
  EXPECT_FLOAT_EQ(0.5f, background->image_index);
  EXPECT_FLOAT_EQ(4.5f, sprite->image_index);
}

}  // namespace
