// The skeleton builtins through the builtin table of the running runner,
// called from the Begin Step of an instance whose sprite is a skeletal
// sprite, once with the scripted skeletal runtime and once without one
// (every row then answers its default). Rows run in order: what one sets,
// the next reads.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/array.h"
#include "runner/core/foundation/ref_string.h"
#include "runner/core/foundation/rvalue.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_lock.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/graphics/sprites/sprite.h"
#include "runner/sequences/skeletons/skeleton_sprite.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/instances/instance.h"
#include "runner/world/rooms/frame_stages.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/render/render_test_support.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/skeleton_fake.h"
#include "tests/support/small_game.h"
#include "tests/support/whole_runner_test.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace {

// The instance's room position; posing puts the hit box's corners at (40+5, 30+6) = (45, 36)
// through (55, 56), which are the minmax and bounds the rows expect.
constexpr int32_t kX = 40, kY = 30;
// Passed to the header and to the placed instance, and substituted for kSelfId arguments.
constexpr int32_t kInstanceId = 100001;
// Sprite indices follow WriteSprt's order (spr_bones, then spr_gem); 99 names no sprite at all.
constexpr int32_t kSkeletonSprite = 0, kGemSprite = 1, kNoSprite = 99;
// A handle that names neither the test's list nor its map; rows using it expect the
// missing-structure error or a 0 result.
constexpr int32_t kNoList = 9999;

// Argument placeholders the run replaces: the list and map the test made,
// the instance's id.
enum Special { kNone, kList, kMap, kSelfId };

// The implicit constructors let a row's argument list mix numbers, texts and placeholders;
// CallShown checks text first, then the placeholder, then the number.
struct Arg {
  Arg(double n) : number(n) {}           // NOLINT: table shorthand
  Arg(int n) : number(n) {}              // NOLINT: literal 0 is no text
  Arg(const char* t) : text(t) {}        // NOLINT
  Arg(Special s) : special(s) {}         // NOLINT
  double number = 0.0;
  const char* text = nullptr;
  Special special = kNone;
};

// What a row shows after its result: the list's items (then emptied), or
// the map's values under the keys named.
struct Row {
  // The builtin's name as the builtin table knows it.
  const char* name;
  std::vector<Arg> args;
  // The expected shown result when no skeletal runtime is set.
  std::string absent;
  // The expected shown result with the fake runtime.
  std::string fake;
  // A comma-separated list of keys whose map values are shown after the row; null shows none.
  const char* map_keys = nullptr;
  // Shows and then empties the list after the row.
  bool show_list = false;
};

// %.10g prints whole numbers without a decimal point and keeps up to ten digits, so 4278190335
// prints in full and 0.5 as 0.5.
std::string Number(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", x);
  return text;
}

// "<no map>" for a bad handle and "-" for an absent key, which keeps these apart from a key
// holding an empty text; for example, the root's data shows "parent=" while its state shows
// "parent=-".
std::string MapValue(int32_t map, const char* key) {
  DsLock lock;
  const CDS_Map* m = DsMap_Get(map);
  if (m == nullptr) return "<no map>";
  RValue k;
  RValue_InitString(&k, key);
  const CDS_MapPair* pair = m->Find(&k);
  RValue_Free(&k);
  if (pair == nullptr) return "-";
  if (RValue_Kind(&pair->value) == KIND_STRING) {
    return pair->value.str != nullptr ? pair->value.str->text : "";
  }
  return Number(pair->value.real);
}

// A string with no text shows as "<no text>", which is what the get rows answer without a runtime;
// any other kind shows as its real field.
std::string Show(const RValue& v) {
  switch (RValue_Kind(&v)) {
    case KIND_STRING:
      if (v.str == nullptr || v.str->text == nullptr) return "<no text>";
      return "'" + std::string(v.str->text) + "'";
    case KIND_ARRAY: {
      std::string out = "[";
      for (int32_t i = 0; i < v.arr->length; ++i) {
        out += (i > 0 ? "," : "") + Show(v.arr->items[i]);
      }
      return out + "]";
    }
    default:
      return Number(v.real);
  }
}

