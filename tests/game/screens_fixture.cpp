// The screens tests' game: data file, link rows and stubbed builtins.
#include "screens_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "game/assets/inventory.h"
#include "runner/app/builtin_registration.h"
#include "runner/foundation/ref_string.h"
#include "runner/instances/instance.h"
#include "runner/instances/instance_commands.h"
#include "runner/script/code_function.h"
#include "runner/sprites/sprite_table.h"
#include "runner/structs/js_object.h"
#include "tests/game/game_start.h"
#include "tests/support/instance_test_support.h"
#include "tests/support/runtime_test_support.h"
#include "tools/datafile/sprite_chunk.h"
#include "tools/datafile/texture_packer.h"

namespace screens_test {

// Builds the screens tests' game image in memory, or reads it from pack_file, then loads and
// starts it through the game fixture. Recorded stubs stand in for the sound, instance_place and
// sprite size builtins. SetUp clears g_screens and installs the link record, the stub registration
// and the mouse readers. Start then builds or reads the image, loads it one of two ways depending
// on sprites, starts the game and writes a settings struct into global.map. Create and Run count
// any raised message as a test failure; the other helpers find instances and read text back.
Stubs g_screens;

namespace {

// ORed into a constructor script's row so its script entry carries the top bit; for example, row 5
// is written as 0x80000005.
constexpr int32_t kConstructorMark = int32_t(0x80000000u);

void Sound(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
  // Records each sound as the integer part of its first argument; the other arguments are ignored
  // and the result is left untouched.
  g_screens.sounds.push_back(int32_t(RValue_ToReal(&args[0])));
}
void Place(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
  std::vector<double> call;
  // Keeps every argument as a real, so a test can check both how many arguments were passed and
  // their values.
  for (int32_t i = 0; i < argc; ++i) call.push_back(RValue_ToReal(&args[i]));
  g_screens.place_calls.push_back(call);
  RValue_SetReal(&result, g_screens.place_answer);
}
// Sprite 16 (the cell) and the button faces are 66 x 38, the digits 16 wide.
void SpriteWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
  // Only index 0 answers 16; every other sprite index answers 66.
  RValue_SetReal(&result, RValue_ToReal(&args[0]) == 0 ? 16 : 66);
}
void SpriteHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, 38);
}
bool MouseX(CInstance*, int32_t, RValue* out) {
  // Read at each call, so a test can move the mouse between steps.
  RValue_SetReal(out, g_screens.mouse_x);
  return true;
}
bool MouseY(CInstance*, int32_t, RValue* out) {
  RValue_SetReal(out, g_screens.mouse_y);
  return true;
}

void RegisterStubs() {
  InitVSLFunctions();
  GameFixture_ReplaceBuiltin("audio_play_sound", Sound, 3);
  GameFixture_ReplaceBuiltin("instance_place", Place, 3);
  GameFixture_ReplaceBuiltin("sprite_get_width", SpriteWidth, 1);
  GameFixture_ReplaceBuiltin("sprite_get_height", SpriteHeight, 1);
}

void WriteSprites(datafile::DataFileWriter& w) {
  std::vector<datafile::PackerImage> images;
  // Frames go to the packer sprite by sprite, then frame by frame; the label loop below walks the
  // same order, so the two loops must stay in step.
  for (int32_t sprite = 0; sprite < 23; ++sprite) {
    for (int32_t frame = 0; frame < kSpriteFrames[sprite]; ++frame) {
      const uint32_t colour = Colour(sprite, frame);
      datafile::PackerImage image{2, 2, {}};
      for (int32_t p = 0; p < 4; ++p) {
        // Each frame is 2 x 2 pixels of four bytes, taken from the colour low byte first; for
        // sprite 1 frame 0 the colour 0xFFC80812 gives the bytes 18, 8, 200, 255 for every pixel.
        for (int32_t byte = 0; byte < 4; ++byte) image.rgba.push_back(uint8_t(colour >> (8 * byte)));
      }
      images.push_back(image);
    }
  }
  const datafile::PackedPage page = datafile::PackTexturePage(images, 0);
  // One label comes back per packed entry, and next hands out all 64 frame labels of kSpriteFrames
  // in packing order.
  const std::vector<datafile::Label> entries = w.Tpag(page.entries);
  w.Txtr({{0, 0, page.png}});
  std::vector<std::optional<datafile::SpriteRecord>> records;
  size_t next = 0;
  for (int32_t sprite = 0; sprite < 23; ++sprite) {
    datafile::SpriteRecord record;
    record.name = "spr_" + std::to_string(sprite);
    record.width = record.height = 2;
    for (int32_t frame = 0; frame < kSpriteFrames[sprite]; ++frame) {
      record.frames.push_back(entries[next++]);
    }
    records.push_back(record);
  }
  datafile::WriteSprt(w, records);
}

