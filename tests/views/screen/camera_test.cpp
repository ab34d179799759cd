// Cameras: following a target, slots of the camera table, the region Apply
// derives from the matrices, and the 2-D state cache.
#include "runner/views/screen/camera.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/core/structs/js_function.h"
#include "runner/io/buffer.h"
#include "runner/render/view_projection.h"
#include "runner/views/screen/camera_manager.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/view_area.h"
#include "tests/support/collected_test.h"
#include "tests/support/runtime_test_support.h"

namespace {

class CameraTest : public test_support::CollectedTest {};

// A native function body that does nothing, wrapped below into a method value for an update
// script.
void Nothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// The saved table of three slots: a camera with every field set, an empty
// slot, a camera whose update script is a method.
void SaveThreeSlots(Buffer_Standard* buffer) {
  // Three cameras go into slots 0 to 2, then the middle one is destroyed to leave an empty slot
  // between them.
  CCamera* full = g_CameraManager.CreateCamera();
  const int32_t gap = g_CameraManager.CreateCamera()->id;
  CCamera* method = g_CameraManager.CreateCamera();
  g_CameraManager.DestroyCamera(gap);
  full->x = 10;
  full->y = 20;
  full->width = 320;
  full->height = 240;
  full->speed_x = -1;
  full->speed_y = 4;
  full->border_x = 32;
  full->border_y = 7;
  full->angle = 30;
  full->target = 100005;
  // These are perspective matrices, so the camera read back is expected to have is_2d false.
  full->BuildPerspectiveMatrices(170, 140);
  full->dirty = true;
  RValue five = test_support::Real(5);
  full->SetBeginScript(&five);
  // The update script is a function object rather than a number; after the read it comes back as
  // -1.
  RValue function = test_support::ObjectValue(JS_NewNativeFunction(Nothing, 0, false));
  method->SetUpdateScript(&function);
  g_CameraManager.WriteState(buffer);
}

// Returns a numeric script as its real value, and 1e9 for any other kind so it matches none of the
// expected values.
double Script(const RValue& script) {
  return RValue_Kind(&script) == KIND_NUMBER ? RValue_ToReal(&script) : 1e9;
}

// Tracing "target near the left edge": the left zone ends at 100 + 32 = 132, the target 110 is
// inside it, so the view moves to 110 - 32 = 78. On the right the zone starts at 100 + 320 - 32 =
// 388, and target 400 gives 400 - 320 + 32 = 112. The far clamp is room minus size: 2000 - 320 =
// 1680, or 200 - 320 = -120.
TEST_F(CameraTest, FollowAxis) {
  const struct {
    const char* what;
    float position, size, border, target;
    bool has_room;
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

// Two creates give adjacent ids; destroying the first empties its slot, which GetCamera then
// reports as null.
TEST_F(CameraTest, FreedSlotIsReusedOnlyAtOrAboveTheSearchStart) {
  const int32_t first = g_CameraManager.CreateCamera()->id;
  const int32_t second = g_CameraManager.CreateCamera()->id;
  EXPECT_EQ(second, first + 1);
  g_CameraManager.DestroyCamera(first);
  EXPECT_EQ(g_CameraManager.GetCamera(first), nullptr);
  // The search starts above the freed slot: the table grows instead.
  g_CameraManager.search_start = second;
  const int32_t third = g_CameraManager.CreateCamera()->id;
  EXPECT_GT(third, second);
  // From the bottom the freed slot is found again.
  g_CameraManager.search_start = 0;
  EXPECT_EQ(g_CameraManager.CreateCamera()->id, first);
}

// AddCamera at an occupied id puts the new camera in that slot and writes its id; at 40, beyond
// the table, the capacity grows to at least 41.
TEST_F(CameraTest, AddingAtAnIdReplacesAndGrows) {
  const int32_t id = g_CameraManager.CreateCamera()->id;
  auto* replacement = static_cast<CCamera*>(MM_Alloc(sizeof(CCamera)));
  replacement->Init();
  // The camera in the slot is destroyed.
  g_CameraManager.AddCamera(replacement, id);
  EXPECT_EQ(g_CameraManager.GetCamera(id), replacement);
  EXPECT_EQ(replacement->id, id);
  CCamera* far = static_cast<CCamera*>(MM_Alloc(sizeof(CCamera)));
  far->Init();
  g_CameraManager.AddCamera(far, 40);
  EXPECT_EQ(g_CameraManager.GetCamera(40), far);
  EXPECT_GE(g_CameraManager.capacity, 41);
}

// Apply rebuilds the region from the matrices, so an angle of 30 reads back as 330, which is 360
// minus 30; it also clears dirty and marks the camera 2-D.
TEST_F(CameraTest, ApplyDerivesTheRegionFromTheMatrices) {
  const struct {
    float angle, expected_angle;
  } cases[] = {{0.0f, 0.0f}, {30.0f, 330.0f}};
  for (const auto& c : cases) {
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->x = 100;
    camera->y = 50;
    camera->width = 320;
    camera->height = 240;
    camera->angle = c.angle;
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

// Going back to the first region restores, element by element, the same view_projection as the
// first call, along with a region width of 640 in g_ViewState.
TEST_F(CameraTest, ViewRegionComesBackFromTheCache) {
  View_InitDefaultCamera();
  View_SetDefaultCameraRegion(0, 0, 640, 480, 0);
  CCamera* camera = g_CameraManager.GetActiveCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->id, g_DefaultCameraId);
  const Matrix first = camera->view_projection;
  View_SetDefaultCameraRegion(10, 20, 100, 50, 0);
  EXPECT_FLOAT_EQ(camera->x, 10.0f);
  View_SetDefaultCameraRegion(0, 0, 640, 480, 0);
  EXPECT_FLOAT_EQ(camera->width, 640.0f);
  for (int32_t k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(camera->view_projection.m[k], first.m[k]);
  EXPECT_FLOAT_EQ(g_ViewState.region_width, 640.0f);
}

// The save holds slot 0 with every field set, empty slot 1, and slot 2 with a method script;
// end_script was never set, so it reads -1.
TEST_F(CameraTest, SavedCamerasComeBackAtTheirIdsAndMethodsAreLost) {
  Buffer_Standard buffer(64, BUFFER_GROW, 1);
  SaveThreeSlots(&buffer);
  // Copied before Clear, which empties the table.
  const CCamera saved = *g_CameraManager.GetCamera(0);
  g_CameraManager.Clear();
  g_CameraManager.CreateCamera();  // replaced by the saved one
  buffer.Seek(BUFFER_SEEK_START, 0);
  ASSERT_TRUE(g_CameraManager.ReadState(&buffer));

  const CCamera* full = g_CameraManager.GetCamera(0);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->id, 0);
  EXPECT_FLOAT_EQ(full->x, saved.x);
  EXPECT_FLOAT_EQ(full->height, saved.height);
  EXPECT_FLOAT_EQ(full->speed_x, -1);
  EXPECT_FLOAT_EQ(full->border_y, 7);
  EXPECT_FLOAT_EQ(full->angle, 30);
  EXPECT_EQ(full->target, 100005);
  for (int32_t k = 0; k < 16; ++k) {
    EXPECT_FLOAT_EQ(full->view_projection.m[k], saved.view_projection.m[k]);
    EXPECT_FLOAT_EQ(full->inverse_view_projection.m[k], saved.inverse_view_projection.m[k]);
  }
  EXPECT_FALSE(full->is_2d);
  EXPECT_TRUE(full->dirty);
  EXPECT_EQ(Script(full->begin_script), 5);
  EXPECT_EQ(Script(full->end_script), -1);
  EXPECT_EQ(g_CameraManager.GetCamera(1), nullptr);
  const CCamera* method = g_CameraManager.GetCamera(2);
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(Script(method->update_script), -1);
}

// The stream is untrusted: a cut stream or a camera whose id is not its
// slot stops the read, keeping the cameras read before.
TEST_F(CameraTest, ABrokenSaveStopsAtTheFault) {
  Buffer_Standard whole(64, BUFFER_GROW, 1);
  SaveThreeSlots(&whole);
  // The number of bytes SaveThreeSlots wrote, taken from the buffer's position.
  const int32_t size = whole.position;
  const struct {
    const char* what;
    int32_t keep;      // bytes of the stream kept
    int32_t id_at;     // offset of a word set to 9, -1 none
  } cases[] = {
      {"cut inside the last camera", size - 8, -1},
      {"first camera's id not its slot", size, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_CameraManager.Clear();
    // A fixed buffer of exactly keep bytes, so the reader runs out where the stream was cut.
    Buffer_Standard broken(c.keep, BUFFER_FIXED, 1);
    std::memcpy(broken.data, whole.data, size_t(c.keep));
    if (c.id_at >= 0) {
      RValue nine = test_support::Real(9);
      // Offset 8 holds the first camera's id word, and writing 9 there makes it disagree with slot
      // 0.
      broken.Poke(c.id_at, BUFFER_S32, &nine);
    }
    broken.Seek(BUFFER_SEEK_START, 0);
    EXPECT_FALSE(g_CameraManager.ReadState(&broken));
    // The cut case keeps camera 0, read before the fault, while the bad-id case has nothing before
    // its fault; slot 2 and the bogus slot 9 stay empty.
    EXPECT_EQ(g_CameraManager.GetCamera(0) != nullptr, c.id_at < 0) << "the cameras before stay";
    EXPECT_EQ(g_CameraManager.GetCamera(2), nullptr);
    EXPECT_EQ(g_CameraManager.GetCamera(9), nullptr);
  }
}

// The boundary events read a view's area from its camera in the newer
// mode and from the view's own values in the older one: both give the same
// quadrilateral, corner for corner, rotated or not.
TEST_F(CameraTest, ACamerasAreaIsTheAreaItsViewValuesGive) {
  const struct {
    float x, y, w, h, angle;
  } cases[] = {{0, 0, 320, 240, 30}, {100, 50, 200, 100, 45}, {-40, 10, 64, 48, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    RoomView view{};
    view.xview = c.x;
    view.yview = c.y;
    view.wview = c.w;
    view.hview = c.h;
    view.angle = c.angle;
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->x = c.x;
    camera->y = c.y;
    camera->width = c.w;
    camera->height = c.h;
    camera->angle = c.angle;
    // Ortho matrices centred on the view's centre, matching the rectangle and angle the view
    // fields give.
    camera->BuildOrthoMatrices(c.x + c.w / 2, c.y + c.h / 2);
    const ViewArea from_camera = ViewArea_FromMatrix(camera->inverse_view_projection.m);
    const ViewArea from_view = ViewArea_FromView(view);
    EXPECT_EQ(from_camera.rotation, -1.0f);
    for (int32_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(from_camera.corner_x[k], from_view.corner_x[k], 0.01f) << k;
      EXPECT_NEAR(from_camera.corner_y[k], from_view.corner_y[k], 0.01f) << k;
    }
    // The centre is inside, a point beyond the farthest corner outside.
    EXPECT_FALSE(ViewArea_PointOutside(from_camera, c.x + c.w / 2, c.y + c.h / 2));
    // The test point lies w + h below the centre, beyond any corner: for 320 by 240 the corners
    // are 200 from the centre and the point is 560 away.
    EXPECT_TRUE(ViewArea_PointOutside(from_camera, c.x + c.w / 2, c.y + c.h / 2 + c.w + c.h));
  }
}

}  // namespace
