// The vertex batch on a recording device: what merges into one draw and
// what does not, fans turned into lists, the ring of vertex buffers across
// frames, and how the CPU array grows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/gpu/recording/gpu_recording_device.h"
#include "runner/render/matrix.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"
#include "tests/render/render_test_support.h"
#include "tests/support/runtime_test_support.h"

namespace {

using render_test::BackEndTest;

// SetUp installs a wrapper that puts a GpuRecordingDevice around the real device before Start. It
// then reserves and returns 1000 stride-24 vertices so the CPU array has already grown, flushes,
// and clears the record so that each test counts only its own draws.
class VertexBatchTest : public BackEndTest {
 protected:
  void SetUp() override {
    render_test::Wrapper() = [this](IGpuDevice* inner) {
      recording_ = new GpuRecordingDevice(inner);
      return recording_;
    };
    Start(0);
    // A grown array, so small batches merge from the start.
    GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, 24, 1000);
    GR_D3D_ReturnVerts(1000);
    GR_D3D_FlushVerts();
    recording_->ClearDraws();
  }

  // Reserves six stride-24 triangle-list vertices for the texture and fills every one; the texture
  // and render state at this call decide whether they join the pending draw.
  void Quad(D3DTexture* texture, float x) {
    Vertex24* v =
        static_cast<Vertex24*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, texture, 24, 6));
    for (int32_t i = 0; i < 6; ++i) v[i] = {0, 0, 0xFFFFFFFF, x + float(i % 2), float(i / 2), 0};
  }

  const std::vector<GpuDrawRecord>& Draws() { return recording_->Draws(); }

  GpuRecordingDevice* recording_ = nullptr;
};

// Two quads with the same texture and state become one list draw of 12 vertices at stride 24.
TEST_F(VertexBatchTest, SameTextureQuadsMergeUntilAStateChanges) {
  D3DTexture* white = WhiteTexture();
  Quad(white, 0);
  Quad(white, 10);
  GR_D3D_FlushVerts();
  ASSERT_EQ(1u, Draws().size());
  EXPECT_EQ(12, Draws()[0].vertexCount);
  EXPECT_EQ(GPU_TOPOLOGY_TRIANGLE_LIST, Draws()[0].topology);
  EXPECT_EQ(24, Draws()[0].stride);

  recording_->ClearDraws();
  Quad(white, 0);
  // Turning blending off between the quads splits them into two draws, and the first is still
  // blended.
  RenderState_Set(&g_RenderState, RS_ALPHABLENDENABLE, 0);
  Quad(white, 10);
  GR_D3D_FlushVerts();
  ASSERT_EQ(2u, Draws().size());
  EXPECT_TRUE(Draws()[0].blend.enable);
  EXPECT_FALSE(Draws()[1].blend.enable);

  // A change and back before the next request keeps the batch whole.
  recording_->ClearDraws();
  Quad(white, 0);
  // State is compared only when the next vertices are requested, so setting it back before then
  // leaves a single draw.
  RenderState_Set(&g_RenderState, RS_ALPHABLENDENABLE, 1);
  RenderState_Set(&g_RenderState, RS_ALPHABLENDENABLE, 0);
  Quad(white, 10);
  GR_D3D_FlushVerts();
  EXPECT_EQ(1u, Draws().size());
}

// Two three-vertex line strips give two draws even with matching state.
TEST_F(VertexBatchTest, StripsAndFansNeverMerge) {
  for (int32_t i = 0; i < 2; ++i) {
    Vertex16* v = static_cast<Vertex16*>(GR_D3D_AllocVerts(PRIMITIVE_LINE_STRIP, nullptr, 16, 3));
    for (int32_t k = 0; k < 3; ++k) v[k] = {float(k), float(i), 0, 0xFFFFFFFF};
  }
  GR_D3D_FlushVerts();
  ASSERT_EQ(2u, Draws().size());
  EXPECT_EQ(GPU_TOPOLOGY_LINE_STRIP, Draws()[1].topology);
  EXPECT_EQ(3, Draws()[1].vertexCount);
}

