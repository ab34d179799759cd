// The whole runner with its audio, headless, on a writer-built game whose
// sounds lie in groups 1 and 2 beside it: one object loads both groups in
// its Create event, watches their progress every step and records the
// asynchronous events it receives. Run on SDL's dummy audio driver and on
// the silent device that stands in when no output opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "runner/app/app_install.h"
#include "runner/app/entry.h"
#include "runner/app/main_loop.h"
#include "runner/audio/alc_device.h"
#include "runner/audio/audio_groups.h"
#include "runner/audio/audio_install.h"
#include "runner/audio/audio_main.h"
#include "runner/audio/audio_records.h"
#include "runner/audio/kkopenal_records.h"
#include "runner/core/foundation/code_variable.h"
#include "runner/core/script/compiled_link.h"
#include "runner/data/link_record.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/world/instances/event_types.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/collected_test.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_folder.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/sound_chunk.h"

namespace {

using test_support::Real;

// Steps before the game ends when the groups do not load.
int32_t g_frame_limit = 600;
// Group 1 is unloaded at the step that sees both groups loaded.
bool g_unload_when_loaded = false;

int64_t g_now = 0;
int64_t FakeNow() { return g_now; }
void FakeSleep(int64_t micros) { g_now += micros + 1000; }

// What the game's object reports during a run. SetUp replaces it with a fresh Seen before each
// test, because the event callbacks can only reach globals.
struct Seen {
  bool load_result = false;
  std::vector<double> progress;  // group 1's, each step
  int32_t steps = 0;
  int32_t loaded_at_step = -1;  // both groups
  std::vector<std::string> events;  // "<number> <type> <group or status>"
};
Seen g_seen;

// A number result, or -1 for any other (undefined under "-noaudio").
double Call(const char* name, double argument) {
  // Calls the builtin with one real argument. The result is freed once its number has been read,
  // so a caller that checks for true compares against 1.0.
  RValue result = test_support::CallRow(name, {Real(argument)});
  const double x = RValue_Kind(&result) == KIND_NUMBER ? result.real : -1.0;
  RValue_Free(&result);
  return x;
}

// Reads one key of the current async_load map. Both a missing map and a missing key give "", so
// two lookups can be joined and only the key the event set shows up. Numbers are cut to an int, so
// a group id of 1 reads "1".
std::string MapText(const char* key) {
  CDS_Map* map = DsMap_Get(g_AsyncLoad);
  if (map == nullptr) return "";
  RValue name;
  RValue_InitString(&name, key);
  CDS_MapPair* pair = map->Find(&name);
  RValue_Free(&name);
  if (pair == nullptr) return "";
  if (RValue_Kind(&pair->value) == KIND_NUMBER) return std::to_string(int(pair->value.real));
  return test_support::TextOf(pair->value);
}

// Only group 1's load answer is kept. It counts as true only when the call returns the number 1;
// under -noaudio the result is -1, so the flag stays false.
RValue& OnCreate(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  g_seen.load_result = Call("audio_group_load", 1) == 1.0;
  Call("audio_group_load", 2);
  return result;
}

// Runs once per frame. It keeps group 1's progress and marks the first step that sees both groups
// loaded. For a load seen at step 3, the game ends at step 8. g_frame_limit stops a game whose
// groups never load.
RValue& OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_seen.steps;
  g_seen.progress.push_back(Call("audio_group_load_progress", 1));
  const bool both = Call("audio_group_is_loaded", 1) == 1.0 && Call("audio_group_is_loaded", 2) == 1.0;
  if (both && g_seen.loaded_at_step < 0) {
    g_seen.loaded_at_step = g_seen.steps;
    if (g_unload_when_loaded) Call("audio_group_unload", 1);
  }
  // A few frames past the load, so a second event would have come.
  if ((g_seen.loaded_at_step > 0 && g_seen.steps >= g_seen.loaded_at_step + 5) ||
      g_seen.steps >= g_frame_limit) {
    // The game's end lets WinMain return, so Run gets back its exit code.
    Command_GameEnd();
  }
  return result;
}

// Shared by the load event (Other 72) and the status event (Other 75). Each entry reads as "<type>
// <group or status>", for example "audiogroup_load 1".
RValue& OnAsync(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  const std::string type = MapText("type") + MapText("event_type");
  g_seen.events.push_back(type + " " + MapText("group_id") + MapText("status"));
  return result;
}

// Each index is both a place in kRows and the code id that WriteGame gives to the object's events.
// kRowCount sizes the table and the linked code count.
enum Row : int32_t { kCreate, kStep, kAsyncLoad, kAsyncSystem, kRowCount };
const std::array<CompiledCodeRow, kRowCount> kRows = {
    CompiledCodeRow{"vsl_Object_obj_audio_Create_0", OnCreate, nullptr},
    CompiledCodeRow{"vsl_Object_obj_audio_Step_0", OnStep, nullptr},
    CompiledCodeRow{"vsl_Object_obj_audio_Other_72", OnAsync, nullptr},
    CompiledCodeRow{"vsl_Object_obj_audio_Other_75", OnAsync, nullptr}};
