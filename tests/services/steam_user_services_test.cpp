// Cloud files, persona names, the overlay, screenshots and the user and app
// queries of a started runner over a scripted Steam client, the builtins
// called through the registration table.
#include "runner/services/steam_user_services.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/script/code_function.h"
#include "runner/data/game_header.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/request_context.h"
#include "runner/io/request_pump.h"
#include "runner/services/steam.h"
#include "runner/world/rooms/frame_stages.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/save_area_fixture.h"
#include "tests/support/scripted_steam.h"

namespace {

using namespace test_support;

// Each performed event's map as text, in the order the async stage performs them.
std::vector<std::map<std::string, std::string>> g_events;

// Installed as the event performer in SetUp, so it reads g_AsyncLoad while the event's map is
// still live; int64 values get an "i" prefix, reals print with "%g".
void Record(int32_t number) {
  std::map<std::string, std::string> values;
  CDS_Map* map = DsMap_Get(g_AsyncLoad);
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    const RValue& value = map->Find(key)->value;
    char text[32];
    if (RValue_Kind(&value) == KIND_INT64) {
      std::snprintf(text, sizeof text, "i%lld", static_cast<long long>(value.i64));
    } else {
      std::snprintf(text, sizeof text, "%g", value.real);
    }
    values[TextOf(*key)] = RValue_Kind(&value) == KIND_STRING ? TextOf(value) : text;
  }
  values["#"] = std::to_string(number);
  g_events.push_back(values);
}

class SteamUserServicesTest : public ::testing::Test {
 protected:
  // Steam is started here rather than in each test, so every test begins with a running client and
  // an empty request record; the ASSERT ends the test early if the start fails.
  void SetUp() override {
    g_events.clear();
    g_AsyncEventServices.perform_event = Record;
    Steam_SetBackend(&steam);
    Steam_Reset();
    Code_Function_Free();
    g_GameHeader.steam_app_id = -480;
    InitSteamFunctions();
    ASSERT_TRUE(Steam_IsInitialised());
    steam.asked.clear();
  }
  // The performer becomes a no-op so events from later code never touch g_events.
  void TearDown() override {
    Steam_Reset();
    HttpRequests_FreeAll();
    g_AsyncEventServices.perform_event = [](int32_t) {};
    g_GameHeader.steam_app_id = 0;
    Code_Function_Free();
    Runtime_ResetForTests();
  }
  // The Steam stage delivers callbacks and call results before the async stage performs the events
  // they posted.
  std::string Frame() {
    RecordingConsole log(DebugOutputConsole);
    FrameStage_Run(FRAME_STAGE_STEAM);
    FrameStage_Run(FRAME_STAGE_ASYNC);
    return log.text;
  }
  // The returned string is copied and then freed, so callers get only the text.
  std::string Text(const char* name, std::initializer_list<RValue> args) {
    RValue result = CallRow(name, args);
    EXPECT_EQ(RValue_Kind(&result), KIND_STRING) << name;
    std::string text = TextOf(result);
    RValue_Free(&result);
    return text;
  }

  ScriptedSteam steam;
};

