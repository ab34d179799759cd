// Steam's start-up, pump and shutdown over the runner's own back end (the
// library absent) and over a fake client, and the 81 steam_* rows.
#include "runner/services/steam.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/base/timing.h"
#include "runner/core/script/code_function.h"
#include "runner/data/game_header.h"
#include "runner/world/rooms/frame_stages.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"
#include "tests/support/scripted_steam.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// Tests Steam's start-up, per-frame pump and shutdown, both with no backend installed, where the
// library is not found, and with FakeSteam installed through Steam_SetBackend. Start resets Steam,
// empties the function table, sets the header's app id, and returns the debug lines that
// InitSteamFunctions prints. After Start, the builtin table holds only the steam rows, which lets
// one test check all 81 in order. TearDown clears the app id and the function table. AppIdFile
// locates steam_appid.txt beside the running test binary through /proc/self/exe.
fs::path AppIdFile() { return fs::read_symlink("/proc/self/exe").parent_path() / "steam_appid.txt"; }

class SteamTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_GameHeader.steam_app_id = 0;
    Code_Function_Free();
    Runtime_ResetForTests();
  }
};

// Started with the app id; the debug console's lines of the start.
std::string Start(int32_t app_id) {
  Steam_Reset();
  Code_Function_Free();
  g_GameHeader.steam_app_id = app_id;
  RecordingConsole log(DebugOutputConsole);
  InitSteamFunctions();
  return log.text;
}

TEST_F(SteamTest, AppIdsWithTheLibraryAbsent) {
  const fs::path file = AppIdFile();
  // Every nonzero id prints this line, which names the app-id file.
  const std::string steamfile = "steamfile:" + file.string() + "\n";
  const std::string absent =
      "Steam_Init\n"
      "ERROR: Failed to load steam_api.dll error 2\n"
      "Failed LoadSteamLib() call: Error loading steam_api.dll\n"
      "SteamInit failed: Error loading steam_api.dll\n";
  // The file is removed first, so the id 0 case can show that no file is created.
  fs::remove(file);

  // With app id 0 nothing is logged, no file is written and Steam stays disabled.
  EXPECT_EQ(Start(0), "");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(SteamEnabled);

  // An older file is replaced by the three characters alone.
  SaveAreaFixture::Write(file, "older contents");
  // A positive id rewrites the file with only its digits, "480", and the failed library load still
  // leaves Steam enabled but marked as failed.
  EXPECT_EQ(Start(480), steamfile + absent);
  EXPECT_EQ(SaveAreaFixture::Read(file), "480");
  EXPECT_TRUE(SteamEnabled);
  EXPECT_TRUE(SteamInitFailed);
  EXPECT_EQ(CallReal("steam_initialised"), 0);

  // Negative ids are logged by their magnitude and write nothing; the
  // smallest one too, whose magnitude has no 32-bit form.
  EXPECT_EQ(Start(-480), steamfile + "Steam being initialised with appId 480\n" + absent);
  EXPECT_EQ(Start(INT_MIN),
            steamfile + "Steam being initialised with appId 2147483648\n" + absent);
  EXPECT_EQ(SaveAreaFixture::Read(file), "480");
  fs::remove(file);
}

// A second start reports only that Steam is already initialised, even though the first start
// failed to load the library.
TEST_F(SteamTest, SecondStartOnlySaysSteamIsAlreadyInitialised) {
  Start(-480);
  RecordingConsole log(DebugOutputConsole);
  Steam_Init();
  EXPECT_EQ(log.text, "Steam already initialised\n");
}

// This is the kind of result each row is expected to leave while Steam is off.
enum Kind { kReal, kInt64, kText, kNone };

struct SteamRowCase {
  const char* name;
  Kind kind;
  double value;
};