// Each table holds a single nullptr, so the link brings in no variables and no functions.
VSLVariableRecord* g_no_variables[] = {nullptr};
VSLFunctionRecord* g_no_functions[] = {nullptr};

// The link function set in SetUp. It gives the runner these four rows in place of compiled game
// code.
void Link(VSLLinkRecord* record) {
  record->code_count = kRowCount;
  record->variables = g_no_variables;
  record->functions = g_no_functions;
  record->rows = kRows.data();
}

class AudioGroupsRunnerTest : public test_support::CollectedTest {
 protected:
  // Every global the callbacks and the clock use is reset here, since globals outlive a test. The
  // link function and the clock must be in place before Run starts the runner.
  void SetUp() override {
    CollectedTest::SetUp();
    g_now = 0;
    g_seen = Seen{};
    g_frame_limit = 600;
    g_unload_when_loaded = false;
    // The board tests of this program leave the game's variable counts.
    g_GlobalVariableCount = 0;
    g_InstanceVariableCount = 0;
    LinkRecord_SetLinkFunction(Link);
    MainLoop_SetClock(FakeNow, FakeSleep);
    // Installs the audio services for the run.
    Audio_InstallServices();
  }
  // Audio state is reset so the next test starts again from nothing. ALC_SetAudioSystem(nullptr)
  // undoes the silent device that one test installs.
  void TearDown() override {
    MainLoop_SetClock(nullptr, nullptr);
    LinkRecord_SetLinkFunction(nullptr);
    Audio_Reset();
    KKOpenAL_Reset();
    AudioRecords_Reset();
    ALC_SetAudioSystem(nullptr);
    CollectedTest::TearDown();
  }

  // Each sound is mono, 16-bit, 22050 Hz. It holds 4410 samples × 2 bytes = 8820 bytes, a fifth of
  // a second, every byte 0x20.
  static datafile::SoundRecord Wav(const std::string& name, int32_t group) {
    datafile::SoundRecord s;
    s.name = name;
    s.group = group;
    s.audio = datafile::WavImage(1, 16, 22050, std::vector<uint8_t>(4410 * 2, 0x20));
    return s;
  }

  // Four sounds go in group 1 and one in group 2. The three group names are indexed 0, 1 and 2.
  // The game file and both group files are written side by side in the scratch folder, and the
  // game's path is returned.
  std::string WriteGame() {
    const std::vector<datafile::SoundRecord> sounds = {
        Wav("snd_click", 1), Wav("snd_flag", 1), Wav("snd_bee", 1), Wav("snd_win", 1),
        Wav("snd_music", 2)};
    datafile::DataFileWriter w;
    datafile::Header header;
    header.window_width = 64;
    header.window_height = 48;
    header.last_instance_id = 100001;
    header.room_order = {0};
    w.Gen8(header);
    w.Optn(datafile::Options{});
    w.Strg();
    datafile::WriteSounds(w, sounds, {"audiogroup_default", "sfx", "music"});
    datafile::Object object;
    object.name = "obj_audio";
    // Each event entry pairs an event subtype with a code row from Row.
    object.events[EVENT_CREATE].push_back({0, kCreate});
    object.events[EVENT_STEP].push_back({0, kStep});
    // Subtypes 72 and 75 match the Other_72 and Other_75 row names, and both lead to OnAsync.
    object.events[EVENT_OTHER].push_back({72, kAsyncLoad});
    object.events[EVENT_OTHER].push_back({75, kAsyncSystem});
    w.Objt({object});
    datafile::RoomRecord room;
    room.name = "rm_audio";
    room.width = 64;
    room.height = 48;
    room.speed = 60;
    datafile::RoomInstanceEntry instance;
    // This id equals the header's last_instance_id.
    instance.id = 100001;
    room.instances = {instance};
    w.Room({room});
    Save("audio.win", w.Finish());
    // Each group file is built from the full sound list, filtered by group number.
    Save("audiogroup1.dat", datafile::AudioGroupFile(sounds, 1));
    Save("audiogroup2.dat", datafile::AudioGroupFile(sounds, 2));
    return (folder.path() / "audio.win").string();
  }

