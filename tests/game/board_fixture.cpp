// The board tests' game: data file, link rows and stubbed builtins.
#include "board_fixture.h"

#include <sstream>

#include "runner/app/builtin_registration.h"
#include "runner/base/random.h"
#include "runner/foundation/gc_container.h"
#include "runner/foundation/kk_object.h"
#include "runner/foundation/runtime_error.h"
#include "runner/foundation/value_ops.h"
#include "runner/instances/current_room.h"
#include "runner/instances/instance.h"
#include "runner/instances/instance_table.h"
#include "runner/rooms/room.h"
#include "runner/rooms/room_table.h"
#include "runner/script/builtins_math.h"
#include "runner/script/code_function.h"
#include "runner/script/compiled_link.h"
#include "runner/structs/js_object.h"
#include "tests/game/game_start.h"
#include "tests/support/instance_test_support.h"

namespace board_test {

// State shared by the stubbed builtins and the tests that read them. BoardTest resets it in both
// SetUp and TearDown.
Stubs g_stubs;

namespace {

// The id of the obj_game instance, which is also the header's last id. The settings instance takes
// the id just below it.
constexpr int32_t kGameInstance = 100002;
constexpr double kGameSpeed = 60;
// The sign bit is ORed into the code id of constructor scripts; row 5, for example, is written as
// 0x80000005.
constexpr int32_t kConstructorMark = int32_t(0x80000000u);

// Keeps the call's name and its arguments as reals. Every string argument is stored as -1.
void Record(const char* name, int32_t argc, RValue* args) {
  Recorded call{name, {}};
  for (int32_t i = 0; i < argc; ++i) {
    const uint32_t kind = RValue_Kind(&args[i]);
    call.args.push_back(kind == KIND_STRING ? -1 : RValue_ToReal(&args[i]));
  }
  g_stubs.calls.push_back(call);
}

// Sprite 16 reports the test's cell size. Any other sprite reports 16 wide and 24 high.
void SpriteWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, RValue_ToReal(&args[0]) == 16 ? g_stubs.cell_width : 16);
}
void SpriteHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  RValue_SetReal(&result, RValue_ToReal(&args[0]) == 16 ? g_stubs.cell_height : 24);
}
// An object counts as existing only if the test listed it or instance_create_layer created it.
void InstanceExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  const auto object = int32_t(RValue_ToReal(&args[0]));
  bool found = false;
  for (int32_t e : g_stubs.existing) found |= e == object;
  RValue_SetReal(&result, found ? 1 : 0);
}
// Records the call and the layer name from argument 2 ("" if it is not a string). The object from
// argument 3 is marked as existing.
void InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Record("instance_create_layer", argc, args);
  g_stubs.created_layers.push_back(RValue_Kind(&args[2]) == KIND_STRING ? args[2].str->text : "");
  g_stubs.existing.push_back(int32_t(RValue_ToReal(&args[3])));
  RValue_SetReal(&result, -4);  // noone: the with-block runs over nothing
}
// Arguments are the point, then three corners. With a = v3 − v1, b = v2 − v1 and q = point − v1,
// it finds the coordinates u and w. For the triangle (0,0),(10,0),(0,10) and the point (2,2): aa =
// bb = 100, ab = 0, aq = bq = 20, so u = w = 0.2 and the result is 1. A point on the far edge,
// where u + w = 1, counts as outside.
void PointInTriangle(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  float v[8];
  for (int32_t i = 0; i < 8; ++i) v[i] = float(RValue_ToReal(&args[i]));
  const float ax = v[6] - v[2], ay = v[7] - v[3], bx = v[4] - v[2], by = v[5] - v[3];
  const float qx = v[0] - v[2], qy = v[1] - v[3];
  const float aa = ax * ax + ay * ay, ab = ax * bx + ay * by, aq = ax * qx + ay * qy;
  const float bb = bx * bx + by * by, bq = bx * qx + by * qy;
  const float inv = 1.0f / (aa * bb - ab * ab);
  const float u = (bb * aq - ab * bq) * inv, w = (aa * bq - ab * aq) * inv;
  RValue_SetReal(&result, u >= 0 && w >= 0 && u + w < 1 ? 1 : 0);
}
// The name is a template argument. That is why the names below are static char arrays rather than
// literals.
template <const char* Name>
void Recorder(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Record(Name, argc, args);
}
void FileExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Record("file_exists", argc, args);
  RValue_SetReal(&result, g_stubs.file_exists ? 1 : 0);
}
// The pointer's room position, as the test puts it.
bool MouseX(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, g_stubs.mouse_x);
  return true;
}
bool MouseY(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, g_stubs.mouse_y);
  return true;
}

