// Stats, achievements and leaderboards of a started runner over a scripted
// Steam client: the builtins through the registration table, callbacks and
// call results delivered in the frame's Steam stage, events in its
// asynchronous stage.
#include "runner/services/steam_userstats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runner/base/console.h"
#include "runner/core/foundation/ibuffer.h"
#include "runner/core/script/code_function.h"
#include "runner/data/game_header.h"
#include "runner/ds/ds_entry.h"
#include "runner/ds/ds_map.h"
#include "runner/ds/ds_table.h"
#include "runner/io/buffer.h"
#include "runner/io/request_context.h"
#include "runner/io/request_pump.h"
#include "runner/services/steam.h"
#include "runner/world/rooms/frame_stages.h"
#include "tests/support/builtin_call.h"
#include "tests/support/runtime_reset.h"
#include "tests/support/runtime_test_support.h"
#include "tests/support/scripted_steam.h"

namespace {

using namespace test_support;

// One delivered event: its number, its keys in the map's order, and each
// value as text (numbers with %g).
struct Event {
  int32_t number;
  std::vector<std::string> keys;
  std::map<std::string, std::string> values;
};
// Each event performed during a test is appended here by Record; SetUp empties it, so a test sees
// only its own events.
std::vector<Event> g_events;

// Installed as the runner's perform_event, so it runs as each asynchronous event fires and reads
// g_AsyncLoad while that map still holds the event's keys.
void Record(int32_t number) {
  Event event{number, {}, {}};
  CDS_Map* map = DsMap_Get(g_AsyncLoad);
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    const std::string name = TextOf(*key);
    const RValue& value = map->Find(key)->value;
    char number_text[32];
    // The number text is formatted for every value but used only for non-strings; with %g a whole
    // number such as 0 or -1 prints without decimals and 0.5 prints as "0.5".
    std::snprintf(number_text, sizeof number_text, "%g", value.real);
    event.keys.push_back(name);
    // Strings keep their text, so a key that reads "0" in the expectations held the number zero,
    // not a string.
    event.values[name] = RValue_Kind(&value) == KIND_STRING ? TextOf(value) : number_text;
  }
  g_events.push_back(event);
}

class SteamUserStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    // Routes every asynchronous event into g_events; TearDown puts back a no-op lambda so later
    // tests do not record into this vector.
    g_AsyncEventServices.perform_event = Record;
    // Scripted values the first test reads back: kills is 3, accuracy is 0.5 and WIN starts unset.
    steam.int_stats = {{"kills", 3}};
    steam.float_stats = {{"accuracy", 0.5f}};
    steam.achievements = {{"WIN", false}};
    // The backend is set before the reset and the start-up so that every Steam call made by
    // InitSteamFunctions reaches this fixture's scripted client.
    Steam_SetBackend(&steam);
    Steam_Reset();
    Code_Function_Free();
    // A negative id leaves the app-id file beside the program alone.
    g_GameHeader.steam_app_id = -480;
    // Starts Steam and registers its builtins; the assertions below depend on this start-up having
    // enabled user stats.
    InitSteamFunctions();
    ASSERT_TRUE(Steam_UserStatsOn());
    // The sub-modules' start-up: stats asked for, screenshots hooked.
    ASSERT_EQ(steam.asked, (std::vector<std::string>{"RequestCurrentStats", "HookScreenshots 1"}));
    // Cleared so that each test's Asked counts include only the calls that test makes.
    steam.asked.clear();
  }
  void TearDown() override {
    Steam_Reset();
    // Frees request contexts that leaderboard downloads left behind.
    HttpRequests_FreeAll();
    g_AsyncEventServices.perform_event = [](int32_t) {};
    g_GameHeader.steam_app_id = 0;
    Code_Function_Free();
    Runtime_ResetForTests();
  }

  // The Steam stage, then the asynchronous one; the log of both.
  std::string Frame() {
    // The recording lasts only for this scope, so the returned text holds just the output of these
    // two stages.
    RecordingConsole log(DebugOutputConsole);
    // The order matters: the Steam stage delivers callbacks and call results, which queue events,
    // and the asynchronous stage then performs them, so a single Frame carries an answer all the
    // way to g_events.
    FrameStage_Run(FRAME_STAGE_STEAM);
    FrameStage_Run(FRAME_STAGE_ASYNC);
    return log.text;
  }
  void ReceiveStats() {
    // A successful report for app 480, the one the first test shows being accepted, which sets
    // StatsReady.
    steam.Post(UserStatsReceived_t{480, kSteamResultOK, 1});
    Frame();
    ASSERT_TRUE(StatsReady);
  }
  // Steam reports the board found under that handle.
  void Found(SteamAPICall_t call, SteamLeaderboard_t board, const char* name) {
    // The name is stored before the answer so the scripted client can report the board's name when
    // the result is handled.
    steam.board_names[board] = name;
    steam.Answer(call, LeaderboardFindResult_t{board, 1});
  }
  // Counts exact matches, which lets tests check that a request was sent only once.
  size_t Asked(const std::string& line) const {
    return size_t(std::count(steam.asked.begin(), steam.asked.end(), line));
  }

  ScriptedSteam steam;
};

