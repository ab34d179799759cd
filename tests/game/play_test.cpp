// The game played frame by frame in this process: the whole runner on SDL's
// dummy video driver with a fake clock, the board room shown twice its size
// through view 0, and the player's pointer and keys pushed into SDL's queue
// as window events. A driver object's Begin Step (before the board's) plays
// a script: it pushes the events of a frame, which the pump hands on after
// the frame and the next frame's step commits, and reads the board back.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "platform/window/window_feed.h"
#include "platform/window/window_input.h"
#include "runner/base/random.h"
#include "runner/data/link_record.h"
#include "runner/foundation/value_ops.h"
#include "runner/instances/current_room.h"
#include "runner/instances/instance.h"
#include "runner/instances/instance_table.h"
#include "runner/rooms/builtin_registration.h"
#include "runner/rooms/entry.h"
#include "runner/rooms/layer.h"
#include "runner/rooms/layer_manager.h"
#include "runner/rooms/main_loop.h"
#include "runner/rooms/room_commands.h"
#include "runner/script/code_function.h"
#include "runner/script/compiled_link.h"
#include "runner/structs/js_object.h"
#include "tests/support/collected_test.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace board_test {
namespace {

constexpr int32_t kDriverObject = 2;
constexpr int32_t kSettingsId = 100001, kDriverId = 100002, kGameId = 100003;
constexpr int32_t kScale = 2;  // view 0 shows the 484 x 300 room at 968 x 600
constexpr int32_t kDriverRow = kGameCodeRowCount;
constexpr int32_t kLastFrame = 2000;
constexpr int32_t kEscape = 27, kShift = 16, kControl = 17, kR = 82;

int64_t g_now = 0;
int64_t FakeNow() { return g_now; }
void FakeSleep(int64_t micros) { g_now += micros + 1000; }

// The script of the running test: called with the frame's number from 1 on.
std::function<void(int32_t frame)> g_script;
int32_t g_frame = 0;
int32_t g_starts = 0;
std::vector<Recorded> g_sounds;
int32_t g_saves = 0;

RValue& DriverBeginStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_frame;
  if (g_script) g_script(g_frame);
  if (g_frame >= kLastFrame) Command_GameEnd();
  return result;
}

RValue& SettingsCreate(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
  ++g_starts;
  ValueGuard settings;
  JS_NewPlainObject(&settings.value);
  vsl::Text size("Med"), difficulty("norm");
  vsl::StructSet(self, other, settings.value, "size", size.value);
  vsl::StructSet(self, other, settings.value, "difficulty", difficulty.value);
  vsl::Write(vsl::Global(), kVar_map, settings.value);
  return result;
}

RValue& SaveEncrypted(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_saves;
  return result;
}

CompiledCodeRow g_rows[kGameCodeRowCount + 1];

void Link(VSLLinkRecord* record) {
  LinkCompiledCode(record);
  for (int32_t row = 0; row < kGameCodeRowCount; ++row) g_rows[row] = record->rows[row];
  g_rows[GameCodeRow_Find("vsl_Object_obj_init_Create_0")].function = SettingsCreate;
  g_rows[GameCodeRow_Find("vsl_Script_jsons_save_encrypted")].function = SaveEncrypted;
  g_rows[kDriverRow] = {"vsl_Object_obj_driver_Step_1", DriverBeginStep, nullptr};
  record->code_count = kGameCodeRowCount + 1;
  record->rows = g_rows;
}

// Sounds are recorded (the data file holds none); the bees fall where a
// fixed seed puts them.
void Sound(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
  Recorded call{"audio_play_sound", {}};
  for (int32_t i = 0; i < argc; ++i) call.args.push_back(RValue_ToReal(&args[i]));
  g_sounds.push_back(call);
}
void SeededRandomize(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, Random_SetSeed(kSeed));
}
// Start-up installs its own registrar of every group: the stand-ins join
// as the rows a layer above adds to the sound group.
void RegisterRows() {
  int32_t row = -1;
  if (Code_Function_Find("audio_play_sound", &row)) {
    Code_Function_Replace("audio_play_sound", Sound);
  } else {
    Code_Function_Register("audio_play_sound", Sound, 3, true);
  }
  Code_Function_Replace("randomize", SeededRandomize);
}

datafile::RoomRecord Room(const char* name, std::vector<datafile::RoomInstanceEntry> instances) {
  datafile::RoomRecord room;
  room.name = name;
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
  for (const auto& instance : instances) room.layers[0].instance_ids.push_back(instance.id);
  room.layers[1].name = "Instances_top";
  room.layers[1].id = 2;
  room.layers[1].depth = 0;
  return room;
}

