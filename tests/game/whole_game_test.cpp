// The whole game as the player meets it: the runner's entry on the game's
// own data file and audio groups, in this process, on SDL's dummy video
// driver (drawn off-screen) and the silent audio device, with a fake clock.
// The tick's wait is where the test acts, once before every frame step:
// it reads the game, the back buffer and the recorded sounds, and pushes
// the player's pointer and keys into SDL's queue, which the runner's pump
// hands on after that frame, so the next step acts on them. The bees fall
// where a fixed seed puts them; the best times go to a scratch save area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/compiled_code.h"
#include "game/vsl.h"
#include "platform/audio/audio_system.h"
#include "platform/gpu/gpu_device.h"
#include "platform/window/window_feed.h"
#include "platform/window/window_input.h"
#include "runner/app/app_install.h"
#include "runner/app/builtin_registration.h"
#include "runner/app/entry.h"
#include "runner/app/main_loop.h"
#include "runner/audio/alc_device.h"
#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_install.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_playback.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/audio/sound_asset.h"
#include "runner/base/memory_manager.h"
#include "runner/base/random.h"
#include "runner/core/foundation/gc.h"
#include "runner/core/foundation/value_ops.h"
#include "runner/core/script/code_function.h"
#include "runner/core/script/compiled_link.h"
#include "runner/core/script/debugger_state.h"
#include "runner/data/link_record.h"
#include "runner/render/display.h"
#include "runner/views/views_install.h"
#include "runner/world/instances/current_room.h"
#include "runner/world/instances/instance.h"
#include "runner/world/instances/instance_table.h"
#include "runner/world/instances/object_class.h"
#include "runner/world/instances/object_table.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/collected_test.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kPlayRoom = 0, kMenuRoom = 1, kPauseRoom = 2;
constexpr int32_t kEndgameObject = 1, kMenuBeeObject = 3, kGameObject = 4, kInGameMenuObject = 9;
constexpr int32_t kEscape = 27;
constexpr uint32_t kSeed = 12345;
// View 0 shows the 484 x 300 rooms at 968 x 600 in the window.
constexpr int32_t kScale = 2;
constexpr int32_t kColumns = 10, kRows = 5;
// Where the menus' controls stand, in room pixels.
constexpr double kPlayX = 242, kPlayY = 153, kQuitY = 190;
constexpr double kUpArrowX = 217, kUpArrowY = 256;
constexpr double kToggleX = 24, kToggleY = 18, kMuteX = 60, kMuteY = 18;
// The in-game menu around (room_width / 2, room_height / 3); r = 1.3 x 38.
constexpr double kPanelX = 242, kPanelY = 100, kRowHeight = 1.3 * 38;
// A spot of the playing room on no cell and no control.
constexpr double kNeutralX = 470, kNeutralY = 290;
// Frames a condition may take before its row counts as failed.
constexpr int32_t kPatience = 600;
constexpr int32_t kLastFrame = 4000;

// The golden board: the seed's bees by column and row, in column order.
const std::vector<std::pair<int32_t, int32_t>> kGoldenBees = {
    {0, 2}, {1, 3}, {1, 4}, {2, 0}, {2, 1}, {2, 3}, {2, 4}, {4, 0},
    {4, 2}, {6, 0}, {7, 0}, {7, 2}, {7, 3}, {9, 1}, {9, 2}};

// --- The run: the fake clock, the frame hook, the recorded sounds ---------

struct PlayedSound {
  int64_t frame;
  int32_t sound;
};

struct RunState {
  int64_t now = 0;
  int64_t frame = 0;  // the step about to run
  std::function<void()> on_frame;
  std::vector<PlayedSound> sounds;
  BuiltinRoutine play_sound = nullptr;
};
RunState g_run;

int64_t FakeNow() { return g_run.now; }
// Once per tick, before the frame step.
void FakeWait(int64_t micros) {
  g_run.now += std::max<int64_t>(micros, 0) + 1000;
  ++g_run.frame;
  if (g_run.frame > kLastFrame) {
    ADD_FAILURE() << "the game ran past frame " << kLastFrame;
    Command_GameEnd();
    return;
  }
  if (g_run.on_frame) g_run.on_frame();
}

void SeededRandomize(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
  RValue_SetReal(&result, Random_SetSeed(kSeed));
}

void RecordedPlaySound(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                       RValue* args) {
  if (argc > 0) g_run.sounds.push_back({g_run.frame, int32_t(RValue_ToReal(&args[0]))});
  g_run.play_sound(result, self, other, argc, args);
}

// The test's seam, joined to the sound group after the runner's own rows:
// a seeded randomize and a recording audio_play_sound.
void RegisterSeams() {
  int32_t row = -1;
  if (Code_Function_Find("audio_play_sound", &row)) {
    const char* name = nullptr;
    int32_t count = 0;
    Code_Function_GetEntry(row, &name, &g_run.play_sound, &count);
    Code_Function_Replace("audio_play_sound", RecordedPlaySound);
  }
  Code_Function_Replace("randomize", SeededRandomize);
}

