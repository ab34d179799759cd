// The whole runner drawing writer-built sequence elements on its layers:
// a graphic track's sprite where the element's placement and the track's
// position put it, in the element's colour (in the recorded draws, with the
// world matrix of each, and in the frame's pixels); a nested sequence's
// sprite; an instance track's instance through its Draw event in room
// space; and a clip mask's three passes with their stencil states, the
// states as before once it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/recording/gpu_recording_device.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/render/display.h"
#include "runner/render/transforms.h"
#include "runner/render/vertex_batch.h"
#include "runner/views/screen/draw_sequence.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/render/render_test_support.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sequence_chunk.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace {

using namespace test_support;

constexpr int32_t kWidth = 96, kHeight = 64;
constexpr uint32_t kRoomColour = 0x000000;
// Element colours (0xBBGGRR), one per element, to tell their draws apart.
constexpr uint32_t kMainColour = 0x2040F0, kNestColour = 0x30C040, kClipColour = 0xC08010,
                   kAfterColour = 0x808080, kFarClipColour = 0x10A0E0,
                   kNestedClipColour = 0xE020A0;

// Each draw with the world matrix it was drawn under.
struct Tapped {
  GpuDrawRecord draw;
  Matrix world;
};

class WorldTap final : public GpuForwardingDevice {
 public:
  WorldTap(GpuRecordingDevice* recording, std::vector<Matrix>* worlds)
      : GpuForwardingDevice(recording), worlds_(worlds) {}
  int32_t Draw(int32_t vertexCount, int32_t startVertex) override {
    worlds_->push_back(g_Transforms[MATRIX_WORLD]);
    return GpuForwardingDevice::Draw(vertexCount, startVertex);
  }

 private:
  std::vector<Matrix>* worlds_;
};

GpuRecordingDevice* g_recording = nullptr;
std::vector<Matrix> g_worlds;
std::vector<Tapped> g_draws;  // the second frame's
std::vector<uint32_t> g_screen;
int32_t g_steps = 0;
int32_t g_actor_draws = 0;         // in the second frame
std::vector<Matrix> g_actor_worlds;

RValue& OnBeginStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_steps;
  if (g_recording == nullptr) return result;
  if (g_steps == 2) {
    g_recording->ClearDraws();
    g_worlds.clear();
    g_actor_draws = 0;
    g_actor_worlds.clear();
  }
  if (g_steps == 3) {
    const std::vector<GpuDrawRecord>& draws = g_recording->Draws();
    for (size_t i = 0; i < draws.size() && i < g_worlds.size(); ++i) {
      g_draws.push_back({draws[i], g_worlds[i]});
    }
    g_screen = ReadScreen(kWidth, kHeight);
    Command_GameEnd();
  }
  return result;
}

RValue& OnActorDraw(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_actor_draws;
  g_actor_worlds.push_back(g_Transforms[MATRIX_WORLD]);
  return result;
}

// The nine states a clip mask changes, before and after the layers of
// the second frame.
SequenceStencilStates g_states_before{}, g_states_after{};
int32_t g_states_seen = 0;

RValue& OnDrawBegin(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  if (g_steps == 2) {
    Sequence_SaveStencilStates(&g_states_before);
    ++g_states_seen;
  }
  return result;
}

RValue& OnDrawEnd(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  if (g_steps == 2) {
    Sequence_SaveStencilStates(&g_states_after);
    ++g_states_seen;
  }
  return result;
}

const std::array<CompiledCodeRow, 4> kRows = {
    CompiledCodeRow{"vsl_Object_obj_watch_Step_1", OnBeginStep, nullptr},
    CompiledCodeRow{"vsl_Object_obj_actor_Draw_0", OnActorDraw, nullptr},
    CompiledCodeRow{"vsl_Object_obj_watch_Draw_72", OnDrawBegin, nullptr},
    CompiledCodeRow{"vsl_Object_obj_watch_Draw_73", OnDrawEnd, nullptr}};

datafile::ChannelItem FloatWord(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return datafile::ChannelItem(bits);
}

datafile::KeyframeRecord Whole(int32_t value) {
  datafile::KeyframeRecord k;
  k.length = 60;
  k.channels = {{0, {datafile::Word(value)}}};
  return k;
}