TEST_F(VertexBatchTest, FanOfFiveIsDrawnAsNineListVertices) {
  Vertex16* v = static_cast<Vertex16*>(GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_FAN, nullptr, 16, 5));
  // Each vertex's colour holds its index so the drawn order can be read back: the five-vertex fan
  // becomes the triangles (0, 1, 2), (0, 2, 3) and (0, 3, 4), which is nine list vertices.
  for (int32_t k = 0; k < 5; ++k) v[k] = {float(k), 0, 0, uint32_t(k)};
  GR_D3D_FlushVerts();
  ASSERT_EQ(1u, Draws().size());
  const GpuDrawRecord& draw = Draws()[0];
  EXPECT_EQ(GPU_TOPOLOGY_TRIANGLE_LIST, draw.topology);
  ASSERT_EQ(9, draw.vertexCount);
  const uint32_t order[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
  for (int32_t i = 0; i < 9; ++i) {
    Vertex16 drawn;
    std::memcpy(&drawn, draw.vertices.data() + 16 * i, 16);
    EXPECT_EQ(order[i], drawn.colour) << i;
  }
  // Fewer than three vertices make no triangle: nothing is drawn.
  recording_->ClearDraws();
  // A two-vertex fan draws nothing, and the batch is emptied to type -1.
  GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_FAN, nullptr, 16, 2);
  GR_D3D_FlushVerts();
  EXPECT_EQ(0u, Draws().size());
  EXPECT_EQ(-1, g_VertexBatch.type);
}

// Setting a matrix first draws the pending quad and empties the batch, so the quad is drawn under
// the old transform; the combined world-view then carries the world's x translation of 5 plus the
// view's own.
TEST_F(VertexBatchTest, MatrixChangesFlushThePendingBatchFirst) {
  Quad(WhiteTexture(), 0);
  Matrix world;
  Matrix_SetIdentity(&world);
  world.m[12] = 5.0f;
  GR_D3D_SetMatrix(MATRIX_WORLD, &world);
  EXPECT_EQ(1u, Draws().size());
  EXPECT_EQ(-1, g_VertexBatch.type);
  EXPECT_EQ(5.0f + g_Transforms[MATRIX_VIEW].m[12], g_Transforms[MATRIX_WORLD_VIEW].m[12]);
}

TEST_F(VertexBatchTest, UnknownFormatsAreLoggedAndNotDrawn) {
  struct Row {
    int32_t format;
    const char* line;
  };
  // Each bad format is printed as 32-bit hex, so -24 shows as 0xffffffe8; the batch stride falls
  // back to 1, and the flush logs the layout failure and draws nothing.
  const Row rows[] = {{VERTEX_FORMAT_CUSTOM | 5, "Invalid vertex format: 0x1000005\n"},
                      {0, "Invalid vertex format: 0x0\n"},
                      {-24, "Invalid vertex format: 0xffffffe8\n"}};
  for (const Row& row : rows) {
    test_support::RecordingConsole debug(DebugOutputConsole);
    GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, row.format, 3);
    EXPECT_EQ(1, g_VertexBatch.stride);
    GR_D3D_FlushVerts();
    EXPECT_EQ(0u, Draws().size());
    EXPECT_NE(std::string::npos, debug.text.find(row.line)) << debug.text;
    EXPECT_NE(std::string::npos, debug.text.find("Draw failed due to invalid input layout\n"));
  }
}

TEST_F(VertexBatchTest, ArrayGrowsToTheNextPowerOfTwo) {
  VertexBatch_Free();
  struct Row {
    int32_t first, second;
    int32_t capacity_bytes;
  };
  // 20000 after 1000: the sum is above 16384, so only 20000 need room; 3000
  // after 2000 that filled the array: room for both.
  const Row rows[] = {{1000, 20000, 524288}, {2000, 3000, 131072}};
  // Bytes round up to a power of two: 20000 x 24 = 480000 becomes 524288, and 5000 x 24 = 120000
  // becomes 131072; capacity_vertices is that figure divided by the stride of 24.
  for (const Row& row : rows) {
    VertexBatch_Free();
    GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, 24, row.first);
    GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, 24, row.second);
    EXPECT_EQ(row.capacity_bytes, g_VertexBatch.capacity_bytes) << row.first << ", " << row.second;
    EXPECT_EQ(row.capacity_bytes / 24, g_VertexBatch.capacity_vertices);
    GR_D3D_ReturnVerts(row.second);
    EXPECT_EQ(0, g_VertexBatch.count);
  }
}

