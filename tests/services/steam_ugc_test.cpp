// The Workshop of a started runner over a scripted Steam client: the
// steam_ugc_* builtins called through the registration table, their results
// and Steam's callbacks delivered in the frame's Steam stage and posted as
// events, and item folders let through the file sandbox.
#include "runner/services/steam_ugc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/array.h"
#include "runner/core/script/code_function.h"
#include "runner/data/game_header.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_list.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/allowed_paths.h"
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
using Values = std::map<std::string, std::string>;

// A map's values as texts: int64 as "i<n>", lists as "list of <n>".
Values Read(int32_t handle) {
  Values values;
  CDS_Map* map = DsMap_Get(handle);
  // Walks the keys with FindFirst and FindNext; each value is then looked up again through Find on
  // the same key.
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    const RValue& value = map->Find(key)->value;
    char text[48];
    // Int64 values get an "i" prefix so the expectations can tell them from reals that print the
    // same digits, for example "i13" against "13".
    if (RValue_Kind(&value) == KIND_INT64) {
      std::snprintf(text, sizeof text, "i%lld", static_cast<long long>(value.i64));
    } else if (TextOf(*key) == "results_list") {
      std::snprintf(text, sizeof text, "list of %d", DsList_Get(int32_t(value.real))->Size());
    } else {
      // "%.17g" prints whole reals without an exponent and keeps values past 32 bits exact, for
      // example 5000000000 rather than 5e+09; 0.5 prints as "0.5".
      std::snprintf(text, sizeof text, "%.17g", value.real);
    }
    // String values are kept as their text; the buffer formatted above is used only for numeric
    // kinds.
    values[TextOf(*key)] = RValue_Kind(&value) == KIND_STRING ? TextOf(value) : text;
  }
  return values;
}

// Each performed event as text, in the order the async stage performs them.
std::vector<Values> g_events;
// The titles of each query event's "results_list" (freed with the event).
std::vector<std::vector<std::string>> g_result_titles;
// When this is empty, Record makes no sandbox check.
std::string g_watched_folder;         // asked of the sandbox as each event arrives
std::vector<bool> g_folder_allowed;

// Installed as the event performer in SetUp, so it runs while g_AsyncLoad still holds the event's
// map; list maps are read here because they do not outlive the event.
void Record(int32_t number) {
  Values values = Read(g_AsyncLoad);
  values["#"] = std::to_string(number);
  CDS_Map* map = DsMap_Get(g_AsyncLoad);
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    // Only query events carry this key, so other events add nothing to g_result_titles.
    if (TextOf(*key) != "results_list") continue;
    const CDS_List* list = DsList_Get(int32_t(map->Find(key)->value.real));
    std::vector<std::string> titles;
    // Each list entry is a map handle stored as a real; only its "title" is kept.
    for (int32_t i = 0; i < list->Size(); ++i) titles.push_back(Read(int32_t(list->At(i)->real))["title"]);
    g_result_titles.push_back(titles);
  }
  // The check runs at the moment the event is performed, so a true result shows the folder was
  // already let through before any script could see the event.
  if (!g_watched_folder.empty()) {
    g_folder_allowed.push_back(
        LoadSave_IsInAllowedDirectory(g_ReadAllowedPaths, (g_watched_folder + "/a.txt").c_str()));
  }
  g_events.push_back(values);
}

// A fully filled details record whose values exercise formatting: a time above the int32 range, a
// file handle wider than 32 bits, a true flag and a float that prints exactly.
SteamUGCDetails_t Details(uint64_t id, const char* title) {
  SteamUGCDetails_t d{};
  d.published_file_id = id;
  d.result = kSteamResultOK;
  d.consumer_app_id = 480;
  std::snprintf(d.title, sizeof d.title, "%s", title);
  d.steam_id_owner = 0x0110000100000009ull;
  d.time_created = 4000000000u;
  d.banned = true;
  std::snprintf(d.tags, sizeof d.tags, "maps,hard");
  d.file = 0x700000001ull;
  d.score = 0.5f;
  return d;
}

