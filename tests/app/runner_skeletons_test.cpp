// The whole runner on a writer-built game whose object's sprite is a
// skeletal sprite (a version-2 record with scrambled texts and one
// embedded texture). Without a skeletal runtime the loader refuses the
// skeleton with its notice and the game runs on; with the scripted one the
// frame's draw pass poses the instance's own skeleton, performs its
// Animation Update and Animation Event and draws its slots.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gpu/recording/gpu_recording_device.h"
#include "runner/data/link_record.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/foundation/ref_string.h"
#include "runner/foundation/rvalue.h"
#include "runner/instances/event_dispatch.h"
#include "runner/instances/event_types.h"
#include "runner/instances/instance.h"
#include "runner/render/vertex_batch.h"
#include "runner/rooms/frame_stages.h"
#include "runner/rooms/room_commands.h"
#include "runner/script/compiled_link.h"
#include "runner/sequences/skeleton_sprite.h"
#include "runner/sprites/sprite.h"
#include "runner/sprites/sprite_table.h"
#include "tests/render/render_test_support.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/skeleton_fake.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"

namespace {

// Window and room size, and where the single instance stands. The drawn vertices are checked as
// offsets from kX and kY.
constexpr int32_t kWidth = 96, kHeight = 64;
constexpr int32_t kX = 40, kY = 30;
// The begin step on which the game is ended. The runtime-free test expects exactly this many
// steps.
constexpr int32_t kLastStep = 80;

// Set by the device wrapper when the runner creates its GPU device. It is null before that, so
// OnBeginStep checks it.
GpuRecordingDevice* g_recording = nullptr;
std::vector<GpuDrawRecord> g_draws;  // the second frame's
int32_t g_steps = 0;
int32_t g_updates = 0;
std::vector<std::string> g_events;  // "name" of each Animation Event's map
bool g_sprite_kept_its_kind = false;
bool g_sprite_has_skeleton = false;

std::string MapText(int32_t map, const char* key) {
  DsLock lock;
  const CDS_Map* m = DsMap_Get(map);
  if (m == nullptr) return "<no map>";
  RValue k;
  RValue_InitString(&k, key);
  const CDS_MapPair* pair = m->Find(&k);
  RValue_Free(&k);
  return pair != nullptr && pair->value.str != nullptr ? pair->value.str->text : "<none>";
}

// Compiled code for the object's step event of subtype 1. The first step records whether sprite 0
// kept its skeletal kind and got a skeleton. Step 2 clears the recording and step 3 copies it, so
// g_draws holds the draws issued between those two steps, which is one frame.
RValue& OnBeginStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_steps;
  if (g_steps == 1) {
    const CSprite* sprite = Sprite_Get(0);
    g_sprite_kept_its_kind = sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON;
    g_sprite_has_skeleton = sprite != nullptr && sprite->skeleton != nullptr;
  }
  if (g_recording != nullptr && g_steps == 2) g_recording->ClearDraws();
  if (g_recording != nullptr && g_steps == 3) g_draws = g_recording->Draws();
  if (g_steps == kLastStep) Command_GameEnd();
  return result;
}

RValue& OnAnimationUpdate(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_updates;
  return result;
}

RValue& OnAnimationEvent(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  // The event's data is read as a ds_map from g_AsyncLoad. Each event is recorded as
  // "name/string".
  g_events.push_back(MapText(g_AsyncLoad, "name") + "/" + MapText(g_AsyncLoad, "string"));
  return result;
}

// The object's events in WriteGame refer to these rows by position: 0 for the begin step, 1 for
// Other 58 (Animation Update) and 2 for Other 59 (Animation Event).
const std::array<CompiledCodeRow, 3> kRows = {
    CompiledCodeRow{"vsl_Object_obj_bones_Step_1", OnBeginStep, nullptr},
    CompiledCodeRow{"vsl_Object_obj_bones_Other_58", OnAnimationUpdate, nullptr},
    CompiledCodeRow{"vsl_Object_obj_bones_Other_59", OnAnimationEvent, nullptr}};