// randomize always seeds with kSeed, so every run's random draws repeat.
void SeededRandomize(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, Random_SetSeed(kSeed));
}

constexpr char kDestroy[] = "instance_destroy", kHAlign[] = "draw_set_halign",
               kVAlign[] = "draw_set_valign", kSound[] = "audio_play_sound",
               kRoomGoto[] = "room_goto", kDrawText[] = "draw_text";

// InitVSLFunctions has to run first, so the replacements overwrite the registered builtins. The
// last argument is the argument count; -1 lets instance_destroy take any number.
void RegisterStubs() {
  InitVSLFunctions();
  GameFixture_ReplaceBuiltin("sprite_get_width", SpriteWidth, 1);
  GameFixture_ReplaceBuiltin("sprite_get_height", SpriteHeight, 1);
  GameFixture_ReplaceBuiltin("instance_exists", InstanceExists, 1);
  GameFixture_ReplaceBuiltin("instance_destroy", Recorder<kDestroy>, -1);
  GameFixture_ReplaceBuiltin("draw_set_halign", Recorder<kHAlign>, 1);
  GameFixture_ReplaceBuiltin("draw_set_valign", Recorder<kVAlign>, 1);
  GameFixture_ReplaceBuiltin("audio_play_sound", Recorder<kSound>, 3);
  GameFixture_ReplaceBuiltin("room_goto", Recorder<kRoomGoto>, 1);
  GameFixture_ReplaceBuiltin("draw_text", Recorder<kDrawText>, 3);
  GameFixture_ReplaceBuiltin("file_exists", FileExists, 1);
  GameFixture_ReplaceBuiltin("point_in_triangle", PointInTriangle, 8);
  GameFixture_ReplaceBuiltin("instance_create_layer", InstanceCreateLayer, 4);
  Code_Function_Replace("randomize", SeededRandomize);
}

// The settings object's Create: the global settings struct.
RValue& SettingsCreate(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
  // A plain struct is built with size and difficulty from g_stubs and stored in the global
  // kVar_map. The guard frees the local reference.
  ValueGuard settings;
  JS_NewPlainObject(&settings.value);
  vsl::Text size(g_stubs.size.c_str()), difficulty(g_stubs.difficulty.c_str());
  vsl::StructSet(self, other, settings.value, "size", size.value);
  vsl::StructSet(self, other, settings.value, "difficulty", difficulty.value);
  vsl::Write(vsl::Global(), kVar_map, settings.value);
  return result;
}

// The library's encrypted save and load: the save is recorded, the load
// answers what the test put in g_stubs.loaded.
RValue& SaveEncrypted(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** args) {
  // Only the argument count is recorded. A copy of the saved value, args[1], replaces the previous
  // copy, which is freed first.
  g_stubs.calls.push_back({"jsons_save_encrypted", {double(argc)}});
  RValue_Free(&g_stubs.saved);
  RValue_CopyConstruct(&g_stubs.saved, args[1]);
  return result;
}
RValue& LoadEncrypted(CInstance*, CInstance*, RValue& result, int32_t argc, RValue**) {
  g_stubs.calls.push_back({"jsons_load_encrypted", {double(argc)}});
  // With load_fails set, a runtime error is reported; otherwise the result copies g_stubs.loaded.
  if (g_stubs.load_fails) VM_ReportError("jsons_load_encrypted :: not valid JSON");
  RValue_Copy(&result, &g_stubs.loaded);
  return result;
}

