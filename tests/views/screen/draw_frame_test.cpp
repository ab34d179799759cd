// The frame drawing pass over a writer-built game: one object handles the
// eight draw-type events; rm_draw puts one instance on "Back" (depth 100)
// and one on "Front" (depth 0) and shows them through view 0. Each handler
// logs what it saw: the viewport, the visible rectangle.
#include "runner/views/screen/draw_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "runner/base/memory_manager.h"
#include "runner/core/foundation/game_header_flags.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/code_object.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/data_file.h"
#include "runner/data/link_record.h"
#include "runner/graphics/drawing/draw_shapes.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/graphics/sprites/background_table.h"
#include "runner/particles/effects.h"
#include "runner/particles/particle_draw.h"
#include "runner/particles/particle_layers.h"
#include "runner/particles/particle_system.h"
#include "runner/particles/particle_types.h"
#include "runner/particles/particles_install.h"
#include "runner/render/builtin_images.h"
#include "runner/render/d3d_texture.h"
#include "runner/render/texture_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/render/view_projection.h"
#include "runner/views/screen/surface.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/room_ids.h"
#include "runner/world/rooms/layer_manager.h"
#include "runner/world/rooms/pending_instances.h"
#include "runner/world/rooms/room.h"
#include "runner/world/rooms/room_lifecycle.h"
#include "tests/data/data_test_support.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_test_support.h"
#include "tests/views/screen/views_test_support.h"
#include "tools/datafile/background_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace {

constexpr int32_t kBackId = 100001, kFrontId = 100002;

enum Row : int32_t { kPre, kBegin, kDraw, kEnd, kPost, kGuiBegin, kGui, kGuiEnd, kRowCount };
constexpr int32_t kNumbers[kRowCount] = {76, 72, 0, 73, 77, 74, 64, 75};

struct Seen {
  int32_t row;
  int32_t id;
  int32_t area_width, area_height;
  int32_t left, top, right, bottom;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> g_seen;
void (*g_hook)(int32_t row) = nullptr;

template <int32_t N>
RValue& RowFunction(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  const ViewState& s = g_ViewState;
  g_seen.push_back({N, self->id, s.area_width, s.area_height, s.visible_left, s.visible_top,
                    s.visible_right, s.visible_bottom});
  if (g_hook != nullptr) g_hook(N);
  return result;
}

template <int32_t... N>
constexpr std::array<CompiledCodeRow, sizeof...(N)> MakeRows(std::integer_sequence<int32_t, N...>) {
  return {CompiledCodeRow{"vsl_Object_draw", RowFunction<N>, nullptr}...};
}

const std::array<CompiledCodeRow, kRowCount> kRows =
    MakeRows(std::make_integer_sequence<int32_t, kRowCount>());
VSLVariableRecord* g_no_variables[] = {nullptr};
VSLFunctionRecord* g_no_functions[] = {nullptr};

void Link(VSLLinkRecord* record) {
  record->code_count = kRowCount;
  record->variables = g_no_variables;
  record->functions = g_no_functions;
  record->rows = kRows.data();
}

class DrawFrameTest : public data_test::LoaderTest {
 protected:
  static constexpr int32_t kWidth = 64, kHeight = 48;

  void SetUp() override {
    LoaderTest::SetUp();
    g_seen.clear();
    g_hook = nullptr;
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
    ASSERT_TRUE(GR_D3D_Init({GPU_BACKEND_GL_HEADLESS, nullptr}, kWidth, kHeight, 0));
    ASSERT_NE(nullptr, g_D3DDisplay.device) << "no OpenGL 3.3 device through EGL";
    LinkRecord_SetLinkFunction(Link);
    LinkRecord_Load();
  }
  void TearDown() override {
    g_hook = nullptr;
    // The shape textures go before the back end does.
    Particles_Reset();
    GR_D3D_SetBuiltinTextureTable(nullptr, 0);
    test_support::FreeInstancesAndRoom();
    RoomLifecycle_Reset();
    // Textures over the game data's blocks go before the data does.
    if (textures_) {
      Background_Free();
      GR_Texture_FreeAll();
    }
    Code_Free();
    LinkRecord_SetLinkFunction(nullptr);
    LoaderTest::TearDown();
  }