// Every row in registration order with what it answers while Steam is off.
constexpr SteamRowCase kRows[] = {
    {"steam_activate_overlay", kReal, -1},
    {"steam_is_overlay_enabled", kReal, -1},
    {"steam_is_overlay_activated", kReal, -1},
    {"steam_get_persona_name", kText, 0},
    {"steam_initialised", kReal, 0},
    {"steam_is_cloud_enabled_for_app", kReal, -1},
    {"steam_is_cloud_enabled_for_account", kReal, -1},
    {"steam_file_persisted", kReal, -1},
    {"steam_get_quota_total", kReal, -1},
    {"steam_get_quota_free", kReal, -1},
    {"steam_file_write", kReal, -1},
    {"steam_file_write_file", kReal, -1},
    {"steam_file_read", kText, 0},
    {"steam_file_delete", kReal, -1},
    {"steam_file_exists", kReal, -1},
    {"steam_file_size", kReal, -1},
    {"steam_file_share", kReal, -1},
    {"steam_is_screenshot_requested", kReal, -1},
    {"steam_send_screenshot", kReal, -1},
    {"steam_is_user_logged_on", kReal, -1},
    {"steam_get_user_steam_id", kInt64, -1},
    {"steam_current_game_language", kText, 0},
    {"steam_available_languages", kText, 0},
    {"steam_activate_overlay_browser", kReal, 0},
    {"steam_activate_overlay_user", kReal, 0},
    {"steam_activate_overlay_store", kReal, 0},
    {"steam_get_user_persona_name", kReal, 0},
    {"steam_set_achievement", kReal, -1},
    {"steam_get_achievement", kReal, -1},
    {"steam_clear_achievement", kReal, -1},
    {"steam_set_stat_int", kReal, -1},
    {"steam_set_stat_float", kReal, -1},
    {"steam_set_stat_avg_rate", kReal, -1},
    {"steam_get_stat_int", kReal, -1},
    {"steam_get_stat_float", kReal, -1},
    {"steam_get_stat_avg_rate", kReal, -1},
    {"steam_reset_all_stats", kNone, 0},
    {"steam_reset_all_stats_achievements", kNone, 0},
    {"steam_stats_ready", kReal, -1},
    {"steam_create_leaderboard", kReal, -1},
    {"steam_upload_score", kReal, -1},
    {"steam_download_scores_around_user", kReal, -1},
    {"steam_download_scores", kReal, -1},
    {"steam_download_friends_scores", kReal, -1},
    {"steam_upload_score_buffer", kReal, -1},
    {"steam_upload_score_ext", kReal, -1},
    {"steam_upload_score_buffer_ext", kReal, -1},
    {"steam_get_app_id", kReal, -1},
    {"steam_get_user_account_id", kReal, -1},
    {"steam_ugc_download", kReal, -1},
    {"steam_ugc_create_item", kReal, -1},
    {"steam_ugc_start_item_update", kNone, 0},
    {"steam_ugc_set_item_title", kReal, -1},
    {"steam_ugc_set_item_description", kReal, -1},
    {"steam_ugc_set_item_visibility", kReal, -1},
    {"steam_ugc_set_item_tags", kReal, -1},
    {"steam_ugc_set_item_content", kReal, -1},
    {"steam_ugc_set_item_preview", kReal, -1},
    {"steam_ugc_submit_item_update", kReal, -1},
    {"steam_ugc_get_item_update_progress", kReal, -1},
    {"steam_ugc_subscribe_item", kReal, -1},
    {"steam_ugc_unsubscribe_item", kReal, -1},
    {"steam_ugc_num_subscribed_items", kReal, -1},
    {"steam_ugc_get_subscribed_items", kReal, -1},
    {"steam_ugc_get_item_install_info", kReal, -1},
    {"steam_ugc_get_item_update_info", kReal, -1},
    {"steam_ugc_request_item_details", kReal, -1},
    {"steam_ugc_create_query_user", kInt64, -1},
    {"steam_ugc_create_query_user_ex", kInt64, -1},
    {"steam_ugc_create_query_all", kInt64, -1},
    {"steam_ugc_create_query_all_ex", kInt64, -1},
    {"steam_ugc_query_set_cloud_filename_filter", kReal, -1},
    {"steam_ugc_query_set_match_any_tag", kReal, -1},
    {"steam_ugc_query_set_search_text", kReal, -1},
    {"steam_ugc_query_set_ranked_by_trend_days", kReal, -1},
    {"steam_ugc_query_add_required_tag", kReal, -1},
    {"steam_ugc_query_add_excluded_tag", kReal, -1},
    {"steam_ugc_query_set_return_long_description", kReal, -1},
    {"steam_ugc_query_set_return_total_only", kReal, -1},
    {"steam_ugc_query_set_allow_cached_response", kReal, -1},
    {"steam_ugc_send_query", kReal, -1},};