// Lists ended by a null entry and holding nothing else, so the link record declares no variables
// and no functions.
VSLVariableRecord* g_no_variables[] = {nullptr};
VSLFunctionRecord* g_no_functions[] = {nullptr};

// Gives the runner the three code rows and the empty variable and function lists.
void Link(VSLLinkRecord* record) {
  record->code_count = int32_t(kRows.size());
  record->variables = g_no_variables;
  record->functions = g_no_functions;
  record->rows = kRows.data();
}

// A side×side 8-bit RGBA image with every byte 0xFF, which is opaque white. A side of 8 gives 256
// bytes of pixels.
std::vector<uint8_t> WhitePng(int32_t side) {
  test_support::PngImage layout{side, side, test_support::kPngRgba, 8, {}, {}, {}};
  layout.rows.assign(size_t(side) * side * 4, 0xFF);
  return test_support::MakePng(layout);
}

class RunnerSkeletonsTest : public test_support::WholeRunnerTest {
 protected:
  // Resets the globals, then wraps the headless GPU device in a recording device. The wrapper
  // keeps a pointer to it in g_recording so the step code can clear and read its draws.
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_steps = 0;
    g_updates = 0;
    g_events.clear();
    g_draws.clear();
    g_recording = nullptr;
    g_sprite_kept_its_kind = g_sprite_has_skeleton = false;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(Link);
    render_test::Wrapper() = [](IGpuDevice* inner) {
      g_recording = new GpuRecordingDevice(inner);
      return static_cast<IGpuDevice*>(g_recording);
    };
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
  }
  void TearDown() override {
    // The fake runtime is a local in one test, so it is unset here before it goes out of scope.
    Skeleton_SetRuntime(nullptr);
    GR_D3D_SetDeviceFactory(nullptr);
    render_test::Wrapper() = nullptr;
    g_recording = nullptr;
    WholeRunnerTest::TearDown();
  }

  // Builds one skeletal sprite (JSON, atlas text and one 8×8 white texture), one object with three
  // events, and one room holding a single instance at (kX, kY). last_instance_id matches that
  // instance's id.
  std::string WriteGame() {
    datafile::DataFileWriter w;
    datafile::Header header;
    header.window_width = kWidth;
    header.window_height = kHeight;
    header.last_instance_id = 100001;
    header.room_order = {0};
    w.Gen8(header);
    w.Strg();
    datafile::SpriteRecord sprite;
    sprite.name = "spr_bones";
    sprite.width = sprite.height = 16;
    sprite.layout_version = 1;
    sprite.kind = SPRITE_KIND_SKELETON;
    datafile::SkeletonBodyRecord body;
    body.json = "{\"skeleton\":{\"hash\":\"fake\"}}";
    body.atlas = "page0.png\nsize: 8,8\n";
    body.textures = {{8, 8, WhitePng(8)}};
    sprite.skeleton = body;
    datafile::WriteSprt(w, {sprite});
    datafile::Object object;
    object.name = "obj_bones";
    object.sprite = 0;
    // Each entry pairs an event subtype with the index of its row in kRows.
    object.events[EVENT_STEP].push_back({1, 0});
    object.events[EVENT_OTHER].push_back({58, 1});
    object.events[EVENT_OTHER].push_back({59, 2});
    w.Objt({object});
    datafile::RoomRecord room;
    room.name = "rm_bones";
    room.width = kWidth;
    room.height = kHeight;
    room.speed = 30;
    room.version = 2;
    datafile::RoomInstanceEntry instance;
    instance.x = kX;
    instance.y = kY;
    instance.id = 100001;
    room.instances = {instance};
    // A version-2 room places instances through its layers, so the instance id is also listed in
    // the layer's instance_ids.
    room.layers.resize(1);
    room.layers[0].name = "Instances";
    room.layers[0].id = 1;
    room.layers[0].instance_ids = {instance.id};
    w.Room({room});
    return WriteGameFile("skeletons.win", w.Finish());
  }

  // Returns the whole -debugoutput file as text.
  std::string DebugLog() const {
    std::ifstream in(debug);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string debug = (folder.path() / "debug.log").string();
};