TEST_F(SteamUserStatsTest, StatsBuiltinsBeforeAndAfterSteamReportsThem) {
  // Not ready: 0 without asking Steam.
  EXPECT_EQ(CallReal("steam_set_stat_int", {String("kills"), Real(4)}), 0);
  EXPECT_EQ(CallReal("steam_stats_ready"), 0);
  EXPECT_TRUE(steam.asked.empty());

  // A report for another app produces no log line and leaves stats not ready.
  steam.Post(UserStatsReceived_t{999, kSteamResultOK, 1});  // another game
  // A non-OK result is logged with its code and stats stay not ready.
  steam.Post(UserStatsReceived_t{480, 2, 1});
  EXPECT_EQ(Frame(), "RequestStats - failed: 2\n");
  EXPECT_EQ(CallReal("steam_stats_ready"), 0);
  steam.Post(UserStatsReceived_t{480, kSteamResultOK, 1});
  EXPECT_EQ(Frame(), "Received stats and achievements from Steam\n");
  EXPECT_EQ(CallReal("steam_stats_ready"), 1);

  struct Row {
    const char* builtin;
    // The arguments are factories, so each call gets newly built RValues.
    std::vector<RValue (*)()> args;
    double result;
    bool dirties;
  };
  // Unknown names, a type that does not match the stat, and an unknown achievement return 0
  // without dirtying anything; every successful write returns 1 and sets StatsDirty; reads never
  // dirty.
  const Row rows[] = {
      {"steam_get_stat_int", {[] { return String("kills"); }}, 3, false},
      {"steam_get_stat_int", {[] { return String("unknown"); }}, 0, false},
      {"steam_get_stat_float", {[] { return String("accuracy"); }}, 0.5, false},
      {"steam_get_stat_avg_rate", {[] { return String("accuracy"); }}, 0.5, false},
      {"steam_get_stat_float", {[] { return String("kills"); }}, 0, false},
      {"steam_set_stat_int", {[] { return String("unknown"); }, [] { return Real(1); }}, 0, false},
      {"steam_set_stat_float", {[] { return String("kills"); }, [] { return Real(1); }}, 0, false},
      {"steam_set_achievement", {[] { return String("LOSE"); }}, 0, false},
      {"steam_get_achievement", {[] { return String("WIN"); }}, 0, false},
      {"steam_set_achievement", {[] { return String("WIN"); }}, 1, true},
      {"steam_get_achievement", {[] { return String("WIN"); }}, 1, false},
      {"steam_clear_achievement", {[] { return String("WIN"); }}, 1, true},
      {"steam_set_stat_int", {[] { return String("kills"); }, [] { return Real(9); }}, 1, true},
      {"steam_set_stat_float", {[] { return String("accuracy"); }, [] { return Real(0.25); }}, 1,
       true},
      {"steam_set_stat_avg_rate",
       {[] { return String("accuracy"); }, [] { return Real(3); }, [] { return Real(1.5); }}, 1,
       true},
      {"steam_reset_all_stats", {}, 1, true},
      {"steam_reset_all_stats_achievements", {}, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.builtin);
    // Cleared before each row so the check reflects that row's call alone.
    StatsDirty = false;
    RValue result;
    // CallRow takes a brace list, so the row's arity picks the form of the call.
    switch (row.args.size()) {
      case 0: result = CallRow(row.builtin); break;
      case 1: result = CallRow(row.builtin, {row.args[0]()}); break;
      case 2: result = CallRow(row.builtin, {row.args[0](), row.args[1]()}); break;
      default: result = CallRow(row.builtin, {row.args[0](), row.args[1](), row.args[2]()});
    }
    ASSERT_EQ(RValue_Kind(&result), KIND_NUMBER);
    EXPECT_EQ(result.real, row.result);
    EXPECT_EQ(StatsDirty, row.dirties);
  }
  // The average-rate setter passes on its count and duration, formatted with six decimals.
  EXPECT_EQ(Asked("UpdateAvgRateStat accuracy 3.000000 1.500000"), 1u);
  // Both reset builtins reach ResetAllStats; the sum checks that there were two calls whatever
  // flag each one passed.
  EXPECT_EQ(Asked("ResetAllStats 0") + Asked("ResetAllStats 1"), 2u);
}