TEST_F(VertexBatchTest, FrozenBuffersDrawOutsideTheBatch) {
  // A node made with stride 24 and 6 vertices is 144 bytes, and an upload of 1000 bytes is cut to
  // those 144.
  VertexBufferNode node = {};
  ASSERT_TRUE(GR_D3D_CreateVertexBuffer(&node, 24, 6, 0));
  EXPECT_EQ(24, node.stride);
  EXPECT_EQ(144, node.size);
  Vertex24 quad[6];
  for (int32_t i = 0; i < 6; ++i) quad[i] = {0, 0, uint32_t(i), float(i % 2), float(i / 2), 0};
  GR_D3D_UploadVertexBuffer(&node, quad, 1000);  // cut to the buffer's size
  Quad(WhiteTexture(), 0);  // pending: drawn first
  // Drawing the node first flushes the pending quad, so the node's six vertices are the second
  // draw and hold the uploaded bytes unchanged.
  GR_D3D_DrawVertexBuffer(PRIMITIVE_TRIANGLE_LIST, 6, 0, 24, WhiteTexture(), &node);
  ASSERT_EQ(2u, Draws().size());
  EXPECT_EQ(6, Draws()[1].vertexCount);
  EXPECT_EQ(0, std::memcmp(quad, Draws()[1].vertices.data(), sizeof quad));
  // Fans are not drawn from a buffer and line strips are; a format with bits 2, 4 and 16 counts as
  // having position and colour, while dropping bit 4 makes it fail.
  EXPECT_FALSE(GR_D3D_PrimitiveDrawsFromBuffer(PRIMITIVE_TRIANGLE_FAN));
  EXPECT_TRUE(GR_D3D_PrimitiveDrawsFromBuffer(PRIMITIVE_LINE_STRIP));
  EXPECT_TRUE(GR_D3D_FormatHasPositionColour(2 | 4 | 16));
  EXPECT_FALSE(GR_D3D_FormatHasPositionColour(2 | 16));
  // The test releases the node's device buffer itself through the device.
  g_D3DDisplay.device->Release(node.buffer);
}

// A stage gets its sampler only once a texture is bound there.
TEST_F(VertexBatchTest, SamplersOfEmptyStagesWaitForATexture) {
  // Stage 2's dirty bit is SM_DIRTY_SAMPLER0 shifted left by the stage index. The first flush,
  // with no texture bound at stage 2, leaves that bit clear; binding a texture there sets it, and
  // the next flush clears it.
  const uint32_t stage2 = SM_DIRTY_SAMPLER0 << 2;
  RenderState_SetSampler(&g_RenderState, 2, SS_MAGFILTER, 0);
  Quad(WhiteTexture(), 0);
  GR_D3D_FlushVerts();
  EXPECT_EQ(0u, g_StateManager.values.mag_filter[2]);
  EXPECT_EQ(0u, g_StateManager.dirty & stage2);
  GR_D3D_SetTextureStage(2, WhiteTexture());
  EXPECT_EQ(stage2, g_StateManager.dirty & stage2);
  Quad(WhiteTexture(), 0);
  GR_D3D_FlushVerts();
  EXPECT_EQ(0u, g_StateManager.dirty & stage2);
}

// This fixture wraps the device in a render_test::CallLog that appends each buffer map to log_;
// SetUp ends a frame and then clears the log, so each test sees only its own maps.
class VertexRingTest : public BackEndTest {
 protected:
  void SetUp() override {
    render_test::Wrapper() = [this](IGpuDevice* inner) {
      return new render_test::CallLog(inner, log_);
    };
    Start(0);
    GR_D3D_FlushVerts();
    GR_D3D_EndFrameBatch();
    log_->maps.clear();
  }

  // One batch of 16000 stride-24 vertices (384000 bytes; a node holds
  // 589824).
  void BigBatch() {
    GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, 24, 16000);
    GR_D3D_FlushVerts();
  }

  std::shared_ptr<render_test::CallLogEntries> log_ =
      std::make_shared<render_test::CallLogEntries>();
};

// Each big batch is 384000 bytes, and two do not fit the 589824-byte node, so the second maps a
// new node with discard. After the frame ends, the first node is mapped with discard again and the
// node count does not grow; a 48-byte batch then fits behind the big one and maps with no
// overwrite.
TEST_F(VertexRingTest, NodesAreRewrittenWithDiscardOnlyInALaterFrame) {
  BigBatch();
  BigBatch();  // no room left in the first node, and it is busy this frame
  ASSERT_EQ(2u, log_->maps.size());
  EXPECT_NE(log_->maps[0].first, log_->maps[1].first);
  EXPECT_EQ(GPU_MAP_DISCARD, log_->maps[1].second);
  const int32_t nodes = g_VertexRing.count;
  GR_D3D_EndFrameBatch();
  BigBatch();
  ASSERT_EQ(3u, log_->maps.size());
  EXPECT_EQ(log_->maps[0].first, log_->maps[2].first);
  EXPECT_EQ(GPU_MAP_DISCARD, log_->maps[2].second);
  EXPECT_EQ(nodes, g_VertexRing.count);
  // A small batch after it goes behind it in the same node.
  GR_D3D_AllocVerts(PRIMITIVE_TRIANGLE_LIST, nullptr, 16, 3);
  GR_D3D_FlushVerts();
  ASSERT_EQ(4u, log_->maps.size());
  EXPECT_EQ(log_->maps[2].first, log_->maps[3].first);
  EXPECT_EQ(GPU_MAP_NO_OVERWRITE, log_->maps[3].second);
}

}  // namespace
