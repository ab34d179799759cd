// The debugger's reads through the running runner: a debugger attached
// from the first room's Begin Step asks for the game data and for the
// logger instance; the main loop's service of the link answers both. A
// second one pauses the game and reads its render state, its textures and
// surfaces and images of a surface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/data/link_record.h"
#include "runner/debugger/debug_link.h"
#include "runner/debugger/debug_serialise.h"
#include "runner/graphics/drawing/draw_state.h"
#include "runner/render/draw_states.h"
#include "runner/render/render_state.h"
#include "runner/render/texture_table.h"
#include "runner/views/screen/surface.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/layer_draw_depth.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/fake_debug_server.h"
#include "tests/support/whole_runner_test.h"
#include "tests/world/rooms/room_game_fixture.h"

namespace {

using namespace room_game;
using test_support::Bytes;
using test_support::WordAt;
using test_support::Words;

test_support::FakeServerLog g_log;
test_support::FakeDebugServer* g_server = nullptr;
std::vector<Bytes> g_replies;
int32_t g_steps = 0;

Bytes Packet(uint32_t command, std::initializer_list<uint32_t> arguments = {}) {
  Bytes bytes = Words({DEBUG_PACKET_KIND, DEBUG_PACKET_HEADER_SIZE, 0, command});
  const Bytes rest = Words(arguments);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

void OnBeginStep(CInstance* self) {
  if (self->id != kFirstLogger) return;
  ++g_steps;
  if (g_steps == 1) {
    self->SetPosition(12.5f, 40.0f);
    g_server = new test_support::FakeDebugServer(&g_log);
    ASSERT_TRUE(Debug_AttachServer(g_server));
    g_server->incoming.push_back(test_support::LoginWords());
    g_server->incoming.push_back(Packet(2));
    g_server->incoming.push_back(Packet(7, {1, uint32_t(kFirstLogger)}));
  } else if (g_steps == 3) {
    g_replies = g_server->socket.sent;
    Command_GameEnd();
  }
}

// Words of the state and image reads: the paused state with the render
// state and texture flags, then images of the surface and its texture, and
// of ids that name nothing.
int32_t g_surface = -1;
int32_t g_surface_texture = -1;
int32_t g_texture_count = 0;
int32_t g_application_surface = 0;
void OnBeginStepPaused(CInstance* self) {
  if (self->id != kFirstLogger) return;
  ++g_steps;
  if (g_steps == 1) {
    g_surface = Surface_Create(4, 2, -1);
    ASSERT_GE(g_surface, 0);
    ASSERT_TRUE(Surface_SetTarget(0, g_surface));
    Draw_Clear(0xFF804020);  // opaque; blue 0x80, green 0x40, red 0x20
    ASSERT_TRUE(Surface_ResetTarget());
    Draw_SetColour(0x00123456);
    Draw_SetAlpha(0.5f);
    Layer_SetForceDrawDepth(true);
    RenderState_Set(&g_RenderState, RS_STENCILREF, 77);
    g_server = new test_support::FakeDebugServer(&g_log);
    ASSERT_TRUE(Debug_AttachServer(g_server));
    g_server->incoming = {test_support::LoginWords(), Packet(3)};
    const auto surface = uint32_t(g_surface);
    g_surface_texture = Surface_GetTexture(g_surface);
    const auto texture = uint32_t(g_surface_texture);
    g_server->later.push_back({Packet(11, {DEBUG_STATE_RENDER | DEBUG_STATE_TEXTURES}),
                               Packet(18, {5, surface, 0, texture, 1, 9999, 1, surface + 50, 0,
                                           surface, 0}),
                               Packet(4)});
  } else if (g_steps == 3) {
    // The application surface came with the first frame's draw.
    g_texture_count = g_TextureTable.count;
    g_application_surface = g_ApplicationSurface;
    Layer_SetForceDrawDepth(false);
    g_replies = g_server->socket.sent;
    Command_GameEnd();
  }
}

class RunnerDebuggerTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_replies.clear();
    g_steps = 0;
    g_server = nullptr;
    g_log.destroyed = false;
    g_calls.clear();
    for (auto& hook : g_hooks) hook = nullptr;
    g_hooks[kBeginStep] = OnBeginStep;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(Link);
  }
  void TearDown() override {
    Surface_Free(g_surface, false);
    g_surface = -1;
    Debug_Reset();
    WholeRunnerTest::TearDown();
  }
};

}  // namespace