// No runtime is set. The sprite keeps its skeletal kind but has no skeleton, no Animation Update
// runs, and the loader's notice is in the log. The game still runs to kLastStep.
TEST_F(RunnerSkeletonsTest, WithoutARuntimeTheSkeletonIsRefusedAndTheGameRunsOn) {
  ASSERT_EQ(Run({"hexbees", "-game", WriteGame(), "-output", out, "-debugoutput", debug}), 0);
  EXPECT_EQ(kLastStep, g_steps);
  EXPECT_TRUE(g_sprite_kept_its_kind);
  EXPECT_FALSE(g_sprite_has_skeleton);
  EXPECT_EQ(0, g_updates);
  const std::string log = DebugLog();
  EXPECT_NE(std::string::npos,
            log.find("Spine Error Detected: spr_bones - no skeletal animation runtime on this "
                     "platform\n"))
      << log;
  // Two consecutive lines of 77 '!' characters have to appear in the debug log.
  EXPECT_NE(std::string::npos, log.find(std::string(77, '!') + "\n" + std::string(77, '!')));
}

TEST_F(RunnerSkeletonsTest, WithARuntimeTheInstancePosesAndDrawsItsOwnSkeleton) {
  // The fake has to be installed before Run, so the loader parses the skeleton through it.
  FakeSkeletonRuntime fake(FakeSkeleton_StandardTable());
  Skeleton_SetRuntime(&fake);
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_TRUE(g_sprite_has_skeleton);
  // The one skeleton body is parsed exactly once, with its JSON passed through unchanged.
  ASSERT_EQ(1u, fake.json_texts.size());
  EXPECT_EQ("{\"skeleton\":{\"hash\":\"fake\"}}", fake.json_texts[0]);
  // An update per drawn frame; the walk's keys ("late" at 0.2 s in the
  // second timeline, "step" at 0.5 and 1.0 s) each once: the sprite's 30
  // frames a second over the game's 60 move image_index half a frame a
  // step, so the last step poses 1.3 s.
  EXPECT_GE(g_updates, kLastStep - 2);
  EXPECT_EQ((std::vector<std::string>{"late/late text", "step/left", "step/step text"}), g_events);
  // The body's quad on the page texture: the body bone at (5, 6) from the
  // instance, white, opaque.
  std::vector<Vertex24> quad;
  // Gathers every vertex from 24-byte-stride draws whose colour is opaque white. The first six
  // form the body's quad as two triangles, and quad[0] and quad[2] are opposite corners: (40 + 5,
  // 30 + 6) = (45, 36) and (40 + 15, 30 + 26) = (55, 56).
  for (const GpuDrawRecord& draw : g_draws) {
    if (draw.stride != int32_t(sizeof(Vertex24))) continue;
    // The raw bytes are copied into typed vertices with memcpy rather than read through a cast.
    std::vector<Vertex24> vertices(draw.vertices.size() / sizeof(Vertex24));
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(Vertex24));
    for (const Vertex24& v : vertices) {
      if (v.colour == 0xFFFFFFFFu) quad.push_back(v);
    }
  }
  ASSERT_GE(quad.size(), 6u) << g_draws.size() << " draws";
  EXPECT_FLOAT_EQ(float(kX + 5), quad[0].x);
  EXPECT_FLOAT_EQ(float(kY + 6), quad[0].y);
  EXPECT_FLOAT_EQ(float(kX + 15), quad[2].x);
  EXPECT_FLOAT_EQ(float(kY + 26), quad[2].y);
}

}  // namespace