TEST_F(SteamTest, EveryRowAnswersItsNotInitialisedValueInOrder) {
  Start(0);
  // Start leaves only the steam rows in the table, so row i of kRows must sit at table index i.
  ASSERT_EQ(g_BuiltinFunctionCount, 81);
  for (int32_t i = 0; i < 81; ++i) {
    const SteamRowCase& row = kRows[i];
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(g_BuiltinFunctions[i].name, row.name);
    // Arguments are not read: a wrong kind raises nothing.
    RValue result = CallRow(row.name, {Undefined(), Undefined()});
    switch (row.kind) {
      case kReal:
        ASSERT_EQ(RValue_Kind(&result), KIND_NUMBER);
        EXPECT_EQ(result.real, row.value);
        break;
      case kInt64:
        ASSERT_EQ(RValue_Kind(&result), KIND_INT64);
        EXPECT_EQ(result.i64, int64_t(row.value));
        break;
      case kText:
        ASSERT_EQ(RValue_Kind(&result), KIND_STRING);
        EXPECT_EQ(TextOf(result), "");
        break;
      case kNone:
        EXPECT_EQ(RValue_Kind(&result), KIND_UNDEFINED);
        break;
    }
    RValue_Free(&result);
  }
}

TEST_F(SteamTest, ShutdownWithSteamOffLogsOneLineAndDoesNotWait) {
  Start(480);
  // The file written by the positive id is removed at once, so it does not stay beside the binary.
  fs::remove(AppIdFile());
  RecordingConsole log(OutputConsole);
  const int64_t start = Timing_Time();
  Steam_Shutdown();
  // Shutdown with Steam off finishes in under 500000 Timing_Time units. Shutdown through the fake
  // client takes at least 1000000.
  EXPECT_LT(Timing_Time() - start, 500000);
  EXPECT_EQ(log.text, "Not shutting down steam as it is not initialised\n");
}

// A client that has everything, or lacks what a test says, and records
// what the wrapper asked of it.
class FakeSteam final : public ScriptedSteam {
 public:
  // Loading always succeeds and records "load".
  bool Load(int32_t*) override { return calls.push_back("load"), true; }
  // Every lookup reports error 127, but only the name in missing_export fails.
  bool FindExport(const char* name, int32_t* error) override {
    *error = 127;
    return missing_export != name;
  }
  void Free() override { calls.push_back("free"); }
  // Each fetch must receive user 7 and pipe 9 and has its version recorded. The fetch whose
  // 1-based count equals missing_after returns null; with the default of 0 no fetch ever matches.
  void* GetInterface(SteamInterfaceField field, int32_t user, int32_t pipe,
                     const char* version) override {
    EXPECT_EQ(user, 7);
    EXPECT_EQ(pipe, 9);
    versions.push_back(version);
    return versions.size() == missing_after ? nullptr
                                            : ScriptedSteam::GetInterface(field, user, pipe, version);
  }
  void SetWarningMessageHook(void (*hook)(int32_t, const char*)) override { warning = hook; }
  void RunCallbacks() override {
    calls.push_back("callbacks");
    ScriptedSteam::RunCallbacks();
  }
  void ShutdownApi() override { calls.push_back("shutdown"); }

  std::string missing_export;
  size_t missing_after = 0;  // the fetch (1-based) that finds nothing
  std::vector<std::string> calls;
  std::vector<std::string> versions;
  void (*warning)(int32_t, const char*) = nullptr;
};