class SteamUGCTest : public ::testing::Test {
 protected:
  // Every recording is emptied and the scripted client is made the Steam backend before
  // Steam_Reset, so no state carries over from an earlier test.
  void SetUp() override {
    g_events.clear();
    g_result_titles.clear();
    g_watched_folder.clear();
    g_folder_allowed.clear();
    g_AsyncEventServices.perform_event = Record;
    Steam_SetBackend(&steam);
    Steam_Reset();
    Code_Function_Free();
    // Set before Start calls InitSteamFunctions; the expected requests below carry 480 as the app
    // id.
    g_GameHeader.steam_app_id = -480;
  }
  // The performer becomes a no-op so events from later code never touch this file's globals, and
  // the workshop folders added to the sandbox are dropped.
  void TearDown() override {
    Steam_Reset();
    HttpRequests_FreeAll();
    LoadSave_FreeAllowedPaths();
    g_AsyncEventServices.perform_event = [](int32_t) {};
    g_GameHeader.steam_app_id = 0;
    Code_Function_Free();
    Runtime_ResetForTests();
  }
  // Returns only the console text written during initialisation; clearing steam.asked afterwards
  // means later expectations list just the requests made by builtins.
  std::string Start() {
    RecordingConsole log(DebugOutputConsole);
    InitSteamFunctions();
    EXPECT_TRUE(Steam_IsInitialised());
    steam.asked.clear();
    return log.text;
  }
  // The Steam stage comes first: it delivers callbacks and call results, which post events that
  // the async stage then performs through Record within the same frame.
  std::string Frame() {
    RecordingConsole log(DebugOutputConsole);
    FrameStage_Run(FRAME_STAGE_STEAM);
    FrameStage_Run(FRAME_STAGE_ASYNC);
    return log.text;
  }
  // The sandbox is asked about a file inside the folder, since it judges file paths rather than
  // folders.
  bool Allowed(const std::filesystem::path& folder) {
    return LoadSave_IsInAllowedDirectory(g_ReadAllowedPaths, (folder / "a.txt").c_str());
  }

  SaveAreaFixture area;
  ScriptedSteam steam;
  // Declared after area because members are initialised in declaration order, and this one is
  // built from area.
  std::filesystem::path workshop = area.BundlePath("workshop");
};

TEST_F(SteamUGCTest, SubscribedAndInstalledFoldersAreLetThroughBeforeTheirEvents) {
  // Item 11 installed in its folder; legacy item 12 names its file.
  steam.subscribed = {11, 12};
  steam.items[11] = {4, true, 10, (workshop / "11").string()};
  // The whitelist line expected for item 12 names its parent folder, while the install info for
  // such an item (item 17 below) reports the file path unchanged.
  steam.items[12] = {2 | 4, true, 20, (workshop / "12" / "item.bin").string()};
  const std::string log = Start();
  EXPECT_NE(log.find("Logged in steam user id 76561197960265735\nFound 2 subscribed items\n"
                     "Adding Workshop Item to whitelist: " + (workshop / "11").string() + "\n"
                     "Adding Workshop Item to whitelist: " + (workshop / "12").string() + "\n"),
            std::string::npos)
      << log;
  EXPECT_TRUE(Allowed(workshop / "11"));
  EXPECT_TRUE(Allowed(workshop / "12"));
  // Item 13 is neither subscribed nor installed yet, so its folder is still refused.
  EXPECT_FALSE(Allowed(workshop / "13"));

  // Installed during play: allowed before the event reaches scripts.
  steam.items[13] = {4, true, 30, (workshop / "13").string()};
  // Record checks this folder as each event arrives, showing when the install was let through.
  g_watched_folder = (workshop / "13").string();
  steam.Post(ItemInstalled_t{480, 13});
  // This install belongs to app 999; the expected log has one install line, and only three events
  // arrive.
  steam.Post(ItemInstalled_t{999, 14});  // another app's
  steam.Post(RemoteStoragePublishedFileSubscribed_t{15, 480});
  steam.Post(RemoteStoragePublishedFileUnsubscribed_t{16, 480});
  EXPECT_EQ(Frame(), "SteamUGC - an item was installed (d)\n"
                     "Adding Workshop Item to whitelist: " + (workshop / "13").string() + "\n"
                     "Steam UGC - an item was subscribed (15)\n"
                     "Steam UGC - an item was unsubscribed (16)\n");
  // One event each for the install of 13, the subscription and the unsubscription; the other app's
  // install posts none.
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[0], (Values{{"#", "69"}, {"event_type", "ugc_item_installed"},
                                 {"published_file_id", "i13"}}));
  // True here means the folder was added during the Steam stage, before the async stage performed
  // the event.
  EXPECT_EQ(g_folder_allowed[0], true);
  EXPECT_EQ(g_events[1]["event_type"], "ugc_item_subscribed");
  EXPECT_EQ(g_events[2]["event_type"], "ugc_item_unsubscribed");
  EXPECT_EQ(g_events[2]["published_file_id"], "i16");

  // Install info: the map, and the whitelist line only the first time.
  steam.items[17] = {4 | 2, true, 5000000000ull, (workshop / "17" / "f.bin").string()};
  const int32_t map = DsMap_Create();
  RecordingConsole info(DebugOutputConsole);
  EXPECT_EQ(CallReal("steam_ugc_get_item_install_info", {Real(17), Real(map)}), 1);
  // A map index of -1 still returns 1 but fills nothing, and this second query adds no whitelist
  // line, as the next expectation shows.
  EXPECT_EQ(CallReal("steam_ugc_get_item_install_info", {Real(17), Real(-1)}), 1);
  EXPECT_EQ(info.text, "Adding Workshop Item to whitelist: " + (workshop / "17").string() + "\n");
  // Unlike the whitelist line, "folder" keeps the legacy item's file path exactly as Steam reports
  // it.
  EXPECT_EQ(Read(map), (Values{{"size_on_disk", "5000000000"},
                               {"legacy_item", "1"},
                               {"folder", (workshop / "17" / "f.bin").string()}}));
  // Not installed: the map is emptied, 0.
  EXPECT_EQ(CallReal("steam_ugc_get_item_install_info", {Real(99), Real(map)}), 0);
  EXPECT_TRUE(Read(map).empty());
}