  // The application surface is twice the window: the ports scale by 2.
  // With tile depths the room has no layers: version 1, both instances at
  // depth 0 and a 16 x 16 old-style tile of background 0 per depth.
  // Without post_draw the object has no Post-Draw event.
  bool Start(bool views, const std::vector<int32_t>& tile_depths = {}, bool post_draw = true) {
    datafile::DataFileWriter w;
    datafile::Header header;
    header.last_instance_id = kFrontId;
    header.window_width = kWidth * 2;
    header.window_height = kHeight * 2;
    header.room_order = {0};
    // Rooms without layers belong to games before the layer mode.
    if (!tile_depths.empty()) header.runtime_generation = 1;
    textures_ = !tile_depths.empty();
    w.Gen8(header);
    w.Strg();
    if (!tile_depths.empty()) {
      const datafile::PackedPage page =
          datafile::PackTexturePage({{16, 16, std::vector<uint8_t>(16 * 16 * 4, 0xFF)}}, 0);
      const std::vector<datafile::Label> entries = w.Tpag(page.entries);
      w.Txtr({{0, 0, page.png}});
      datafile::BackgroundRecord background;
      background.name = "bg_tiles";
      background.page_entry = entries[0];
      background.tileset_version = 1;
      datafile::WriteBgnd(w, {background});
    }
    datafile::Object drawer;
    drawer.name = "obj_drawer";
    for (int32_t row = 0; row < kRowCount; ++row) {
      if (post_draw || row != kPost) drawer.events[EVENT_DRAW].push_back({kNumbers[row], row});
    }
    w.Objt({drawer});
    datafile::RoomRecord room;
    room.name = "rm_draw";
    room.width = 200;
    room.height = 100;
    room.version = 2;
    room.views_enabled = views;
    datafile::RoomViewRecord view;
    view.visible = true;
    view.wview = 100;
    view.hview = 50;
    view.wport = kWidth;
    view.hport = kHeight;
    room.views = {view};
    datafile::RoomInstanceEntry back;
    back.id = kBackId;
    datafile::RoomInstanceEntry front;
    front.id = kFrontId;
    room.instances = {back, front};
    for (int32_t depth : tile_depths) {
      datafile::RoomTileEntry tile;
      tile.depth = depth;
      tile.id = 10000000 + int32_t(room.tiles.size());
      room.tiles.push_back(tile);
    }
    if (!tile_depths.empty()) {
      room.version = 1;
      room.views_enabled = false;
    } else {
      room.layers.resize(2);
    room.layers[0].name = "Front";
    room.layers[0].id = 1;
    room.layers[0].depth = 0;
    room.layers[0].instance_ids = {kFrontId};
    room.layers[1].name = "Back";
    room.layers[1].id = 2;
    room.layers[1].depth = 100;
    room.layers[1].instance_ids = {kBackId};
    }
    w.Room({room});
    image = w.Finish();
    // The loader's own block, which the game data then owns: textures over
    // it know it as the game's.
    const auto size = int32_t(image.size());
    auto* block = static_cast<uint8_t*>(MM_Alloc(uint64_t(size) + 1));
    std::memcpy(block, image.data(), size_t(size));
    g_LoadedGameData.image = block;
    g_LoadedGameData.size = size;
    if (!ReadGameHeader(block, size) || !ProcessGameChunks(block, size) || !PrepareGame()) {
      return false;
    }
    Room_SetLastInstanceId(g_GameHeader.last_instance_id);
    StartGame();
    return g_CurrentRoom != nullptr;
  }

  bool textures_ = false;