TEST_F(SteamUserStatsTest, ChangesOfOneFrameGoOutInOneStoreAndWaitForTheStoredCallback) {
  ReceiveStats();
  // With nothing dirty, a frame sends no store.
  EXPECT_EQ(Frame(), "");  // nothing changed: no store
  // Four changes in one frame are sent in a single StoreStats.
  for (int value : {4, 5, 6}) CallReal("steam_set_stat_int", {String("kills"), Real(value)});
  CallReal("steam_set_achievement", {String("WIN")});
  EXPECT_EQ(Frame(), "StoreStats called\n");
  EXPECT_EQ(Asked("StoreStats"), 1u);

  // A change while the store is in flight waits for its stored callback.
  CallReal("steam_set_stat_int", {String("kills"), Real(7)});
  EXPECT_EQ(Frame(), "");
  EXPECT_EQ(Asked("StoreStats"), 1u);
  // A stored callback ends the wait even when its result is not OK, so the held change goes out in
  // the same frame that logs the callback.
  steam.Post(UserStatsStored_t{480, 8});
  steam.Post(UserAchievementStored_t{480, false, "WIN", 0, 0});
  EXPECT_EQ(Frame(),
            "StoreStats - some failed to validate\nachievement store SUCCESS\nStoreStats called\n");
  EXPECT_EQ(Asked("StoreStats"), 2u);

  // A store Steam refuses is tried again next frame.
  steam.Post(UserStatsStored_t{480, kSteamResultOK});
  EXPECT_EQ(Frame(), "StoreStats - success\n");
  // With the store refused, the frame still asks Steam, which makes the third StoreStats; the
  // change stays dirty, and the next frame sends the fourth, which is accepted.
  steam.store_answer = false;
  CallReal("steam_set_stat_int", {String("kills"), Real(8)});
  Frame();
  steam.store_answer = true;
  EXPECT_EQ(Frame(), "StoreStats called\n");
  EXPECT_EQ(Asked("StoreStats"), 4u);
  // Dirty is cleared once Steam accepts the store, before the stored callback arrives.
  EXPECT_FALSE(StatsDirty);
  // A stored callback with result 2 is logged as an error.
  steam.Post(UserStatsStored_t{480, 2});
  EXPECT_EQ(Frame(), "Error storing stats\n");
}

