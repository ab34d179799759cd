// Extensions through the running runner: a writer-built game whose EXTN
// chunk names the test library. Its initialisation function runs before
// the first room, its finalisation is a script of the same name (preferred
// to the library's), the maker's package is ignored, an extension function
// answers to its script function number, and the external-call rows load a
// "RegisterCallbacks" export whose event the next asynchronous pass
// delivers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runner/core/script/code_function.h"
#include "runner/ds/ds_entry.h"
#include "runner/world/rooms/room_commands.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/whole_runner_test.h"
#include "tests/world/rooms/room_game_fixture.h"
#include "tools/datafile/extension_chunk.h"

namespace {

namespace fs = std::filesystem;
using namespace room_game;
using test_support::Real;
using test_support::String;

// Hooks from the room fixture drive the run. OnBeginStep of the first logger makes the extension
// calls in frame 1 and ends the game in frame 3. OnAsync, attached to the logger as Other event
// kSocialEvent, reads the asynchronous map. LinkWithScript adds FinalScript to the fixture's
// linked rows so that the Scpt record written by Extensions can point at it. Everything observed
// lands in g_seen, which SetUp resets and the tests read after Run returns.
constexpr int32_t kSocialEvent = 70;
// The Scpt record names this row, so it must equal the index at which LinkWithScript appends
// FinalScript, just past the fixture's kRows.
constexpr int32_t kFinalScriptRow = kRowCount;

// Defaults such as -1 and -2 keep a field the run never writes from passing the checks on it.
struct Seen {
  double init_calls = -1;
  int32_t add_index = -1;
  double add = -1;
  double callbacks_id = -2;
  std::string note;
  double tag = -1;
  int32_t frames = 0;
  int32_t final_script_runs = 0;
  int32_t async_frame = 0;  // the frame whose asynchronous stage delivered
};
Seen g_seen;

// Only counted: one run shows that the game's script took the place of the library's ext_final at
// the end.
RValue& FinalScript(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
  ++g_seen.final_script_runs;
  return result;
}

// Global because the link record keeps a pointer into this storage, so it must not grow after rows
// is taken.
std::vector<CompiledCodeRow> g_rows;

// Runs the fixture's Link first, then replaces its row table and count with kRows followed by the
// one script row.
void LinkWithScript(VSLLinkRecord* record) {
  Link(record);
  g_rows.assign(kRows.begin(), kRows.end());
  g_rows.push_back(CompiledCodeRow{"vsl_Script_ext_final", FinalScript, nullptr});
  record->code_count = int32_t(g_rows.size());
  record->rows = g_rows.data();
}

// A result that is not a number becomes -99, which no check accepts; the RValue is freed either
// way.
double Call(CInstance* self, const char* name, std::initializer_list<RValue> values) {
  test_support::BuiltinArgs args(values);
  RValue result = test_support::CallRowWith(self, self, name, args);
  const double v = RValue_Kind(&result) == KIND_NUMBER ? result.real : -99.0;
  RValue_Free(&result);
  return v;
}

// Reads the real field without checking the result's kind; id 3 is ext_init_calls in the record
// Extensions writes.
double Extension(int32_t id) {
  RValue result{};
  g_ExtensionServices.call(id, 0, nullptr, &result);
  return result.real;
}

void OnBeginStep(CInstance* self) {
  if (self->id != kFirstLogger) return;
  // Only the first Begin Step makes the calls, after init has run once before the first room.
  // ext_add's function number minus FUNCTION_INDEX_EXTENSION_BASE gives its extension id, 0, and
  // 40 + 2 should come back as 42.
  if (++g_seen.frames == 1) {
    g_seen.init_calls = Extension(3);
    Code_Function_Find("ext_add", &g_seen.add_index);
    RValue args[2] = {Real(40), Real(2)};
    RValue result{};
    g_ExtensionServices.call(g_seen.add_index - FUNCTION_INDEX_EXTENSION_BASE, 2, args, &result);
    g_seen.add = result.real;
    // Only a non-negative id is checked, with or without -ext.
    g_seen.callbacks_id = Call(self, "external_define", {String("fx.dll"),
                                                         String("fx_RegisterCallbacks"), Real(0),
                                                         Real(0), Real(0)});
  } else if (g_seen.frames == 3) {
    Command_GameEnd();
  }
}

void OnAsync(CInstance* self) {
  if (self->id != kFirstLogger) return;
  test_support::BuiltinArgs args{Real(g_AsyncLoad), String("note")};
  RValue note = test_support::CallRowWith(self, self, "ds_map_find_value", args);
  g_seen.note = test_support::TextOf(note);
  RValue_Free(&note);
  g_seen.tag = Call(self, "ds_map_find_value", {Real(g_AsyncLoad), String("tag")});
  g_seen.async_frame = g_seen.frames;
}

// Both packages name the same file; the first, whose init name matches no function, must be
// ignored.
void Extensions(datafile::DataFileWriter& w) {
  datafile::ExtensionPackageRecord maker;
  maker.folder = "VaelGames";
  datafile::ExtensionFileRecord maker_file;
  maker_file.file_name = "fx.dll";
  maker_file.init_name = "maker_start_is_nowhere";
  maker.files = {maker_file};

  datafile::ExtensionPackageRecord game;
  game.folder = "GameExtension";
  datafile::ExtensionFileRecord file;
  file.file_name = "fx.dll";
  file.init_name = "ext_init";
  file.final_name = "ext_final";
  auto function = [](const char* name, int32_t id, const char* external,
                     std::vector<int32_t> types) {
    datafile::ExtensionFunctionRecord f;
    f.name = name;
    f.id = id;
    f.external_name = external;
    f.argument_types = std::move(types);
    return f;
  };
  file.functions = {function("ext_add", 0, "fx_add", {2, 2}),
                    function("ext_init", 1, "fx_init", {}),
                    function("ext_final", 2, "fx_final", {}),
                    function("ext_init_calls", 3, "fx_init_calls", {})};
  game.files = {file};
  datafile::WriteExtn(w, {maker, game});
  w.Scpt({{"vsl_Script_ext_final", kFinalScriptRow}});
}

class RunnerExtensionsTest : public test_support::WholeRunnerTest {
 protected:
  void SetUp() override {
    WholeRunnerTest::SetUp();
    g_seen = Seen{};
    g_calls.clear();
    for (auto& hook : g_hooks) hook = nullptr;
    g_hooks[kBeginStep] = OnBeginStep;
    g_hooks[kMoment] = OnAsync;
    static constexpr FrameStageRow kSteps[] = {
        {FRAME_STAGE_BEGIN_STEP, [] { Event_PerformAll(EVENT_STEP, 1); }}};
    FrameStages_Register(kSteps);
    LinkRecord_SetLinkFunction(LinkWithScript);
    // The records name fx.dll, while the library is copied beside the game as fx.so.
    fs::copy_file(EXTENSION_FIXTURE_1, folder.path() / "fx.so");
  }