std::vector<uint8_t> GameImage() {
  datafile::DataFileWriter w;
  datafile::Header header;
  header.room_order = {0, 1, 2};
  header.last_instance_id = kGameId + 1;
  header.window_width = 484 * kScale;
  header.window_height = 300 * kScale;
  w.Gen8(header);
  w.Strg();
  datafile::PackedPage page;
  std::vector<std::pair<int32_t, int32_t>> page_frames;
  WriteFixtureSprites(w, &page, &page_frames);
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
  leaver.id = kGameId + 1;
  w.Room({Room("rm_game", {settings, driver, player}), Room("rm_menu", {}),
          Room("rm_transition", {leaver})});
  return w.Finish();
}

// The board as the driver reads it.
CInstance* Game() { return Instance_FindByID(kGameId); }

double Own(int32_t id) {
  ValueGuard v;
  vsl::Read(vsl::Obj(Game()), id, &v.value);
  return vsl::IsUndefined(v.value) ? -999 : RValue_ToReal(&v.value);
}

double Member(const RValue& of, const char* name) {
  ValueGuard v;
  vsl::StructGet(nullptr, nullptr, of, name, &v.value);
  return vsl::IsUndefined(v.value) ? -999 : RValue_ToReal(&v.value);
}

struct CellState {
  int32_t i, j;
  double x, y;
  bool mined, uncovered, flagged;
  int32_t count;
};

std::vector<CellState> Board() {
  std::vector<CellState> cells;
  ValueGuard map;
  vsl::Read(vsl::Obj(Game()), kVar_map, &map.value);
  for (int32_t i = 0; i < 10; ++i) {
    for (int32_t j = 0; j < 5; ++j) {
      const RValue* cell = RValue_ArrayElement(RValue_ArrayElement(&map.value, i), j);
      cells.push_back({i, j, Member(*cell, "x"), Member(*cell, "y"), Member(*cell, "mined") == 1,
                       Member(*cell, "uncovered") == 1, Member(*cell, "flagged") == 1,
                       int32_t(Member(*cell, "mined_neighbors"))});
    }
  }
  return cells;
}

const CellState& At(const std::vector<CellState>& board, int32_t i, int32_t j) {
  return board[size_t(i * 5 + j)];
}

// The pointer goes to the cell's centre in window pixels, then the button
// goes down and up: released on the next frame.
void Click(int32_t button, const CellState& cell) {
  const auto x = int32_t(cell.x) * kScale, y = int32_t(cell.y) * kScale;
  WindowFeed_MouseMove(x, y);
  WindowFeed_MouseButton(button, true, x, y);
  WindowFeed_MouseButton(button, false, x, y);
}

double Seconds() {
  ValueGuard time;
  vsl::Read(vsl::Global(), kVar_time, &time.value);
  return Member(time.value, "seconds");
}

// The end screen: its instance, and whether it sits on "Instances_top".
CInstance* EndScreen(bool* on_top) {
  CInstance* found = nullptr;
  for (int32_t id = kGameId + 1; id < kGameId + 64 && found == nullptr; ++id) {
    CInstance* instance = Instance_FindByID(id);
    if (instance != nullptr && instance->object_index == kEndgameObject) found = instance;
  }
  if (found != nullptr) {
    CLayer* top = LayerManager_GetLayerByName(g_CurrentRoom, "Instances_top");
    *on_top = top != nullptr && top->id == found->layer;
  }
  return found;
}

double Of(CInstance* instance, int32_t id) {
  ValueGuard v;
  vsl::Read(vsl::Obj(instance), id, &v.value);
  return vsl::IsUndefined(v.value) ? -999 : RValue_ToReal(&v.value);
}

class PlayTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    g_now = 0;
    g_frame = 0;
    g_starts = 0;
    g_saves = 0;
    g_sounds.clear();
    LinkRecord_SetLinkFunction(Link);
    BuiltinGroup_SetRegistrar("Sound..", RegisterRows);
    MainLoop_SetClock(FakeNow, FakeSleep);
  }
  void TearDown() override {
    g_script = nullptr;
    MainLoop_SetClock(nullptr, nullptr);
    BuiltinGroup_SetRegistrar("Sound..", nullptr);
    LinkRecord_SetLinkFunction(nullptr);
    CollectedTest::TearDown();
  }

  int Play() {
    const std::vector<uint8_t> image = GameImage();
    const std::string game = (folder.path() / "game.win").string();
    std::ofstream(game, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    const std::string out = (folder.path() / "out.log").string();
    const std::vector<std::string> args = {"hexbees", "-game", game, "-output", out, "-noaudio"};
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const int code = WinMain(int(argv.size()), argv.data());
    std::ifstream in(out);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return code;
  }

  test_support::ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
  test_support::ScratchFolder folder;
  std::string log;
};

