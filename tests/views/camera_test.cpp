// Cameras: following a target, slots of the camera table, the region Apply
// derives from the matrices, and the 2-D state cache.
#include "runner/views/camera.h"

#include <gtest/gtest.h>

#include "runner/base/memory_manager.h"
#include "runner/render/view_projection.h"
#include "runner/views/camera_manager.h"
#include "tests/support/collected_test.h"

namespace {

class CameraTest : public test_support::CollectedTest {};

TEST_F(CameraTest, FollowAxis) {
  const struct {
    const char* what;
    float position, size, border, target;
    bool has_room;
    // Expected values traced: position 100, size 320, border 32, target 110 lies within the left
    // border, so the view moves to 110-32 = 78. A target of 400 passes 100+320-32 = 388, giving
    // 400+32-320 = 112. With border 160 the target is centred: 500-160 = 340. Speed 5 caps the
    // step from 100 toward 340 at 105, and speed -1 leaves it uncapped. The far clamp is 2000-320
    // = 1680, and a 200-wide room gives 200-320 = -120.
    float room, speed, expected;
  } cases[] = {
      {"border of half the size centres", 0, 320, 160, 500, true, 2000, -1, 340},
      {"target inside the border zone stays", 100, 320, 32, 200, true, 2000, -1, 100},
      {"target near the left edge", 100, 320, 32, 110, true, 2000, -1, 78},
      {"target near the right edge", 100, 320, 32, 400, true, 2000, -1, 112},
      {"speed 0 holds", 100, 320, 160, 500, true, 2000, 0, 100},
      {"speed limits the step", 100, 320, 160, 500, true, 2000, 5, 105},
      {"clamped at 0", 0, 320, 160, 10, true, 2000, -1, 0},
      {"clamped at the room's far edge", 0, 320, 160, 1990, true, 2000, -1, 1680},
      {"a room narrower than the view ends negative", 0, 320, 160, 100, true, 200, -1, -120},
      {"no room: no far clamp", 0, 320, 160, 1990, false, 0, -1, 1830},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(Camera_FollowAxis(c.position, c.size, c.border, c.target, c.has_room, c.room,
                                      c.speed),
                    c.expected)
        << c.what;
  }
}

TEST_F(CameraTest, FreedSlotIsReusedOnlyAtOrAboveTheSearchStart) {
  // Consecutive creations take consecutive ids.
  const int32_t first = CameraManager_CreateCamera()->id;
  const int32_t second = CameraManager_CreateCamera()->id;
  EXPECT_EQ(second, first + 1);
  CameraManager_DestroyCamera(first);
  EXPECT_EQ(CameraManager_GetCamera(first), nullptr);
  // The search starts above the freed slot: the table grows instead.
  g_CameraManager.search_start = second;
  const int32_t third = CameraManager_CreateCamera()->id;
  EXPECT_GT(third, second);
  // From the bottom the freed slot is found again.
  g_CameraManager.search_start = 0;
  // With the search starting at 0, the freed slot is reused.
  EXPECT_EQ(CameraManager_CreateCamera()->id, first);
}

TEST_F(CameraTest, AddingAtAnIdReplacesAndGrows) {
  const int32_t id = CameraManager_CreateCamera()->id;
  // The camera is allocated with MM_Alloc and then set up by Init, not by a constructor.
  auto* replacement = static_cast<CCamera*>(MM_Alloc(sizeof(CCamera)));
  replacement->Init();
  // The camera in the slot is destroyed.
  CameraManager_AddCamera(replacement, id);
  EXPECT_EQ(CameraManager_GetCamera(id), replacement);
  EXPECT_EQ(replacement->id, id);
  CCamera* far = static_cast<CCamera*>(MM_Alloc(sizeof(CCamera)));
  far->Init();
  // Id 40 lies past the table, so the table grows to at least 41 slots.
  CameraManager_AddCamera(far, 40);
  EXPECT_EQ(CameraManager_GetCamera(40), far);
  EXPECT_GE(g_CameraManager.capacity, 41);
}

TEST_F(CameraTest, ApplyDerivesTheRegionFromTheMatrices) {
  const struct {
    float angle, expected_angle;
  } cases[] = {{0.0f, 0.0f}, {30.0f, 330.0f}};
  for (const auto& c : cases) {
    CCamera* camera = CameraManager_CreateCamera();
    camera->x = 100;
    camera->y = 50;
    camera->width = 320;
    camera->height = 240;
    camera->angle = c.angle;
    // Marked dirty so that Apply rebuilds the matrices. Apply clears the flag.
    camera->dirty = true;
    camera->Apply();
    const ViewState& state = g_ViewState;
    EXPECT_NEAR(state.region_x, 100.0f, 0.01f) << c.angle;
    EXPECT_NEAR(state.region_y, 50.0f, 0.01f) << c.angle;
    EXPECT_NEAR(state.region_width, 320.0f, 0.01f) << c.angle;
    EXPECT_NEAR(state.region_height, 240.0f, 0.01f) << c.angle;
    EXPECT_NEAR(state.region_angle, c.expected_angle, 0.01f) << c.angle;
    EXPECT_FALSE(camera->dirty);
    EXPECT_TRUE(camera->is_2d);
  }
}

TEST_F(CameraTest, ViewRegionComesBackFromTheCache) {
  View_InitDefaultCamera();
  View_SetDefaultCameraRegion(0, 0, 640, 480, 0);
  CCamera* camera = CameraManager_GetActiveCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->id, g_DefaultCameraId);
  // The matrix from the first region; after a detour through another region, the same region must
  // give the same matrix.
  const Matrix first = camera->view_projection;
  View_SetDefaultCameraRegion(10, 20, 100, 50, 0);
  EXPECT_FLOAT_EQ(camera->x, 10.0f);
  View_SetDefaultCameraRegion(0, 0, 640, 480, 0);
  EXPECT_FLOAT_EQ(camera->width, 640.0f);
  for (int32_t k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(camera->view_projection.m[k], first.m[k]);
  EXPECT_FLOAT_EQ(g_ViewState.region_width, 640.0f);
}

}  // namespace