TEST_F(SteamUGCTest, AsynchronousCallsPostTheirResultsWithTheirIds) {
  Start();
  // The id the next request will receive; each asynchronous builtin below takes the following one,
  // so the events can be matched by id(k).
  const double first = HttpRequests_NextId();
  EXPECT_EQ(CallReal("steam_ugc_create_item", {Real(480), Real(0)}), first);
  // Answer attaches a result to the last call; nothing reaches scripts until Frame.
  steam.Answer(steam.LastCall(), CreateItemResult_t{kSteamResultOK, 21, true});
  // The published file id is passed as an int64 and appears in the request in decimal: 0x100000015
  // is 4294967317.
  EXPECT_EQ(CallReal("steam_ugc_submit_item_update", {Int64(0x100000015ll), String("notes")}),
            first + 1);
  // A non-OK result of 2 with no legal agreement, carried into the event unchanged.
  steam.Answer(steam.LastCall(), SubmitItemUpdateResult_t{2, false});
  CallReal("steam_ugc_subscribe_item", {Real(22)});
  steam.Answer(steam.LastCall(), RemoteStorageSubscribePublishedFileResult_t{kSteamResultOK, 22});
  CallReal("steam_ugc_unsubscribe_item", {Real(23)});
  // An IO failure reports result 0.
  steam.Answer(steam.LastCall(), RemoteStorageUnsubscribePublishedFileResult_t{kSteamResultOK, 23},
               true);
  CallReal("steam_ugc_request_item_details", {Real(24), Real(60)});
  steam.Answer(steam.LastCall(), SteamUGCRequestUGCDetailsResult_t{Details(24, "Bee hive"), true});
  CallReal("steam_ugc_request_item_details", {Real(25), Real(0)});
  SteamUGCDetails_t missing = Details(25, "x");
  // A failing details result; its event carries only the id, type, result and cached flag.
  missing.result = 9;
  steam.Answer(steam.LastCall(), SteamUGCRequestUGCDetailsResult_t{missing, false});
  // Requests are made at call time, in call order, before any frame runs.
  EXPECT_EQ(steam.asked, (std::vector<std::string>{
                             "CreateItem 480 0", "SubmitItemUpdate 4294967317 notes",
                             "SubscribeItem 22", "UnsubscribeItem 23", "RequestUGCDetails 24 60",
                             "RequestUGCDetails 25 0"}));
  Frame();
  ASSERT_EQ(g_events.size(), 6u);
  auto id = [&](int k) { return std::to_string(int(first) + k); };
  EXPECT_EQ(g_events[0], (Values{{"#", "69"},
                                 {"id", id(0)},
                                 {"event_type", "ugc_create_item"},
                                 {"result", "1"},
                                 {"legal_agreement_required", "1"},
                                 {"published_file_id", "i21"}}));
  EXPECT_EQ(g_events[1], (Values{{"#", "69"},
                                 {"id", id(1)},
                                 {"event_type", "ugc_update_item"},
                                 {"result", "2"},
                                 {"legal_agreement_required", "0"}}));
  EXPECT_EQ(g_events[2], (Values{{"#", "69"},
                                 {"id", id(2)},
                                 {"event_type", "ugc_subscribe_item"},
                                 {"result", "1"},
                                 {"published_file_id", "i22"}}));
  EXPECT_EQ(g_events[3]["result"], "0");
  EXPECT_EQ(g_events[3]["event_type"], "ugc_unsubscribe_item");
  // Details: the item keys on success only.
  Values details = g_events[4];
  // A successful details event has 27 more keys than the base ones; the failed event at index 5
  // shows what remains without item details.
  EXPECT_EQ(details.size(), 4u + 27u) << details.size();
  EXPECT_EQ(details["title"], "Bee hive");
  EXPECT_EQ(details["cached_data"], "1");
  // The owner's Steam id stays an int64, while the account id is stored as a real.
  EXPECT_EQ(details["steam_id_owner"], "i76561197960265737");
  EXPECT_EQ(details["account_id_owner"], "9");
  // A value above the int32 range is kept without wrapping.
  EXPECT_EQ(details["time_created"], "4000000000");
  EXPECT_EQ(details["banned"], "1");
  EXPECT_EQ(details["tags"], "maps,hard");
  // The file handle stays an int64, 0x700000001 shown in decimal.
  EXPECT_EQ(details["handle_file"], "i30064771073");
  EXPECT_EQ(details["score"], "0.5");
  EXPECT_EQ(g_events[5], (Values{{"#", "69"},
                                 {"id", id(5)},
                                 {"event_type", "ugc_item_details"},
                                 {"result", "9"},
                                 {"cached_data", "0"}}));
  // Every answered call was consumed during the frame, leaving no result awaited.
  EXPECT_EQ(steam.AwaitedResults(), 0u);
}