// The loop runs while start <= size so the last key is included; for "x,y" the first pass takes
// "x" and sets start to 2, the second finds no comma, takes "y" and sets start to 4, which ends
// the loop.
std::string ShowMap(int32_t map, const char* keys) {
  std::string out;
  std::string list = keys;
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(',', start), list.size());
    const std::string key = list.substr(start, end - start);
    out += (out.empty() ? "" : " ") + key + "=" + MapValue(map, key.c_str());
    start = end + 1;
  }
  return out;
}

// The list's items: texts as they are, maps as name/bone/attachment.
std::string ShowList(int32_t list) {
  const CDS_List* l = DsList_Get(list);
  std::string out;
  for (int32_t i = 0; i < l->Size(); ++i) {
    const RValue* item = l->At(i);
    std::string shown = RValue_Kind(item) == KIND_STRING
                            ? std::string(item->str->text)
                            : MapValue(int32_t(item->real), "name") + "/" +
                                  MapValue(int32_t(item->real), "bone") + "/" +
                                  MapValue(int32_t(item->real), "attachment");
    out += (i > 0 ? "," : "") + shown;
  }
  // Cleared here so the next row that fills the list starts from empty.
  DsList_Get(list)->Clear();
  return "{" + out + "}";
}

// Calls a row as compiled code calls it, from the instance; its result
// shown, or "raised: " and the error's message.
std::string CallShown(CInstance* self, const char* name, const std::vector<Arg>& args,
                      int32_t list, int32_t map) {
  // Every argument value is freed after the call, whether it returned or raised.
  std::vector<RValue> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const Arg& a = args[i];
    if (a.text != nullptr) {
      RValue_InitString(&values[i], a.text);
    } else {
      // Placeholders become the handles made in RunRows or the instance's id, so the table can be
      // written before those exist.
      const double n = a.special == kList ? list : a.special == kMap ? map
                                                   : a.special == kSelfId ? kInstanceId
                                                                          : a.number;
      RValue_SetReal(&values[i], n);
    }
  }
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  std::string shown;
  // Any raised message replaces the shown result; a row that raises keeps no partial result.
  const std::string raised = test_support::RaisedMessage([&] {
    RValue result;
    RValue_SetUndefined(&result);
    VM_CallBuiltin(self, self, result, int32_t(pointers.size()), test_support::RowOf(name),
                   pointers.data());
    shown = Show(result);
    RValue_Free(&result);
  });
  for (RValue& v : values) RValue_Free(&v);
  ArgTextArena_Reset();
  return raised.empty() ? shown : "raised: " + raised;
}