TEST_F(SteamTest, FakeClientStartsPumpsAndShutsDownInOrder) {
  FakeSteam fake;
  Steam_SetBackend(&fake);
  // A negative id: the app-id file beside the program is left alone.
  const std::string log = Start(-480);
  // The Workshop start-up reports the user and the subscribed items.
  EXPECT_NE(log.find("Steam_Init\nLogged in steam user id 76561197960265735\n"
                     "Found 0 subscribed items\nSteam_Init\nLoadSteamLib and _steamInit both ok\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(CallReal("steam_initialised"), 1);
  // Twenty interface versions are fetched, and each stored interface is the fake's own object.
  ASSERT_EQ(fake.versions.size(), 20u);
  EXPECT_EQ(fake.versions[4], "SteamMatchMakingServers002");
  EXPECT_EQ(fake.versions[5], "STEAMUSERSTATS_INTERFACE_VERSION011");
  EXPECT_EQ(fake.versions.back(), "STEAMVIDEO_INTERFACE_V001");
  EXPECT_EQ(SteamInterfaces->fields[STEAM_MATCHMAKING_SERVERS],
            &fake.others[STEAM_MATCHMAKING_SERVERS]);

  // Steam's warnings are printed as they are, never as formats.
  ASSERT_NE(fake.warning, nullptr);
  RecordingConsole warnings(DebugOutputConsole);
  // The text contains % sequences, and it must come out unchanged.
  fake.warning(1, "100% %s %n");
  EXPECT_EQ(warnings.text, "100% %s %n");

  // The Steam frame stage runs the client's callbacks.
  FrameStage_Run(FRAME_STAGE_STEAM);
  EXPECT_EQ(fake.calls.back(), "callbacks");

  RecordingConsole release(OutputConsole);
  const int64_t start = Timing_Time();
  // Shutdown with Steam on takes at least 1000000 units and prints the nine numbered steps.
  Steam_Shutdown();
  EXPECT_GE(Timing_Time() - start, 1000000);
  std::string lines;
  for (int i = 1; i <= 9; ++i) lines += "Steam_Shutdown" + std::to_string(i) + "\n";
  EXPECT_EQ(release.text, lines);
  // The calls come in this order: load, the pump's callbacks, the API shutdown, and freeing the
  // library last.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"load", "callbacks", "shutdown", "free"}));
  EXPECT_EQ(CallReal("steam_initialised"), 0);
}

TEST_F(SteamTest, MissingExportOrInterfaceOnFakeClient) {
  FakeSteam fake;
  fake.missing_export = "SteamAPI_RunCallbacks";
  Steam_SetBackend(&fake);
  const std::string log = Start(-480);
  // The missing export is reported with the lookup's error 127, and Steam fails to start.
  EXPECT_NE(log.find("ERROR: Failed to find function SteamAPI_RunCallbacks error 127\n"),
            std::string::npos);
  EXPECT_NE(log.find("SteamInit failed: Failed to find steam api functions\n"), std::string::npos);
  // After the failed lookup the library is freed without an API shutdown.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"load", "free"}));

  // An interface the client lacks leaves it and the later ones null; Steam
  // still starts.
  FakeSteam partial;
  // The third fetch returns null and the wrapper fetches no more, so only three versions are
  // recorded. STEAM_FRIENDS was set before the null fetch; STEAM_UTILS and STEAM_VIDEO are null.
  partial.missing_after = 3;
  Steam_SetBackend(&partial);
  Start(-480);
  EXPECT_TRUE(Steam_IsInitialised());
  EXPECT_EQ(partial.versions.size(), 3u);
  EXPECT_NE(SteamInterfaces->fields[STEAM_FRIENDS], nullptr);
  EXPECT_EQ(SteamInterfaces->fields[STEAM_UTILS], nullptr);
  EXPECT_EQ(SteamInterfaces->fields[STEAM_VIDEO], nullptr);
  // Its sub-modules let go of the client before it goes.
  Steam_Reset();
}

}  // namespace