TEST_F(SteamUGCTest, QueriesListTheReadableResultsAndAreAlwaysReleased) {
  Start();
  // Query handles come back as int64 values and are passed back as Int64 arguments.
  RValue user = CallRow("steam_ugc_create_query_user", {Real(1), Real(2), Real(3), Real(4)});
  ASSERT_EQ(RValue_Kind(&user), KIND_INT64);
  const uint64_t query = uint64_t(user.i64);
  RValue all = CallRow("steam_ugc_create_query_all_ex", {Real(5), Real(6), Real(7), Real(8), Real(9)});
  ASSERT_EQ(RValue_Kind(&all), KIND_INT64);
  CallRow("steam_ugc_create_query_user_ex",
          {Real(1), Real(2), Real(3), Real(4), Real(55), Real(66), Real(77)});
  CallRow("steam_ugc_create_query_all", {Real(5), Real(6), Real(7)});
  // Each setter builtin, its second argument and the request name it is expected to make.
  const struct {
    const char* builtin;
    RValue value;
    const char* asked;
  } setters[] = {
      {"steam_ugc_query_add_required_tag", String("maps"), "AddRequiredTag"},
      {"steam_ugc_query_add_excluded_tag", String("ugly"), "AddExcludedTag"},
      {"steam_ugc_query_set_return_long_description", Real(1), "SetReturnLongDescription"},
      {"steam_ugc_query_set_return_total_only", Real(0), "SetReturnTotalOnly"},
      {"steam_ugc_query_set_allow_cached_response", Real(30), "SetAllowCachedResponse"},
      {"steam_ugc_query_set_cloud_filename_filter", String("a.map"), "SetCloudFileNameFilter"},
      {"steam_ugc_query_set_match_any_tag", Real(2), "SetMatchAnyTag"},
      {"steam_ugc_query_set_search_text", String("bees"), "SetSearchText"},
      {"steam_ugc_query_set_ranked_by_trend_days", Real(7), "SetRankedByTrendDays"},
  };
  for (const auto& row : setters) {
    // Each setter returns 1 while the scripted client accepts setters.
    EXPECT_EQ(CallReal(row.builtin, {Int64(int64_t(query)), row.value}), 1) << row.builtin;
  }
  // With setters refused the builtin returns 0, yet the request is still made, as the last
  // expected line shows.
  steam.setter_answer = false;
  EXPECT_EQ(CallReal("steam_ugc_query_set_search_text", {Int64(int64_t(query)), String("x")}), 0);
  const std::string q = std::to_string(query);
  // Traced from these lines: the plain user form leads with 7, which steam_get_user_account_id
  // also returns under the scripted client; the user form's fourth argument and the all form's
  // third go last; the ex forms' extra arguments fill the slots the plain forms fill with 0 and
  // 480; SetMatchAnyTag passes 2 as 1.
  EXPECT_EQ(steam.asked, (std::vector<std::string>{
                             "CreateQueryUserUGCRequest 7 1 2 3 0 480 4",
                             "CreateQueryAllUGCRequest 5 6 8 9 7",
                             "CreateQueryUserUGCRequest 55 1 2 3 66 77 4",
                             "CreateQueryAllUGCRequest 5 6 0 480 7",
                             "AddRequiredTag " + q + " maps", "AddExcludedTag " + q + " ugly",
                             "SetReturnLongDescription " + q + " 1",
                             "SetReturnTotalOnly " + q + " 0", "SetAllowCachedResponse " + q + " 30",
                             "SetCloudFileNameFilter " + q + " a.map", "SetMatchAnyTag " + q + " 1",
                             "SetSearchText " + q + " bees", "SetRankedByTrendDays " + q + " 7",
                             "SetSearchText " + q + " x"}));

  // Three results, the second unreadable: a list of two maps.
  steam.query_results[query] = {Details(31, "one"), std::nullopt, Details(33, "three")};
  // Clearing here leaves only the sends and the releases to check.
  steam.asked.clear();
  CallReal("steam_ugc_send_query", {Int64(int64_t(query))});
  steam.Answer(steam.LastCall(), SteamUGCQueryCompleted_t{query, kSteamResultOK, 3, 40, false});
  // A failed query: no list, still released.
  CallReal("steam_ugc_send_query", {Int64(int64_t(all.i64))});
  // Result 2 fails the query; it still has to be released.
  steam.Answer(steam.LastCall(), SteamUGCQueryCompleted_t{uint64_t(all.i64), 2, 3, 40, false});
  Frame();
  // Both handles are released during the frame, after their results, in the order the results were
  // delivered, whether the query succeeded or failed.
  EXPECT_EQ(steam.asked, (std::vector<std::string>{
                             "SendQueryUGCRequest " + q, "SendQueryUGCRequest " + std::to_string(all.i64),
                             "ReleaseQueryUGCRequest " + q,
                             "ReleaseQueryUGCRequest " + std::to_string(all.i64)}));
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0]["num_results"], "3");
  EXPECT_EQ(g_events[0]["total_matching"], "40");
  EXPECT_EQ(g_events[0]["ugc_query_handle"], "i" + q);
  EXPECT_EQ(g_events[0]["cached_data"], "0");
  // Three results were reported, but the unreadable one is skipped, leaving two maps.
  EXPECT_EQ(g_events[0]["results_list"], "list of 2");
  EXPECT_EQ(g_events[1].count("results_list"), 0u);
  EXPECT_EQ(g_events[1]["result"], "2");
  // Only the successful query contributes titles, in result order with the gap closed.
  EXPECT_EQ(g_result_titles, (std::vector<std::vector<std::string>>{{"one", "three"}}));
}

