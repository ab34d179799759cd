// The screens tests' game: data file, the game's own link rows, and the
// recorded audio fakes.
#include "tests/game/start_fixture.h"

#include <optional>

#include "game/vsl.h"
#include "runner/app/builtin_registration.h"
#include "runner/foundation/kk_object.h"
#include "runner/foundation/value_ops.h"
#include "runner/instances/current_room.h"
#include "runner/instances/event_dispatch.h"
#include "runner/instances/frame_state.h"
#include "runner/instances/instance.h"
#include "runner/instances/instance_table.h"
#include "runner/rooms/frame_step.h"
#include "runner/rooms/room_lifecycle.h"
#include "runner/rooms/room_table.h"
#include "runner/script/code_function.h"
#include "runner/structs/js_object.h"
#include "tests/game/game_start.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_test_support.h"
#include "tools/datafile/sprite_chunk.h"

namespace start_screens {

// Writes a four-room game by hand, with rm_game, rm_menu, rm_trans and rm_init, sprites without
// textures, a three-point path, the script rows and eleven named objects. It runs the game with
// fake audio-group, sound and file_exists builtins that log every call into g_audio. SetUp clears
// g_audio and installs the game's link rows together with these fakes. Start builds the image with
// the chosen room first, loads it and starts the game. Tests drive the game with Step, which runs
// one frame and performs any pending room switch, and with Perform, which fires single events;
// they read results back through Take, Instance, Room and the global.map helpers.
AudioFakes g_audio;

namespace {

constexpr double kGameSpeed = 60;
constexpr int32_t kConstructorMark = int32_t(0x80000000u);
constexpr int32_t kSpriteSize = 16;
constexpr int32_t kUpArrowX = 200, kDownArrowX = 100, kArrowY = 250;

void Record(const char* name, int32_t argc, RValue* args) {
  AudioCall call{name, {}};
  // Every argument is stored as a real, including the ones the fake itself ignores.
  for (int32_t i = 0; i < argc; ++i) call.args.push_back(RValue_ToReal(&args[i]));
  g_audio.calls.push_back(call);
}

int32_t Group(RValue* args) {
  const auto group = int32_t(RValue_ToReal(&args[0]));
  // Out-of-range groups fall back to group 0, so 5 and -1 both read slot 0 and the index into the
  // fake's tables stays within 0 to 2.
  return group >= 0 && group < 3 ? group : 0;
}

// Under "-noaudio" every audio builtin leaves its result undefined.
void GroupLoad(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Record("audio_group_load", argc, args);
  // Answers 1 or 0 from load_accepted for the group; under no_audio the call is still recorded.
  if (!g_audio.no_audio) RValue_SetReal(&result, g_audio.load_accepted[Group(args)] ? 1 : 0);
}
void GroupIsLoaded(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Record("audio_group_is_loaded", argc, args);
  // Answers 1 or 0 from loaded, independently of any earlier audio_group_load call.
  if (!g_audio.no_audio) RValue_SetReal(&result, g_audio.loaded[Group(args)] ? 1 : 0);
}
void GroupSetGain(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  // Only recorded; the result is left as the runner passed it in.
  Record("audio_group_set_gain", argc, args);
}
void PlaySound(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Record("audio_play_sound", argc, args);
  // Every sound gets the same fixed id, so tests cannot tell plays apart by the answer.
  if (!g_audio.no_audio) RValue_SetReal(&result, 400001);
}
void FileExists(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Always answers 0, so any file the game checks for counts as missing.
  RValue_SetReal(&result, 0);
}
bool MouseX(CInstance*, int32_t, RValue* out) {
  // Read at each call, so a test can move the mouse between steps.
  RValue_SetReal(out, g_audio.mouse_x);
  return true;
}
bool MouseY(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, g_audio.mouse_y);
  return true;
}

void RegisterFakes() {
  InitVSLFunctions();
  GameFixture_ReplaceBuiltin("audio_group_load", GroupLoad, 1);
  GameFixture_ReplaceBuiltin("audio_group_is_loaded", GroupIsLoaded, 1);
  GameFixture_ReplaceBuiltin("audio_group_set_gain", GroupSetGain, 3);
  GameFixture_ReplaceBuiltin("audio_play_sound", PlaySound, 3);
  GameFixture_ReplaceBuiltin("file_exists", FileExists, 1);
}

datafile::SpriteRecord Sprite(const char* name, int32_t frames) {
  datafile::SpriteRecord r;
  r.name = name;
  r.width = r.height = kSpriteSize;
  r.box_right = r.box_bottom = kSpriteSize - 1;
  // Every sprite is 16 x 16, with its box spanning 0 to 15 and its origin at the centre (8, 8).
  r.x_origin = r.y_origin = kSpriteSize / 2;
  r.speed = 1;
  r.speed_kind = 1;  // frames per step
  // Frames get default labels, so these sprites carry no texture; each frame's mask is 32 bytes of
  // 0xFF.
  r.frames.assign(size_t(frames), datafile::Label{});
  r.masks.assign(size_t(frames), std::vector<uint8_t>(size_t(kSpriteSize) * 2, 0xFF));
  return r;
}

void On(datafile::Object* o, int32_t type, int32_t number, int32_t row) {
  // Appends, so several handlers of one type stay in the order they were added.
  o->events[type].push_back({number, row});
}

std::vector<std::optional<datafile::Object>> Objects() {
  const char* const names[] = {"obj_trans", "obj_endgame", "obj_ingame_menu_button",
                               "obj_menu_bee", "obj_game", "obj_difficulty",
                               "obj_game_config", "obj_init", "obj_mute",
                               "obj_ingame_menu_mgr", "obj_menu"};
  std::vector<std::optional<datafile::Object>> objects;
  // Object numbers are positions in this list, and the fixed indices below (6 config, 7 init, 8
  // mute) depend on that order.
  for (const char* name : names) {
    datafile::Object o;
    o.name = name;
    objects.push_back(o);
  }
  datafile::Object& trans = *objects[0];
  On(&trans, 14, 0, kRow_obj_trans_PreCreate_0);
  On(&trans, 0, 0, kRow_obj_trans_Create_0);
  On(&trans, 2, 0, kRow_obj_trans_Alarm_0);
  datafile::Object& bee = *objects[kMenuBeeObject];
  bee.sprite = kFlightSprite;
  On(&bee, 14, 0, kRow_obj_menu_bee_PreCreate_0);
  On(&bee, 0, 0, kRow_obj_menu_bee_Create_0);
  On(&bee, 6, 4, kRow_obj_menu_bee_Mouse_4);
  On(&bee, 7, 7, kRow_obj_menu_bee_Other_7);
  datafile::Object& arrow = *objects[kDifficultyObject];
  arrow.sprite = 4;
  On(&arrow, 14, 0, kRow_obj_difficulty_PreCreate_0);
  On(&arrow, 3, 2, kRow_obj_difficulty_Step_2);
  On(&arrow, 6, 10, kRow_obj_difficulty_Mouse_10);
  On(&arrow, 6, 11, kRow_obj_difficulty_Mouse_11);
  On(&arrow, 6, 7, kRow_obj_difficulty_Mouse_7);
  datafile::Object& config = *objects[6];
  config.sprite = 5;
  On(&config, 14, 0, kRow_obj_game_config_PreCreate_0);
  On(&config, 3, 2, kRow_obj_game_config_Step_2);
  On(&config, 6, 10, kRow_obj_game_config_Mouse_10);
  On(&config, 6, 11, kRow_obj_game_config_Mouse_11);
  On(&config, 6, 7, kRow_obj_game_config_Mouse_7);
  datafile::Object& init = *objects[7];
  On(&init, 14, 0, kRow_obj_init_PreCreate_0);
  On(&init, 0, 0, kRow_obj_init_Create_0);
  On(&init, 3, 0, kRow_obj_init_Step_0);
  datafile::Object& mute = *objects[8];
  mute.sprite = 7;
  On(&mute, 14, 0, kRow_obj_mute_PreCreate_0);
  On(&mute, 3, 1, kRow_obj_mute_Step_1);
  On(&mute, 6, 10, kRow_obj_mute_Mouse_10);
  On(&mute, 6, 11, kRow_obj_mute_Mouse_11);
  On(&mute, 6, 7, kRow_obj_mute_Mouse_7);
  return objects;
}

datafile::RoomInstanceEntry Placed(int32_t object, int32_t id, int32_t x, int32_t y,
                                   int32_t precreate = -1) {
  datafile::RoomInstanceEntry e;
  e.object = object;
  e.id = id;
  e.x = x;
  e.y = y;
  e.precreate_code = precreate;
  return e;
}

datafile::RoomRecord Room(const char* name, std::vector<datafile::RoomInstanceEntry> placed,
                          bool top_layer) {
  datafile::RoomRecord room;
  room.name = name;
  room.width = 484;
  room.height = 300;
  room.speed = uint32_t(kGameSpeed);
  room.version = 2;
  datafile::RoomLayerRecord instances;
  instances.name = "Instances";
  instances.id = 1;
  instances.depth = 100;
  // Every placed id goes onto the depth-100 "Instances" layer in the order given.
  for (const auto& e : placed) instances.instance_ids.push_back(e.id);
  room.layers.push_back(instances);
  // Only rooms that ask for it get an empty "Instances_top" layer at depth 0, with id 2 after the
  // instance layer's 1.
  if (top_layer) {
    datafile::RoomLayerRecord top;
    top.name = "Instances_top";
    top.id = 2;
    top.depth = 0;
    room.layers.push_back(top);
  }
  room.instances = std::move(placed);
  return room;
}

std::vector<uint8_t> FixtureImage(int32_t first_room) {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.room_order = {first_room};
  for (int32_t room = 0; room < 4; ++room) {
    // The rest of rooms 0 to 3 follow in ascending order; for example, first_room 2 gives {2, 0,
    // 1, 3}.
    if (room != first_room) header.room_order.push_back(room);
  }
  header.last_instance_id = kInitId;
  w.Gen8(header);
  w.Strg();
  // Eight sprite slots; slots not filled below stay empty.
  std::vector<std::optional<datafile::SpriteRecord>> sprites(8);
  sprites[kFlightSprite] = Sprite("spr_bee", kFlightFrames);
  sprites[4] = Sprite("spr_arrow", 2);
  sprites[5] = Sprite("spr_config", 2);
  sprites[kHitSprite] = Sprite("spr_bee_hit", kHitFrames);
  sprites[7] = Sprite("spr_mute", 2);
  datafile::WriteSprt(w, sprites);
  datafile::PathRecord path;
  path.name = "path_menu_bee";
  // An L-shaped path that runs 100 to the right of the start, then 100 down.
  path.points = {{kPathStartX, kPathStartY, 100}, {kPathStartX + 100, kPathStartY, 100},
                 {kPathStartX + 100, kPathStartY + 100, 100}};
  w.Path({path});
  std::vector<datafile::Script> scripts;
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    if (!GameCodeRow_IsScript(row)) continue;
    scripts.push_back({kGameCodeRowNames[row],
                       GameCodeRow_IsConstructor(row) ? (row | kConstructorMark) : row});
  }
  w.Scpt(scripts);
  w.Glob({kRow_GlobalScript_Functions, kRow_GlobalScript_Constructors,
          kRow_GlobalScript_Macros_and_Globals, kRow_GlobalScript_Debug_Functions});
  w.Objt(Objects());
  // These object numbers are positions in Objects().
  const int32_t config = 6, init = 7, mute = 8;
  // Written in this order, the rooms are 0 rm_game, 1 rm_menu, 2 rm_trans and 3 rm_init, the
  // numbers the room order uses; only rm_game gets the top layer.
  w.Room({Room("rm_game",
               {Placed(config, kConfigId, 24, 18),
                Placed(kDifficultyObject, kPlayArrowId, 300, 150),
                Placed(mute, kPlayMuteId, 60, 18)},
               true),
          Room("rm_menu",
               {Placed(kDifficultyObject, kUpArrowId, kUpArrowX, kArrowY, kRow_rm_menu_0_PreCreate),
                Placed(kDifficultyObject, kDownArrowId, kDownArrowX, kArrowY,
                       kRow_rm_menu_1_PreCreate),
                Placed(mute, kMenuMuteId, 460, 24), Placed(kMenuBeeObject, kBeeId, 400, 200)},
               false),
          Room("rm_trans",
               {Placed(0, kPauseId, 0, 0), Placed(kDifficultyObject, kPauseArrowId, 300, 150)},
               false),
          Room("rm_init", {Placed(init, kInitId, 0, 0)}, false)});
  return w.Finish();
}

}  // namespace