  static std::vector<Seen> Rows(int32_t row) {
    std::vector<Seen> out;
    for (const Seen& s : g_seen) {
      if (s.row == row) out.push_back(s);
    }
    return out;
  }
};

TEST_F(DrawFrameTest, EventsRunInTheirOrderLayersDeepestFirst) {
  ASSERT_TRUE(Start(true));
  View_DrawFrame();
  std::vector<std::pair<int32_t, int32_t>> order;
  for (const Seen& s : g_seen) order.emplace_back(s.row, s.id);
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {kPre, kBackId},      {kPre, kFrontId},      {kBegin, kBackId}, {kBegin, kFrontId},
      {kDraw, kBackId},     {kDraw, kFrontId},     {kEnd, kBackId},   {kEnd, kFrontId},
      {kPost, kBackId},     {kPost, kFrontId},     {kGuiBegin, kBackId}, {kGuiBegin, kFrontId},
      {kGui, kBackId},      {kGui, kFrontId},      {kGuiEnd, kBackId},   {kGuiEnd, kFrontId},
  };
  EXPECT_EQ(order, expected);
  // Pre-Draw and Post-Draw see the window; the view's port is scaled onto
  // the application surface (128 x 96) and shows the view's room area.
  EXPECT_EQ(Rows(kPre)[0].area_width, kWidth);
  const Seen draw = Rows(kDraw)[0];
  EXPECT_EQ(draw.area_width, kWidth * 2);
  EXPECT_EQ(draw.area_height, kHeight * 2);
  EXPECT_EQ(draw.right - draw.left, 100);
  EXPECT_EQ(Rows(kPost)[0].area_width, kWidth);
  EXPECT_EQ(Surface_GetWidth(g_ApplicationSurface), kWidth * 2);
  EXPECT_EQ(Surface_StackDepth(), 0);
}

TEST_F(DrawFrameTest, AViewDrawnIntoASurfaceIsNotPortScaled) {
  ASSERT_TRUE(Start(true));
  const int32_t surface = Surface_Create(30, 20, -1);
  g_CurrentRoom->views[0].surface_id = surface;
  View_DrawFrame();
  const Seen draw = Rows(kDraw)[0];
  EXPECT_EQ(draw.area_width, 30);
  EXPECT_EQ(draw.area_height, 20);
  EXPECT_FLOAT_EQ(g_FramePass.port_scale_x, 2.0f);
  EXPECT_EQ(Surface_StackDepth(), 0);
}

TEST_F(DrawFrameTest, WithoutTheApplicationSurfaceEverythingGoesToTheWindow) {
  ASSERT_TRUE(Start(false));
  g_FramePass.app_enabled = false;
  View_DrawFrame();
  EXPECT_FALSE(Surface_Exists(g_ApplicationSurface));
  // The whole room through the default camera, into the window.
  const Seen draw = Rows(kDraw)[0];
  EXPECT_EQ(draw.area_width, kWidth);
  EXPECT_EQ(draw.area_height, kHeight);
  EXPECT_EQ(draw.right, 200);
}

TEST_F(DrawFrameTest, GuiSizeScalesTheGuiArea) {
  ASSERT_TRUE(Start(false));
  g_FramePass.app_enabled = false;
  g_FramePass.gui_width = kWidth / 2;
  g_FramePass.gui_height = kHeight / 2;
  View_DrawFrame();
  const Seen gui = Rows(kGui)[0];
  EXPECT_EQ(gui.left, 0);
  EXPECT_EQ(gui.top, 0);
  EXPECT_EQ(gui.right, kWidth / 2);
  EXPECT_EQ(gui.bottom, kHeight / 2);
  EXPECT_FLOAT_EQ(g_FramePass.window_to_gui.m[0], 0.5f);
}

// Without layers instances and old-style tiles merge deepest first, an
// instance before a tile of equal depth: each Draw sees the vertices of the
// deeper tile alone in the batch.
TEST_F(DrawFrameTest, WithoutLayersAnInstanceDrawsBeforeATileOfItsDepth) {
  static std::vector<int32_t> batched;
  batched.clear();
  g_hook = [](int32_t row) {
    if (row == kDraw) batched.push_back(g_VertexBatch.count);
  };
  ASSERT_TRUE(Start(false, {10, 0})) << output.text;
  ASSERT_EQ(g_CurrentRoom->layers.count, 0);
  ASSERT_EQ(g_CurrentRoom->tile_count, 2);
  g_FramePass.app_enabled = false;
  View_DrawFrame();
  ASSERT_EQ(batched.size(), 2u);
  EXPECT_GT(batched[0], 0) << "the deeper tile first";
  EXPECT_EQ(batched[1], batched[0]) << "the tile of equal depth after both instances";
}