// Posing puts the hit box on the body bone at (5, 6) from the instance.
const std::vector<Row> kRows = {
    // Animations: "walk" 1.5 s, "run" 2 s; the newer runtime's rate is the
    // game's 60 frames a second.
    {"skeleton_animation_get", {}, "<no text>", "'walk'"},
    {"skeleton_animation_get_ext", {}, "<no text>", "'walk'"},
    {"skeleton_animation_set_ext", {"run", 1}, "-1", "1"},
    {"skeleton_animation_get_ext", {1}, "<no text>", "'run'"},
    {"skeleton_animation_get_frames", {"walk"}, "0", "90"},
    {"skeleton_animation_get_duration", {"run"}, "0", "2"},
    {"skeleton_animation_get_duration", {"fly"}, "0", "0"},
    {"skeleton_animation_get_frames", {"fly"}, "0", "0"},
    {"skeleton_animation_set_frame", {0, 100}, "0", "0"},
    {"skeleton_animation_get_frame", {0}, "-1", "10"},
    {"skeleton_animation_get_frame", {7}, "-1", "0"},
    {"skeleton_animation_get_event_frames", {"walk", "step"}, "[-1]", "[30,60]"},
    {"skeleton_animation_get_event_frames", {"walk", "jump"}, "[-1]", "[-1]"},
    {"skeleton_animation_get_event_frames", {"run", "step"}, "[-1]", "[-1]"},
    {"skeleton_animation_clear", {1}, "0", "0"},
    {"skeleton_animation_get_ext", {1}, "<no text>", "''"},
    {"skeleton_animation_clear", {12}, "0", "0"},
    // Bounding boxes of the pose the draw pass made.
    {"skeleton_get_num_bounds", {}, "0", "1"},
    {"skeleton_get_minmax", {}, "[0,0,0,0]", "[45,36,55,56]"},
    {"skeleton_get_bounds", {0}, "[0,'']", "[4,'hit_box',45,36,45,56,55,56,55,36]"},
    {"skeleton_get_bounds", {1}, "[0,'']", "[0,'']"},
    {"skeleton_find_slot", {50, 40, kList}, "-1", "-1", nullptr, true},
    {"skeleton_find_slot", {50, 40, kNoList}, "-1",
     "raised: Data structure with index does not exist."},
    // Bones through maps; a map handle naming no map is a missing map.
    {"skeleton_bone_data_get", {"body", kMap}, "-1", "1", "length,x,y,angle,xscale,yscale,parent"},
    {"skeleton_bone_data_get", {"root", kMap}, "-1", "1", "parent"},
    {"skeleton_bone_data_get", {"tail", kMap}, "-1", "0"},
    {"skeleton_bone_data_get", {"body", kNoList}, "-1", "0"},
    {"skeleton_bone_data_get", {"body", -1}, "-1", "0"},
    {"skeleton_bone_state_get", {"arm", kMap}, "-1", "1", "x,y,worldAngleY,parent"},
    {"skeleton_bone_state_get", {"root", kMap}, "-1", "1", "parent"},
    // The root's state, read by the row before, onto the arm (y 0).
    {"skeleton_bone_state_set", {"arm", kMap}, "-1", "1"},
    {"skeleton_bone_state_set", {"arm", kNoList}, "-1", "0"},
    {"skeleton_bone_data_set", {"tail", kMap}, "-1", "0"},
    // Slots: colour, alpha, the slot maps.
    {"skeleton_slot_colour_set", {"body", 0x0000FF, 0.5}, "-1", "1"},
    {"skeleton_slot_color_get", {"body"}, "-1", "4278190335"},
    {"skeleton_slot_alpha_get", {"body"}, "-1", "0.5"},
    {"skeleton_slot_colour_get", {"tail"}, "-1", "-1"},
    {"skeleton_slot_alpha_get", {"tail"}, "-1", "1"},
    {"skeleton_slot_data_instance", {kList}, "-1", "1", nullptr, true},
    {"skeleton_slot_data_instance", {kNoList}, "-1",
     "raised: Data structure with index does not exist."},
    {"skeleton_collision_draw_set", {1}, "-1", "1"},
    // Skins and attachments; a sprite's attachment is made once.
    {"skeleton_skin_get", {}, "<no text>", "'default'"},
    {"skeleton_skin_set", {"alt"}, "-1", "1"},
    {"skeleton_skin_get", {}, "<no text>", "'alt'"},
    {"skeleton_attachment_set", {"body", "body_alt"}, "-1", "1"},
    {"skeleton_attachment_get", {"body"}, "<no text>", "'body_alt'"},
    {"skeleton_attachment_set", {"body", double(kGemSprite)}, "-1", "1"},
    {"skeleton_attachment_get", {"body"}, "<no text>", "'spr_gem'"},
    {"skeleton_attachment_set", {"arm", double(kGemSprite)}, "-1", "1"},
    {"skeleton_attachment_get", {"arm"}, "<no text>", "'spr_gem'"},
    {"skeleton_attachment_set", {"arm", double(kNoSprite)}, "-1", "1"},
    {"skeleton_attachment_get", {"arm"}, "<no text>", "''"},
    {"skeleton_attachment_create", {"gem2", kGemSprite, 0, 2, 2, 1, 1, 0}, "-1", "1"},
    {"skeleton_attachment_create", {"gem3", kGemSprite, -1, 2, 2, 1, 1, 0}, "-1", "-1"},
    {"skeleton_attachment_create", {"gem4", kNoSprite, 0, 2, 2, 1, 1, 0}, "-1", "-1"},
    {"skeleton_attachment_create", {"gem5", kSkeletonSprite, 0, 2, 2, 1, 1, 0}, "-1", "-1"},
    {"skeleton_attachment_create_color",
     {"gem6", kGemSprite, 0, 0, 0, 1, 1, 0, 0xFF, 0.5}, "-1", "1"},
    {"skeleton_attachment_set", {"arm", "gem6"}, "-1", "1"},
    {"skeleton_attachment_get", {"arm"}, "<no text>", "'gem6'"},
    // Animation choice: with a mix the frame stays, without one it restarts.
    {"skeleton_animation_mix", {"walk", "run", 0.25}, "-1", "1"},
    {"skeleton_animation_set", {"run"}, "0", "1"},
    {"skeleton_animation_get", {}, "<no text>", "'run'"},
    {"skeleton_animation_set_ext", {"walk", 0}, "-1", "1"},
    {"skeleton_animation_get", {}, "<no text>", "'walk'"},
    // A skeletal sprite's data; refusals name the builtin.
    {"skeleton_animation_list", {kSkeletonSprite, kList}, "-1", "-1", nullptr, true},
    {"skeleton_skin_list", {kSkeletonSprite, kList}, "-1", "-1", nullptr, true},
    {"skeleton_bone_list", {kSkeletonSprite, kList}, "-1", "-1", nullptr, true},
    {"skeleton_slot_list", {kSkeletonSprite, kList}, "-1", "-1", nullptr, true},
    {"skeleton_slot_data", {kSkeletonSprite, kList}, "-1", "1", nullptr, true},
    {"skeleton_animation_list", {kGemSprite, kList},
     "raised: skeleton_animation_list: Sprite is not a Skeleton",
     "raised: skeleton_animation_list: Sprite is not a Skeleton"},
    {"skeleton_skin_list", {kNoSprite, kList},
     "raised: skeleton_skin_list: Sprite is not a Skeleton",
     "raised: skeleton_skin_list: Sprite is not a Skeleton"},
    {"skeleton_bone_list", {kGemSprite, kList},
     "raised: skeleton_bone_list: Sprite is not a Skeleton",
     "raised: skeleton_bone_list: Sprite is not a Skeleton"},
    {"skeleton_slot_list", {-1, kList}, "raised: skeleton_slot_list: Sprite is not a Skeleton",
     "raised: skeleton_slot_list: Sprite is not a Skeleton"},
    {"skeleton_slot_data", {kGemSprite, kList},
     "raised: skeleton_slot_map: Sprite is not a Skeleton",
     "raised: skeleton_slot_map: Sprite is not a Skeleton"},
    {"skeleton_animation_list", {kSkeletonSprite, kNoList},
     "raised: Data structure with index does not exist.",
     "raised: Data structure with index does not exist."},
    // Draws: nothing and no word for a sprite that is not skeletal.
    {"draw_skeleton", {kGemSprite, "walk", "default", 2.7, 10, 10, 1, 1, 0, 0xFFFFFF, 1}, "-1",
     "-1"},
    {"draw_skeleton_time", {kNoSprite, "walk", "default", 0.5, 10, 10, 1, 1, 0, 0xFFFFFF, 1},
     "-1", "-1"},
    {"draw_skeleton_collision", {kGemSprite, "walk", 3, 10, 10, 1, 1, 0, 0xFFFFFF}, "-1", "-1"},
    {"draw_skeleton_instance", {kSelfId, "walk", "default", 2.7},
     "raised: draw_skeleton_instance() - wrong number of arguments",
     "raised: draw_skeleton_instance() - wrong number of arguments"},
    {"draw_skeleton_instance", {-4, "walk", "default", 2.7, 10, 10, 1, 1, 0, 0xFFFFFF, 1}, "-1",
     "-1"},
    {"draw_skeleton_instance", {kSelfId, "walk", "default", 2.7, 10, 10, 1, 1, 0, 0xFFFFFF, 1},
     "-1", "-1"},
};