  void Save(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream((folder.path() / name).string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // The argv holds the program name, the game path and the log path, then any extra flags such as
  // -noaudio. App services are installed again before each WinMain call.
  int Run(const std::string& game, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"hexbees", "-game", game, "-output", out};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    App_InstallServices();
    return WinMain(int(argv.size()), argv.data());
  }

  // Returns the whole log file, or "" if it was never written.
  std::string Log() const {
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The check shared by both device tests. Loading must finish within 10 steps, and group 1's
  // progress must never fall and must end at 100.
  void ExpectBothGroupsLoad() {
    ASSERT_EQ(Run(WriteGame()), 0);
    EXPECT_TRUE(g_seen.load_result);
    ASSERT_GT(g_seen.loaded_at_step, 0) << Log();
    EXPECT_LE(g_seen.loaded_at_step, 10);
    ASSERT_FALSE(g_seen.progress.empty());
    // The game runs five steps past the load, so the last sample is taken after group 1 is fully
    // loaded.
    EXPECT_EQ(g_seen.progress.back(), 100.0);
    for (size_t i = 1; i < g_seen.progress.size(); ++i) {
      EXPECT_GE(g_seen.progress[i], g_seen.progress[i - 1]);
    }
    const std::string log = Log();
    EXPECT_NE(log.find("Audio group 1 -> Loading...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Audio group 1 -> Loaded\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Audio group 2 -> Loaded\n"), std::string::npos) << log;
    // The status event once at start, then one event per group load.
    std::vector<std::string> events = g_seen.events;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "audio_system_status available");
    // Only the two load events are sorted, because which group finishes first is not fixed; the
    // status event must come first.
    std::sort(events.begin() + 1, events.end());
    EXPECT_EQ(events[1], "audiogroup_load 1");
    EXPECT_EQ(events[2], "audiogroup_load 2");
  }

  // The dummy video driver keeps the run headless. The log path lies inside the scratch folder, so
  // each test gets its own log.
  test_support::ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
  test_support::ScratchFolder folder;
  std::string out = (folder.path() / "out.log").string();
};

TEST_F(AudioGroupsRunnerTest, BothGroupsLoadOnTheDummyDriver) {
  // The environment value holds only for this test's scope.
  test_support::ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  ExpectBothGroupsLoad();
}

TEST_F(AudioGroupsRunnerTest, BothGroupsLoadOnTheSilentDevice) {
  // Set before Run so the runner uses the silent device; TearDown clears it.
  ALC_SetAudioSystem(PlatAudio_Null());
  ExpectBothGroupsLoad();
}

// An unload asked for from a step is finished by a later frame's audio
// tick, long after the loads that last needed the update.
TEST_F(AudioGroupsRunnerTest, AGroupUnloadedFromAStepIsUnloadedByTheFrames) {
  test_support::ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  g_unload_when_loaded = true;
  ASSERT_EQ(Run(WriteGame()), 0);
  ASSERT_GT(g_seen.loaded_at_step, 0) << Log();
  const std::string log = Log();
  // "Unloaded" is searched for only after "Unloading...", so it must come later in the log.
  const size_t unloading = log.find("Audio group 1 -> Unloading...\n");
  ASSERT_NE(unloading, std::string::npos) << log;
  EXPECT_NE(log.find("Audio group 1 -> Unloaded\n", unloading), std::string::npos) << log;
  EXPECT_EQ(log.find("Audio group 2 -> Unloading"), std::string::npos) << log;
}

// The games of the start-up room's endless wait: the groups never load and
// only the status event comes.
TEST_F(AudioGroupsRunnerTest, UnderNoAudioTheGroupRowsAnswerNothing) {
  test_support::ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  // The groups never load here, so the limit is what ends the game, after exactly 20 steps.
  g_frame_limit = 20;
  ASSERT_EQ(Run(WriteGame(), {"-noaudio"}), 0);
  EXPECT_FALSE(g_seen.load_result);
  EXPECT_EQ(g_seen.loaded_at_step, -1);
  EXPECT_EQ(g_seen.steps, 20);
  EXPECT_EQ(g_seen.progress.back(), -1.0);  // undefined
  EXPECT_EQ(g_seen.events, std::vector<std::string>{"audio_system_status available"});
  // Under -noaudio, no group status line is ever written.
  EXPECT_EQ(Log().find("Audio group"), std::string::npos);
}

TEST_F(AudioGroupsRunnerTest, WithoutTheSecondFileOnlyTheFirstGroupLoads) {
  test_support::ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  g_frame_limit = 20;
  const std::string game = WriteGame();
  // The game is written with both group files, then group 2's file is removed before the run.
  std::filesystem::remove(folder.path() / "audiogroup2.dat");
  ASSERT_EQ(Run(game), 0);
  EXPECT_TRUE(g_seen.load_result);
  // Group 2 never loads, so both never count as loaded and the game runs to the limit of 20.
  EXPECT_EQ(g_seen.loaded_at_step, -1);
  EXPECT_EQ(g_seen.progress.back(), 100.0);
  const std::string log = Log();
  EXPECT_NE(log.find("Failed to load audiogroup2.dat\n"), std::string::npos) << log;
  EXPECT_EQ(g_seen.events,
            (std::vector<std::string>{"audio_system_status available", "audiogroup_load 1"}));
}

}  // namespace
