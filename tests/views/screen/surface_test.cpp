// Surfaces: ids never reused, the stack's two limits, refusals while a
// surface is a target, read-back over the edges and oversized rectangles.
#include "runner/views/screen/surface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runner/base/memory_manager.h"
#include "runner/render/bitmap.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_read.h"
#include "runner/render/texture_table.h"
#include "runner/views/screen/draw_frame.h"
#include "tests/support/runtime_test_support.h"
#include "tests/views/screen/views_test_support.h"

namespace {

using views_test::DeviceTest;
using test_support::RaisedMessage;

class SurfaceTest : public DeviceTest {};

// The first id is whatever the table hands out, so only the ids after it are checked relative to
// n; this keeps the test independent of surfaces made earlier in the run.
TEST_F(SurfaceTest, IdsAreNeverHandedOutTwice) {
  const int32_t n = Surface_Create(8, 8, -1);
  ASSERT_GE(n, 0);
  EXPECT_EQ(Surface_Create(8, 8, -1), n + 1);
  EXPECT_EQ(Surface_Create(8, 8, -1), n + 2);
  // Freeing n + 1 does not return its id to the pool: the next creation gets n + 3, and the live
  // count is 3 (n, n + 2 and n + 3).
  Surface_Free(n + 1, false);
  EXPECT_FALSE(Surface_Exists(n + 1));
  // A freed id answers -1 for its width, so scripts cannot tell it from an id that never existed.
  EXPECT_EQ(Surface_GetWidth(n + 1), -1);
  EXPECT_EQ(Surface_Create(8, 8, -1), n + 3);
  EXPECT_EQ(Surface_Count(), 3);
}

TEST_F(SurfaceTest, ApplicationSurfaceSizeIsCachedAndFreedOnlyByForce) {
  // SURFACE_NONE has no cached size yet, so its width reads -1.
  EXPECT_EQ(Surface_GetWidth(SURFACE_NONE), -1);  // before the first creation
  g_ApplicationSurface = Surface_Create(16, 8, -1);
  ASSERT_GE(g_ApplicationSurface, 0);
  // Resizing the application surface also updates g_ApplicationSurfaceWidth and
  // g_ApplicationSurfaceHeight, which outlive the surface itself.
  ASSERT_TRUE(Surface_Resize(g_ApplicationSurface, 20, 10));
  EXPECT_EQ(g_ApplicationSurfaceWidth, 20);
  EXPECT_EQ(g_ApplicationSurfaceHeight, 10);
  // A non-forced free leaves the application surface alive; only force = true removes it, and its
  // width is still answered as 20 from the cache.
  Surface_Free(g_ApplicationSurface, false);
  EXPECT_TRUE(Surface_Exists(g_ApplicationSurface));
  Surface_Free(g_ApplicationSurface, true);
  EXPECT_FALSE(Surface_Exists(g_ApplicationSurface));
  EXPECT_EQ(Surface_GetWidth(g_ApplicationSurface), 20);  // the cache stays
}

TEST_F(SurfaceTest, SeventeenEntriesFillTheStack) {
  const int32_t id = Surface_Create(8, 8, -1);
  // Setting the surface that is already the target only pushes an entry.
  for (int32_t k = 0; k < SURFACE_STACK_SIZE; ++k) ASSERT_TRUE(Surface_SetTarget(0, id)) << k;
  EXPECT_EQ(Surface_StackDepth(), SURFACE_STACK_SIZE);
  EXPECT_EQ(RaisedMessage([&] { Surface_SetTarget(0, id); }),
            "Surface stack is full - ensure surface_reset_target() is called for each "
            "surface_set_target().");
  // The stack's own limit is checked before the target index, so index 1 raises the same
  // full-stack message as index 0.
  EXPECT_EQ(RaisedMessage([&] { Surface_SetTarget(1, id); }),
            "Surface stack is full - ensure surface_reset_target() is called for each "
            "surface_set_target().");
  // Popping exactly as many entries as were pushed empties the stack; one more pop raises the
  // unbalanced-stack message instead of going below zero.
  for (int32_t k = 0; k < SURFACE_STACK_SIZE; ++k) ASSERT_TRUE(Surface_ResetTarget());
  EXPECT_EQ(RaisedMessage([] { Surface_ResetTarget(); }),
            "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
}

// The render-target levels run out before the surface stack does: RENDER_TARGET_LEVELS - 1 pushes
// succeed, and the next one fails with the back end's lower-case message.
TEST_F(SurfaceTest, TheBackEndsLastLevelRefusesAfterThePush) {
  int32_t ids[RENDER_TARGET_LEVELS];
  for (int32_t& id : ids) id = Surface_Create(4, 4, -1);
  // Each new surface takes a level of the render-target stack: 1 to 8.
  for (int32_t k = 0; k < RENDER_TARGET_LEVELS - 1; ++k) ASSERT_TRUE(Surface_SetTarget(0, ids[k]));
  EXPECT_EQ(RaisedMessage([&] { Surface_SetTarget(0, ids[RENDER_TARGET_LEVELS - 1]); }),
            "surface stack is full - ensure surface_reset_target() is called for each "
            "surface_set_target().");
  // The refused push has already added its entry, so the depth reads RENDER_TARGET_LEVELS, not one
  // less.
  EXPECT_EQ(Surface_StackDepth(), RENDER_TARGET_LEVELS);
}

// Freeing every surface (display reset, device made again, shutdown) also
// takes the surfaces pushed beneath the current target.
TEST_F(SurfaceTest, FreeingAllUnwindsTheWholeTargetStack) {
  const int32_t lower = Surface_Create(4, 4, -1);
  const int32_t upper = Surface_Create(4, 4, -1);
  ASSERT_TRUE(Surface_SetTarget(0, lower));
  ASSERT_TRUE(Surface_SetTarget(0, upper));
  // With two targets still pushed, FreeAll raises nothing (an empty message), pops both entries
  // and leaves no target, so Surface_GetTarget answers -1.
  EXPECT_EQ(RaisedMessage([] { Surface_FreeAll(); }), "");
  EXPECT_EQ(Surface_StackDepth(), 0);
  EXPECT_FALSE(Surface_Exists(lower));
  EXPECT_FALSE(Surface_Exists(upper));
  EXPECT_EQ(Surface_GetTarget(), -1);
}

TEST_F(SurfaceTest, ATargetIsNeitherResizedNorFreedByScripts) {
  const int32_t id = Surface_Create(8, 8, -1);
  ASSERT_TRUE(Surface_SetTarget(0, id));
  EXPECT_TRUE(Surface_IsOnStack(id));
  // While the surface is on the stack, a script resize is refused and its width stays 8.
  EXPECT_EQ(RaisedMessage([&] { Surface_Resize(id, 16, 16); }),
            "Surface in use via surface_set_target(). It can not be resized until it has been "
            "removed from the surface stack.");
  EXPECT_EQ(Surface_GetWidth(id), 8);
  // Only index 0 was set here, so index 4 and index -1 both answer -1.
  EXPECT_EQ(Surface_GetTargetExt(4), -1);
  EXPECT_EQ(Surface_GetTargetExt(-1), -1);
  EXPECT_EQ(Surface_GetTarget(), id);
  ASSERT_TRUE(Surface_ResetTarget());
  EXPECT_FALSE(Surface_IsOnStack(id));
}

// A 4 x 4 surface filled with one colour, read back over its edges.
TEST_F(SurfaceTest, ReadBackOverTheEdgesIsZeroFilled) {
  const int32_t id = Surface_Create(4, 4, -1);
  D3DTexture* texture = GR_Texture_GetD3DTexture(Surface_GetTexture(id));
  ASSERT_NE(texture, nullptr);
  std::vector<uint32_t> pixels(16, 0xFF336699u);
  // Fills the whole 4 x 4 texture with 16 pixels of 0xFF336699.
  Surface_FromBuffer(reinterpret_cast<const uint8_t*>(pixels.data()), texture, 0, 0, 4, 4);

  // Bitmap column x maps to surface column x - 2 and bitmap row y to surface row y - 1, so only x
  // >= 2 and y >= 1 fall on the surface; for example, (3, 2) reads surface (1, 1), and every other
  // pixel must be zero.
  TBitmap* bitmap = Surface_ReadRect(id, -2, -1, 4, 4);
  ASSERT_NE(bitmap, nullptr);
  uint8_t* rows = nullptr;
  int32_t pitch = 0;
  // Rows are addressed by the returned pitch, which need not equal 4 x 4 bytes.
  bitmap->Lock(0, &rows, &pitch);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      uint32_t pixel = 0;
      std::memcpy(&pixel, rows + y * pitch + x * 4, 4);
      const bool inside = x >= 2 && y >= 1;
      EXPECT_EQ(pixel, inside ? 0xFF336699u : 0u) << x << "," << y;
    }
  }
  delete bitmap;