// --- Reading the game ------------------------------------------------------

std::vector<CInstance*> Live(int32_t object) {
  std::vector<CInstance*> found;
  CObjectClass* o = Object_FindByIndex(object);
  if (o == nullptr) return found;
  for (ObjectInstanceNode* n = o->instances.head; n != nullptr; n = n->next) {
    if (n->instance != nullptr && n->instance->IsActive()) found.push_back(n->instance);
  }
  return found;
}

CInstance* One(int32_t object) {
  const std::vector<CInstance*> all = Live(object);
  return all.empty() ? nullptr : all.front();
}

double Number(const RValue& v) { return vsl::IsUndefined(v) ? -999 : RValue_ToReal(&v); }

double Own(CInstance* instance, int32_t id) {
  if (instance == nullptr) return -999;
  ValueGuard v;
  vsl::Read(vsl::Obj(instance), id, &v.value);
  return Number(v.value);
}

std::string TextOf(const RValue& v) {
  return RValue_Kind(&v) == KIND_STRING ? v.str->text : "<not a text>";
}

std::string OwnText(CInstance* instance, int32_t id) {
  if (instance == nullptr) return "<no instance>";
  ValueGuard v;
  vsl::Read(vsl::Obj(instance), id, &v.value);
  return TextOf(v.value);
}

double Member(const RValue& of, const char* name) {
  ValueGuard v;
  vsl::StructGet(nullptr, nullptr, of, name, &v.value);
  return Number(v.value);
}

std::string Setting(int32_t id) {
  ValueGuard settings, value;
  vsl::Read(vsl::Global(), kVar_map, &settings.value);
  if (RValue_Kind(&settings.value) != KIND_OBJECT) return "<no settings>";
  vsl::Read(settings.value.obj, id, &value.value);
  return TextOf(value.value);
}

// A time struct of the globals ("time", or a best of "highscore") as
// hours:minutes:seconds.
std::string Clock(const RValue& time) {
  return std::to_string(int32_t(Member(time, "hours"))) + ":" +
         std::to_string(int32_t(Member(time, "minutes"))) + ":" +
         std::to_string(int32_t(Member(time, "seconds")));
}

std::string GlobalClock() {
  ValueGuard time;
  vsl::Read(vsl::Global(), kVar_time, &time.value);
  return Clock(time.value);
}

std::string Best(const char* difficulty) {
  ValueGuard bests, best;
  vsl::Read(vsl::Global(), kVar_highscore, &bests.value);
  vsl::StructGet(nullptr, nullptr, bests.value, difficulty, &best.value);
  return Clock(best.value);
}

struct Cell {
  int32_t i, j;
  double x, y;
  bool mined, uncovered, flagged;
  int32_t count;
};

std::vector<Cell> Board() {
  std::vector<Cell> cells;
  CInstance* game = One(kGameObject);
  if (game == nullptr) return cells;
  ValueGuard map;
  vsl::Read(vsl::Obj(game), kVar_map, &map.value);
  for (int32_t i = 0; i < kColumns; ++i) {
    for (int32_t j = 0; j < kRows; ++j) {
      const RValue* cell = RValue_ArrayElement(RValue_ArrayElement(&map.value, i), j);
      if (cell == nullptr) return {};
      cells.push_back({i, j, Member(*cell, "x"), Member(*cell, "y"), Member(*cell, "mined") == 1,
                       Member(*cell, "uncovered") == 1, Member(*cell, "flagged") == 1,
                       int32_t(Member(*cell, "mined_neighbors"))});
    }
  }
  return cells;
}

std::vector<std::pair<int32_t, int32_t>> Where(const std::vector<Cell>& board,
                                               bool (*pick)(const Cell&)) {
  std::vector<std::pair<int32_t, int32_t>> found;
  for (const Cell& c : board) {
    if (pick(c)) found.emplace_back(c.i, c.j);
  }
  return found;
}
bool Mined(const Cell& c) { return c.mined; }
bool Uncovered(const Cell& c) { return c.uncovered; }

// The cells that touch (a, b) on the hexagonal grid: odd columns stand half
// a cell higher, so the side neighbours of an even column are in rows b and
// b + 1, of an odd column in rows b - 1 and b.
std::vector<std::pair<int32_t, int32_t>> Around(int32_t a, int32_t b) {
  const int32_t side_top = a % 2 == 0 ? b : b - 1;
  const std::pair<int32_t, int32_t> all[6] = {{a - 1, side_top}, {a - 1, side_top + 1},
                                              {a + 1, side_top}, {a + 1, side_top + 1},
                                              {a, b - 1},        {a, b + 1}};
  std::vector<std::pair<int32_t, int32_t>> inside;
  for (const auto& [x, y] : all) {
    if (x >= 0 && x < kColumns && y >= 0 && y < kRows) inside.emplace_back(x, y);
  }
  return inside;
}