TEST_F(SteamUserStatsTest, HeldBackRequestsGoOutNewestFirstOnceTheBoardIsFound) {
  // The board is unknown, so the upload is held back, starts one FindLeaderboard and still returns
  // post id 1.
  EXPECT_EQ(CallReal("steam_upload_score_ext", {String("best"), Real(100), Bool(true)}), 1);
  const SteamAPICall_t find = steam.LastCall();
  EXPECT_EQ(steam.asked.back(), "FindLeaderboard best");
  // Each download returns a request id, which later comes back as the event's "id".
  const double first = CallReal("steam_download_scores", {String("best"), Real(1), Real(10)});
  const double second = CallReal("steam_download_scores_around_user", {String("best"), Real(-2), Real(2)});
  // Post ids keep counting while requests are held back, and no second find goes out for the same
  // name.
  EXPECT_EQ(CallReal("steam_upload_score", {String("best"), Real(50)}), 2);
  EXPECT_EQ(Asked("FindLeaderboard best"), 1u);
  // A record for the name exists as soon as the find starts, but it is marked found only when the
  // result arrives.
  EXPECT_FALSE(Steam_FindLeaderboardRecord("best")->found);

  Found(find, 77, "best");
  const std::string log = Frame();
  EXPECT_EQ(log,
            "found leaderboard: best\n"
            "Sending queued LB post: best, 50 \n"
            "Sending queued LB get: best, " + std::to_string(int(second)) + ", 1, -2, 2 \n"
            "Sending queued LB get: best, " + std::to_string(int(first)) + ", 0, 1, 10 \n"
            "Sending queued LB post: best, 100 \n");
  // Held back, the forced upload goes out with keep best.
  const std::vector<std::string> sent(steam.asked.end() - 4, steam.asked.end());
  EXPECT_EQ(sent, (std::vector<std::string>{"UploadLeaderboardScore 77 1 50 0 null",
                                            "DownloadLeaderboardEntries 77 1 -2 2",
                                            "DownloadLeaderboardEntries 77 0 1 10",
                                            "UploadLeaderboardScore 77 1 100 0 null"}));
  // The sends take consecutive call handles, so last-3 through last match the send order: post 2,
  // the around-user download, the first download, then post 1.
  const SteamAPICall_t last = steam.LastCall();
  EXPECT_TRUE(g_events.empty());

  // Answers in any order: each event carries its own request id and post id.
  steam.downloads[500] = {};
  steam.Answer(last - 2, LeaderboardScoresDownloaded_t{77, 500, 0});
  steam.Answer(last - 1, LeaderboardScoresDownloaded_t{77, 500, 0});
  steam.Answer(last, LeaderboardScoreUploaded_t{1, 77, 100, 1, 1, 2});
  steam.Answer(last - 3, LeaderboardScoreUploaded_t{1, 77, 50, 0, 1, 1});
  // The log follows the order of the answers, not the order of the requests.
  EXPECT_EQ(Frame(),
            "got scores for lb:best 0 entries\n"
            "got scores for lb:best 0 entries\n"
            "uploaded score 100 to lb best - score was updated\n"
            "uploaded score 50 to lb best - score was not updated\n");
  ASSERT_EQ(g_events.size(), 4u);
  std::set<std::string> download_ids;
  std::vector<std::string> posts;
  for (const Event& event : g_events) {
    // Every leaderboard event, download or upload, arrives under the same event number.
    EXPECT_EQ(event.number, 69);
    if (event.values.at("event_type") == "leaderboard_download") {
      download_ids.insert(event.values.at("id"));
      // An empty download still produces the JSON wrapper with an empty array.
      EXPECT_EQ(event.values.at("entries"), "{\n\"entries\": [\n]}");
      EXPECT_EQ(event.values.at("num_entries"), "0");
      EXPECT_EQ(event.values.at("status"), "0");
      EXPECT_EQ(event.values.at("lb_name"), "best");
    } else {
      posts.push_back(event.values.at("post_id") + " " + event.values.at("score") + " " +
                      event.values.at("updated") + " " + event.values.at("success"));
    }
  }
  // A set is used because each download is matched by its id, not by its position.
  EXPECT_EQ(download_ids, (std::set<std::string>{std::to_string(int(first)),
                                                 std::to_string(int(second))}));
  // Posts appear in the order answered: post 1 with score 100 was updated, while post 2 with score
  // 50 succeeded without updating.
  EXPECT_EQ(posts, (std::vector<std::string>{"1 100 1 1", "2 50 0 1"}));

  // A found board is used at once, with the method asked for.
  EXPECT_EQ(CallReal("steam_upload_score_ext", {String("best"), Real(7), Bool(true)}), 3);
  EXPECT_EQ(steam.asked.back(), "UploadLeaderboardScore 77 2 7 0 null");
  CallReal("steam_download_friends_scores", {String("best")});
  // A friends download sends type 2 with range 0 0.
  EXPECT_EQ(steam.asked.back(), "DownloadLeaderboardEntries 77 2 0 0");
  EXPECT_EQ(Asked("FindLeaderboard best"), 1u);
}