TEST_F(SteamUserServicesTest, CloudFilesWriteReadShareAndQuota) {
  EXPECT_EQ(CallReal("steam_file_write", {String("save.txt"), String("hello"), Real(5)}), 1);
  // A write asks for three things in order: forget the file, write it, then set its sync platforms
  // to -1.
  EXPECT_EQ(steam.asked, (std::vector<std::string>{"FileForget save.txt", "FileWrite save.txt 5",
                                                   "SetSyncPlatforms save.txt -1"}));
  EXPECT_EQ(Text("steam_file_read", {String("save.txt")}), "hello");

  // A size beyond the text writes the text and no more; a negative one nothing.
  CallReal("steam_file_write", {String("long.txt"), String("abc"), Real(1000)});
  EXPECT_EQ(steam.cloud["long.txt"], "abc");
  // A negative size writes an empty file rather than failing.
  CallReal("steam_file_write", {String("empty.txt"), String("abc"), Real(-4)});
  EXPECT_EQ(steam.cloud["empty.txt"], "");

  {
    RecordingConsole log(DebugOutputConsole);
    // Reading an empty file that exists returns "" without a message; only a missing file logs
    // one.
    EXPECT_EQ(Text("steam_file_read", {String("empty.txt")}), "");
    EXPECT_EQ(log.text, "");
    EXPECT_EQ(Text("steam_file_read", {String("none.txt")}), "");
    EXPECT_EQ(log.text, "File read failed: file does not exist\n");
  }
  struct Row {
    const char* builtin;
    const char* file;
    double result;
  };
  // The second delete of the same file returns 0 because the first one removed it.
  const Row rows[] = {
      {"steam_file_exists", "save.txt", 1},    {"steam_file_exists", "none.txt", 0},
      {"steam_file_persisted", "save.txt", 1}, {"steam_file_size", "save.txt", 5},
      {"steam_file_delete", "long.txt", 1},    {"steam_file_delete", "long.txt", 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CallReal(row.builtin, {String(row.file)}), row.result) << row.builtin << row.file;
  }
  EXPECT_EQ(CallReal("steam_get_quota_total"), 1000);
  EXPECT_EQ(CallReal("steam_get_quota_free"), 998);
  // When the client refuses the quota query, both builtins return 0.
  steam.quota_answer = false;
  EXPECT_EQ(CallReal("steam_get_quota_total"), 0);
  EXPECT_EQ(CallReal("steam_get_quota_free"), 0);
  EXPECT_EQ(CallReal("steam_is_cloud_enabled_for_account"), 1);
  EXPECT_EQ(CallReal("steam_is_cloud_enabled_for_app"), 0);

  RecordingConsole log(DebugOutputConsole);
  // Sharing a file that was never written returns 0 and logs the reason.
  EXPECT_EQ(CallReal("steam_file_share", {String("none.txt")}), 0);
  EXPECT_EQ(CallReal("steam_file_share", {String("save.txt")}), 1);
  // The first successful share is kept so its answer can be given out of order below.
  const SteamAPICall_t first = steam.LastCall();
  EXPECT_EQ(CallReal("steam_file_share", {String("save.txt")}), 1);
  // Once the user is logged off, sharing is refused with a message.
  steam.logged_on = false;
  EXPECT_EQ(CallReal("steam_file_share", {String("save.txt")}), 0);
  EXPECT_EQ(log.text,
            "File share failed: \"none.txt\" does not exist, must write first\n"
            "Uploading save.txt to cloud...\n"
            "Uploading save.txt to cloud...\n"
            "File share failed: must be logged on\n");
  RemoteStorageFileShareResult_t shared{kSteamResultOK, 1, "save.txt"};
  steam.Answer(first, shared);
  // The same answer with result 15 goes to the second share; the frame logs success for the first
  // and the error code for the second.
  shared.result = 15;
  steam.Answer(steam.LastCall(), shared);
  EXPECT_EQ(Frame(), "File share success\nFile share failed with error: 15\n");
  CallReal("steam_file_share", {String("x")});  // refused: not logged on
  steam.logged_on = true;
  CallReal("steam_file_share", {String("save.txt")});
  // The final true marks an IO failure, which is logged with its own message.
  steam.Answer(steam.LastCall(), shared, true);
  EXPECT_EQ(Frame(), "File share failed : IO Failure\n");
  // Share results only write to the console and post no events.
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(steam.AwaitedResults(), 0u);
}

TEST_F(SteamUserServicesTest, LocalFilesGoToTheCloudAndToTheScreenshotLibrary) {
  SaveAreaFixture area;
  // The local file holds a NUL byte, which must reach the cloud intact.
  area.WriteSave("local.txt", std::string("a\0b", 3));
  area.WriteBundle("shot.png", "png");
  RecordingConsole log(DebugOutputConsole);
  EXPECT_EQ(CallReal("steam_file_write_file", {String("cloud.txt"), String("local.txt")}), 1);
  EXPECT_EQ(steam.cloud["cloud.txt"], std::string("a\0b", 3));
  EXPECT_EQ(CallReal("steam_file_write_file", {String("cloud.txt"), String("nowhere.txt")}), 0);
  // A missing screenshot file returns -1, while a missing local file for the cloud write returns
  // 0.
  EXPECT_EQ(CallReal("steam_send_screenshot", {String("nowhere.png"), Real(4), Real(3)}), -1);
  EXPECT_EQ(log.text,
            "Failed to find local file nowhere.txt\n"
            "steam_send_screenshot: failed to find file nowhere.png\n");
  // The handle is unsigned.
  EXPECT_EQ(CallReal("steam_send_screenshot", {String("shot.png"), Real(4), Real(3)}), 4000000000.0);
  EXPECT_EQ(steam.asked.back(),
            "AddScreenshotToLibrary " + area.BundlePath("shot.png").string() + " 4 3");
}