TEST_F(SteamUGCTest, ItemUpdatesTagsContentPreviewAndProgress) {
  Start();
  // The update handle comes back as an int64 and is passed back unchanged to every setter.
  RValue update = CallRow("steam_ugc_start_item_update", {Real(480), Real(5)});
  ASSERT_EQ(RValue_Kind(&update), KIND_INT64);
  EXPECT_EQ(update.i64, 0x100000005ll);
  const RValue handle = Int64(update.i64);
  EXPECT_EQ(CallReal("steam_ugc_set_item_title", {handle, String("Hive")}), 1);
  EXPECT_EQ(CallReal("steam_ugc_set_item_description", {handle, String("Bees")}), 1);
  EXPECT_EQ(CallReal("steam_ugc_set_item_visibility", {handle, Real(2)}), 1);

  // Tags: the strings in order, other kinds skipped; none, or no array, sends nothing.
  RValue mixed = ArrayValue(Array_New());
  const RValue items[] = {Real(1), String("easy"), String("bees")};
  for (int32_t i = 0; i < 3; ++i) Array_SetElement(&mixed, &items[i], nullptr, i);
  EXPECT_EQ(CallReal("steam_ugc_set_item_tags", {handle, mixed}), 1);
  RValue numbers = ArrayValue(Array_New());
  Array_SetElement(&numbers, &items[0], nullptr, 0);
  // An array with no strings returns 0 and sends no request; the expected requests hold a single
  // SetItemTags.
  EXPECT_EQ(CallReal("steam_ugc_set_item_tags", {handle, numbers}), 0);
  EXPECT_EQ(CallReal("steam_ugc_set_item_tags", {handle, Real(5)}), 0);

  // Content: a folder of the save area, else of the program's files.
  std::filesystem::create_directories(area.SavePath("levels"));
  std::filesystem::create_directories(area.BundlePath("packed"));
  area.WriteBundle("preview.png", "png");
  RecordingConsole log(DebugOutputConsole);
  EXPECT_EQ(CallReal("steam_ugc_set_item_content", {handle, String("levels")}), 1);
  EXPECT_EQ(CallReal("steam_ugc_set_item_content", {handle, String("packed")}), 1);
  // A name found in neither place returns 0, logs an error and sends no request.
  EXPECT_EQ(CallReal("steam_ugc_set_item_content", {handle, String("nowhere")}), 0);
  EXPECT_EQ(CallReal("steam_ugc_set_item_preview", {handle, String("preview.png")}), 1);
  EXPECT_EQ(CallReal("steam_ugc_set_item_preview", {handle, String("none.png")}), 0);
  const std::string save = area.SavePath("levels").string();
  const std::string bundle = area.BundlePath("packed").string();
  const std::string preview = area.BundlePath("preview.png").string();
  EXPECT_EQ(log.text, "Found content directory: " + save + "\nSetItemContent result=1\n"
                      "Found content directory: " + bundle + "\nSetItemContent result=1\n"
                      "ERROR:failed to find content directory nowhere\n"
                      "found preview file: " + preview + "\nSetItemPreview result=1\n"
                      "ERROR:failed to find preview file none.png\n");
  const std::string h = std::to_string(update.i64);
  // Failed content and preview calls make no request, so only the successful ones appear.
  EXPECT_EQ(steam.asked, (std::vector<std::string>{
                             "StartItemUpdate 480 5", "SetItemTitle " + h + " Hive",
                             "SetItemDescription " + h + " Bees", "SetItemVisibility " + h + " 2",
                             "SetItemTags " + h + " easy,bees", "SetItemContent " + h + " " + save,
                             "SetItemContent " + h + " " + bundle,
                             "SetItemPreview " + h + " " + preview}));

  // Progress: -1 changes no map; an unknown status is named "unknown".
  const int32_t map = DsMap_Create();
  // The "kept" key shows whether a call touches the map at all.
  DsMap_AddReal(map, "kept", 1);
  // A map index of -1 still returns 1 but leaves the map alone.
  EXPECT_EQ(CallReal("steam_ugc_get_item_update_progress", {handle, Real(-1)}), 1);
  EXPECT_EQ(Read(map).size(), 1u);
  EXPECT_EQ(CallReal("steam_ugc_get_item_update_progress", {handle, Real(map)}), 1);
  // "kept" is gone, so the map is emptied before the four progress keys are written; byte counts
  // above 32 bits survive.
  EXPECT_EQ(Read(map), (Values{{"status_code", "3"},
                               {"status_string", "UploadingContent"},
                               {"bytes_processed", "5000000000"},
                               {"bytes_total", "6000000000"}}));
  // Status 9 has no name, so "unknown" is written in its place.
  steam.update_status = 9;
  CallReal("steam_ugc_get_item_update_progress", {handle, Real(map)});
  EXPECT_EQ(Read(map)["status_string"], "unknown");

  // Subscribed items and the download state of one.
  steam.subscribed = {41, 42};
  steam.items[42] = {8 | 16, false, 0, "", true, 7, 9};
  EXPECT_EQ(CallReal("steam_ugc_num_subscribed_items"), 2);
  const int32_t list = DsList_Create();
  // The builtin returns the count and appends each id to the list as an int64.
  EXPECT_EQ(CallReal("steam_ugc_get_subscribed_items", {Real(list)}), 2);
  ASSERT_EQ(DsList_Get(list)->Size(), 2);
  EXPECT_EQ(DsList_Get(list)->At(1)->i64, 42);
  EXPECT_EQ(CallReal("steam_ugc_get_item_update_info", {Real(42), Real(map)}), 1);
  // The flags are each reported as 0 or 1, with the byte counts taken from the item's download
  // state.
  EXPECT_EQ(Read(map), (Values{{"needs_update", "1"},
                               {"is_downloading", "1"},
                               {"bytes_downloaded", "7"},
                               {"bytes_total", "9"},
                               {"is_legacy", "0"},
                               {"is_download_pending", "0"},
                               {"is_installed", "0"}}));
  // Item 41 has no item record in the scripted client, so the builtin returns 0 and empties the
  // map.
  EXPECT_EQ(CallReal("steam_ugc_get_item_update_info", {Real(41), Real(map)}), 0);
  EXPECT_TRUE(Read(map).empty());
}