// This copy of the linked rows lives in static storage, so record->rows stays valid after
// LinkTestGame returns.
CompiledCodeRow g_test_rows[kGameCodeRowCount];

// The game's code is linked as usual. Then three rows, the settings Create and the two encrypted
// JSON scripts, are pointed at the stubs above.
void LinkTestGame(VSLLinkRecord* record) {
  LinkCompiledCode(record);
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) g_test_rows[row] = record->rows[row];
  g_test_rows[GameCodeRow_Find("vsl_Object_obj_init_Create_0")].function = SettingsCreate;
  g_test_rows[GameCodeRow_Find("vsl_Script_jsons_save_encrypted")].function = SaveEncrypted;
  g_test_rows[GameCodeRow_Find("vsl_Script_jsons_load_encrypted")].function = LoadEncrypted;
  record->rows = g_test_rows;
}

// A null page leaves sprites out. Every script row is listed by name with its code id. The event
// slots follow the row names: 0 Create, 2 Alarm, 3 Step, 6 Mouse, 8 Draw, 9 KeyPress.
std::vector<uint8_t> FixtureImage(datafile::PackedPage* page,
                                  std::vector<std::pair<int32_t, int32_t>>* page_frames) {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.room_order = {0};
  header.last_instance_id = kGameInstance;
  w.Gen8(header);
  w.Strg();
  if (page != nullptr) WriteFixtureSprites(w, page, page_frames);
  std::vector<datafile::Script> scripts;
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    if (!GameCodeRow_IsScript(row)) continue;
    scripts.push_back({kGameCodeRowNames[row],
                       GameCodeRow_IsConstructor(row) ? (row | kConstructorMark) : row});
  }
  w.Scpt(scripts);
  w.Glob({kRow_GlobalScript_Functions, kRow_GlobalScript_Constructors,
          kRow_GlobalScript_Macros_and_Globals, kRow_GlobalScript_Debug_Functions});
  // All ten objects exist, named obj_0 to obj_9. The fixture's objects are then renamed by their
  // index constants.
  std::vector<std::optional<datafile::Object>> objects(10);
  for (int32_t i = 0; i < 10; ++i) {
    objects[i] = datafile::Object{};
    objects[i]->name = "obj_" + std::to_string(i);
  }
  objects[kSettingsObject]->name = "obj_init";
  objects[kSettingsObject]->events[0].push_back({0, GameCodeRow_Find("vsl_Object_obj_init_Create_0")});
  objects[kEndgameObject]->name = "obj_endgame";
  objects[kMenuObject]->name = "obj_ingame_menu_mgr";
  datafile::Object& game = *objects[kGameObject];
  game.name = "obj_game";
  game.events[0].push_back({0, kRow_obj_game_Create_0});
  game.events[2].push_back({0, kRow_obj_game_Alarm_0});
  game.events[2].push_back({1, kRow_obj_game_Alarm_1});
  game.events[3].push_back({1, kRow_obj_game_Step_1});
  game.events[6].push_back({56, kRow_obj_game_Mouse_56});
  game.events[6].push_back({57, kRow_obj_game_Mouse_57});
  game.events[8].push_back({0, kRow_obj_game_Draw_0});
  game.events[9].push_back({27, kRow_obj_game_KeyPress_27});
  game.events[9].push_back({83, kRow_obj_game_KeyPress_83});
  game.events[9].push_back({76, kRow_obj_game_KeyPress_76});
  game.events[9].push_back({1, kRow_obj_game_KeyPress_1});
  w.Objt(objects);
  datafile::RoomRecord room;
  room.name = "rm_game";
  room.width = 484;
  room.height = 300;
  room.speed = 60;
  // Both instances sit on layer "Instances" at depth 100. "Instances_top", at depth 0, starts
  // empty.
  datafile::RoomInstanceEntry settings, player;
  settings.object = kSettingsObject;
  settings.id = kGameInstance - 1;
  player.object = kGameObject;
  player.id = kGameInstance;
  room.instances = {settings, player};
  room.version = 2;
  room.layers.resize(2);
  room.layers[0].name = "Instances";
  room.layers[0].id = 1;
  room.layers[0].depth = 100;
  room.layers[0].instance_ids = {settings.id, player.id};
  room.layers[1].name = "Instances_top";
  room.layers[1].id = 2;
  room.layers[1].depth = 0;
  w.Room({room});
  return w.Finish();
}

}  // namespace