datafile::TrackRecord Track(const char* type, std::vector<datafile::KeyframeRecord> keys = {},
                            std::vector<datafile::TrackRecord> subs = {}) {
  datafile::TrackRecord t;
  t.type_name = type;
  t.name = type;
  t.keyframes = std::move(keys);
  t.sub_tracks = std::move(subs);
  return t;
}

// A constant position parameter track.
datafile::TrackRecord Position(float x, float y) {
  datafile::TrackRecord t = Track("GMRealTrack");
  t.name = "position";
  t.sub_type = 14;
  datafile::KeyframeRecord k;
  k.channels = {{0, {FloatWord(x), datafile::Word(0), datafile::Word(-1)}},
                {1, {FloatWord(y), datafile::Word(0), datafile::Word(-1)}}};
  t.keyframes = {k};
  return t;
}

datafile::TrackRecord Graphic(float x, float y) {
  return Track("GMGraphicTrack", {Whole(0)}, {Position(x, y)});
}

// A constant parameter track of one channel.
datafile::TrackRecord Parameter(int32_t kind, float value) {
  datafile::TrackRecord t = Track("GMRealTrack");
  t.name = "parameter";
  t.sub_type = kind;
  datafile::KeyframeRecord k;
  k.channels = {{0, {FloatWord(value), datafile::Word(0), datafile::Word(-1)}}};
  t.keyframes = {k};
  return t;
}

// A square frame in one colour (bytes red, green, blue), 4 pixels a side by default.
datafile::PackerImage Frame(uint8_t red, uint8_t green, uint8_t blue, int32_t side = 4) {
  datafile::PackerImage image{side, side, {}};
  for (int32_t i = 0; i < side * side; ++i) {
    image.rgba.insert(image.rgba.end(), {red, green, blue, 0xFF});
  }
  return image;
}

datafile::SequenceRecord Sequence(const char* name, std::vector<datafile::TrackRecord> tracks) {
  datafile::SequenceRecord s;
  s.name = name;
  s.length = 60;
  s.playback_speed = 60;
  s.tracks = std::move(tracks);
  return s;
}

// Sprite vertices (their colour without alpha) through their draw's world
// matrix: the box they cover.
struct Box {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  int32_t vertices = 0;
  float CentreX() const { return (left + right) / 2; }
  float CentreY() const { return (top + bottom) / 2; }
};

Box DrawnBox(const Tapped& t, uint32_t colour) {
  Box box;
  if (t.draw.stride != int32_t(sizeof(Vertex24))) return box;
  std::vector<Vertex24> v(t.draw.vertices.size() / sizeof(Vertex24));
  std::memcpy(v.data(), t.draw.vertices.data(), v.size() * sizeof(Vertex24));
  const float* m = t.world.m;
  for (const Vertex24& p : v) {
    if ((p.colour & 0xFFFFFFu) != colour) continue;
    const float x = p.x * m[0] + p.y * m[4] + m[12];
    const float y = p.x * m[1] + p.y * m[5] + m[13];
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, x);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y);
    ++box.vertices;
  }
  return box;
}

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t difference = int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF);
    if (difference < -2 || difference > 2) return false;
  }
  return true;
}

// The draws holding vertices of that colour, in order.
std::vector<const Tapped*> DrawsOf(uint32_t colour) {
  std::vector<const Tapped*> out;
  for (const Tapped& t : g_draws) {
    if (DrawnBox(t, colour).vertices > 0) out.push_back(&t);
  }
  return out;
}

class RunnerSequenceDrawTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_steps = 0;
    g_draws.clear();
    g_worlds.clear();
    g_screen.clear();
    g_actor_draws = 0;
    g_actor_worlds.clear();
    g_states_before = {};
    g_states_after = {};
    g_states_seen = 0;
    g_recording = nullptr;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
    render_test::Wrapper() = [](IGpuDevice* inner) {
      g_recording = new GpuRecordingDevice(inner);
      return static_cast<IGpuDevice*>(new WorldTap(g_recording, &g_worlds));
    };
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
  }
  void TearDown() override {
    GR_D3D_SetDeviceFactory(nullptr);
    render_test::Wrapper() = nullptr;
    g_recording = nullptr;
    WholeRunnerTest::TearDown();
  }

  // Layers, deepest first: the main element, the nested one, the instance
  // track's, the clip mask's, then a plain sprite element.
  std::string WriteGame() {
    using namespace datafile;
    PackerImage white{4, 4, std::vector<uint8_t>(4 * 4 * 4, 0xFF)};
    DataFileWriter w;
    w.Gen8(SmallHeader(kWidth, kHeight));
    // Key blocks must start on whole words: the sequences go first.
    SequenceRecord main = Sequence("seq_main", {Graphic(10, 0)});
    main.x_origin = 8;
    main.y_origin = 4;
    SequenceRecord inner = Sequence("seq_inner", {Graphic(5, 5)});
    SequenceRecord outer = Sequence("seq_outer", {Track("GMSequenceTrack", {Whole(1)})});
    SequenceRecord actor = Sequence("seq_actor", {Track("GMInstanceTrack", {Whole(1)})});
    SequenceRecord clip = Sequence(
        "seq_clip", {Track("GMClipMaskTrack", {},
                           {Track("GMClipMask_Mask", {}, {Graphic(4, 4)}),
                            Track("GMClipMask_Subject", {}, {Graphic(6, 6)})})});
    // A mask far from its subject, which reaches over the first clip
    // mask's place; and a clip mask nested in another's subject, followed
    // there by a sprite (sub-tracks are read last first).
    SequenceRecord far_clip = Sequence(
        "seq_far_clip", {Track("GMClipMaskTrack", {},
                               {Track("GMClipMask_Mask", {}, {Graphic(4, 4)}),
                                Track("GMClipMask_Subject", {}, {Graphic(55, 5)})})});
    TrackRecord inner_clip =
        Track("GMClipMaskTrack", {},
              {Track("GMClipMask_Mask", {}, {Graphic(4, 4)}),
               Track("GMClipMask_Subject", {}, {Graphic(6, 6)})});
    SequenceRecord nested_clip = Sequence(
        "seq_nested_clip",
        {Track("GMClipMaskTrack", {},
               {Track("GMClipMask_Mask", {}, {Graphic(4, 4)}),
                Track("GMClipMask_Subject", {}, {Graphic(8, 8), inner_clip})})});
    WriteSeqn(w, {main, inner, outer, actor, clip, far_clip, nested_clip});
    const std::vector<Label> entries = WritePage(w, {white});
    SpriteRecord sprite;
    sprite.name = "spr_dot";
    sprite.width = sprite.height = 4;
    sprite.box_right = sprite.box_bottom = 3;
    sprite.x_origin = sprite.y_origin = 2;
    sprite.frames = {entries[0]};
    WriteSprt(w, {sprite});

    Object watch =
        ObjectOf("obj_watch", {{EVENT_STEP, 1, 0}, {EVENT_DRAW, 72, 2}, {EVENT_DRAW, 73, 3}});
    Object actor_object = ObjectOf("obj_actor", {{EVENT_DRAW, 0, 1}});
    w.Objt({watch, actor_object});

    RoomRecord room = SmallRoom("rm_draw", kWidth, kHeight, {Placed(100001)});
    room.colour = kRoomColour;
    auto element = [](int32_t sequence, int32_t x, int32_t y, uint32_t colour) {
      RoomLayerSequence e = SequenceElement(sequence, x, y);
      e.colour = 0xFF000000u | colour;
      return e;
    };
    const int32_t depths[8] = {0, 500, 400, 300, 200, 100, 150, 120};
    for (int32_t i = 1; i < 8; ++i) {
      room.layers.push_back(AssetLayer("Layer" + std::to_string(i), i + 1, depths[i]));
    }
    // Scaled by 2 on x and turned by 90 about (40, 30).
    RoomLayerSequence placed = element(0, 40, 30, kMainColour);
    placed.xscale = 2;
    placed.angle = 90;
    room.layers[1].sequences = {placed};
    room.layers[2].sequences = {element(2, 20, 10, kNestColour)};
    room.layers[3].sequences = {element(3, 0, 0, 0xFFFFFF)};
    room.layers[4].sequences = {element(4, 60, 40, kClipColour)};
    RoomLayerSprite after;
    after.sprite = 0;
    after.x = 80;
    after.y = 8;
    after.colour = 0xFF000000u | kAfterColour;
    room.layers[5].sprites = {after};
    room.layers[6].sequences = {element(5, 10, 40, kFarClipColour)};
    room.layers[7].sequences = {element(6, 10, 10, kNestedClipColour)};
    w.Room({room});
    return WriteGameFile("sequence_draw.win", w.Finish());
  }

  // Frame choice and nine-slice: a graphic track whose image-index
  // parameter is 9 on a 4-frame sprite; one at local time 1 on a 6-frame
  // sprite that plays backwards at one frame a frame; a nine-slice sprite
  // (8 x 8, borders of 2) under a track scale of 2.
  std::string WriteFramesGame() {
    using namespace datafile;
    std::vector<PackerImage> images;
    for (int32_t k = 0; k < 4; ++k) images.push_back(Frame(uint8_t(20 + 50 * k), 0, 0));
    for (int32_t k = 0; k < 6; ++k) images.push_back(Frame(0, uint8_t(20 + 40 * k), 0));
    images.push_back(Frame(0xFF, 0xFF, 0xFF, 8));
    DataFileWriter w;
    w.Gen8(SmallHeader(kWidth, kHeight));
    // Key blocks must start on whole words: the sequences go first.
    TrackRecord index = Graphic(10, 10);
    index.sub_tracks.push_back(Parameter(18, 9));
    TrackRecord backwards = Track("GMGraphicTrack", {Whole(1)}, {Position(30, 10)});
    backwards.keyframes[0].frame = 1;
    backwards.keyframes[0].length = 59;
    TrackRecord panel = Track("GMGraphicTrack", {Whole(2)}, {Position(50, 10)});
    TrackRecord scale = Position(2, 2);
    scale.name = "scale";
    scale.sub_type = 15;
    panel.sub_tracks.push_back(scale);
    WriteSeqn(w, {Sequence("seq_index", {index}), Sequence("seq_backwards", {backwards}),
                  Sequence("seq_panel", {panel})});
    const std::vector<Label> entries = WritePage(w, images);
    auto sprite = [&](const char* name, int32_t first, int32_t count, int32_t side) {
      SpriteRecord s;
      s.name = name;
      s.width = s.height = side;
      s.box_right = s.box_bottom = side - 1;
      s.x_origin = s.y_origin = side / 2;
      s.layout_version = 3;
      s.speed_kind = 1;
      s.frames.assign(entries.begin() + first, entries.begin() + first + count);
      return s;
    };
    SpriteRecord six = sprite("spr_six", 4, 6, 4);
    six.speed = -1;
    SpriteRecord nine = sprite("spr_panel", 10, 1, 8);
    nine.x_origin = nine.y_origin = 0;
    nine.nine_slice = NineSliceRecord{2, 2, 2, 2, true, {}};
    WriteSprt(w, {sprite("spr_four", 0, 4, 4), six, nine});

    w.Objt({ObjectOf("obj_watch", {{EVENT_STEP, 1, 0}})});
    RoomRecord room = SmallRoom("rm_frames", kWidth, kHeight, {Placed(100001)});
    room.colour = kRoomColour;
    room.layers.push_back(AssetLayer("Sequences", 2, 100));
    for (int32_t s = 0; s < 3; ++s) {
      RoomLayerSequence e = SequenceElement(s);
      e.colour = s == 2 ? 0xFF000000u | kNestColour : 0xFFFFFFFFu;
      room.layers[1].sequences.push_back(e);
    }
    w.Room({room});
    return WriteGameFile("sequence_frames.win", w.Finish());
  }

  uint32_t At(int32_t x, int32_t y) const { return g_screen[size_t(y) * kWidth + size_t(x)]; }
};