TEST_F(PlayTest, ReleasesUncoverAndFlagCellsAndThreeBeesLose) {
  std::vector<CellState> bees;
  CellState open{}, flag{};
  struct Seen {
    bool opened = false, region = false, flagged = false;
    std::vector<double> lives, bees_left;
    double game_over = -1, victory = -1;
    bool end_screen = false, on_top = false;
    double end_victory = -1, end_high_score = -1;
    int32_t room = -1;
  } seen;
  g_script = [&](int32_t frame) {
    if (g_CurrentRoomIndex == 2) {
      seen.room = 2;
      Command_GameEnd();
      return;
    }
    const std::vector<CellState> board = Board();
    switch (frame) {
      case 1:
        // A safe cell with no bee around (the seed gives one), a bee to
        // flag and three more to step on.
        for (const CellState& c : board) {
          if (!c.mined && c.count == 0 && open.count == 0 && open.x == 0) open = c;
          if (c.mined) bees.push_back(c);
        }
        ASSERT_GT(open.x, 0) << "no cell without bees around";
        ASSERT_GE(bees.size(), 4u);
        flag = bees[3];
        Click(1, open);
        break;
      case 3: {
        seen.opened = At(board, open.i, open.j).uncovered;
        // Every cell around the opened one is open too.
        int32_t around = 0, opened = 0;
        for (const CellState& c : board) {
          const bool near = (c.x - open.x) * (c.x - open.x) + (c.y - open.y) * (c.y - open.y) <
                            50 * 50 && !(c.i == open.i && c.j == open.j);
          around += near;
          opened += near && c.uncovered;
        }
        seen.region = around > 0 && opened == around;
        Click(2, flag);
        break;
      }
      case 5:
        seen.flagged = At(board, flag.i, flag.j).flagged;
        seen.lives.push_back(Own(kVar_lives_left));
        seen.bees_left.push_back(Own(kVar_bees_left));
        Click(1, bees[0]);
        break;
      case 7:
      case 9:
      case 11:
        seen.lives.push_back(Own(kVar_lives_left));
        seen.bees_left.push_back(Own(kVar_bees_left));
        if (frame < 11) Click(1, bees[size_t(frame - 5) / 2]);
        if (frame == 11) {
          seen.game_over = Own(kVar_game_over);
          seen.victory = Own(kVar_victory);
          CInstance* end = EndScreen(&seen.on_top);
          seen.end_screen = end != nullptr;
          if (end != nullptr) {
            seen.end_victory = Of(end, kVar_victory);
            seen.end_high_score = Of(end, kVar_high_score);
          }
          Window_InjectKey(kEscape, true);
        }
        break;
      default: break;
    }
  };
  ASSERT_EQ(Play(), 0) << log;
  EXPECT_TRUE(seen.opened);
  EXPECT_TRUE(seen.region) << "the flood opens the cells around a cell without bees";
  EXPECT_TRUE(seen.flagged);
  EXPECT_EQ(seen.lives, (std::vector<double>{3, 2, 1, 0}));
  EXPECT_EQ(seen.bees_left, (std::vector<double>{14, 13, 12, 11}));
  EXPECT_EQ(seen.game_over, 1);
  EXPECT_EQ(seen.victory, 0);
  EXPECT_TRUE(seen.end_screen);
  EXPECT_TRUE(seen.on_top);
  EXPECT_EQ(seen.end_victory, 0);
  EXPECT_EQ(seen.end_high_score, 0);
  EXPECT_EQ(seen.room, 2) << "Escape leaves for room 2";
  // Uncovering plays 5, a flag 3, each bee 5 then 4.
  std::vector<double> sounds;
  for (const Recorded& s : g_sounds) sounds.push_back(s.args[0]);
  EXPECT_EQ(sounds, (std::vector<double>{5, 3, 5, 4, 5, 4, 5, 4}));
}