TEST_F(DrawFrameTest, ATargetLeftSetInDrawGuiIsReportedNextFrame) {
  ASSERT_TRUE(Start(true));
  static int32_t surface;
  surface = Surface_Create(8, 8, -1);
  g_hook = [](int32_t row) {
    if (row == kGui) {
      g_hook = nullptr;
      Surface_SetTarget(0, surface);
    }
  };
  View_DrawFrame();
  EXPECT_EQ(Surface_StackDepth(), 1);
  EXPECT_EQ(test_support::RaisedMessage([] { View_DrawFrame(); }),
            "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
}

// The application surface shown in the window once. With the surface of
// the window's size, a room that clears it all and no code that could reach
// the surface, the room goes straight into the window. Once code has named
// a surface builtin, the surface holds the room and, with no Post-Draw to
// change the projection, is copied over the window texel for texel, so no
// draw reaches the window; with a Post-Draw the room first goes into the
// surface from the window and the surface is drawn as a quad, as it is into
// a window of another size. Either way the room shows right way up: the top
// left of the room red over blue.
struct AppSurfaceCase {
  bool post_draw;
  bool window_size;
  const char* named;  // a builtin code has named, or null
  int32_t window_draws;
  bool bypassed;
};

class DrawFrameAppSurfaceTest : public DrawFrameTest,
                                public ::testing::WithParamInterface<AppSurfaceCase> {};

void NoBuiltin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

TEST_P(DrawFrameAppSurfaceTest, ShowsTheRoomInTheWindowOnce) {
  const AppSurfaceCase c = GetParam();
  static int32_t room_draws, window_draws;
  room_draws = window_draws = -1;
  g_hook = [](int32_t row) {
    if (row == kDraw) {
      Draw_Clear(0xFF0000);
      Draw_Rectangle(0, 0, 100, 50, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, false);
    } else if (row == kEnd) {
      GR_D3D_FlushVerts();
      room_draws = g_VertexBatch.draws;
    } else if (row == kGuiBegin) {
      window_draws = g_VertexBatch.draws - room_draws;
    }
  };
  ASSERT_TRUE(Start(false, {}, c.post_draw));
  for (const char* name : {"application_surface_enable", "draw_sprite", "surface_getpixel"}) {
    Code_Function_Register(name, NoBuiltin, 0, false);
  }
  int32_t index = -1;
  if (c.named != nullptr) {
    ASSERT_TRUE(Code_Function_Find(c.named, &index));
  }
  if (c.window_size) {
    g_FramePass.resize_pending = true;
    g_FramePass.pending_width = kWidth;
    g_FramePass.pending_height = kHeight;
  }
  View_DrawFrame();
  GR_D3D_FlushVerts();
  EXPECT_EQ(window_draws, c.window_draws);
  EXPECT_EQ(g_FramePass.app_bypassed, c.bypassed);
  std::vector<uint32_t> window(size_t(kWidth) * kHeight);
  ASSERT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer,
                                                     {0, 0, kWidth, kHeight}, window.data()));
  EXPECT_EQ(window[size_t(2 * kWidth + 2)], 0xFF0000FFu) << std::hex << window[2 * kWidth + 2];
  EXPECT_EQ(window.back() & 0xFFFFFF, 0xFF0000u) << std::hex << window.back();
  if (!c.window_size || c.bypassed) return;
  const CSurface* surface = Surface_Find(g_ApplicationSurface);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->width, kWidth);
  std::vector<uint32_t> shown(window.size());
  ASSERT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(
                        GR_Texture_GetD3DTexture(surface->texture)->objects->texture,
                        {0, 0, kWidth, kHeight}, shown.data()));
  EXPECT_EQ(window, shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawFrameAppSurfaceTest,
    ::testing::Values(AppSurfaceCase{false, true, nullptr, 0, true},
                      AppSurfaceCase{false, true, "application_surface_enable", 0, true},
                      AppSurfaceCase{false, true, "draw_sprite", 0, true},
                      AppSurfaceCase{false, true, "surface_getpixel", 0, false},
                      AppSurfaceCase{true, true, nullptr, 1, false},
                      AppSurfaceCase{true, true, "surface_getpixel", 1, false},
                      AppSurfaceCase{false, false, nullptr, 1, false}));