TEST_F(SteamUserStatsTest, MissingBoardEndsHeldBackDownloadsWithOneFailedEvent) {
  // The upload starts the find, and the download is queued behind it.
  CallReal("steam_upload_score", {String("gone"), Real(5)});
  const SteamAPICall_t find = steam.LastCall();
  const double id = CallReal("steam_download_scores", {String("gone"), Real(1), Real(5)});
  steam.Answer(find, LeaderboardFindResult_t{0, 0});
  EXPECT_EQ(Frame(), "Failed to find leaderboard \"gone\"\n");
  // A missing board gives one failed event for the held download and none for the held upload.
  ASSERT_EQ(g_events.size(), 1u);
  const Event& event = g_events[0];
  // lb_name and entries hold the number 0 and status holds -1, as the %g formatting in Record
  // shows.
  EXPECT_EQ(event.values, (std::map<std::string, std::string>{
                              {"event_type", "leaderboard_download"},
                              {"id", std::to_string(int(id))},
                              {"status", "-1"},
                              {"lb_name", "0"},
                              {"num_entries", "0"},
                              {"entries", "0"}}));
  // The record is removed, so the name is looked up afresh next time.
  EXPECT_EQ(Steam_FindLeaderboardRecord("gone"), nullptr);
  EXPECT_EQ(Frame(), "");
  EXPECT_EQ(g_events.size(), 1u);
  // The next request for the name looks the board up again.
  CallReal("steam_upload_score", {String("gone"), Real(5)});
  EXPECT_EQ(Asked("FindLeaderboard gone"), 2u);
}

TEST_F(SteamUserStatsTest, FailuresOfSteamCalls) {
  // A find that fails on IO is sent again with the same request object.
  CallReal("steam_create_leaderboard", {String("new"), Real(2), Real(1)});
  // A second create for a name already being looked up sends nothing new.
  CallReal("steam_create_leaderboard", {String("new"), Real(2), Real(1)});
  EXPECT_EQ(Asked("FindOrCreateLeaderboard new 2 1"), 1u);
  // The final true marks the answer as an IO failure.
  steam.Answer(steam.LastCall(), LeaderboardFindResult_t{0, 0}, true);
  EXPECT_EQ(Frame(), "IO Error finding leaderboard \"new\" - retrying\n");
  EXPECT_EQ(Asked("FindOrCreateLeaderboard new 2 1"), 2u);
  Found(steam.LastCall(), 9, "new");
  EXPECT_EQ(Frame(), "found leaderboard: new\n");
  EXPECT_TRUE(Steam_FindLeaderboardRecord("new")->found);

  const double id = CallReal("steam_download_scores", {String("new"), Real(1), Real(5)});
  // An IO failure on a download still gives an event: status -1, with entries holding the number
  // 0.
  steam.Answer(steam.LastCall(), LeaderboardScoresDownloaded_t{9, 1, 3}, true);
  CallReal("steam_upload_score", {String("new"), Real(12)});
  steam.Answer(steam.LastCall(), LeaderboardScoreUploaded_t{1, 9, 12, 1, 1, 1}, true);
  CallReal("steam_upload_score", {String("new"), Real(13)});
  steam.Answer(steam.LastCall(), LeaderboardScoreUploaded_t{0, 9, 13, 1, 1, 1});
  EXPECT_EQ(Frame(),
            "Download leaderboard scores: IO Failure\n"
            "IO Error uploading score 12 to \"new\"\n"
            "Failed to upload score 13 to \"new\"\n");
  // The download's context was in the request list first.
  ASSERT_EQ(g_events.size(), 3u);
  EXPECT_EQ(g_events[0].values.at("id"), std::to_string(int(id)));
  EXPECT_EQ(g_events[0].values.at("status"), "-1");
  EXPECT_EQ(g_events[0].values.at("entries"), "0");
  // Both uploads report success 0 and updated 0, the IO failure and the refused one alike, even
  // though the answers carried 1s.
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(g_events[i].values.at("event_type"), "leaderboard_upload");
    EXPECT_EQ(g_events[i].values.at("success"), "0");
    EXPECT_EQ(g_events[i].values.at("updated"), "0");
  }

  // A download whose context has gone: logged, no event.
  CallReal("steam_download_scores", {String("new"), Real(1), Real(5)});
  // Freeing every request drops the download's context before its result arrives.
  HttpRequests_FreeAll();
  steam.Answer(steam.LastCall(), LeaderboardScoresDownloaded_t{9, 1, 0});
  EXPECT_EQ(Frame(), "ERROR: failed to identify context for leaderboard download result\n");
  EXPECT_EQ(g_events.size(), 3u);

  // Not logged on: nothing is sent or queued.
  steam.logged_on = false;
  const size_t asked = steam.asked.size();
  RecordingConsole log(DebugOutputConsole);
  EXPECT_EQ(CallReal("steam_create_leaderboard", {String("x"), Real(1), Real(1)}), 0);
  // A refused upload or download returns -1, while a refused create returns 0.
  EXPECT_EQ(CallReal("steam_upload_score_buffer", {String("x"), Real(1), Real(0)}), -1);
  EXPECT_EQ(CallReal("steam_download_scores_around_user", {String("x"), Real(1), Real(1)}), -1);
  EXPECT_EQ(log.text,
            "Create leaderboard failed: must be logged on\n"
            "Upload score failed: must be logged on\n"
            "Download scores failed: must be logged on\n");
  EXPECT_EQ(steam.asked.size(), asked);
  // A board already found is refused too while logged off.
  EXPECT_EQ(CallReal("steam_upload_score", {String("new"), Real(1)}), -1);
  steam.logged_on = true;
  // Refused uploads use no post id, so numbering resumes at 3 after posts 1 and 2.
  EXPECT_EQ(CallReal("steam_upload_score", {String("new"), Real(1)}), 3);
}