  // Entirely outside: zeros from the surface, none from the texture.
  TBitmap* outside = Surface_ReadRect(id, 10, 10, 2, 2);
  // A rectangle wholly past the 4 x 4 surface still gives a zero-filled 2 x 2 bitmap from
  // Surface_ReadRect, while the texture's own grab below returns null.
  ASSERT_NE(outside, nullptr);
  outside->Lock(0, &rows, &pitch);
  // The 8 bytes checked are the first two pixels of row 0.
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(rows[k], 0);
  delete outside;
  EXPECT_EQ(GR_Texture_GrabRect(texture, 10, 10, 2, 2), nullptr);
}

// Sizes from scripts whose bytes wrap in 32 bits are refused, not
// allocated short and overrun.
TEST_F(SurfaceTest, OversizedRectanglesAreRefused) {
  const int32_t id = Surface_Create(4, 4, -1);
  D3DTexture* texture = GR_Texture_GetD3DTexture(Surface_GetTexture(id));
  // At 4 bytes a pixel, 65536 x 65537 is 2^34 + 2^18 bytes, which wraps to 2^18 in 32 bits;
  // 0x40000000 x 2 and 65536 x 16384 wrap likewise.
  EXPECT_EQ(Surface_ReadRect(id, 0, 0, 65536, 65537), nullptr);
  EXPECT_EQ(Surface_ReadRect(id, -2, 0, 0x40000000, 2), nullptr);
  EXPECT_EQ(GR_Texture_GrabRect(texture, 0, 0, 65536, 16384), nullptr);
  uint32_t pixel = 0xFFFFFFFFu;
  // Only one pixel is supplied for a 65536 x 65537 rectangle; the call must return without reading
  // past it.
  Surface_FromBuffer(reinterpret_cast<const uint8_t*>(&pixel), texture, 0, 0, 65536, 65537);
}

}  // namespace