// What the rows showed, and what was noticed around them.
struct Outcome {
  // One entry per row of kRows, in order; extras runs parallel to it.
  std::vector<std::string> shown;
  std::vector<std::string> extras;
  std::string console;
  // image_index after switching from walk to run, for which a mix was set; starts at -1 so an
  // unset value is told apart.
  float image_index_after_mixed_set = -1.0f;
  float image_index_after_set = -1.0f;
  float frame_after_draw = -1.0f;
  // The time of the fake runtime's last update after draw_skeleton_instance.
  float last_update_after_instance_draw = -1.0f;
  float own_frame_after_instance_draw = -1.0f;
  int32_t custom_attachments = -1;
  std::string time_draw_shown;
  std::string collision_draw_shown;
  // How many more times the fake applied a pose during the time and collision draws.
  int32_t applies_by_time_and_collision = -1;
  float frame_after_other_draws = -1.0f;
  std::string bone_maps_after_set;
};

Outcome g_outcome;
// Null in the test without a runtime; RunRows checks it before reading the fake's counters.
FakeSkeletonRuntime* g_fake = nullptr;
// Counts Begin Steps so the rows run on the third one only.
int32_t g_steps = 0;

// One list and one map are shared by every row, so rows see what earlier rows left in them; the
// console is recorded for the whole run.
void RunRows(CInstance* self) {
  test_support::RecordingConsole console(DebugOutputConsole);
  const int32_t list = DsList_Create();
  const int32_t map = DsMap_Create();
  for (const Row& row : kRows) {
    g_outcome.shown.push_back(CallShown(self, row.name, row.args, list, map));
    std::string extra;
    if (row.map_keys != nullptr) extra = ShowMap(map, row.map_keys);
    // A row sets either map_keys or show_list, never both, so this never overwrites a map result.
    if (row.show_list) extra = ShowList(list);
    g_outcome.extras.push_back(extra);
  }
  // Null without a runtime; each read of it below is guarded.
  CSkeletonInstance* state = self->skeleton;
  // With a mix from the current animation the frame goes on; without one
  // image_index starts again at 0.
  self->image_index = 7.0f;
  CallShown(self, "skeleton_animation_set", {"run"}, list, map);
  g_outcome.image_index_after_mixed_set = self->image_index;
  CallShown(self, "skeleton_animation_set", {"walk"}, list, map);
  g_outcome.image_index_after_set = self->image_index;
  // Bone data and state written from a map reach the skeleton.
  DsMap_Clear(map);
  {
    // The map is touched directly rather than through builtins, so it is locked here the same way
    // as in MapValue.
    DsLock lock;
    DsMap_Get(map)->AddCString("length", 20.0, nullptr);
    DsMap_Get(map)->AddCString("x", 3.0, nullptr);
  }
  // Whether or not the getters below write anything, the map keeps length=20 and x=3; only the arm
  // state's y (0 with the fake, absent without it) shows whether the getters ran.
  CallShown(self, "skeleton_bone_data_set", {"body", kMap}, list, map);
  CallShown(self, "skeleton_bone_state_set", {"arm", kMap}, list, map);
  CallShown(self, "skeleton_bone_data_get", {"body", kMap}, list, map);
  g_outcome.bone_maps_after_set = ShowMap(map, "length,x");
  CallShown(self, "skeleton_bone_state_get", {"arm", kMap}, list, map);
  g_outcome.bone_maps_after_set += " " + ShowMap(map, "x,y");
  // draw_skeleton reads its frame as an integer and uses the instance's own
  // state for its own sprite; draw_skeleton_instance takes 2.7 as it is and
  // leaves the instance's state alone.
  CallShown(self, "draw_skeleton",
            {double(kSkeletonSprite), "walk", "default", 2.7, 10, 10, 1, 1, 0, 0xFFFFFF, 1}, list,
            map);
  // The test expects 2.0, the 2.7 argument taken as an integer.
  if (state != nullptr) g_outcome.frame_after_draw = state->frame;
  CallShown(self, "draw_skeleton_instance",
            {kSelfId, "walk", "default", 2.7, 10, 10, 1, 1, 0, 0xFFFFFF, 1}, list, map);
  if (state != nullptr) g_outcome.own_frame_after_instance_draw = state->frame;
  // The fake records each update's time; the last one belongs to draw_skeleton_instance's copy of
  // the state, and the test expects 2.7 / 90 × 1.5 s.
  if (g_fake != nullptr && !g_fake->updates.empty()) {
    g_outcome.last_update_after_instance_draw = g_fake->updates.back();
  }
  // The test expects 3: the spr_gem attachment made once for both body and arm, plus gem2 and
  // gem6; gem3, gem4 and gem5 are refused.
  if (state != nullptr) g_outcome.custom_attachments = int32_t(state->custom_attachments.size());
  // The time and collision draws pose a state of their own.
  const int32_t applies = g_fake != nullptr ? g_fake->applies : 0;
  g_outcome.time_draw_shown = CallShown(
      self, "draw_skeleton_time",
      {double(kSkeletonSprite), "run", "default", 0.5, 10, 10, 1, 1, 0, 0xFFFFFF, 1}, list, map);
  g_outcome.collision_draw_shown =
      CallShown(self, "draw_skeleton_collision",
                {double(kSkeletonSprite), "walk", 3, 10, 10, 1, 1, 0, 0xFFFFFF}, list, map);
  if (g_fake != nullptr) g_outcome.applies_by_time_and_collision = g_fake->applies - applies;
  if (state != nullptr) g_outcome.frame_after_other_draws = state->frame;
  // The handles are given through placeholders so the builtins destroy the same list and map the
  // rows used.
  CallShown(self, "ds_list_destroy", {kList}, list, map);
  CallShown(self, "ds_map_destroy", {kMap}, list, map);
  // Copied before the recording console goes out of scope at the end of this function.
  g_outcome.console = console.text;
}