void ScreensTest::SetUp() {
  LoaderTest::SetUp();
  g_audio = AudioFakes{};
  // The link rows are the game's own; only the builtins are replaced.
  GameFixture_Install({LinkCompiledCode, RegisterFakes, MouseX, MouseY});
}

void ScreensTest::TearDown() {
  GameFixture_Uninstall();
  g_audio = AudioFakes{};
  LoaderTest::TearDown();
}

bool ScreensTest::Start(int32_t first_room) {
  image = FixtureImage(first_room);
  // No settings are written here; SetDifficulty does that on demand.
  if (!BothPasses() || !GameFixture_Prepare(kGameSpeed)) return false;
  return GameFixture_Start() && g_CurrentRoom != nullptr;
}

int32_t ScreensTest::Step() {
  // A raised message is reported, but the step still goes on to the room switch.
  const std::string raised = test_support::RaisedMessage([] { Run_Frame(); });
  if (!raised.empty()) ADD_FAILURE() << "the step raised: " << raised;
  const int32_t pending = PendingRoom;
  // A negative PendingRoom means no switch; returning it lets a test see which room was requested.
  if (pending >= 0) SwitchRoom(pending);
  return pending;
}

std::vector<AudioCall> ScreensTest::Take(const char* name) {
  std::vector<AudioCall> taken;
  for (const AudioCall& call : g_audio.calls) {
    // Only calls with this name are returned, but the whole log is cleared, so calls of other
    // names are dropped too.
    if (call.name == name) taken.push_back(call);
  }
  g_audio.calls.clear();
  return taken;
}