  std::string WriteGame() {
    datafile::DataFileWriter w;
    datafile::Header header;
    header.last_instance_id = kSecondLogger;
    header.room_order = {kFirst, kSecond};
    w.Gen8(header);
    w.Strg();
    std::vector<std::optional<datafile::Object>> objects = Objects();
    objects[kLogger]->events[EVENT_OTHER].push_back({kSocialEvent, kMoment});
    w.Objt(objects);
    w.Room(Rooms());
    Extensions(w);
    return WriteGameFile("extensions.win", w.Finish());
  }
};

TEST_F(RunnerExtensionsTest, ExtensionsStartCallAndEndWithTheGame) {
  ASSERT_EQ(Run(WriteGame()), 0);
  EXPECT_EQ(g_seen.init_calls, 1);
  EXPECT_EQ(g_seen.add_index, FUNCTION_INDEX_EXTENSION_BASE + 0);
  EXPECT_EQ(g_seen.add, 42);
  EXPECT_GE(g_seen.callbacks_id, 0);
  EXPECT_EQ(g_seen.note, "hello");
  EXPECT_EQ(g_seen.tag, 1);
  // Posted in the first frame's Begin Step, delivered by its asynchronous
  // stage, which comes later in the frame.
  EXPECT_EQ(g_seen.async_frame, 1);
  EXPECT_EQ(g_seen.final_script_runs, 1);
}

// "-ext": libraries still load, calls give 0.
TEST_F(RunnerExtensionsTest, NoExternalCallsSwitch) {
  ASSERT_EQ(Run({"hexbees", "-game", WriteGame(), "-output", out, "-ext"}), 0);
  EXPECT_EQ(g_seen.init_calls, 0);
  EXPECT_EQ(g_seen.add, 0);
  EXPECT_GE(g_seen.callbacks_id, 0);
}

}  // namespace