// The test's own flood: the clicked cell, and from every cell without a bee
// around it each of its neighbours, carried on from those without one.
std::set<std::pair<int32_t, int32_t>> FloodOracle(const std::vector<Cell>& board, int32_t i,
                                                  int32_t j) {
  auto bees_around = [&](int32_t a, int32_t b) {
    int32_t n = 0;
    for (const auto& [x, y] : Around(a, b)) n += board[size_t(x * kRows + y)].mined;
    return n;
  };
  std::set<std::pair<int32_t, int32_t>> open = {{i, j}};
  std::vector<std::pair<int32_t, int32_t>> todo = {{i, j}};
  while (!todo.empty()) {
    const auto [a, b] = todo.back();
    todo.pop_back();
    if (bees_around(a, b) != 0) continue;
    for (const auto& cell : Around(a, b)) {
      if (open.insert(cell).second) todo.push_back(cell);
    }
  }
  return open;
}

// --- The player ------------------------------------------------------------

void Point(double x, double y) { WindowFeed_MouseMove(int32_t(x * kScale), int32_t(y * kScale)); }

// Pointer there, the button down and up: the next step sees the release.
void Click(int32_t button, double x, double y) {
  const auto wx = int32_t(x * kScale), wy = int32_t(y * kScale);
  WindowFeed_MouseMove(wx, wy);
  WindowFeed_MouseButton(button, true, wx, wy);
  WindowFeed_MouseButton(button, false, wx, wy);
}

// --- The back buffer --------------------------------------------------------

struct Rgb {
  int32_t r, g, b;
};

// The back buffer at a room position, as the last frame left it.
Rgb Pixel(double x, double y) {
  const D3DDisplay& d = g_D3DDisplay;
  const auto wx = int32_t(x * kScale), wy = int32_t(y * kScale);
  if (d.device == nullptr || wx < 0 || wy < 0 || wx >= d.back_buffer_width ||
      wy >= d.back_buffer_height) {
    return {-1, -1, -1};
  }
  uint32_t pixel = 0;
  if (d.device->ReadTexture(d.back_buffer, {wx, wy, wx + 1, wy + 1}, &pixel) != GPU_OK) {
    return {-1, -1, -1};
  }
  return {int32_t(pixel & 0xFF), int32_t((pixel >> 8) & 0xFF), int32_t((pixel >> 16) & 0xFF)};
}

bool Near(Rgb a, Rgb b, int32_t tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// The pack's palette: the buttons' face, the wax of labels and open cells,
// the honey of covered cells.
constexpr Rgb kButtonFace{140, 89, 43}, kWax{255, 242, 199}, kHoney{242, 181, 41};

// --- The best-times file -----------------------------------------------------

std::string Base64Decode(const std::string& text) {
  std::string out;
  uint32_t bits = 0;
  int32_t held = 0;
  for (char c : text) {
    int32_t v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (v < 0) continue;
    bits = (bits << 6) | uint32_t(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(char((bits >> held) & 0xFF));
    }
  }
  return out;
}

std::string Rc4(std::string data, const std::string& key) {
  uint8_t s[256];
  for (int32_t i = 0; i < 256; ++i) s[i] = uint8_t(i);
  for (int32_t i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + uint8_t(key[size_t(i) % key.size()])) & 0xFF;
    std::swap(s[i], s[j]);
  }
  for (size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    data[n] = char(uint8_t(data[n]) ^ s[(s[i] + s[j]) & 0xFF]);
  }
  return data;
}

// "hs.sav" anywhere under the save root, deciphered with the game's key.
std::string BestTimesText(const fs::path& root) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; it != end; it.increment(error)) {
    if (it->path().filename() != "hs.sav") continue;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Rc4(Base64Decode(text), "h");
  }
  return "";
}

// --- The table ---------------------------------------------------------------

// A row fires `after` frames past the previous one, or, with a condition,
// at the first frame from then on where it holds. Then its expectations are
// checked and its action pushes the player's input.
struct Row {
  std::string what;
  int32_t after = 1;
  std::function<bool()> until;
  std::function<void()> expect;
  std::function<void()> act;
};

class Script {
 public:
  explicit Script(std::vector<Row> rows) : rows_(std::move(rows)) {}

  void OnFrame() {
    if (next_ >= rows_.size()) return;
    Row& row = rows_[next_];
    const int64_t waited = g_run.frame - fired_at_;
    if (waited < row.after) return;
    if (row.until && !row.until()) {
      if (waited < row.after + kPatience) return;
      ADD_FAILURE() << "row \"" << row.what << "\" never came about";
      Command_GameEnd();
      next_ = rows_.size();
      return;
    }
    SCOPED_TRACE(testing::Message() << "row \"" << row.what << "\" at frame " << g_run.frame);
    if (row.expect) row.expect();
    if (row.act) row.act();
    fired_at_ = g_run.frame;
    ++next_;
  }

  bool Finished() const { return next_ == rows_.size(); }
  std::string Pending() const { return next_ < rows_.size() ? rows_[next_].what : "none"; }