// The stubs are cleared before GameFixture_Install, so the stubs it installs read a fresh state.
void BoardTest::SetUp() {
  LoaderTest::SetUp();
  g_stubs = Stubs{};
  GameFixture_Install({LinkTestGame, RegisterStubs, MouseX, MouseY});
}

// The two held values are freed before the reset, because assigning a new Stubs does not free
// them.
void BoardTest::TearDown() {
  GameFixture_Uninstall();
  RValue_Free(&g_stubs.saved);
  RValue_Free(&g_stubs.loaded);
  g_stubs = Stubs{};
  LoaderTest::TearDown();
}

// Textures over the game data's blocks leave them alone when freed only
// when the game data owns the block.
bool BoardTest::Start() {
  // With sprites, the image goes through GameFixture_LoadOwned; without them, it goes through
  // BothPasses.
  image = FixtureImage(with_sprites ? &page : nullptr, &page_frames);
  if (!(with_sprites ? GameFixture_LoadOwned(image) : BothPasses())) return false;
  if (!GameFixture_Prepare(kGameSpeed)) return false;
  GameFixture_Start();
  return Game() != nullptr;
}

// Returns null when no room is running or the game instance is gone.
CInstance* BoardTest::Game() {
  return g_CurrentRoom != nullptr ? Instance_FindByID(kGameInstance) : nullptr;
}

// Reads the game instance's variable with the given id, as a real.
double BoardTest::Own(int32_t id) {
  ValueGuard v;
  vsl::Read(vsl::Obj(Game()), id, &v.value);
  return RValue_ToReal(&v.value);
}

// Copies map[i][j] from the game instance. The caller owns the returned value and must free it.
RValue BoardTest::Cell(int32_t i, int32_t j) {
  ValueGuard map;
  vsl::Read(vsl::Obj(Game()), kVar_map, &map.value);
  RValue* column = RValue_ArrayElement(&map.value, i);
  RValue* cell = RValue_ArrayElement(column, j);
  RValue out;
  RValue_CopyConstruct(&out, cell);
  return out;
}

// An undefined member reads as -999.
double BoardTest::Member(const RValue& of, const char* name) {
  ValueGuard v;
  vsl::StructGet(Game(), Game(), of, name, &v.value);
  return vsl::IsUndefined(v.value) ? -999 : RValue_ToReal(&v.value);
}

void BoardTest::SetMember(const RValue& of, const char* name, double value) {
  vsl::StructSet(Game(), Game(), of, name, vsl::Real(value));
}

// Keeps the output lines that begin with the prefix; rfind at position 0 tests only the start of
// each line.
std::vector<std::string> BoardTest::DebugLines(const char* prefix) {
  std::vector<std::string> lines;
  std::istringstream in(output.text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// Runs a code row directly, with the game instance as both self and other and no arguments. The
// result is dropped.
void BoardTest::Run(CompiledScriptFunction row) {
  ValueGuard result;
  row(Game(), Game(), result.value, 0, nullptr);
}

}  // namespace board_test