TEST_F(SteamUGCTest, DownloadsStayInTheSaveArea) {
  Start();
  // The destination name is resolved inside the save area before the request is made; the handle
  // reaches Steam in decimal.
  const double id = CallReal("steam_ugc_download", {Int64(0x700000001ll), String("level.dat")});
  EXPECT_EQ(steam.asked.back(),
            "UGCDownloadToLocation 30064771073 " + area.SavePath("level.dat").string() + " 0");
  RemoteStorageDownloadUGCResult_t done{};
  done.result = kSteamResultOK;
  done.file = 0x700000001ull;
  std::snprintf(done.file_name, sizeof done.file_name, "hive.dat");
  steam.Answer(steam.LastCall(), done);
  Frame();
  ASSERT_EQ(g_events.size(), 1u);
  // "original_filename" comes from Steam's answer, while "dest_filename" is the name the script
  // passed.
  EXPECT_EQ(g_events[0], (Values{{"#", "69"},
                                 {"id", std::to_string(int(id))},
                                 {"event_type", "ugc_download"},
                                 {"result", "1"},
                                 {"original_filename", "hive.dat"},
                                 {"dest_filename", "level.dat"},
                                 {"ugc_handle", "i30064771073"}}));
  // Names reaching out of the save area are refused without a request.
  steam.asked.clear();
  // Parent steps that climb out, an absolute path, a network path, a drive-relative path and the
  // empty name each return -1.
  for (const char* name : {"../escape.dat", "a/../../b.dat", "/tmp/x.dat", "\\\\host\\x", "C:x", ""}) {
    EXPECT_EQ(CallReal("steam_ugc_download", {Real(1), String(name)}), -1) << name;
  }
  // A refused name never reaches Steam.
  EXPECT_TRUE(steam.asked.empty());
}