 private:
  std::vector<Row> rows_;
  size_t next_ = 0;
  int64_t fired_at_ = 0;
};

class WholeGameTest : public test_support::CollectedTest {
 protected:
  void SetUp() override {
    CollectedTest::SetUp();
    Install();
  }
  void TearDown() override {
    Uninstall();
    GC_SetClock(nullptr);
    AudioGroups_SetThreadStart(nullptr);
    CollectedTest::TearDown();
  }

  // As the game's program installs them, with the test's seams.
  void Install() {
    g_run = RunState{};
    Views_InstallServices();
    Audio_InstallServices();
    ALC_SetAudioSystem(PlatAudio_Null());
    LinkRecord_SetLinkFunction(LinkCompiledCode);
    BuiltinGroup_SetRegistrar("Sound..", RegisterSeams);
    MainLoop_SetClock(FakeNow, FakeWait);
  }
  void Uninstall() {
    MainLoop_SetClock(nullptr, nullptr);
    BuiltinGroup_SetRegistrar("Sound..", nullptr);
    LinkRecord_SetLinkFunction(nullptr);
    Audio_Reset();
    KKOpenAL_Reset();
    AudioRecords_Reset();
    ALC_SetAudioSystem(nullptr);
    Views_Reset();
    g_run = RunState{};
  }
  // Between two runs in one test: what a test's end puts back.
  void Reinstall() {
    Uninstall();
    Runtime_ResetForTests();
    test_support::FreeUnreachable();
    Install();
  }

  // The entry on the data file (the pack's unless given), the script acting
  // before every frame; the exit code.
  int Run(Script* script, const std::vector<std::string>& more = {},
          const std::string& game = GAME_PACK_DIR "/data.win") {
    g_run.on_frame = [script] { script->OnFrame(); };
    std::vector<std::string> args = {"hexbees", "-game", game, "-output", log_path};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    App_InstallServices();
    const int code = WinMain(int(argv.size()), argv.data());
    g_run.on_frame = nullptr;
    return code;
  }