// The window pixel under a point of the 200 x 100 room drawn whole into
// the 64 x 48 window.
uint32_t RoomPixel(int32_t x, int32_t y) {
  std::vector<uint32_t> pixels(size_t(64) * 48);
  GR_D3D_FlushVerts();
  EXPECT_EQ(GPU_OK, g_D3DDisplay.device->ReadTexture(g_D3DDisplay.back_buffer, {0, 0, 64, 48},
                                                     pixels.data()));
  return pixels[size_t(y * 48 / 100) * 64 + size_t(x * 64 / 200)];
}

// An explosion above the instances shows red at its place, on the layer
// above theirs; effect_clear removes it by the next frame.
TEST_F(DrawFrameTest, AnExplosionShowsAboveTheInstancesUntilCleared) {
  ASSERT_TRUE(Start(false));
  GR_D3D_SetBuiltinTextureTable(g_BuiltinImageTable, g_BuiltinImageTableSize);
  Particles_InstallServices();
  Particle_CreateShapeTextures();
  g_FramePass.app_enabled = false;
  View_DrawFrame();
  const uint32_t before = RoomPixel(100, 50);
  Effect_Create(false, EFFECT_EXPLOSION, 100, 50, 2, 0x0000FF);
  ProcessPendingInstances();
  const CLayer* layer =
      LayerManager_GetLayerById(g_CurrentRoom, ParticleSystem_GetLayer(Effect_AboveSystem()));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->depth, -15000);
  EXPECT_EQ(g_CurrentRoom->layers.head, layer) << "drawn last, above the instances' layers";
  View_DrawFrame();
  const uint32_t shown = RoomPixel(100, 50);
  EXPECT_NE(shown, before);
  EXPECT_GT(int32_t(shown & 0xFF), int32_t(shown >> 8 & 0xFF) + 20) << std::hex << shown;
  EXPECT_EQ(RoomPixel(10, 10), before) << "away from the explosion";
  Effect_Clear();
  View_DrawFrame();
  EXPECT_EQ(RoomPixel(100, 50), before);
}

// Without layers the particle systems merge with the instances (and the
// tiles) by depth: at the Draw event of an instance at depth 0 the batch
// holds the particle of the system at depth 5 (shape 0), not yet the one
// at -5 (shape 1); at one of depth 100 nothing is drawn yet.
void CheckLegacyMerge(bool first_deeper) {
  static std::vector<const D3DTexture*> seen;
  seen.clear();
  g_hook = [](int32_t row) {
    if (row == kDraw) seen.push_back(g_VertexBatch.count > 0 ? g_VertexBatch.texture : nullptr);
  };
  GR_D3D_SetBuiltinTextureTable(g_BuiltinImageTable, g_BuiltinImageTableSize);
  Particle_CreateShapeTextures();
  for (const auto& [depth, shape] : {std::pair{5.0f, 0}, std::pair{-5.0f, 1}}) {
    const int32_t system = ParticleSystem_Create(-1, true);
    const int32_t type = ParticleType_Create();
    ParticleType_SetShape(type, shape);
    ParticleSystem_SetDepth(system, depth);
    ParticleSystem_CreateParticles(system, 50, 50, type, 1);
  }
  g_FramePass.app_enabled = false;
  View_DrawFrame();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], first_deeper ? nullptr : Particle_ShapeTexture(0));
  EXPECT_EQ(seen[1], Particle_ShapeTexture(0));
}

TEST_F(DrawFrameTest, WithoutLayersParticlesMergeWithTheInstancesByDepth) {
  ASSERT_TRUE(Start(false));
  // The room as one of a game before the layer mode, without tiles; the
  // instances keep the depths of their layers, 100 and 0.
  LayerManager_RemoveAllLayers(g_CurrentRoom);
  g_GameHeaderFlags.newer_runtime = false;
  CheckLegacyMerge(true);
}

TEST_F(DrawFrameTest, WithoutLayersParticlesMergeWithInstancesAndTilesByDepth) {
  ASSERT_TRUE(Start(false, {10})) << output.text;
  CheckLegacyMerge(false);
}

}  // namespace
