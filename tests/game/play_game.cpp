// The played game: its data file, link rows, stand-ins and entry run.
#include "tests/game/play_game.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "game/compiled_code.h"
#include "game/vsl.h"
#include "runner/app/app_install.h"
#include "runner/app/builtin_registration.h"
#include "runner/app/entry.h"
#include "runner/app/main_loop.h"
#include "runner/base/random.h"
#include "runner/data/link_record.h"
#include "runner/instances/instance_table.h"
#include "runner/rooms/room_commands.h"
#include "runner/script/code_function.h"
#include "runner/script/compiled_link.h"
#include "runner/structs/js_object.h"
#include "tools/datafile/sprite_chunk.h"

namespace board_test {

// Builds one solid RGBA image, every byte 0xFF, for each frame of each fixture sprite and packs
// them all on one texture page. It then writes the page entries and a single texture, and finally
// the sprite records. The second loop visits the sprites in the same order as the first, so
// entries[at] is the entry for the at-th image pushed.
void WriteFixtureSprites(datafile::DataFileWriter& w, datafile::PackedPage* page,
                         std::vector<std::pair<int32_t, int32_t>>* page_frames) {
  std::vector<datafile::PackerImage> images;
  page_frames->clear();
  for (const FixtureSprite& s : kFixtureSprites) {
    for (int32_t f = 0; f < s.frames; ++f) {
      datafile::PackerImage image{s.width, s.height,
                                  std::vector<uint8_t>(size_t(s.width) * s.height * 4, 0xFF)};
      images.push_back(image);
      page_frames->emplace_back(s.index, f);
    }
  }
  *page = datafile::PackTexturePage(images, 0, 256, false);
  const std::vector<datafile::Label> entries = w.Tpag(page->entries);
  w.Txtr({{0, 0, page->png}});
  // Sized 17 so that the highest fixture index, 16, fits. Indices with no fixture sprite, such as
  // 2 or 11, stay empty.
  std::vector<std::optional<datafile::SpriteRecord>> records(17);
  size_t at = 0;
  for (const FixtureSprite& s : kFixtureSprites) {
    datafile::SpriteRecord record;
    record.name = "spr_" + std::to_string(s.index);
    record.width = s.width;
    record.height = s.height;
    // The bounding box spans the whole image; a digit 16 wide and 24 high gets right 15 and bottom
    // 23.
    record.box_right = s.width - 1;
    record.box_bottom = s.height - 1;
    record.x_origin = s.x_origin;
    record.y_origin = s.y_origin;
    // Each frame takes the next packed entry in turn; the digits, with 10 frames, take entries 0
    // to 9.
    for (int32_t f = 0; f < s.frames; ++f) record.frames.push_back(entries[at++]);
    records[size_t(s.index)] = record;
  }
  datafile::WriteSprt(w, records);
}

}  // namespace board_test