std::vector<uint8_t> FixtureImage(int32_t first_room, bool with_sprites) {
  datafile::DataFileWriter w;
  datafile::Header header;
  // The room order names only first_room, even though two rooms are written.
  header.room_order = {first_room};
  header.last_instance_id = kMenuInstance;
  w.Gen8(header);
  w.Strg();
  std::vector<datafile::Script> scripts;
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) {
    if (!GameCodeRow_IsScript(row)) continue;
    // Only script rows become script entries, and a constructor's row index gets kConstructorMark.
    scripts.push_back({kGameCodeRowNames[row],
                       GameCodeRow_IsConstructor(row) ? (row | kConstructorMark) : row});
  }
  w.Scpt(scripts);
  w.Glob({kRow_GlobalScript_Functions, kRow_GlobalScript_Constructors,
          kRow_GlobalScript_Macros_and_Globals, kRow_GlobalScript_Debug_Functions});
  if (with_sprites) WriteSprites(w);
  const std::vector<assets::ObjectAsset> game = assets::Inventory_Game().objects;
  std::vector<std::optional<datafile::Object>> objects(game.size());
  for (size_t i = 0; i < game.size(); ++i) {
    objects[i] = datafile::Object{};
    objects[i]->name = game[i].name;
    const auto index = int32_t(i);
    // Every inventory object is written with its name, so object indices match the inventory, but
    // only these four carry their events.
    if (index != kEndgameObject && index != kButtonObject && index != kManagerObject &&
        index != kMenuObject) {
      continue;
    }
    for (const assets::EventAsset& e : game[i].events) {
      objects[i]->events[size_t(e.type)].push_back({e.number, e.row});
    }
  }
  w.Objt(objects);
  datafile::RoomRecord board;
  board.name = "rm_game";
  board.width = 640;
  board.height = 480;
  board.speed = 60;
  board.version = 2;
  board.layers.resize(2);
  board.layers[0].name = "Instances_top";
  board.layers[0].id = 1;
  board.layers[0].depth = 0;
  board.layers[1].name = "Instances";
  board.layers[1].id = 2;
  board.layers[1].depth = 100;
  // The menu copies the board's speed, version and both layers, then shrinks to 484 x 300 and
  // places the main menu on layer index 1, the depth-100 "Instances".
  datafile::RoomRecord menu = board;
  menu.name = "rm_menu";
  menu.width = 484;
  menu.height = 300;
  datafile::RoomInstanceEntry main_menu;
  main_menu.object = kMenuObject;
  main_menu.id = kMenuInstance;
  menu.instances = {main_menu};
  menu.layers[1].instance_ids = {kMenuInstance};
  // Written in this order, rm_game is room 0 and rm_menu is room 1.
  w.Room({board, menu});
  return w.Finish();
}

}  // namespace

void ScreensTest::SetUp() {
  LoaderTest::SetUp();
  // Cleared before installing, so neither the stubs nor the test see records from an earlier test.
  g_screens = Stubs{};
  GameFixture_Install({link, RegisterStubs, MouseX, MouseY});
}

void ScreensTest::TearDown() {
  GameFixture_Uninstall();
  g_screens = Stubs{};
  LoaderTest::TearDown();
}

bool ScreensTest::Start(int32_t room, const char* difficulty) {
  // With pack_file set, room and with_sprites build nothing, and an unreadable or empty file fails
  // the start.
  if (pack_file.empty()) {
    image = FixtureImage(room, with_sprites);
  } else {
    std::ifstream in(pack_file, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (image.empty()) return false;
  }
  if (with_sprites || !pack_file.empty()) {
    // Textures over the game data know its block as the game's own.
    if (!GameFixture_LoadOwned(image)) return false;
    Sprite_InitTextures();
  } else if (!BothPasses()) {
    return false;
  }
  if (!GameFixture_Prepare(60)) return false;
  // The result is kept so the settings below are written even when the start fails.
  const bool started = GameFixture_Start();
  CInstance* global = JS_AsSelf(vsl::Global());
  ValueGuard settings;
  JS_NewPlainObject(&settings.value);
  vsl::Text size("Med"), chosen(difficulty);
  vsl::StructSet(global, global, settings.value, "size", size.value);
  vsl::StructSet(global, global, settings.value, "difficulty", chosen.value);
  // Overwrites global.map after the start, so only code run after Start returns sees these
  // settings.
  vsl::Write(vsl::Global(), kVar_map, settings.value);
  return started && g_CurrentRoom != nullptr;
}

CInstance* ScreensTest::Create(int32_t object) {
  CInstance* made = nullptr;
  const std::string raised = test_support::RaisedMessage(
      [&] { made = Instance_CreateLayerByName(object, 0, 0, "Instances_top"); });
  EXPECT_EQ(raised, "");
  return made;
}

std::vector<CInstance*> ScreensTest::Live(int32_t object) {
  std::vector<CInstance*> found;
  // Asks for the n-th instance until the first null, then orders the collected instances by
  // ascending id.
  for (int32_t n = 0;; ++n) {
    CInstance* instance = Instance_Find(nullptr, nullptr, object, n);
    if (instance == nullptr) break;
    found.push_back(instance);
  }
  std::sort(found.begin(), found.end(), [](CInstance* a, CInstance* b) { return a->id < b->id; });
  return found;
}

void ScreensTest::Run(CompiledScriptFunction row, CInstance* self) {
  const std::string raised = test_support::RaisedMessage([&] {
    ValueGuard result;
    // The row runs with self as both self and other and with no arguments; its result is dropped.
    row(self, self, result.value, 0, nullptr);
  });
  EXPECT_EQ(raised, "");
}

std::string ScreensTest::Difficulty() {
  ValueGuard settings, difficulty;
  vsl::Read(vsl::Global(), kVar_map, &settings.value);
  CInstance* global = JS_AsSelf(vsl::Global());
  // Reads the "difficulty" field by name from whatever global.map holds; a value that is not a
  // string comes back as "<not text>".
  vsl::StructGet(global, global, settings.value, "difficulty", &difficulty.value);
  return Text(difficulty.value);
}

void ScreensTest::SetText(CInstance* self, int32_t id, const char* text) {
  vsl::Text value(text);
  // Writes the string into the instance variable with this id.
  vsl::Write(vsl::Obj(self), id, value.value);
}

std::string ScreensTest::Text(const RValue& value) {
  return RValue_Kind(&value) == KIND_STRING ? std::string(value.str->text) : "<not text>";
}

std::vector<std::string> ScreensTest::DebugLines() {
  std::vector<std::string> lines;
  std::istringstream in(output.text);
  // Splits the output on newlines; empty output gives no lines, and a last line without a newline
  // is still kept.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace screens_test