// Waits for the third Begin Step, so that earlier frames have drawn and posed the skeleton whose
// bounds the rows read.
RValue& OnBeginStep(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
  if (++g_steps == 3) {
    RunRows(self);
    Command_GameEnd();
  }
  return result;
}

// Step_1 is the object's Begin Step (EVENT_STEP subtype 1), the stage SetUp registers.
const std::array<CompiledCodeRow, 1> kCode = {
    CompiledCodeRow{"vsl_Object_obj_bones_Step_1", OnBeginStep, nullptr}};
class RunnerSkeletonBuiltinsTest : public test_support::WholeRunnerTest {
 protected:
  // Resets the globals the previous test filled, and installs a headless device so the draw pass
  // can run without a window.
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_outcome = Outcome{};
    g_steps = 0;
    g_fake = nullptr;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(test_support::LinkRows<kCode>);
    GR_D3D_SetDeviceFactory(render_test::HeadlessFactory);
  }
  // The fake runtime lives on the test's stack, so it is unset here before it is destroyed; the
  // device factory is cleared as well.
  void TearDown() override {
    Skeleton_SetRuntime(nullptr);
    GR_D3D_SetDeviceFactory(nullptr);
    g_fake = nullptr;
    WholeRunnerTest::TearDown();
  }

  // A skeletal sprite on the room's one instance and a bitmap sprite
  // "spr_gem" to make attachments from.
  std::string WriteGame() {
    // A 4×4 image of opaque white RGBA bytes for spr_gem's single frame.
    datafile::PackerImage gem{4, 4, std::vector<uint8_t>(4 * 4 * 4, 0xFF)};
    datafile::DataFileWriter w;
    w.Gen8(test_support::SmallHeader(96, 64, kInstanceId));
    const std::vector<datafile::Label> entries = test_support::WritePage(w, {gem});
    datafile::SpriteRecord bones;
    bones.name = "spr_bones";
    bones.width = bones.height = 16;
    bones.layout_version = 1;
    bones.kind = SPRITE_KIND_SKELETON;
    datafile::SkeletonBodyRecord body;
    body.json = "{\"skeleton\":{\"hash\":\"fake\"}}";
    body.atlas = "page0.png\nsize: 8,8\n";
    body.textures = {{8, 8, test_support::WhitePng(8)}};
    bones.skeleton = body;
    datafile::SpriteRecord gem_sprite = test_support::BoxSprite("spr_gem", 4, entries[0]);
    // Puts the origin at the centre of the 4×4 sprite.
    gem_sprite.x_origin = gem_sprite.y_origin = 2;
    datafile::WriteSprt(w, {bones, gem_sprite});
    datafile::Object object = test_support::ObjectOf("obj_bones", {{EVENT_STEP, 1, 0}});
    // The instance starts with the skeletal sprite, so it has a skeleton state for the rows to act
    // on.
    object.sprite = kSkeletonSprite;
    w.Objt({object});
    datafile::RoomRecord room =
        test_support::SmallRoom("rm_bones", 96, 64, {test_support::Placed(kInstanceId, 0, kX, kY)});
    // The rows still expect walk's 1.5 s as 90 frames, that is 60 a second, not this room's speed
    // of 30.
    room.speed = 30;
    w.Room({room});
    return WriteGameFile("skeleton_builtins.win", w.Finish());
  }

  void ExpectRows(bool fake) {
    // An assert, so a run that never reached the rows stops here before indexing shown.
    ASSERT_EQ(g_outcome.shown.size(), kRows.size()) << "the rows did not run";
    for (size_t i = 0; i < kRows.size(); ++i) {
      const Row& row = kRows[i];
      EXPECT_EQ(g_outcome.shown[i], fake ? row.fake : row.absent) << "row " << i << " " << row.name;
    }
  }
};