TEST_F(RunnerDebuggerTest, TheLinkAnswersGameDataAndAnInstanceOfTheRunningGame) {
  ASSERT_EQ(Run(WriteGameFile("rooms.win", Image(Rooms()))), 0);
  // The login's answer, then one reply each.
  ASSERT_EQ(g_replies.size(), 3u);
  const Bytes& data = g_replies[1];
  EXPECT_EQ(WordAt(data, 8), 2u);
  EXPECT_EQ(WordAt(data, 4), data.size());
  // The rooms' names are in the room-code section.
  const std::string text(data.begin(), data.end());
  EXPECT_NE(text.find(std::string("rm_first\0", 9)), std::string::npos);
  EXPECT_NE(text.find(std::string("rm_second\0", 10)), std::string::npos);

  const Bytes& instance = g_replies[2];
  EXPECT_EQ(WordAt(instance, 4), instance.size());
  EXPECT_EQ(WordAt(instance, 8), 7u);
  EXPECT_EQ(WordAt(instance, 12), 1u);
  EXPECT_EQ(WordAt(instance, 16), uint32_t(kFirstLogger));
  EXPECT_EQ(WordAt(instance, 20), 1u);
  EXPECT_EQ(WordAt(instance, 24), uint32_t(kFirstLogger));
  EXPECT_EQ(WordAt(instance, 28), uint32_t(kLogger));
  float x = 0;
  std::memcpy(&x, instance.data() + 32, 4);
  EXPECT_EQ(x, 12.5f);
}

TEST_F(RunnerDebuggerTest, APausedGameAnswersItsRenderStateSurfacesAndImages) {
  g_hooks[kBeginStep] = OnBeginStepPaused;
  ASSERT_EQ(Run(WriteGameFile("rooms.win", Image(Rooms()))), 0);
  // The login's answer, then the state read and the image read.
  ASSERT_EQ(g_replies.size(), 3u);
  const Bytes& state = g_replies[1];
  EXPECT_EQ(WordAt(state, 8), 11u);
  EXPECT_EQ(WordAt(state, 12), 1u);  // paused
  // The snapshot ends with the render state, the texture list and the
  // empty pending error (u32 1 and a zero).
  ASSERT_GT(g_texture_count, 0);
  // Surfaces in the table's order: by id within its first 128 buckets.
  ASSERT_GT(g_application_surface, g_surface);
  const std::vector<int32_t> surfaces = {g_surface, g_application_surface};
  const size_t list_size = 12 + 4 * surfaces.size();
  const size_t render_size = 4 * 39;
  ASSERT_GT(state.size(), 16 + render_size + list_size + 5);
  const size_t list = state.size() - 5 - list_size;
  const size_t render = list - render_size;
  EXPECT_EQ(WordAt(state, state.size() - 5), 1u);
  EXPECT_EQ(WordAt(state, render), 38u);
  EXPECT_EQ(WordAt(state, render + 4 * RS_STENCILREF), 77u);
  EXPECT_EQ(WordAt(state, render + 4 * 36), 0x7F123456u);  // the colour with the alpha byte
  EXPECT_EQ(WordAt(state, render + 4 * 37), 127u);
  EXPECT_EQ(WordAt(state, render + 4 * 38), 1u);  // depth forced
  EXPECT_EQ(WordAt(state, list), uint32_t(g_texture_count));
  EXPECT_EQ(WordAt(state, list + 4), uint32_t(g_application_surface));
  EXPECT_EQ(WordAt(state, list + 8), uint32_t(surfaces.size()));
  std::vector<int32_t> listed;
  for (size_t i = 0; i < surfaces.size(); ++i) listed.push_back(int32_t(WordAt(state, list + 12 + 4 * i)));
  EXPECT_EQ(listed, surfaces);

  const Bytes& images = g_replies[2];
  EXPECT_EQ(WordAt(images, 4), images.size());
  EXPECT_EQ(WordAt(images, 8), 18u);
  EXPECT_EQ(WordAt(images, 12), 5u);
  const auto texture = uint32_t(g_surface_texture);
  const Bytes pixels = {0x20, 0x40, 0x80, 0xFF};
  size_t at = 16;
  // A surface request, then the same texture asked for itself.
  for (const uint32_t surface : {uint32_t(g_surface), uint32_t(-1)}) {
    EXPECT_EQ(WordAt(images, at), texture);
    EXPECT_EQ(WordAt(images, at + 4), surface);
    EXPECT_EQ(WordAt(images, at + 8), 4u);
    EXPECT_EQ(WordAt(images, at + 12), 2u);
    ASSERT_EQ(WordAt(images, at + 16), 32u);
    at += 20;
    for (int32_t i = 0; i < 8; ++i, at += 4) {
      EXPECT_EQ(Bytes(images.begin() + long(at), images.begin() + long(at + 4)), pixels) << i;
    }
  }
  // No texture 9999, no such surface; the surface again in full.
  EXPECT_EQ(WordAt(images, at), uint32_t(-1));
  EXPECT_EQ(WordAt(images, at + 4), uint32_t(-1));
  EXPECT_EQ(WordAt(images, at + 8), texture);
  EXPECT_EQ(images.size(), at + 8 + 20 + 32);
}
