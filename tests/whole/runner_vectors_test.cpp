// The whole runner on a writer-built game whose object's sprite is a vector
// SPRT record: the frame step's draw pass draws the instance's shape, seen
// in the device's recorded draws and in the frame's pixels.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/recording/gpu_recording_device.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/render/display.h"
#include "runner/render/vertex_batch.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/render/render_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/vector_block.h"

namespace {

using namespace test_support;

constexpr int32_t kWidth = 96, kHeight = 64;
constexpr uint32_t kRoomColour = 0x336699;  // 0xBBGGRR
constexpr int32_t kX = 40, kY = 30;
constexpr int32_t kSide = 12;  // pixels; 20 twips each

GpuRecordingDevice* g_recording = nullptr;
std::vector<GpuDrawRecord> g_draws;  // the second frame's
std::vector<uint32_t> g_screen;      // the back buffer at the third Begin Step
int32_t g_steps = 0;
// The game turns its application surface off: rooms draw into the window.
bool g_into_window = false;

RValue& OnBeginStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_steps;
  if (g_steps == 1 && g_into_window) {
    RValue off;
    RValue_SetReal(&off, 0);
    RValue none = CallRow("application_surface_enable", {off});
    RValue_Free(&none);
  }
  if (g_recording == nullptr) return result;
  if (g_steps == 2) g_recording->ClearDraws();
  if (g_steps == 3) {
    g_draws = g_recording->Draws();
    g_screen = ReadScreen(kWidth, kHeight);
    Command_GameEnd();
  }
  return result;
}

const std::array<CompiledCodeRow, 1> kRows = {
    CompiledCodeRow{"vsl_Object_obj_shape_Step_1", OnBeginStep, nullptr}};

// A square of `side` pixels as two triangles in one colour (bytes R, G, B, A).
datafile::VectorItemRecord Square(int32_t side, uint32_t colour) {
  const float twips = float(side * 20);
  datafile::VectorPrimitiveRecord p;
  p.fill_vertices = {0, 0, twips, 0, twips, twips, 0, twips};
  p.fill_triangles = {0, 1, 2, 0, 2, 3};
  datafile::VectorFillRecord solid;
  solid.colour = colour;
  datafile::VectorItemRecord shape;
  shape.kind = 1;
  shape.bounds[1] = shape.bounds[3] = twips;
  shape.subshapes = {{{solid}, {}, {p}}};
  return shape;
}

// One frame of the objects over the items.
datafile::VectorBlockRecord Block(std::vector<datafile::VectorItemRecord> items,
                                  std::vector<datafile::VectorObjectRecord> objects) {
  const float twips = float(kSide * 20);
  datafile::VectorBlockRecord block;
  block.version = 6;
  block.items = std::move(items);
  block.bounds[1] = block.bounds[3] = twips;
  block.frames.resize(1);
  block.frames[0].bounds[1] = block.frames[0].bounds[3] = twips;
  block.frames[0].objects = std::move(objects);
  return block;
}

datafile::VectorObjectRecord Object(int32_t item, int32_t depth, int32_t clip_depth = 0) {
  datafile::VectorObjectRecord o;
  o.item = item;
  o.depth = depth;
  o.clip_depth = clip_depth;
  return o;
}

// A red square of kSide pixels.
datafile::VectorBlockRecord RedSquare() {
  return Block({Square(kSide, 0xFF0000FF)}, {Object(0, 1)});
}

bool Near(uint32_t a, uint32_t b) { return test_support::ColoursNear(a, b, 2); }

class RunnerVectorsTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_steps = 0;
    g_draws.clear();
    g_screen.clear();
    g_recording = nullptr;
    g_into_window = false;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
    // Every device the runner makes is headless and records its draws.
    render_test::Wrapper() = [](IGpuDevice* inner) {
      g_recording = new GpuRecordingDevice(inner);
      return static_cast<IGpuDevice*>(g_recording);
    };
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
  }
  void TearDown() override {
    GR_D3D_SetDeviceFactory(nullptr);
    render_test::Wrapper() = nullptr;
    g_recording = nullptr;
    WholeRunnerTest::TearDown();
  }

  std::string WriteGame(const datafile::VectorBlockRecord& block) {
    datafile::DataFileWriter w;
    w.Gen8(SmallHeader(kWidth, kHeight));
    w.Strg();
    datafile::SpriteRecord sprite;
    sprite.name = "spr_shape";
    sprite.width = sprite.height = kSide;
    sprite.box_right = sprite.box_bottom = kSide - 1;
    sprite.layout_version = 1;
    sprite.kind = SPRITE_KIND_VECTOR;
    sprite.vector_format = 7;
    sprite.body_words = datafile::VectorBlockWords(block);
    datafile::WriteSprt(w, {sprite});
    datafile::Object object = ObjectOf("obj_shape", {{EVENT_STEP, 1, 0}});
    object.sprite = 0;
    w.Objt({object});
    datafile::RoomRecord room =
        SmallRoom("rm_shape", kWidth, kHeight, {Placed(100001, 0, kX, kY)});
    room.colour = kRoomColour;
    w.Room({room});
    return WriteGameFile("vectors.win", w.Finish());
  }

  uint32_t At(int32_t x, int32_t y) const { return g_screen[size_t(y) * kWidth + size_t(x)]; }
  void ExpectClipped();
};