TEST_F(RunnerSequenceDrawTest, SequenceElementsDrawTheirTracksOnTheirLayers) {
  ASSERT_EQ(Run(WriteGame()), 0);
  ASSERT_FALSE(g_draws.empty());

  // The sprite's origin sits at the track's (10, 0), 2 right and 4 up of
  // the sequence origin; scaled by 2 on x, then turned by 90, that is 4 left
  // and 4 up of the element at (40, 30). The 4 x 4 sprite covers 4 across
  // and 8 down.
  const std::vector<const Tapped*> main = DrawsOf(kMainColour);
  ASSERT_EQ(main.size(), 1u);
  const Box b = DrawnBox(*main[0], kMainColour);
  EXPECT_NEAR(b.CentreX(), 36.0f, 1e-3f);
  EXPECT_NEAR(b.CentreY(), 26.0f, 1e-3f);
  EXPECT_NEAR(b.right - b.left, 4.0f, 1e-3f);
  EXPECT_NEAR(b.bottom - b.top, 8.0f, 1e-3f);

  // The nested sequence's sprite at its track's (5, 5) from the element.
  const std::vector<const Tapped*> nest = DrawsOf(kNestColour);
  ASSERT_EQ(nest.size(), 1u);
  const Box n = DrawnBox(*nest[0], kNestColour);
  EXPECT_NEAR(n.CentreX(), 25.0f, 1e-3f);
  EXPECT_NEAR(n.CentreY(), 15.0f, 1e-3f);

  // The instance track's instance, drawn once a frame by the sequence
  // (the layer walks leave it), in room space.
  EXPECT_EQ(g_actor_draws, 1);
  ASSERT_EQ(g_actor_worlds.size(), 1u);
  Matrix identity;
  Matrix_SetIdentity(&identity);
  EXPECT_EQ(std::memcmp(g_actor_worlds[0].m, identity.m, sizeof(identity.m)), 0);

  // The clip mask: the mask writes reference 1 into the stencil without
  // colour, the subject draws where it is set and counts up, the mask
  // clears it again (depth written by the subject only, as before); the
  // sprite drawn after it finds the states as before.
  const std::vector<const Tapped*> clip = DrawsOf(kClipColour);
  ASSERT_EQ(clip.size(), 3u);
  const std::vector<const Tapped*> after = DrawsOf(kAfterColour);
  ASSERT_EQ(after.size(), 1u);
  const bool depth_write = after[0]->draw.depthStencil.depthWrite;
  const struct {
    float centre;
    GpuComparison func;
    GpuStencilOp pass;
    uint8_t write_mask;
  } passes[3] = {{60 + 4, GPU_COMPARE_GREATER, GPU_STENCIL_REPLACE, 0},
                 {60 + 6, GPU_COMPARE_LESS_EQUAL, GPU_STENCIL_INCR, 0xF},
                 {60 + 4, GPU_COMPARE_LESS_EQUAL, GPU_STENCIL_ZERO, 0}};
  for (int32_t i = 0; i < 3; ++i) {
    const GpuDrawRecord& d = clip[size_t(i)]->draw;
    EXPECT_NEAR(DrawnBox(*clip[size_t(i)], kClipColour).CentreX(), passes[i].centre, 1e-3f) << i;
    EXPECT_TRUE(d.depthStencil.stencilEnable) << i;
    EXPECT_EQ(d.stencilRef, 1u) << i;
    EXPECT_EQ(d.depthStencil.front.func, passes[i].func) << i;
    EXPECT_EQ(d.depthStencil.front.pass, passes[i].pass) << i;
    EXPECT_EQ(d.blend.writeMask, passes[i].write_mask) << i;
    EXPECT_EQ(d.depthStencil.depthWrite, i == 1 && depth_write) << i;
  }
  EXPECT_FALSE(after[0]->draw.depthStencil.stencilEnable);
  EXPECT_EQ(after[0]->draw.blend.writeMask, 0xF);
  EXPECT_EQ(g_states_seen, 2);
  for (int32_t i = 0; i < SEQUENCE_STENCIL_STATE_COUNT; ++i) {
    EXPECT_EQ(g_states_after.values[i], g_states_before.values[i]) << i;
  }

  // A mask nested in another's subject: when it ends, the sprite after it
  // in the outer subject draws with the outer subject's states (reference
  // 1, counted up, colour written), and the outer mask then clears.
  const std::vector<const Tapped*> nested = DrawsOf(kNestedClipColour);
  ASSERT_EQ(nested.size(), 6u);
  const struct {
    float centre;
    uint32_t ref;
    GpuComparison func;
    GpuStencilOp pass;
    uint8_t write_mask;
  } nested_passes[6] = {{14, 1, GPU_COMPARE_GREATER, GPU_STENCIL_REPLACE, 0},
                        {14, 2, GPU_COMPARE_GREATER, GPU_STENCIL_REPLACE, 0},
                        {16, 2, GPU_COMPARE_EQUAL, GPU_STENCIL_INCR, 0},
                        {14, 2, GPU_COMPARE_LESS_EQUAL, GPU_STENCIL_ZERO, 0},
                        {18, 1, GPU_COMPARE_LESS_EQUAL, GPU_STENCIL_INCR, 0xF},
                        {14, 1, GPU_COMPARE_LESS_EQUAL, GPU_STENCIL_ZERO, 0}};
  for (int32_t i = 0; i < 6; ++i) {
    const GpuDrawRecord& d = nested[size_t(i)]->draw;
    EXPECT_NEAR(DrawnBox(*nested[size_t(i)], kNestedClipColour).CentreX(),
                nested_passes[i].centre, 1e-3f)
        << i;
    EXPECT_TRUE(d.depthStencil.stencilEnable) << i;
    EXPECT_EQ(d.stencilRef, nested_passes[i].ref) << i;
    EXPECT_EQ(d.depthStencil.front.func, nested_passes[i].func) << i;
    EXPECT_EQ(d.depthStencil.front.pass, nested_passes[i].pass) << i;
    EXPECT_EQ(d.blend.writeMask, nested_passes[i].write_mask) << i;
  }

  // The first clip mask's subject counted its pixels inside the mask up to
  // 2; its clearing pass zeroes them, so the far mask's subject, reaching
  // over that place, is cut away there and the first subject still shows.
  ASSERT_EQ(g_screen.size(), size_t(kWidth) * kHeight);
  EXPECT_TRUE(Near(At(65, 45), 0xFF000000u | kClipColour)) << std::hex << At(65, 45);
  ASSERT_EQ(DrawsOf(kFarClipColour).size(), 3u);

  // On screen: the main sprite in its colour inside its box, the room
  // around it.
  ASSERT_EQ(g_screen.size(), size_t(kWidth) * kHeight);
  const uint32_t main_pixel = 0xFF000000u | kMainColour;
  EXPECT_EQ(At(36, 26), main_pixel) << std::hex << At(36, 26);
  EXPECT_EQ(At(35, 23), main_pixel) << std::hex << At(35, 23);
  EXPECT_NE(At(33, 26), main_pixel) << std::hex << At(33, 26);
  EXPECT_NE(At(36, 31), main_pixel) << std::hex << At(36, 31);
}