TEST_F(SteamUGCTest, WithoutTheInterfaceOrSteamTheRowsAnswerNotInitialised) {
  // Without the UGC interface, initialisation logs the stop, yet Start still expects Steam itself
  // to be initialised.
  steam.ugc_present = false;
  EXPECT_NE(Start().find("SteamUGC is NULL, stopping init\n"), std::string::npos);
  EXPECT_EQ(CallReal("steam_ugc_create_item", {Real(480), Real(0)}), -1);
  EXPECT_EQ(CallReal("steam_ugc_num_subscribed_items"), -1);
  // Query creation reports failure as an int64 -1, keeping the same kind as a real handle.
  RValue query = CallRow("steam_ugc_create_query_all", {Real(0), Real(0), Real(1)});
  ASSERT_EQ(RValue_Kind(&query), KIND_INT64);
  EXPECT_EQ(query.i64, -1);
  EXPECT_TRUE(steam.asked.empty());
}

TEST_F(SteamUGCTest, ShutdownFreesRequestsStillAwaited) {
  Start();
  // Two requests are left unanswered so Shutdown has something to free.
  CallReal("steam_ugc_subscribe_item", {Real(1)});
  CallReal("steam_ugc_send_query", {Int64(5)});
  EXPECT_EQ(steam.AwaitedResults(), 2u);
  // Shutdown drops every awaited result and unregisters the callbacks.
  Steam_Shutdown();
  EXPECT_EQ(steam.AwaitedResults(), 0u);
  EXPECT_EQ(steam.RegisteredCallbacks(), 0u);
  // After shutdown the builtins answer -1, as they do when the interface is missing.
  EXPECT_EQ(CallReal("steam_ugc_subscribe_item", {Real(1)}), -1);
}

}  // namespace