namespace play_game {

Run g_run;

namespace {

// The game instance is kGameId (100003), and the room 2 driver is kGameId + 1 (100004), which is
// also the header's last_instance_id.
constexpr int32_t kSettingsId = 100001, kDriverId = 100002;
// The driver's code sits one past the compiled rows, which is why g_rows has kGameCodeRowCount + 1
// slots.
constexpr int32_t kDriverRow = kGameCodeRowCount;
// Ends the game even if the test's script never does.
constexpr int32_t kLastFrame = 5000;
constexpr uint32_t kSeed = 12345;

int64_t g_now = 0;
int64_t FakeNow() { return g_now; }
// Each sleep moves the fake time past the requested amount by 1000 microseconds, so time always
// advances and nothing really waits.
void FakeSleep(int64_t micros) { g_now += micros + 1000; }

RValue& DriverBeginStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  // The frame is counted before the script runs, so the script's first call sees frame 1; at frame
  // 5000 the end is requested after the script has run.
  ++g_run.frame;
  if (g_run.script) g_run.script(g_run.frame);
  if (g_run.frame >= kLastFrame) Command_GameEnd();
  return result;
}

RValue& SettingsCreate(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
  // A restart runs this Create again, so starts reaches 2 after one restart. It stores a struct
  // with the chosen size and difficulty "norm" in the global map.
  ++g_run.starts;
  ValueGuard settings;
  JS_NewPlainObject(&settings.value);
  vsl::Text size(g_run.size), difficulty("norm");
  vsl::StructSet(self, other, settings.value, "size", size.value);
  vsl::StructSet(self, other, settings.value, "difficulty", difficulty.value);
  vsl::Write(vsl::Global(), kVar_map, settings.value);
  return result;
}

RValue& SaveEncrypted(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  // Only counts the save; no file is written.
  ++g_run.saves;
  return result;
}

// Kept at namespace scope because record->rows still points here after Link returns.
CompiledCodeRow g_rows[kGameCodeRowCount + 1];

// Runs the normal linker, copies its rows, swaps two rows' functions by name, appends the driver
// row and points the record at the enlarged table.
void Link(VSLLinkRecord* record) {
  LinkCompiledCode(record);
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) g_rows[row] = record->rows[row];
  g_rows[GameCodeRow_Find("vsl_Object_obj_init_Create_0")].function = SettingsCreate;
  g_rows[GameCodeRow_Find("vsl_Script_jsons_save_encrypted")].function = SaveEncrypted;
  g_rows[kDriverRow] = {"vsl_Object_obj_driver_Step_1", DriverBeginStep, nullptr};
  record->code_count = kGameCodeRowCount + 1;
  record->rows = g_rows;
}

void PlaySound(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Sound sound;
  // Each argument is kept as a real number; nothing is played.
  for (int32_t i = 0; i < argc; ++i) sound.args.push_back(RValue_ToReal(&args[i]));
  g_run.sounds.push_back(sound);
}

void SeededRandomize(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  // Always reseeds with kSeed, so the bees land in the same cells on every run and every restart.
  RValue_SetReal(&result, Random_SetSeed(kSeed));
}

// Start-up installs its own registrar of every group: the stand-ins join
// as the rows a layer above adds to the sound group.
void RegisterRows() {
  int32_t row = -1;
  // The function is replaced if it is already registered, and registered with 3 arguments
  // otherwise.
  if (Code_Function_Find("audio_play_sound", &row)) {
    Code_Function_Replace("audio_play_sound", PlaySound);
  } else {
    Code_Function_Register("audio_play_sound", PlaySound, 3, true);
  }
  Code_Function_Replace("randomize", SeededRandomize);
}

datafile::RoomRecord Room(const char* name, std::vector<datafile::RoomInstanceEntry> instances) {
  datafile::RoomRecord room;
  room.name = name;
  // The 484 x 300 room runs at 60 steps a second, and view 0 maps it onto a port kScale times
  // larger.
  room.width = 484;
  room.height = 300;
  room.speed = 60;
  room.version = 2;
  room.views_enabled = true;
  datafile::RoomViewRecord view;
  view.visible = true;
  view.wview = 484;
  view.hview = 300;
  view.wport = 484 * kScale;
  view.hport = 300 * kScale;
  room.views = {view};
  room.instances = instances;
  room.layers.resize(2);
  room.layers[0].name = "Instances";
  room.layers[0].id = 1;
  room.layers[0].depth = 100;
  // All placed instances go on "Instances" at depth 100; "Instances_top" at depth 0 starts empty.
  for (const auto& instance : instances) room.layers[0].instance_ids.push_back(instance.id);
  room.layers[1].name = "Instances_top";
  room.layers[1].id = 2;
  room.layers[1].depth = 0;
  return room;
}