  std::string Log() const {
    std::ifstream in(log_path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  test_support::ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
  test_support::ScratchFolder folder;
  fs::path save_root = folder.path() / "save";
  test_support::ScopedEnv save_area{"XDG_DATA_HOME", save_root.c_str()};
  std::string log_path = (folder.path() / "out.log").string();
};

// Sounds played from a frame on.
std::vector<int32_t> SoundsFrom(int64_t frame) {
  std::vector<int32_t> found;
  for (const PlayedSound& s : g_run.sounds) {
    if (s.frame >= frame) found.push_back(s.sound);
  }
  return found;
}

int64_t FrameOfSound(int32_t sound, int64_t from) {
  for (const PlayedSound& s : g_run.sounds) {
    if (s.frame >= from && s.sound == sound) return s.frame;
  }
  return -1;
}

// The gain of every sound of a group.
std::vector<float> GroupGains(int32_t group) {
  std::vector<float> gains;
  for (int32_t i = 0; i < Audio_GetSoundCount(); ++i) {
    const SoundAsset* s = Audio_GetSoundRecord(i);
    if (s != nullptr && s->group == group) gains.push_back(Audio_SoundGetGain(i));
  }
  return gains;
}

// Refused, so the audio groups are prepared on the main thread: a start-up
// that waits on their load threads takes more frames the busier the
// machine is.
bool NoLoadThread(ThreadObject*, int (*)(ThreadObject*), void*, const char*, int) { return false; }

TEST_F(WholeGameTest, PlaysFromStartUpThroughBothEndsAndTheMenusToQuit) {
  AudioGroups_SetThreadStart(NoLoadThread);
  // What the rows learn and later rows use.
  std::vector<Cell> bees;
  Cell opened{};
  int64_t board_start = -1, last_flag = -1, victory_step = -1, screen_step = -1;
  int64_t defeat_step = -1;
  int32_t best_seconds = -1;
  double held_alarm = -1;
  std::vector<int32_t> menu_bees;
  double press_x = 0, press_y = 0;
  int64_t press_frame = -1;
  Cell dimmed{};

  auto room_is = [](int32_t room) { return [room] { return g_CurrentRoomIndex == room; }; };
  auto bee_clear_of_banner = [](const Cell& c) {
    return std::abs(c.x - 242) > 150 || std::abs(c.y - 150) > 60;
  };

  std::vector<Row> rows = {
      {"start: the menu", 1, room_is(kMenuRoom),
       [&] {
         EXPECT_LE(g_run.frame, 60) << "room 1 within a few frames";
         EXPECT_EQ(Setting(kVar_size), "Med");
         EXPECT_EQ(Setting(kVar_difficulty), "norm");
       },
       [] { Click(1, kPlayX, kPlayY); }},
      {"Play: the seed's board", 2, nullptr,
       [&] {
         ASSERT_EQ(g_CurrentRoomIndex, kPlayRoom);
         board_start = g_run.frame - 1;
         const std::vector<Cell> board = Board();
         ASSERT_EQ(board.size(), size_t(kColumns * kRows));
         EXPECT_EQ(Where(board, Mined), kGoldenBees);
         EXPECT_EQ(Own(One(kGameObject), kVar_mines_qty), 15);
         EXPECT_EQ(SoundsFrom(0), std::vector<int32_t>{5}) << "the Play button's click";
         for (const Cell& c : board) {
           if (c.mined) bees.push_back(c);
           if (!c.mined && c.count == 0 && opened.x == 0) opened = c;
           int32_t around = 0;
           for (const auto& [x, y] : Around(c.i, c.j)) around += board[size_t(x * kRows + y)].mined;
           EXPECT_EQ(c.count, around) << "bees around " << c.i << "," << c.j;
         }
         ASSERT_GT(opened.x, 0) << "the seed's board has a cell with no bee around";
       },
       [&] { Click(1, opened.x, opened.y); }},
      {"a 0 cell opens its region", 2, nullptr,
       [&] {
         const std::vector<Cell> board = Board();
         const auto region = FloodOracle(board, opened.i, opened.j);
         const std::vector<std::pair<int32_t, int32_t>> expected(region.begin(), region.end());
         EXPECT_EQ(Where(board, Uncovered), expected);
         EXPECT_GT(region.size(), 1u);
       },
       nullptr},
  };
  // Flags on every bee, a few frames apart, so the clock passes seconds.
  for (size_t k = 0; k < 15; ++k) {
    rows.push_back({"flag bee " + std::to_string(k + 1), 9, nullptr, nullptr, [&, k] {
                      ASSERT_LT(k, bees.size());
                      Click(2, bees[k].x, bees[k].y);
                      last_flag = g_run.frame;
                    }});
  }
  const std::vector<Row> more = {
      {"flags on every bee: victory", 2, nullptr,
       [&] {
         victory_step = last_flag + 1;
         CInstance* game = One(kGameObject);
         EXPECT_EQ(Own(game, kVar_game_over), 1);
         EXPECT_EQ(Own(game, kVar_victory), 1);
         EXPECT_EQ(Own(game, kVar_high_score), 1);
         CInstance* screen = One(kEndgameObject);
         ASSERT_NE(screen, nullptr) << "obj_endgame";
         EXPECT_EQ(Own(screen, kVar_victory), 1);
         screen_step = victory_step;
         const int64_t steps = victory_step - board_start;
         best_seconds = int32_t(steps / 60);
         EXPECT_GE(best_seconds, 2);
         EXPECT_EQ(GlobalClock(), "0:0:" + std::to_string(best_seconds));
         const std::string saved = BestTimesText(save_root);
         const std::string norm = "\"norm\":{";
         const size_t at = saved.find(norm);
         ASSERT_NE(at, std::string::npos) << "hs.sav: " << saved;
         const std::string best = saved.substr(at, saved.find('}', at) - at);
         EXPECT_NE(best.find("\"hours\":0"), std::string::npos) << best;
         EXPECT_NE(best.find("\"minutes\":0"), std::string::npos) << best;
         EXPECT_NE(best.find("\"seconds\":" + std::to_string(best_seconds)), std::string::npos)
             << best;
       },
       nullptr},
      {"sound 0 four steps after the screen", 4, nullptr,
       [&] { EXPECT_EQ(FrameOfSound(0, screen_step), screen_step + 4); },
       [] { Click(1, kNeutralX, kNeutralY); }},
      {"the old board until the fifth step after the release", 6, nullptr,
       [] {
         EXPECT_EQ(Own(One(kGameObject), kVar_game_over), 1);
         EXPECT_NE(One(kEndgameObject), nullptr);
       },
       nullptr},
      {"a fresh board five steps after the release", 1, nullptr,
       [&] {
         EXPECT_EQ(Own(One(kGameObject), kVar_game_over), 0);
         EXPECT_EQ(One(kEndgameObject), nullptr);
         const std::vector<Cell> board = Board();
         EXPECT_EQ(Where(board, Uncovered), (std::vector<std::pair<int32_t, int32_t>>{}));
         EXPECT_EQ(Where(board, Mined), kGoldenBees);
         // A bee left covered, away from the end screen's banner.
         for (size_t k = 3; k < bees.size() && dimmed.x == 0; ++k) {
           if (bee_clear_of_banner(bees[k])) dimmed = bees[k];
         }
         ASSERT_GT(dimmed.x, 0);
       },
       [&] { Click(1, bees[0].x, bees[0].y); }},
      {"bee 2", 2, nullptr,
       [&] {
         EXPECT_EQ(Own(One(kGameObject), kVar_lives_left), 2);
         // Covered, the face above the cell's middle is honey at full
         // strength.
         const Rgb p = Pixel(dimmed.x, dimmed.y - 15);
         EXPECT_TRUE(Near(p, kHoney, 8)) << p.r << " " << p.g << " " << p.b;
       },
       [&] { Click(1, bees[1].x, bees[1].y); }},
      {"bee 3", 2, nullptr, [&] { EXPECT_EQ(Own(One(kGameObject), kVar_lives_left), 1); },
       [&] {
         Click(1, bees[2].x, bees[2].y);
         defeat_step = g_run.frame + 1;
       }},
      {"three bees: defeat, every cell at half alpha", 2, nullptr,
       [&] {
         CInstance* game = One(kGameObject);
         EXPECT_EQ(Own(game, kVar_lives_left), 0);
         EXPECT_EQ(Own(game, kVar_game_over), 1);
         EXPECT_EQ(Own(game, kVar_victory), 0);
         ASSERT_NE(One(kEndgameObject), nullptr);
         EXPECT_EQ(Where(Board(), Uncovered).size(), size_t(kColumns * kRows));
         // The open face over the backdrop at half alpha: halfway between
         // the wax face and the backdrop's honey gradient and wax lines.
         const Rgb p = Pixel(dimmed.x, dimmed.y - 15);
         EXPECT_FALSE(Near(p, kWax, 12)) << p.r << " " << p.g << " " << p.b;
         EXPECT_GE(p.b, (kWax.b + 41) / 2 - 6) << p.r << " " << p.g << " " << p.b;
         EXPECT_LE(p.b, (kWax.b + 150) / 2 + 6) << p.r << " " << p.g << " " << p.b;
         EXPECT_GE(p.r, 240);
       },
       nullptr},
      {"sound 2 four steps after the screen", 4, nullptr,
       [&] { EXPECT_EQ(FrameOfSound(2, defeat_step), defeat_step + 4); },
       [] { Window_InjectKey(kEscape, true); }},
      {"Escape: room 2", 2, nullptr, [] { EXPECT_EQ(g_CurrentRoomIndex, kPauseRoom); },
       [] { Window_InjectKey(kEscape, false); }},
      {"room 1 five steps later", 4, nullptr,
       [] { EXPECT_EQ(g_CurrentRoomIndex, kPauseRoom) << "not before the fifth step"; }, nullptr},
      {"room 1 in the fifth step", 1, nullptr, [] { EXPECT_EQ(g_CurrentRoomIndex, kMenuRoom); },
       [] { Click(1, kUpArrowX, kUpArrowY); }},
      {"up arrow once", 2, nullptr, [] { EXPECT_EQ(Setting(kVar_difficulty), "hard"); },
       [] { Click(1, kUpArrowX, kUpArrowY); }},
      {"up arrow twice: hard", 2, nullptr,
       [] {
         EXPECT_EQ(Setting(kVar_difficulty), "hard");
         EXPECT_EQ(g_run.sounds.back().sound, 5);
       },
       [] { Click(1, kPlayX, kPlayY); }},
      {"Play: 20 bees", 2, nullptr,
       [] {
         ASSERT_EQ(g_CurrentRoomIndex, kPlayRoom);
         EXPECT_EQ(Own(One(kGameObject), kVar_mines_qty), 20);
         EXPECT_EQ(Where(Board(), Mined).size(), 20u);
       },
       [] { Click(1, kToggleX, kToggleY); }},
      {"the in-game menu: Reset shows through the panel", 2, nullptr,
       [&] {
         CInstance* menu = One(kInGameMenuObject);
         ASSERT_NE(menu, nullptr);
         EXPECT_EQ(OwnText(menu, kVar_diff_temp), "hard");
         // The button's face and its label's ink around the label's centre.
         int32_t face = 0, ink = 0;
         for (double dx = -12; dx <= 12; dx += 0.5) {
           for (double dy = -4; dy <= 4; dy += 0.5) {
             const Rgb p = Pixel(kPanelX + dx, kPanelY + kRowHeight + 50 + dy);
             face += Near(p, kButtonFace, 16);
             ink += Near(p, kWax, 16);
           }
         }
         EXPECT_GT(face, 0) << "the Reset button is hidden";
         EXPECT_GT(ink, 0) << "the Reset label is hidden";
         ASSERT_NE(One(kGameObject), nullptr);
         held_alarm = One(kGameObject)->alarm[1];
       },
       nullptr},
      {"the clock held", 70, nullptr,
       [&] {
         ASSERT_NE(One(kGameObject), nullptr);
         EXPECT_EQ(One(kGameObject)->alarm[1], held_alarm);
         EXPECT_EQ(GlobalClock(), "0:0:0");
       },
       [] { Click(1, kPanelX - 44, kPanelY + 50); }},
      {"left arrow: norm", 2, nullptr,
       [] {
         EXPECT_EQ(OwnText(One(kInGameMenuObject), kVar_diff_temp), "norm");
         EXPECT_EQ(Setting(kVar_difficulty), "hard");
       },
       [] { Click(1, kPanelX, kPanelY + 2 * kRowHeight + 50); }},
      {"Back keeps hard", 2, nullptr,
       [] {
         EXPECT_EQ(One(kInGameMenuObject), nullptr);
         EXPECT_EQ(Setting(kVar_difficulty), "hard");
       },
       [] { Click(1, kToggleX, kToggleY); }},
      {"the menu again holds the stored choice", 2, nullptr,
       [] { EXPECT_EQ(OwnText(One(kInGameMenuObject), kVar_diff_temp), "hard"); },
       [] { Click(1, kPanelX - 44, kPanelY + 50); }},
      {"left arrow again", 2, nullptr,
       [] { EXPECT_EQ(OwnText(One(kInGameMenuObject), kVar_diff_temp), "norm"); },
       [] { Click(1, kPanelX, kPanelY + kRowHeight + 50); }},
      {"Reset restarts with the new choice", 2, nullptr,
       [&] {
         EXPECT_EQ(Setting(kVar_difficulty), "norm");
         EXPECT_EQ(Own(One(kGameObject), kVar_mines_qty), 15);
         EXPECT_EQ(Where(Board(), Mined), kGoldenBees);
         EXPECT_EQ(One(kInGameMenuObject), nullptr);
       },
       [] { Click(1, kMuteX, kMuteY); }},
      {"mute: the gains hold until the next step", 2, nullptr,
       [] {
         ValueGuard mute;
         vsl::Read(vsl::Global(), kVar_mute, &mute.value);
         EXPECT_EQ(Number(mute.value), 1);
         EXPECT_EQ(GroupGains(1), std::vector<float>(GroupGains(1).size(), 1.0f));
       },
       nullptr},
      {"mute: group gains 0 at the next step", 1, nullptr,
       [] {
         for (int32_t group : {1, 2}) {
           const std::vector<float> gains = GroupGains(group);
           EXPECT_FALSE(gains.empty());
           EXPECT_EQ(gains, std::vector<float>(gains.size(), 0.0f)) << "group " << group;
         }
         EXPECT_EQ(GroupGains(0), std::vector<float>{1.0f});
       },
       [] { Window_InjectKey(kEscape, true); }},
      {"back in the menu", 1, room_is(kMenuRoom), nullptr,
       [&] {
         Window_InjectKey(kEscape, false);
         const std::vector<CInstance*> flying = Live(kMenuBeeObject);
         ASSERT_FALSE(flying.empty());
         for (CInstance* bee : flying) menu_bees.push_back(bee->id);
         press_x = flying[0]->x;
         press_y = flying[0]->y;
         press_frame = g_run.frame;
         Point(press_x, press_y);
         WindowFeed_MouseButton(1, true, int32_t(press_x * kScale), int32_t(press_y * kScale));
       }},
      // Both bees fly path 0 from its start point, one over the other: the
      // press takes both.
      {"the pressed menu bees play their hit", 2, nullptr,
       [&] {
         for (int32_t id : menu_bees) {
           CInstance* bee = Instance_FindByID(id);
           ASSERT_NE(bee, nullptr);
           EXPECT_EQ(bee->sprite_index, 6);
         }
       },
       [&] {
         WindowFeed_MouseButton(1, false, int32_t(press_x * kScale), int32_t(press_y * kScale));
       }},
      {"the pressed bees gone after their animation", 1,
       [&] { return Live(kMenuBeeObject).empty(); },
       [&] {
         // Hit in the step after the press; six frames at a quarter frame
         // per step end 24 steps later, and the bee goes in that step.
         EXPECT_EQ(g_run.frame - press_frame, 1 + 24 + 1);
         EXPECT_EQ(Best("norm"), "0:0:" + std::to_string(best_seconds));
       },
       [] { Click(1, kPlayX, kQuitY); }},
  };
  rows.insert(rows.end(), more.begin(), more.end());

  Script first(rows);
  ASSERT_EQ(Run(&first), 0) << Log();
  EXPECT_TRUE(first.Finished()) << "stopped before: " << first.Pending();

  // A second run on the same save area: the menu shows the stored best.
  Reinstall();
  Script second({{"the menu shows the stored best", 1, room_is(kMenuRoom),
                  [&] {
                    EXPECT_EQ(Best("norm"), "0:0:" + std::to_string(best_seconds));
                    EXPECT_EQ(Best("easy"), "0:59:59");
                    EXPECT_EQ(Best("hard"), "0:59:59");
                  },
                  [] { Click(1, kPlayX, kQuitY); }}});
  ASSERT_EQ(Run(&second), 0) << Log();
  EXPECT_TRUE(second.Finished());
}

// A millisecond per read, ten times the default slice budget: every slice
// stops at its first look at the clock.
int64_t g_collector_time = 0;
int64_t SteppedCollectorClock() { return g_collector_time += 1000; }

// What a board leaves behind when the next one starts: its cells, the
// in-game menu and the board's structs are garbage the collector's own
// frame steps must take back, board after board, with no full collection
// asked for. The live objects and the memory manager's live bytes stay
// within what the first boards reach. The debugger's message queue, which
// no link drains here and which stops at its limit, is emptied each board.
//
// What a board finds listed depends on how far the collection in progress
// has come: just after a sweep, or a board or two of garbage before one. A
// slice ending at a deadline of real time, and a start-up whose length
// waits on the audio groups' load threads, would make that differ from run
// to run and with the machine's load, so that one window's peak would be
// read at one point of the cycle and the other's at another. Here each
// slice does the least work it may and the groups load on the main thread:
// the slowest collector, and the same figures on any machine.
TEST_F(WholeGameTest, BoardAfterBoardTheMemoryStaysFlat) {
  g_collector_time = 0;
  GC_SetClock(SteppedCollectorClock);
  AudioGroups_SetThreadStart(NoLoadThread);
  constexpr int32_t kBoards = 220;
  constexpr int32_t kViaMenuEvery = 20;  // the others by Reset
  struct Figures {
    int32_t objects;
    int64_t bytes;
  };
  std::vector<Figures> figures;
  auto record = [&figures] {
    EXPECT_EQ(g_CurrentRoomIndex, kPlayRoom);
    EXPECT_EQ(One(kInGameMenuObject), nullptr);
    EXPECT_EQ(Own(One(kGameObject), kVar_game_over), 0);
    figures.push_back({g_GCObjectList.count, MemoryManager::TrackedBytes() -
                                                 int64_t(MemoryManager::BucketBytes())});
    Debug_ClearMessages();
  };
  auto room_is = [](int32_t room) { return [room] { return g_CurrentRoomIndex == room; }; };

  std::vector<Row> rows = {{"start: the menu", 1, room_is(kMenuRoom), nullptr,
                            [] { Click(1, kPlayX, kPlayY); }},
                           {"the first board", 1, room_is(kPlayRoom), record, nullptr}};
  for (int32_t k = 1; k < kBoards; ++k) {
    const std::string board = "board " + std::to_string(k);
    if (k % kViaMenuEvery == 0) {
      rows.push_back({board + ": Escape", 2, nullptr, nullptr,
                      [] { Window_InjectKey(kEscape, true); }});
      rows.push_back({board + ": the pause", 1, room_is(kPauseRoom), nullptr,
                      [] { Window_InjectKey(kEscape, false); }});
      rows.push_back({board + ": Play", 1, room_is(kMenuRoom), nullptr,
                      [] { Click(1, kPlayX, kPlayY); }});
      rows.push_back({board, 1, room_is(kPlayRoom), record, nullptr});
    } else {
      rows.push_back({board + ": the in-game menu", 2, nullptr, nullptr,
                      [] { Click(1, kToggleX, kToggleY); }});
      rows.push_back({board + ": Reset", 2, nullptr,
                      [] { ASSERT_NE(One(kInGameMenuObject), nullptr); },
                      [] { Click(1, kPanelX, kPanelY + kRowHeight + 50); }});
      rows.push_back({board, 2, nullptr, record, nullptr});
    }
  }
  rows.push_back({"quit", 1, nullptr, nullptr, [] { Command_GameEnd(); }});
  Script script(rows);
  ASSERT_EQ(Run(&script), 0) << Log();
  ASSERT_TRUE(script.Finished()) << "stopped before: " << script.Pending();
  ASSERT_EQ(figures.size(), size_t(kBoards));

  // The peaks of boards 20 to 69 against those of the last 50.
  auto peak = [&figures](int32_t from, int32_t to) {
    Figures most{0, 0};
    for (int32_t k = from; k < to; ++k) {
      most.objects = std::max(most.objects, figures[size_t(k)].objects);
      most.bytes = std::max(most.bytes, figures[size_t(k)].bytes);
    }
    return most;
  };
  const Figures early = peak(20, 70), late = peak(kBoards - 50, kBoards);
  EXPECT_LE(late.objects, early.objects * 3 / 2)
      << "live objects: " << early.objects << " then " << late.objects;
  EXPECT_LE(late.bytes, early.bytes + early.bytes / 10)
      << "live bytes: " << early.bytes << " then " << late.bytes;
}

// The start-up room goes on to the menu when a group cannot load: its file
// is missing, or audio is off.
TEST_F(WholeGameTest, StartUpReachesTheMenuWithoutAGroupOrWithoutAudio) {
  const fs::path bare = folder.path() / "bare";
  fs::create_directories(bare);
  for (const char* file : {"data.win", "audiogroup1.dat"}) {
    fs::copy_file(fs::path(GAME_PACK_DIR) / file, bare / file);
  }
  struct Case {
    const char* name;
    std::string game;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"no audiogroup2.dat", (bare / "data.win").string(), {}},
      {"-noaudio", GAME_PACK_DIR "/data.win", {"-noaudio"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script({{"room 1", 1, [] { return g_CurrentRoomIndex == kMenuRoom; }, nullptr,
                    [] { Command_GameEnd(); }}});
    EXPECT_EQ(Run(&script, c.args, c.game), 0) << Log();
    EXPECT_TRUE(script.Finished()) << Log();
    Reinstall();
  }
}

}  // namespace