TEST_F(RunnerVectorsTest, TheFrameDrawsAnInstancesVectorSpriteAtItsPosition) {
  ASSERT_EQ(Run(WriteGame(RedSquare())), 0);
  // The shape's two triangles in the draw colour through the transform
  // (255 x 255 / 256), untextured, at the instance's position.
  std::vector<Vertex16> shape;
  for (const GpuDrawRecord& draw : g_draws) {
    if (draw.stride != int32_t(sizeof(Vertex16))) continue;
    std::vector<Vertex16> vertices(draw.vertices.size() / sizeof(Vertex16));
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(Vertex16));
    for (const Vertex16& v : vertices) {
      if (v.colour == (254u | 254u << 24)) shape.push_back(v);
    }
  }
  ASSERT_EQ(shape.size(), 6u) << g_draws.size() << " draws";
  const float xs[6] = {0, kSide, kSide, 0, kSide, 0};
  const float ys[6] = {0, 0, kSide, 0, kSide, kSide};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(shape[i].x, kX + xs[i]) << i;
    EXPECT_FLOAT_EQ(shape[i].y, kY + ys[i]) << i;
  }
  ASSERT_EQ(g_screen.size(), size_t(kWidth) * kHeight);
  const uint32_t room = 0xFF000000u | kRoomColour;
  EXPECT_TRUE(Near(At(kX + 1, kY + 1), 0xFF0000FEu)) << std::hex << At(kX + 1, kY + 1);
  EXPECT_TRUE(Near(At(kX + kSide - 2, kY + kSide - 2), 0xFF0000FEu));
  EXPECT_TRUE(Near(At(kX + kSide + 1, kY + 1), room)) << std::hex << At(kX + kSide + 1, kY + 1);
  EXPECT_TRUE(Near(At(kX - 2, kY + 1), room));
}

// A clip square of 6 pixels (depth 2, clip depth 5) bounds the red square
// at depth 3; the blue square at depth 6, moved down by 14 pixels, draws
// whole. The frame draws into the application surface, whose depth-stencil
// buffer holds the clip layers, or, with the surface off, straight into
// the window, whose back buffer has one too.
void RunnerVectorsTest::ExpectClipped() {
  datafile::VectorObjectRecord below = Object(2, 6);
  below.matrix = {1, 0, 0, 0, 1, 14 * 20};
  ASSERT_EQ(Run(WriteGame(Block({Square(kSide, 0xFF0000FF), Square(6, 0xFF0000FF),
                                 Square(kSide, 0xFFFF0000)},
                                {Object(1, 2, 5), Object(0, 3), below}))),
            0);
  ASSERT_EQ(g_screen.size(), size_t(kWidth) * kHeight);
  const uint32_t room = 0xFF000000u | kRoomColour;
  const struct {
    int32_t x, y;
    uint32_t colour;
  } cases[] = {{kX + 1, kY + 1, 0xFF0000FEu}, {kX + 4, kY + 4, 0xFF0000FEu},
               {kX + 8, kY + 2, room},        {kX + 2, kY + 8, room},
               {kX + 9, kY + 9, room},        {kX + 1, kY + 15, 0xFFFE0000u},
               {kX + 10, kY + 24, 0xFFFE0000u}};
  for (const auto& c : cases) {
    EXPECT_TRUE(Near(At(c.x, c.y), c.colour)) << c.x - kX << ", " << c.y - kY << ": " << std::hex
                                              << At(c.x, c.y);
  }
}

TEST_F(RunnerVectorsTest, ClipLayersBoundTheObjectsInsideThemInTheFrame) { ExpectClipped(); }

TEST_F(RunnerVectorsTest, ClipLayersBoundTheObjectsInsideThemStraightInTheWindow) {
  g_into_window = true;
  ExpectClipped();
}

}  // namespace