TEST_F(SteamUserStatsTest, BufferDataBecomesLittleEndianDetailWords) {
  CallReal("steam_create_leaderboard", {String("b"), Real(1), Real(1)});
  Found(steam.LastCall(), 5, "b");
  Frame();
  // A growable buffer of 512 bytes with alignment 1; the upload takes the bytes written to it so
  // far.
  const int32_t buffer = Buffer_Create(512, BUFFER_GROW, 1);
  const uint8_t six[] = {1, 2, 3, 4, 5, 6};
  Buffer_WriteBytes(buffer, six, 6);
  struct Case {
    int32_t buffer;
    int32_t extra_bytes;  // written after the first six, all 0xAB
    std::string log;
    std::string sent;
  };
  std::string full = "UploadLeaderboardScore 5 1 1 64";
  // The 256 kept bytes make 64 words. Bytes 1,2,3,4 read little-endian as 67305985. Bytes
  // 5,6,0xAB,0xAB give 0xABAB0605, or -1414855163 as a signed word. Every later word is
  // 0xABABABAB, or -1414812757.
  for (int i = 0; i < 64; ++i) full += i == 0 ? " 67305985" : i == 1 ? " -1414855163" : " -1414812757";
  const Case cases[] = {
      {buffer, 0, "", "UploadLeaderboardScore 5 1 1 2 67305985 1541"},
      {buffer, 294,
       "steam_upload_score_buffer: requested upload of 300 bytes was truncated to max of 256 "
       "bytes\n",
       full},
      {buffer + 1, 0,
       "buffer index " + std::to_string(buffer + 1) + " does not exist - no data will be uploaded\n",
       "UploadLeaderboardScore 5 1 1 0 null"},
  };
  for (const Case& c : cases) {
    // Extra bytes go into the same buffer as the earlier cases, so the second case uploads 6 + 294
    // = 300 bytes.
    std::vector<uint8_t> extra(size_t(c.extra_bytes), 0xAB);
    // In the first case, six bytes give two words: 67305985 and 5,6,0,0 read as 1541.
    if (c.extra_bytes > 0) Buffer_WriteBytes(buffer, extra.data(), c.extra_bytes);
    RecordingConsole log(DebugOutputConsole);
    // The third case passes an index with no buffer, so it sends zero words and "null".
    CallReal("steam_upload_score_buffer", {String("b"), Real(1), Real(c.buffer)});
    EXPECT_EQ(log.text, c.log);
    EXPECT_EQ(steam.asked.back(), c.sent);
  }
  Buffer_Free(buffer);
}