TEST_F(SteamUserServicesTest, OverlayScreenshotRequestsAndQueries) {
  // Indexes -1 and 6 are out of range: each returns 0 and sends nothing.
  for (double index : {-1.0, 6.0}) EXPECT_EQ(CallReal("steam_activate_overlay", {Real(index)}), 0);
  EXPECT_TRUE(steam.asked.empty());
  // Index 5 opens the "Achievements" page, as the first expected request shows.
  EXPECT_EQ(CallReal("steam_activate_overlay", {Real(5)}), 1);
  EXPECT_EQ(CallReal("steam_activate_overlay_browser", {String("https://example.org/")}), 1);
  EXPECT_EQ(CallReal("steam_activate_overlay_store", {Real(480)}), 1);
  EXPECT_EQ(CallReal("steam_activate_overlay_user", {String("chat"), Real(12)}), 1);
  EXPECT_EQ(steam.asked, (std::vector<std::string>{
                             "ActivateGameOverlay Achievements",
                             "ActivateGameOverlayToWebPage https://example.org/",
                             "ActivateGameOverlayToStore 480 0",
                             "ActivateGameOverlayToUser chat 12"}));

  EXPECT_EQ(CallReal("steam_is_overlay_activated"), 0);
  // The overlay state changes only when the callback is delivered during a frame.
  steam.Post(GameOverlayActivated_t{1});
  EXPECT_EQ(Frame(), "Steam overlay now active\n");
  EXPECT_EQ(CallReal("steam_is_overlay_activated"), 1);
  steam.Post(GameOverlayActivated_t{0});
  EXPECT_EQ(Frame(), "Steam overlay now inactive\n");
  EXPECT_EQ(CallReal("steam_is_overlay_activated"), 0);
  EXPECT_EQ(CallReal("steam_is_overlay_enabled"), 1);
  steam.overlay_enabled = false;
  EXPECT_EQ(CallReal("steam_is_overlay_enabled"), 0);

  EXPECT_EQ(CallReal("steam_is_screenshot_requested"), 0);
  steam.Post(ScreenshotRequested_t{});
  Frame();
  // The request flag is cleared once read: the second read returns 0.
  EXPECT_EQ(CallReal("steam_is_screenshot_requested"), 1);
  EXPECT_EQ(CallReal("steam_is_screenshot_requested"), 0);

  EXPECT_EQ(Text("steam_get_persona_name", {}), "Me");
  EXPECT_EQ(CallReal("steam_is_user_logged_on"), 1);
  RValue id = CallRow("steam_get_user_steam_id");
  ASSERT_EQ(RValue_Kind(&id), KIND_INT64);
  EXPECT_EQ(id.i64, 0x0110000100000007ll);
  EXPECT_EQ(CallReal("steam_get_user_account_id"), 7);
  EXPECT_EQ(CallReal("steam_get_app_id"), 480);
  EXPECT_EQ(Text("steam_current_game_language", {Real(0)}), "english");
  EXPECT_EQ(Text("steam_available_languages", {Real(0)}), "english,german");
}

TEST_F(SteamUserServicesTest, PersonaNamesKnownAndToBeFetched) {
  steam.personas[5] = "Bob";
  const int32_t before = HttpRequests_NextId();
  // Each call has an id no other request is given.
  const double known = CallReal("steam_get_user_persona_name", {Real(5)});
  EXPECT_EQ(known, before);
  const double fetched = CallReal("steam_get_user_persona_name", {Real(6)});
  EXPECT_GT(fetched, known);
  // The call for the unknown user also took an id, so the next id follows it.
  EXPECT_EQ(HttpRequests_NextId(), fetched + 1);
  Frame();
  // Only the known name produces an event in this frame; the other one is still being fetched.
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0], (std::map<std::string, std::string>{{"#", "69"},
                                                              {"id", std::to_string(before)},
                                                              {"event_type", "user_persona_name"},
                                                              {"persona_name", "Bob"},
                                                              {"steamid", "i5"}}));
}

TEST_F(SteamUserServicesTest, ShutdownReleasesTheCallbacksAndPendingShares) {
  steam.cloud["a"] = "x";
  CallReal("steam_file_share", {String("a")});
  // Shutdown frees the share still awaiting its result and unregisters the callbacks.
  Steam_Shutdown();
  EXPECT_EQ(steam.AwaitedResults(), 0u);
  EXPECT_EQ(steam.RegisteredCallbacks(), 0u);
  // After shutdown the builtins answer -1 or an empty string.
  EXPECT_EQ(CallReal("steam_is_screenshot_requested"), -1);
  EXPECT_EQ(Text("steam_get_persona_name", {}), "");
}

}  // namespace
