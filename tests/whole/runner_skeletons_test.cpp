// The whole runner on a writer-built game whose object's sprite is a
// skeletal sprite (a version-2 record with scrambled texts and one
// embedded texture). Without a skeletal runtime the loader refuses the
// skeleton with its notice and the game runs on; with the scripted one the
// frame's draw pass poses the instance's own skeleton, performs its
// Animation Update and Animation Event and draws its slots, and the
// collision queries, image counting and the slot query ask the posed
// skeleton.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpu/recording/gpu_recording_device.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/graphics/sprites/sprite_skeleton.h"
#include "runner/graphics/sprites/sprite_table.h"
#include "runner/render/vertex_batch.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "runner/world/instances/event_dispatch.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/render/render_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/skeleton_fake.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"

namespace {

// Room and game size in pixels, and the first instance's position; the room's coordinates are the
// instance's x and y, so the skeleton's vertices and collision shapes below come out as these plus
// an offset.
constexpr int32_t kWidth = 96, kHeight = 64;
constexpr int32_t kX = 40, kY = 30;
// The Begin Step count at which the first instance ends the game, so each run lasts this many
// steps of that instance.
constexpr int32_t kLastStep = 80;
// Id of the first placed instance; the optional second one takes kFirstId + 1, and only this first
// id drives the step counting and the probe.
constexpr int32_t kFirstId = 100001;

// Set when the runner builds its device through the wrapper installed in SetUp; left null when no
// device is built, and each use below checks for that.
GpuRecordingDevice* g_recording = nullptr;
// Cleared at the second Begin Step and copied at the third, so it holds only what was drawn
// between them.
std::vector<GpuDrawRecord> g_draws;  // the second frame's
int32_t g_steps = 0;
int32_t g_updates = 0;
std::vector<std::string> g_events;  // "name" of each Animation Event's map
bool g_sprite_kept_its_kind = false;
// Read at the first Begin Step, after loading, to tell a refused skeleton (kind kept, no skeleton)
// from a loaded one.
bool g_sprite_has_skeleton = false;
// Run by the first instance's Begin Step of the fourth frame, once its
// skeleton has been posed and drawn.
std::function<void(CInstance*)> g_probe;

std::string MapText(int32_t map, const char* key) {
  DsLock lock;
  const CDS_Map* m = DsMap_Get(map);
  if (m == nullptr) return "<no map>";
  RValue k;
  // The key is a temporary RValue and is freed right after the lookup, whatever Find returned.
  RValue_InitString(&k, key);
  const CDS_MapPair* pair = m->Find(&k);
  RValue_Free(&k);
  return pair != nullptr && pair->value.str != nullptr ? pair->value.str->text : "<none>";
}

// Counts only the first instance's Begin Steps (a null self counts too), so with two instances
// placed the counts 2, 3, 4 and kLastStep still mean one frame each.
RValue& OnBeginStep(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  if (self != nullptr && self->id != kFirstId) return result;
  ++g_steps;
  // The probe runs before this step's other checks, on the fourth step, when draws have already
  // been captured at step 3.
  if (g_steps == 4 && g_probe) g_probe(self);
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

// Counts every instance's Animation Update; the tests that read it place one instance.
RValue& OnAnimationUpdate(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_updates;
  return result;
}

// Records "name/string" from the map that g_AsyncLoad names while the event runs, e.g.
// "step/left".
RValue& OnAnimationEvent(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  g_events.push_back(MapText(g_AsyncLoad, "name") + "/" + MapText(g_AsyncLoad, "string"));
  return result;
}

// The object's events below refer to these rows by position (0 Begin Step, 1 Animation Update, 2
// Animation Event), so their order must match.
const std::array<CompiledCodeRow, 3> kRows = {
    CompiledCodeRow{"vsl_Object_obj_bones_Step_1", OnBeginStep, nullptr},
    CompiledCodeRow{"vsl_Object_obj_bones_Other_58", OnAnimationUpdate, nullptr},
    CompiledCodeRow{"vsl_Object_obj_bones_Other_59", OnAnimationEvent, nullptr}};
class RunnerSkeletonsTest : public test_support::WholeRunnerTest {
 protected:
  // The globals persist across tests, so each is reset before the runner starts.
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_steps = 0;
    g_updates = 0;
    g_events.clear();
    g_draws.clear();
    g_recording = nullptr;
    g_sprite_kept_its_kind = g_sprite_has_skeleton = false;
    g_probe = nullptr;
    // Registers a Begin Step stage that performs Step subtype 1 for all instances, which is what
    // calls OnBeginStep.
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(test_support::LinkRows<kRows>);
    // Every device the runner builds is wrapped in a recording device so draws can be read back.
    render_test::Wrapper() = [](IGpuDevice* inner) {
      g_recording = new GpuRecordingDevice(inner);
      return static_cast<IGpuDevice*>(g_recording);
    };
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
  }
  // The fake runtime lives on each test's stack, so the runtime pointer and the probe, which
  // captures locals, are cleared before they would dangle.
  void TearDown() override {
    g_probe = nullptr;
    Skeleton_SetRuntime(nullptr);
    GR_D3D_SetDeviceFactory(nullptr);
    render_test::Wrapper() = nullptr;
    g_recording = nullptr;
    WholeRunnerTest::TearDown();
  }

  // The defaults give the standard game: one instance, a version-2 skeleton body, collision kind
  // 0.
  struct GameOptions {
    std::string sprite_name = "spr_bones";
    uint32_t body_version = 2;
    int32_t collision = 0;
    // A second instance at this place, when set.
    bool second = false;
    int32_t second_x = 0, second_y = 0;
  };

  std::string WriteGame() { return WriteGame(GameOptions{}); }
  // Builds the data file: header, strings, one 16x16 sprite of skeleton kind carrying a body with
  // its JSON, atlas text and one 8x8 white texture, an object using that sprite with three events,
  // and a room holding one or two instances.
  std::string WriteGame(const GameOptions& options) {
    datafile::DataFileWriter w;
    // The third argument is the highest instance id placed.
    w.Gen8(test_support::SmallHeader(kWidth, kHeight, options.second ? kFirstId + 1 : kFirstId));
    w.Strg();
    datafile::SpriteRecord sprite;
    sprite.name = options.sprite_name;
    sprite.width = sprite.height = 16;
    sprite.layout_version = 1;
    sprite.kind = SPRITE_KIND_SKELETON;
    sprite.collision = options.collision;
    datafile::SkeletonBodyRecord body;
    body.version = options.body_version;
    body.json = "{\"skeleton\":{\"hash\":\"fake\"}}";
    body.atlas = "page0.png\nsize: 8,8\n";
    body.textures = {{8, 8, test_support::WhitePng(8)}};
    sprite.skeleton = body;
    datafile::WriteSprt(w, {sprite});
    datafile::Object object = test_support::ObjectOf(
        "obj_bones", {{EVENT_STEP, 1, 0}, {EVENT_OTHER, 58, 1}, {EVENT_OTHER, 59, 2}});
    object.sprite = 0;
    w.Objt({object});
    std::vector<datafile::RoomInstanceEntry> instances = {
        test_support::Placed(kFirstId, 0, kX, kY)};
    if (options.second) {
      instances.push_back(
          test_support::Placed(kFirstId + 1, 0, options.second_x, options.second_y));
    }
    datafile::RoomRecord room = test_support::SmallRoom("rm_bones", kWidth, kHeight, instances);
    room.speed = 30;
    w.Room({room});
    return WriteGameFile("skeletons.win", w.Finish());
  }

  // Reads the whole debug log file that the runner wrote through -debugoutput.
  std::string DebugLog() const {
    std::ifstream in(debug);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string debug = (folder.path() / "debug.log").string();
};

TEST_F(RunnerSkeletonsTest, WithoutARuntimeTheSkeletonIsRefusedAndTheGameRunsOn) {
  // With no runtime set, Skeleton_SetRuntime was last given null in TearDown, so the loader has no
  // skeletal runtime to use.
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
  // The notice is framed by rows of 77 '!' characters.
  EXPECT_NE(std::string::npos, log.find(std::string(77, '!') + "\n" + std::string(77, '!')));
}

TEST_F(RunnerSkeletonsTest, WithARuntimeTheInstancePosesAndDrawsItsOwnSkeleton) {
  FakeSkeletonRuntime fake(FakeSkeleton_StandardTable());
  Skeleton_SetRuntime(&fake);
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_TRUE(g_sprite_has_skeleton);
  // The JSON reaches the runtime once, from the sprite's load, and unchanged.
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
  // Raw draw buffers are reinterpreted as Vertex24 only when their stride matches; a trailing
  // partial vertex is dropped by the integer division.
  for (const GpuDrawRecord& draw : g_draws) {
    if (draw.stride != int32_t(sizeof(Vertex24))) continue;
    std::vector<Vertex24> vertices(draw.vertices.size() / sizeof(Vertex24));
    std::memcpy(vertices.data(), draw.vertices.data(), vertices.size() * sizeof(Vertex24));
    for (const Vertex24& v : vertices) {
      // Only fully white, opaque vertices belong to the body's quad; other draws are ignored.
      if (v.colour == 0xFFFFFFFFu) quad.push_back(v);
    }
  }
  ASSERT_GE(quad.size(), 6u) << g_draws.size() << " draws";
  // First vertex at the bone offset: 40 + 5 = 45, 30 + 6 = 36; the third at 55, 56, so the
  // attachment spans 10 by 20.
  EXPECT_FLOAT_EQ(float(kX + 5), quad[0].x);
  EXPECT_FLOAT_EQ(float(kY + 6), quad[0].y);
  EXPECT_FLOAT_EQ(float(kX + 15), quad[2].x);
  EXPECT_FLOAT_EQ(float(kY + 26), quad[2].y);
  // The game's end frees the instance's skeleton before the sprite's data.
  EXPECT_EQ(0, fake.skeletons_outliving_data);
  EXPECT_EQ(0, fake.live_objects);
}

// The loader's notice goes to the console whole, however long the name;
// the glue's error text keeps what fits of it.
TEST_F(RunnerSkeletonsTest, ALongNameIsReportedWholeAndTheErrorTextKeepsWhatFits) {
  // A 300-character name; the message is 22 + 300 + 50 = 372 characters, and the expected kept
  // text is its first 511 at most.
  GameOptions options;
  options.sprite_name = "spr_" + std::string(296, 'n');
  ASSERT_EQ(Run({"hexbees", "-game", WriteGame(options), "-output", out, "-debugoutput", debug}),
            0);
  const std::string message = "Spine Error Detected: " + options.sprite_name +
                              " - no skeletal animation runtime on this platform\n";
  const std::string row = std::string(77, '!') + "\n";
  const std::string log = DebugLog();
  // Two rows of '!' before and two after the notice, with the name written whole.
  EXPECT_NE(std::string::npos, log.find(row + row + message + row + row)) << log;
  const std::string kept = g_SkeletonSpriteServices.last_error();
  EXPECT_EQ(message.substr(0, 511), kept);
}

// The older record's one texture goes through the single-texture load.
TEST_F(RunnerSkeletonsTest, AnOlderRecordLoadsItsOneTexture) {
  FakeSkeletonRuntime fake(FakeSkeleton_StandardTable());
  Skeleton_SetRuntime(&fake);
  GameOptions options;
  // Version 0 makes the older record, whose single texture goes through the single-texture load.
  options.body_version = 0;
  ASSERT_EQ(Run(WriteGame(options)), 0);
  EXPECT_TRUE(g_sprite_has_skeleton);
  ASSERT_EQ(1u, fake.json_texts.size());
  // at(0) throws, failing the test, if the atlas text never reached the runtime.
  EXPECT_EQ("page0.png\nsize: 8,8\n", fake.atlas_texts.at(0));
}

// A triangle for the bounding box: its box's far corner lies outside it,
// so the precise answers differ from the box's.
FakeSkeletonTable TriangleTable() {
  FakeSkeletonTable table = FakeSkeleton_StandardTable();
  for (FakeAttachment& a : table.attachments) {
    // The (x, y) pairs (0, 0), (0, 20), (20, 0) make a right triangle with legs of 20.
    if (a.name == "hit_box") a.vertices = {0, 0, 0, 20, 20, 0};
  }
  return table;
}

// Filled inside the probe during Run and checked after it returns; place_meeting starts at -1 and
// slot_without_list at true, the opposites of the expected values, so a probe that never ran
// fails.
struct Probe {
  int32_t box[4] = {};
  float frames = 0.0f;
  float scaled_index = 0.0f;
  float scaled_frame = 0.0f;
  double place_meeting = -1.0;
  bool boxes_meet = false;
  std::vector<std::pair<std::string, double>> queries;
  bool slot_found = false;
  std::vector<std::string> slots;
  bool slot_without_list = true;
};

TEST_F(RunnerSkeletonsTest, CollisionsImageCountingAndTheSlotQueryAskThePosedSkeleton) {
  FakeSkeletonRuntime fake(TriangleTable());
  Skeleton_SetRuntime(&fake);
  GameOptions options;
  options.collision = 1;  // precise
  options.second = true;
  // The second instance at (58, 48) puts its triangle at (63, 54), (63, 74), (83, 54).
  options.second_x = kX + 18;
  options.second_y = kY + 18;
  Probe probe;
  // Captures probe by reference; Run returns before probe goes out of scope.
  g_probe = [&probe](CInstance* self) {
    auto real = [](double x) {
      RValue v;
      RValue_SetReal(&v, x);
      return v;
    };
    // Calls a builtin by its row name with self as both instances; a non-number result reads as
    // -1.
    auto call = [self](const char* row, std::initializer_list<RValue> values) {
      test_support::BuiltinArgs args(values);
      RValue result = test_support::CallRowWith(self, self, row, args);
      const double x = RValue_Kind(&result) == KIND_NUMBER ? result.real : -1.0;
      RValue_Free(&result);
      return x;
    };
    // The triangle (45, 36), (45, 56), (65, 36); the second one 18 pixels
    // right and down. (40, 30) is the sprite's own one-pixel box.
    const struct {
      const char* row;
      std::vector<double> v;
    } rows[] = {
        {"collision_point", {40, 30, 0, 0, 0}},
        {"collision_point", {60, 38, 0, 1, 0}},
        {"collision_point", {62, 52, 0, 0, 0}},
        {"collision_point", {62, 52, 0, 1, 0}},
        {"collision_rectangle", {60, 50, 62, 52, 0, 0, 0}},
        {"collision_rectangle", {60, 50, 62, 52, 0, 1, 0}},
        {"collision_line", {60, 52, 64, 40, 0, 0, 0}},
        {"collision_line", {60, 52, 64, 40, 0, 1, 0}},
        {"collision_line", {50, 40, 64, 52, 0, 1, 0}},
        {"collision_ellipse", {58, 48, 64, 54, 0, 0, 0}},
        {"collision_ellipse", {58, 48, 64, 54, 0, 1, 0}},
    };
    for (const auto& r : rows) {
      std::string name = r.row;
      for (double a : r.v) name += " " + std::to_string(int(a));
      const std::vector<double>& v = r.v;
      const double found =
          v.size() == 5 ? call(r.row, {real(v[0]), real(v[1]), real(v[2]), real(v[3]),
                                       real(v[4])})
                        : call(r.row, {real(v[0]), real(v[1]), real(v[2]), real(v[3]),
                                       real(v[4]), real(v[5]), real(v[6])});
      // The key joins the row name and integer arguments, matching the expected list.
      probe.queries.push_back({name, found});
    }
    // The box is the triangle's extent: 45..65 by 36..56.
    probe.box[0] = self->bbox_left;
    probe.box[1] = self->bbox_top;
    probe.box[2] = self->bbox_right;
    probe.box[3] = self->bbox_bottom;
    // At its own place the boxes overlap the second's only in 63..65, 54..56, where this triangle
    // reaches no lower than y 38, so the expected answer is 0.
    probe.place_meeting = call("place_meeting", {real(self->x), real(self->y), real(0)});
    CInstance* other = nullptr;
    // The second instance may sit on either side in the room list, so both directions are
    // searched.
    for (CInstance* i = self->room_next; i != nullptr; i = i->room_next) {
      if (i->id == kFirstId + 1) other = i;
    }
    for (CInstance* i = self->room_previous; other == nullptr && i != nullptr;
         i = i->room_previous) {
      if (i->id == kFirstId + 1) other = i;
    }
    // The two boxes overlap at 63..65, 54..56, so this is expected true.
    probe.boxes_meet = other != nullptr && self->CollisionInstance(other, false, true);
    // Image counting: "walk" is 1.5 s at the sprite's 30 frames a second;
    // "run" (2 s) scales the index read next.
    probe.frames = self->GetSpriteFrameCount();
    self->GetImageIndex();
    self->skeleton->SelectAnimation("run");
    // Index 9 is set under "run" (60 frames); the read scales it by 60 / 45, giving 12, and the
    // skeleton's frame follows.
    self->image_index = 9.0f;
    self->skeleton->frame = 9.0f;
    probe.scaled_index = self->GetImageIndex();
    probe.scaled_frame = self->skeleton->frame;
    // The slots under a point, topmost first.
    CSprite* sprite = Sprite_Get(self->sprite_index);
    const auto list = int32_t(call("ds_list_create", {}));
    // Fills the list with the names of the slots under (50, 40), topmost first, expected as hit,
    // arm, body.
    probe.slot_found = sprite->FindSkeletonSlot(self, 50.0f, 40.0f, list);
    const CDS_List* names = DsList_Get(list);
    for (int32_t i = 0; names != nullptr && i < names->Size(); ++i) {
      const RValue* v = names->At(i);
      probe.slots.push_back(v != nullptr && v->str != nullptr ? v->str->text : "<none>");
    }
    // With -1 for the list the call is expected to return false.
    probe.slot_without_list = sprite->FindSkeletonSlot(self, 50.0f, 40.0f, -1);
    // The list is destroyed through the builtin, as it was created.
    call("ds_list_destroy", {real(list)});
  };
  ASSERT_EQ(Run(WriteGame(options)), 0);
  const double a = kFirstId;
  // The value the queries are expected to return for no hit.
  const double none = -4;
  const std::vector<std::pair<std::string, double>> expected = {
      {"collision_point 40 30 0 0 0", none},
      {"collision_point 60 38 0 1 0", a},
      {"collision_point 62 52 0 0 0", a},
      {"collision_point 62 52 0 1 0", none},
      {"collision_rectangle 60 50 62 52 0 0 0", a},
      {"collision_rectangle 60 50 62 52 0 1 0", none},
      {"collision_line 60 52 64 40 0 0 0", a},
      {"collision_line 60 52 64 40 0 1 0", none},
      {"collision_line 50 40 64 52 0 1 0", a},
      {"collision_ellipse 58 48 64 54 0 0 0", a},
      {"collision_ellipse 58 48 64 54 0 1 0", none},
  };
  EXPECT_EQ(expected, probe.queries);
  EXPECT_EQ((std::array<int32_t, 4>{45, 36, 65, 56}),
            (std::array<int32_t, 4>{probe.box[0], probe.box[1], probe.box[2], probe.box[3]}));
  EXPECT_TRUE(probe.boxes_meet);
  EXPECT_EQ(0.0, probe.place_meeting);
  EXPECT_FLOAT_EQ(45.0f, probe.frames);
  EXPECT_FLOAT_EQ(12.0f, probe.scaled_index);
  EXPECT_FLOAT_EQ(12.0f, probe.scaled_frame);
  EXPECT_TRUE(probe.slot_found);
  EXPECT_EQ((std::vector<std::string>{"hit", "arm", "body"}), probe.slots);
  EXPECT_FALSE(probe.slot_without_list);
}

}  // namespace