TEST_F(RunnerSkeletonBuiltinsTest, WithTheScriptedRuntimeEveryRowWorksOnTheInstancesSkeleton) {
  FakeSkeletonRuntime fake(FakeSkeleton_StandardTable());
  g_fake = &fake;
  Skeleton_SetRuntime(&fake);
  ASSERT_EQ(Run(WriteGame()), 0);
  ExpectRows(true);
  // Finds the nth row with that name, counting down nth only on rows that match, and returns what
  // that row showed after its result.
  auto shown = [](const char* name, size_t nth = 0) {
    for (size_t i = 0; i < kRows.size(); ++i) {
      if (std::string(kRows[i].name) == name && nth-- == 0) return g_outcome.extras[i];
    }
    return std::string("<no row>");
  };
  // What the rows left in their lists and maps.
  EXPECT_EQ(shown("skeleton_find_slot"), "{hit,arm,body}");
  EXPECT_EQ(shown("skeleton_bone_data_get"),
            "length=12 x=5 y=6 angle=30 xscale=1.5 yscale=2 parent=root");
  // The root has a parent key holding empty text, unlike its state below, which has no parent key
  // at all.
  EXPECT_EQ(shown("skeleton_bone_data_get", 1), "parent=");
  EXPECT_EQ(shown("skeleton_bone_state_get"), "x=1 y=2 worldAngleY=90 parent=body");
  EXPECT_EQ(shown("skeleton_bone_state_get", 1), "parent=-");
  EXPECT_EQ(shown("skeleton_slot_data_instance"),
            "{body/body/body_quad,arm/arm/arm_mesh,hit/body/hit_box}");
  EXPECT_EQ(shown("skeleton_animation_list"), "{walk,run}");
  EXPECT_EQ(shown("skeleton_skin_list"), "{default,alt}");
  EXPECT_EQ(shown("skeleton_bone_list"), "{root,body,arm}");
  EXPECT_EQ(shown("skeleton_slot_list"), "{body,arm,hit}");
  EXPECT_EQ(shown("skeleton_slot_data"),
            "{body/body/body_quad,arm/arm/arm_mesh,hit/body/hit_box}");
  // The sprite's attachment made once for two slots, then two made by name.
  EXPECT_EQ(g_outcome.custom_attachments, 3);
  EXPECT_EQ(g_outcome.image_index_after_mixed_set, 7.0f);
  EXPECT_EQ(g_outcome.image_index_after_set, 0.0f);
  // With the fake, the arm's state, set from a map without y, reads y back as 0.
  EXPECT_EQ(g_outcome.bone_maps_after_set, "length=20 x=3 x=3 y=0");
  EXPECT_EQ(g_outcome.frame_after_draw, 2.0f);
  EXPECT_EQ(g_outcome.own_frame_after_instance_draw, 2.0f);
  // The copy restarts "walk" at frame 0 and moves on to 2.7 of its 90
  // frames of 1.5 s.
  EXPECT_NEAR(g_outcome.last_update_after_instance_draw, 2.7f / 90.0f * 1.5f, 1e-5);
  EXPECT_EQ(g_outcome.time_draw_shown, "-1");
  EXPECT_EQ(g_outcome.collision_draw_shown, "-1");
  // One pose applied by draw_skeleton_time and one by draw_skeleton_collision.
  EXPECT_EQ(g_outcome.applies_by_time_and_collision, 2);
  // Still 2.0: the time and collision draws leave the instance's own frame as draw_skeleton set
  // it.
  EXPECT_EQ(g_outcome.frame_after_other_draws, 2.0f);
  const std::string& log = g_outcome.console;
  EXPECT_NE(log.find("WARNING: Could not find animation \"fly\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("WARNING: Could not find event with name \"jump\" in animation \"walk\"\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("WARNING: Could not find any events in animation \"run\"\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ERROR: Sprite 'spr_bones' is not valid for use as an attachment (must be a "
                     "bitmap)\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("skeleton_draw_instance: could not find specified instance -4\n"),
            std::string::npos)
      << log;
  // With the fake, the instance does have skeleton data, so draw_skeleton_instance must not
  // complain about it.
  EXPECT_EQ(log.find("does not have skeleton data"), std::string::npos) << log;
}

TEST_F(RunnerSkeletonBuiltinsTest, WithoutARuntimeEveryRowAnswersItsDefault) {
  ASSERT_EQ(Run(WriteGame()), 0);
  ExpectRows(false);
  // Without a runtime the animation set changes nothing, so the 7 set by RunRows stays.
  EXPECT_EQ(g_outcome.image_index_after_set, 7.0f);
  // The map keeps the values put into it; the arm's y is never written, so it shows as absent.
  EXPECT_EQ(g_outcome.bone_maps_after_set, "length=20 x=3 x=3 y=-");
  EXPECT_EQ(g_outcome.time_draw_shown, "-1");
  EXPECT_EQ(g_outcome.collision_draw_shown, "-1");
  const std::string& log = g_outcome.console;
  EXPECT_NE(log.find("skeleton_draw_instance: specified instance 100001 does not have skeleton "
                     "data\n"),
            std::string::npos)
      << log;
  // Without a runtime no lookup runs, so none of the warnings or errors seen with the fake appear.
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