TEST_F(PlayTest, FlagsOnEveryBeeWin) {
  std::vector<CellState> bees;
  struct Seen {
    double game_over = -1, victory = -1, high_score = -1;
    bool end_screen = false, on_top = false;
    double end_victory = -1, end_high_score = -1;
  } seen;
  g_script = [&](int32_t frame) {
    if (frame == 1) {
      for (const CellState& c : Board()) {
        if (c.mined) bees.push_back(c);
      }
    }
    const size_t k = size_t(frame - 1) / 2;
    if (frame % 2 == 1 && k < bees.size()) {
      Click(2, bees[k]);
      return;
    }
    if (frame == int32_t(bees.size()) * 2 + 2) {
      seen.game_over = Own(kVar_game_over);
      seen.victory = Own(kVar_victory);
      seen.high_score = Own(kVar_high_score);
      CInstance* end = EndScreen(&seen.on_top);
      seen.end_screen = end != nullptr;
      if (end != nullptr) {
        seen.end_victory = Of(end, kVar_victory);
        seen.end_high_score = Of(end, kVar_high_score);
      }
      Command_GameEnd();
    }
  };
  ASSERT_EQ(Play(), 0) << log;
  EXPECT_EQ(bees.size(), 15u);
  EXPECT_EQ(seen.game_over, 1);
  EXPECT_EQ(seen.victory, 1);
  EXPECT_EQ(seen.high_score, 1) << "a game of seconds beats 0:59:59";
  EXPECT_EQ(g_saves, 1);
  EXPECT_TRUE(seen.end_screen);
  EXPECT_TRUE(seen.on_top);
  EXPECT_EQ(seen.end_victory, 1);
  EXPECT_EQ(seen.end_high_score, 1);
}

TEST_F(PlayTest, TheClockGainsASecondEverySixtyStepsAndStandsWithTheMenu) {
  constexpr int32_t kOpen = 80, kClose = 110;
  std::vector<int32_t> ticks;  // the frames on which the seconds changed
  double last = 0;
  g_script = [&](int32_t frame) {
    const double now = Seconds();
    if (now != last) ticks.push_back(frame);
    last = now;
    if (frame == kOpen) {
      ValueGuard ignored;
      RValue x = vsl::Real(0), y = vsl::Real(0), menu = vsl::Real(kMenuObject);
      vsl::Text layer("Instances");
      vsl::CallNamed("instance_create_layer", Game(), Game(), ignored.value,
                     {&x, &y, &layer.value, &menu});
    }
    if (frame == kClose) {
      ValueGuard ignored;
      RValue menu = vsl::Real(kMenuObject);
      vsl::CallNamed("instance_destroy", Game(), Game(), ignored.value, {&menu});
    }
    if (frame == 240) Command_GameEnd();
  };
  ASSERT_EQ(Play(), 0) << log;
  ASSERT_EQ(ticks.size(), 3u);
  // The tick of step 60 runs in the alarm stage, after the driver's Begin
  // Step, which sees it on step 61.
  EXPECT_EQ(ticks[0], 61);
  EXPECT_EQ(ticks[1] - ticks[0], 60 + (kClose - kOpen)) << "the menu held the clock";
  EXPECT_EQ(ticks[2] - ticks[1], 60);
}

TEST_F(PlayTest, KeyCombinationsAndTheRestartKeys) {
  struct Seen {
    std::vector<std::string> combos;  // frame: key_combo(R, Shift, Control), (R, Shift)
  } seen;
  auto combo = [](int32_t key, int32_t mod1, int32_t mod2) {
    RValue k = vsl::Real(key), m1 = vsl::Real(mod1), m2 = vsl::Real(mod2);
    RValue* args[3] = {&k, &m1, &m2};
    ValueGuard result;
    vsl_Script_key_combo(Game(), Game(), result.value, mod2 < 0 ? 2 : 3, args);
    return RValue_ToReal(&result.value) == 1;
  };
  g_script = [&](int32_t frame) {
    if (g_starts == 2) {
      seen.combos.push_back("restarted at " + std::to_string(frame));
      Command_GameEnd();
      return;
    }
    seen.combos.push_back(std::string(combo(kR, kShift, kControl) ? "1" : "0") +
                          (combo(kR, kShift, -1) ? "1" : "0"));
    ValueGuard ignored;
    vsl_Script_debug_commands(Game(), Game(), ignored.value, 0, nullptr);
    switch (frame) {
      case 1: Window_InjectKey(kShift, true); break;  // Shift alone, then R
      case 2: Window_InjectKey(kR, true); break;
      case 4: Window_InjectKey(kR, false); break;
      case 5: Window_InjectKey(kR, true); break;  // R held, then Control
      case 6: Window_InjectKey(kControl, true); break;
      case 8: Window_InjectKey(kR, false); break;
      case 9: Window_InjectKey(kR, true); break;  // with Shift and Control: restart
      default: break;
    }
  };
  ASSERT_EQ(Play(), 0) << log;
  EXPECT_EQ(seen.combos,
            (std::vector<std::string>{"00", "00", "01", "00", "00", "01", "00", "00", "00", "11",
                                      "restarted at 11"}));
  EXPECT_EQ(g_starts, 2);
}

}  // namespace
}  // namespace board_test