CInstance* ScreensTest::Instance(int32_t id) { return Instance_FindByID(id); }

void ScreensTest::Perform(int32_t id, int32_t type, int32_t number) {
  CInstance* instance = Instance(id);
  // ASSERT ends this helper, not the whole test, when the id has no live instance.
  ASSERT_NE(instance, nullptr) << id;
  const std::string raised =
      test_support::RaisedMessage([&] { Event_Perform(instance, instance, type, number); });
  if (!raised.empty()) ADD_FAILURE() << "the event raised: " << raised;
}

std::string ScreensTest::Difficulty() {
  ValueGuard settings, value;
  vsl::Read(vsl::Global(), kVar_map, &settings.value);
  // Tells a missing settings object apart from one without a string difficulty.
  if (RValue_Kind(&settings.value) != KIND_OBJECT) return "<no settings>";
  vsl::Read(settings.value.obj, kVar_difficulty, &value.value);
  return RValue_Kind(&value.value) == KIND_STRING ? value.value.str->text : "<none>";
}

void ScreensTest::SetDifficulty(const char* value) {
  ValueGuard settings;
  // A fresh object replaces global.map, so any other field stored there before is dropped.
  JS_NewPlainObject(&settings.value);
  vsl::Text text(value);
  vsl::Write(settings.value.obj, kVar_difficulty, text.value);
  vsl::Write(vsl::Global(), kVar_map, settings.value);
}

int32_t ScreensTest::Room() { return g_CurrentRoomIndex; }

}  // namespace start_screens