TEST_F(RunnerSequenceDrawTest, GraphicTracksChooseTheirFrameAndKeepNineSliceBorders) {
  ASSERT_EQ(Run(WriteFramesGame()), 0);
  ASSERT_EQ(g_screen.size(), size_t(kWidth) * kHeight);
  // Index 9 of 4 frames: the last (frame 3's red is 170), not a wrapped 1.
  EXPECT_TRUE(Near(At(10, 10), 0xFF0000AAu)) << std::hex << At(10, 10);
  // Local time 1 at speed -1: frame 5 (green 220).
  EXPECT_TRUE(Near(At(30, 10), 0xFF00DC00u)) << std::hex << At(30, 10);

  // The panel is 16 wide, its borders still 2: the columns' edges lie at
  // 0, 2, 14 and 16 from its left.
  std::vector<float> xs;
  for (const Tapped& t : g_draws) {
    if (t.draw.stride != int32_t(sizeof(Vertex24))) continue;
    std::vector<Vertex24> v(t.draw.vertices.size() / sizeof(Vertex24));
    std::memcpy(v.data(), t.draw.vertices.data(), v.size() * sizeof(Vertex24));
    for (const Vertex24& p : v) {
      if ((p.colour & 0xFFFFFFu) != kNestColour) continue;
      const float x = p.x * t.world.m[0] + p.y * t.world.m[4] + t.world.m[12];
      if (std::find(xs.begin(), xs.end(), x) == xs.end()) xs.push_back(x);
    }
  }
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<float>{50, 52, 64, 66}));
}

}  // namespace