TEST_F(SteamUserStatsTest, EntriesTextOfADownload) {
  CallReal("steam_create_leaderboard", {String("b"), Real(1), Real(1)});
  Found(steam.LastCall(), 5, "b");
  Frame();
  steam.personas = {{11, "A \"quoted\" \\ name\x01"}, {12, "plain"}};
  // Two entries under result handle 600: the first carries the detail words 1, 2 and 3, the second
  // none.
  steam.downloads[600] = {{{11, 1, 900, 3, 0}, {1, 2, 3}}, {{12, 2, -5, 0, 0}, {}}};
  CallReal("steam_download_scores", {String("b"), Real(1), Real(2)});
  steam.Answer(steam.LastCall(), LeaderboardScoresDownloaded_t{5, 600, 2});
  EXPECT_EQ(Frame(), "got scores for lb:b 2 entries\n");
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].values.at("num_entries"), "2");
  // The details become base64 of the words' little-endian bytes, and an entry with no details has
  // no "data" key.
  EXPECT_EQ(g_events[0].values.at("entries"),
            "{\n\"entries\": [\n"
            "{ \"name\":\"A \\\"quoted\\\" \\\\ name\\u0001\" , \"score\":900 , \"rank\":1, "
            "\"data\":\"AQAAAAIAAAADAAAA\" },\n"
            "{ \"name\":\"plain\" , \"score\":-5 , \"rank\":2 }\n"
            "]}");
  // Every event map holds exactly the keys its kind names.
  const std::set<std::string> download_keys = {"event_type", "id", "status", "lb_name",
                                               "num_entries", "entries"};
  // Keys are compared as a set, since Record lists them in the map's own order.
  EXPECT_EQ(std::set<std::string>(g_events[0].keys.begin(), g_events[0].keys.end()),
            download_keys);
}

TEST_F(SteamUserStatsTest, LongBoardNamesAreCutAndTerminated) {
  const std::string long_name(200, 'n');
  CallReal("steam_upload_score", {String(long_name.c_str()), Real(1)});
  const LeaderboardRecord* record = Steam_FindLeaderboardRecord(long_name.c_str());
  ASSERT_NE(record, nullptr);
  // A 200-character name is kept as its first 127 characters.
  EXPECT_EQ(std::string(record->name), std::string(127, 'n'));
  // The same board for every name that agrees as far as a kept name goes.
  CallReal("steam_upload_score", {String(std::string(150, 'n').c_str()), Real(2)});
  // A 150-character name matches the kept 127 characters, so no second find is sent.
  EXPECT_EQ(steam.asked, (std::vector<std::string>{"FindLeaderboard " + std::string(127, 'n')}));
  steam.board_names[4] = std::string(127, 'n');
  steam.Answer(steam.LastCall(), LeaderboardFindResult_t{4, 1});
  Frame();
  // Once found, both held uploads go out, making three calls.
  EXPECT_EQ(steam.asked.size(), 3u);
}

TEST_F(SteamUserStatsTest, BoardTableGrowsPastItsFirstRoomAndKeepsEveryRecord) {
  // Each distinct name starts its own find and keeps its own record.
  for (int i = 0; i < 130; ++i) {
    CallReal("steam_upload_score", {String(("board" + std::to_string(i)).c_str()), Real(i)});
  }
  for (int i = 0; i < 130; ++i) {
    const LeaderboardRecord* record = Steam_FindLeaderboardRecord(("board" + std::to_string(i)).c_str());
    ASSERT_NE(record, nullptr) << i;
    EXPECT_FALSE(record->found);
  }
  // All 130 finds are still awaited, since none has been answered.
  EXPECT_EQ(steam.AwaitedResults(), 130u);
}

TEST_F(SteamUserStatsTest, ShutdownFreesWhatIsStillAwaited) {
  CallReal("steam_upload_score", {String("a"), Real(1)});
  CallReal("steam_download_scores", {String("a"), Real(1), Real(2)});
  CallReal("steam_create_leaderboard", {String("c"), Real(1), Real(1)});
  Found(steam.LastCall(), 3, "c");
  Frame();
  CallReal("steam_upload_score", {String("c"), Real(1)});
  // Two results are awaited: the find for "a" and the upload to "c"; the download for "a" is only
  // queued.
  EXPECT_EQ(steam.AwaitedResults(), 2u);
  EXPECT_EQ(steam.RegisteredCallbacks(), 8u);  // stats, overlay, screenshots, workshop
  // Shutdown drops the awaited results and unregisters every callback.
  Steam_Shutdown();
  EXPECT_EQ(steam.AwaitedResults(), 0u);
  EXPECT_EQ(steam.RegisteredCallbacks(), 0u);
  // After shutdown, the leaderboard and stats builtins return -1.
  EXPECT_EQ(CallReal("steam_upload_score", {String("c"), Real(1)}), -1);
  EXPECT_EQ(CallReal("steam_stats_ready"), -1);
}

}  // namespace