std::vector<uint8_t> GameImage() {
  datafile::DataFileWriter w;
  datafile::Header header;
  // The order matches the Room list below: rm_game, then rm_menu, then rm_transition.
  header.room_order = {0, 1, 2};
  header.last_instance_id = kGameId + 1;
  header.window_width = 484 * kScale;
  header.window_height = 300 * kScale;
  w.Gen8(header);
  w.Strg();
  datafile::PackedPage page;
  std::vector<std::pair<int32_t, int32_t>> page_frames;
  board_test::WriteFixtureSprites(w, &page, &page_frames);
  std::vector<datafile::Script> scripts;
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    if (!GameCodeRow_IsScript(row)) continue;
    scripts.push_back({kGameCodeRowNames[row],
                       GameCodeRow_IsConstructor(row) ? (row | int32_t(0x80000000u)) : row});
  }
  w.Scpt(scripts);
  w.Glob({kRow_GlobalScript_Functions, kRow_GlobalScript_Constructors,
          kRow_GlobalScript_Macros_and_Globals, kRow_GlobalScript_Debug_Functions});
  std::vector<std::optional<datafile::Object>> objects(10);
  for (int32_t i = 0; i < 10; ++i) {
    objects[i] = datafile::Object{};
    objects[i]->name = "obj_" + std::to_string(i);
  }
  objects[kSettingsObject]->name = "obj_init";
  objects[kSettingsObject]->events[0].push_back(
      {0, GameCodeRow_Find("vsl_Object_obj_init_Create_0")});
  objects[kEndgameObject]->name = "obj_endgame";
  objects[kMenuObject]->name = "obj_ingame_menu_mgr";
  objects[kDriverObject]->name = "obj_driver";
  // The driver's single event runs row kDriverRow, which is DriverBeginStep once Link has run.
  objects[kDriverObject]->events[3].push_back({1, kDriverRow});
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
  datafile::RoomInstanceEntry settings, driver, player, leaver;
  settings.object = kSettingsObject;
  settings.id = kSettingsId;
  driver.object = kDriverObject;
  driver.id = kDriverId;
  player.object = kGameObject;
  player.id = kGameId;
  leaver.object = kDriverObject;
  // This second driver lives in room 2, so the frame count and script go on after the board room
  // is left.
  leaver.id = kGameId + 1;
  w.Room({Room("rm_game", {settings, driver, player}), Room("rm_menu", {}),
          Room("rm_transition", {leaver})});
  return w.Finish();
}

}  // namespace

void Install() {
  // The clock is reset before the hooks go in; Uninstall removes them in the reverse order.
  g_now = 0;
  LinkRecord_SetLinkFunction(Link);
  BuiltinGroup_SetRegistrar("Sound..", RegisterRows);
  MainLoop_SetClock(FakeNow, FakeSleep);
}

void Uninstall() {
  MainLoop_SetClock(nullptr, nullptr);
  BuiltinGroup_SetRegistrar("Sound..", nullptr);
  LinkRecord_SetLinkFunction(nullptr);
  g_run = Run{};
}

int Play(const std::string& folder, std::string* log) {
  const std::vector<uint8_t> image = GameImage();
  const std::string game = folder + "/game.win";
  // The file must be fully written before WinMain reads it; the temporary stream flushes and
  // closes at the end of this statement.
  std::ofstream(game, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  const std::string out = folder + "/out.log";
  const std::vector<std::string> args = {"hexbees", "-game", game, "-output", out, "-noaudio"};
  std::vector<const char*> argv;
  // The pointers come from args, which outlives the WinMain call.
  for (const std::string& a : args) argv.push_back(a.c_str());
  App_InstallServices();
  const int code = WinMain(int(argv.size()), argv.data());
  std::ifstream in(out);
  // The log is read only after WinMain returns, when the output file is complete.
  log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return code;
}

// Looks the game instance up by its fixed id each time, so a restarted game's new instance is
// found too.
CInstance* Game() { return Instance_FindByID(kGameId); }

}  // namespace play_game
